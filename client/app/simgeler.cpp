/*
 * Paints the program's artwork with QPainter at run time instead of loading image files. LogoResmi
 * and BuyutecResmi paint whole pictures. SimgeAl builds every icon through rozet, which paints a
 * shaded rounded square, sets a white round-capped pen and then hands an inset square to a glyph
 * function for that icon. yaziCiz and buyutec are glyph helpers shared by several pictures.
 * DurumLejanti builds a row of labels that reuse the grid's own state pictures, so the legend and
 * the grid show the same image for each code.
 */
#include "app/simgeler.hpp"

#include <cmath>
#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "durnak/grid/icons.hpp"

namespace durnak::client {

namespace {

const QColor kLacivert(0x1f, 0x3a, 0x5f);
const QColor kTuruncu(240, 123, 12);

// Every picture starts fully transparent because a new QPixmap's contents are undefined; rounded
// corners and gaps in a glyph then show whatever lies behind the icon.
QPixmap bosResim(int en, int boy)
{
    QPixmap resim(en, boy);
    resim.fill(Qt::transparent);
    return resim;
}

// A rounded badge with a glyph: the common shape of the tab icons.
QPixmap rozet(int boy, const QColor& renk, const std::function<void(QPainter&, const QRectF&)>& sekil)
{
    QPixmap resim = bosResim(boy, boy);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset keeps the 1px outline from being clipped at the pixmap edge; for boy 32
    // the badge is 30x30 at (1,1).
    const QRectF alan(1, 1, boy - 2, boy - 2);
    // A vertical gradient from a lighter to a darker shade of the same colour gives the badge its
    // raised look; lighter(125) and darker(115) are percentage factors.
    QLinearGradient gecis(alan.topLeft(), alan.bottomLeft());
    gecis.setColorAt(0, renk.lighter(125));
    gecis.setColorAt(1, renk.darker(115));
    p.setBrush(gecis);
    p.setPen(QPen(renk.darker(140), 1));
    // The corner radius grows with the icon, at 0.22 of boy: about 7px at 32.
    p.drawRoundedRect(alan, boy * 0.22, boy * 0.22);
    // The glyph pen scales with the icon but never drops below 1.5px: at boy 32 it is 32/14 ≈
    // 2.29px, and at boy 16 it stays at 1.5px.
    p.setPen(QPen(Qt::white, std::max(1.5, boy / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Glyphs are outlined unless their own function sets a brush, as the star, the eye's pupil and
    // the half-filled box do.
    p.setBrush(Qt::NoBrush);
    // The glyph gets the badge area inset by 20% of boy on each side; for boy 32 that is
    // (1,1,30,30) shrunk by 6.4 to a 17.2px square at (7.4,7.4).
    sekil(p, alan.adjusted(boy * 0.2, boy * 0.2, -boy * 0.2, -boy * 0.2));
    return resim;
}

// Draws white bold text centred in the rect, its pixel size a fraction oran of the rect's height
// with a 6px floor; a 17.2px glyph area at oran 1.0 gives int(17.2) = 17px. The caller's painter
// is left with this font and pen.
void yaziCiz(QPainter& p, const QRectF& alan, const QString& metin, double oran = 0.9)
{
    QFont yazi(QStringLiteral("DejaVu Sans"));
    yazi.setBold(true);
    yazi.setPixelSize(std::max(6, int(alan.height() * oran)));
    p.setFont(yazi);
    p.setPen(Qt::white);
    p.drawText(alan, Qt::AlignCenter, metin);
}

void buyutec(QPainter& p, const QRectF& a)
{
    // The circle's radius is a third of the width, and the circle sits 1px in from the top-left
    // corner.
    const double r = a.width() * 0.33;
    const QPointF merkez(a.left() + r + 1, a.top() + r + 1);
    p.drawEllipse(merkez, r, r);
    // The handle starts at 0.7r along both axes from the centre, just inside the rim because
    // 0.7·√2 ≈ 0.99, and runs to the area's bottom-right corner.
    p.drawLine(merkez + QPointF(r * 0.7, r * 0.7), a.bottomRight());
}

} // namespace

QPixmap LogoResmi(int yukseklik)
{
    // The width is 2.5 times the height in integer arithmetic: a height of 40 gives 100, and 41
    // gives 205/2 = 102.
    const int en = yukseklik * 5 / 2;
    QPixmap resim = bosResim(en, yukseklik);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = yukseklik;
    // A gear-like wheel with a "D" and the firm's name under it.
    const QPointF merkez(h * 0.5, h * 0.42);
    // All geometry is in fractions of h so the logo scales with its height; with the centre at
    // 0.5h and r = 0.34h the wheel spans 0.16h to 0.84h, which clears the text that starts at
    // 0.95h.
    const double r = h * 0.34;
    QPainterPath disli;
    // Twelve teeth, one every 30 degrees. Each tooth is a 0.1h by 0.12h rectangle running from r +
    // 0.07h down to r - 0.05h, so it straddles the rim; it is rotated about the centre.
    for (int i = 0; i < 12; ++i) {
        const double aci = i * 30.0;
        QTransform t;
        t.translate(merkez.x(), merkez.y());
        t.rotate(aci);
        disli.addPolygon(t.map(QPolygonF(QRectF(-h * 0.05, -r - h * 0.07, h * 0.1, h * 0.12))));
    }
    // The disc goes into the same path. simplified() merges the teeth and the disc into one
    // outline, so the overlaps are not left as holes under the path's default odd-even fill.
    disli.addEllipse(merkez, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(kTuruncu);
    p.drawPath(disli.simplified());
    p.setBrush(kLacivert);
    // The inner disc at 0.72r in kLacivert leaves a ring of the kTuruncu wheel around it.
    p.drawEllipse(merkez, r * 0.72, r * 0.72);
    // The letter is centred on the wheel's bounding square, at 0.55 of its height, which is
    // 0.374h.
    yaziCiz(p, QRectF(merkez.x() - r, merkez.y() - r, 2 * r, 2 * r), QStringLiteral("D"), 0.55);

    // Two lines of text sit to the right of the wheel, from x = 0.95h to the right edge: a bold
    // white line in the band from 0.12h to 0.48h, and a smaller regular line in kTuruncu from
    // 0.46h to 0.70h.
    QFont yazi(QStringLiteral("DejaVu Sans"));
    yazi.setBold(true);
    yazi.setPixelSize(int(h * 0.24));
    p.setFont(yazi);
    p.setPen(Qt::white);
    p.drawText(QRectF(h * 0.95, h * 0.12, en - h * 0.95, h * 0.36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("DURNAK"));
    yazi.setBold(false);
    yazi.setPixelSize(int(h * 0.13));
    p.setFont(yazi);
    p.setPen(kTuruncu);
    p.drawText(QRectF(h * 0.95, h * 0.46, en - h * 0.95, h * 0.24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("OTOMOTİV B2B"));
    return resim;
}

QPixmap BuyutecResmi(int boy)
{
    QPixmap resim = bosResim(boy, boy);
    QPainter p(&resim);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen width is boy/9 with a 2px floor: 4px at boy 36.
    p.setPen(QPen(QColor(0xd6, 0xe0, 0xf0), std::max(2.0, boy / 9.0), Qt::SolidLine, Qt::RoundCap));
    buyutec(p, QRectF(3, 3, boy - 6, boy - 6));
    return resim;
}

// Each call paints a fresh boy×boy pixmap and wraps it in a QIcon. Ara passes the buyutec helper
// itself as its glyph function.
QIcon SimgeAl(Simge simge, int boy)
{
    switch (simge) {
    case Simge::Ara:
        return QIcon(rozet(boy, QColor(0x2e, 0x7d, 0x32), buyutec));
    case Simge::Temizle:
        return QIcon(rozet(boy, QColor(0xc6, 0x28, 0x28), [](QPainter& p, const QRectF& a) {
            p.drawLine(a.topLeft(), a.bottomRight());
            p.drawLine(a.topRight(), a.bottomLeft());
        }));
    case Simge::Menu:
        return QIcon(rozet(boy, kTuruncu, [](QPainter& p, const QRectF& a) {
            // The three bars sit at 15%, 50% and 85% of the glyph area's height.
            for (int i = 0; i < 3; ++i) {
                const double y = a.top() + a.height() * (0.15 + 0.35 * i);
                p.drawLine(QPointF(a.left(), y), QPointF(a.right(), y));
            }
        }));
    case Simge::StokListesi:
        return QIcon(rozet(boy, QColor(0x15, 0x65, 0xc0), [](QPainter& p, const QRectF& a) {
            // Three boxes form a pyramid: two side by side on the bottom half with a 2px gap, and
            // one on the top half centred over the gap.
            const double w = a.width() / 2 - 1;
            p.drawRect(QRectF(a.left(), a.top() + a.height() / 2, w, a.height() / 2));
            p.drawRect(QRectF(a.left() + w + 2, a.top() + a.height() / 2, w, a.height() / 2));
            p.drawRect(QRectF(a.left() + w / 2 + 1, a.top(), w, a.height() / 2 - 1));
        }));
    case Simge::Sepet:
        return QIcon(rozet(boy, QColor(0x2e, 0x7d, 0x32), [](QPainter& p, const QRectF& a) {
            QPolygonF sepet;
            // The cart is one open polyline: the handle at top left, down to the basket's lower
            // right, up the side and back along the rim. Two wheels sit under it.
            sepet << a.topLeft() << QPointF(a.left() + a.width() * 0.2, a.top())
                  << QPointF(a.left() + a.width() * 0.3, a.top() + a.height() * 0.65)
                  << QPointF(a.right(), a.top() + a.height() * 0.65) << QPointF(a.right(), a.top() + a.height() * 0.2)
                  << QPointF(a.left() + a.width() * 0.22, a.top() + a.height() * 0.2);
            p.drawPolyline(sepet);
            const double r = a.width() * 0.08;
            p.drawEllipse(QPointF(a.left() + a.width() * 0.38, a.bottom() - r), r, r);
            p.drawEllipse(QPointF(a.right() - a.width() * 0.1, a.bottom() - r), r, r);
        }));
    case Simge::Onceki:
        return QIcon(rozet(boy, QColor(0x6a, 0x1b, 0x9a), [](QPainter& p, const QRectF& a) {
            // A clock face with one hand pointing up and one pointing right.
            p.drawEllipse(a);
            p.drawLine(a.center(), QPointF(a.center().x(), a.top() + a.height() * 0.2));
            p.drawLine(a.center(), QPointF(a.right() - a.width() * 0.25, a.center().y()));
        }));
    case Simge::Ekstre:
        return QIcon(rozet(boy, QColor(0x00, 0x83, 0x8f), [](QPainter& p, const QRectF& a) {
            p.drawRect(QRectF(a.left() + a.width() * 0.1, a.top(), a.width() * 0.8, a.height()));
            // The three text lines sit at 25%, 50% and 75% of the page's height.
            for (int i = 1; i <= 3; ++i) {
                const double y = a.top() + a.height() * 0.25 * i;
                p.drawLine(QPointF(a.left() + a.width() * 0.25, y), QPointF(a.right() - a.width() * 0.25, y));
            }
        }));
    case Simge::Yeniler:
        return QIcon(rozet(boy, QColor(0xf9, 0xa8, 0x25), [](QPainter& p, const QRectF& a) {
            QPolygonF yildiz;
            // Ten points alternate between the outer radius (0.5 of the width) and the inner
            // radius (0.22), 36 degrees apart. They start at -90°, straight up, because screen y
            // grows downward, which gives a five-pointed star.
            for (int i = 0; i < 10; ++i) {
                const double r = (i % 2 ? 0.22 : 0.5) * a.width();
                const double aci = (-90 + i * 36) * M_PI / 180.0;
                yildiz << a.center() + QPointF(r * std::cos(aci), r * std::sin(aci));
            }
            p.setBrush(Qt::white);
            p.drawPolygon(yildiz);
        }));
    case Simge::Kampanya:
        return QIcon(rozet(boy, QColor(0xd8, 0x43, 0x15), [](QPainter& p, const QRectF& a) {
            // This glyph is a text character drawn at the full height of the glyph area.
            yaziCiz(p, a, QStringLiteral("%"), 1.0);
        }));
    case Simge::Duyuru:
        return QIcon(rozet(boy, QColor(0x45, 0x5a, 0x64), [](QPainter& p, const QRectF& a) {
            QPolygonF boru;
            boru << QPointF(a.left(), a.top() + a.height() * 0.35) << QPointF(a.left() + a.width() * 0.3, a.top() + a.height() * 0.35)
                 << QPointF(a.right(), a.top()) << QPointF(a.right(), a.bottom())
                 << QPointF(a.left() + a.width() * 0.3, a.top() + a.height() * 0.65)
                 << QPointF(a.left(), a.top() + a.height() * 0.65);
            p.drawPolygon(boru);
        }));
    case Simge::Bakiye:
        return QIcon(rozet(boy, QColor(0x4e, 0x34, 0x2e), [](QPainter& p, const QRectF& a) {
            p.drawLine(QPointF(a.center().x(), a.top()), QPointF(a.center().x(), a.bottom()));
            p.drawLine(QPointF(a.left(), a.top() + a.height() * 0.2), QPointF(a.right(), a.top() + a.height() * 0.2));
            // Qt measures arc angles in sixteenths of a degree, so 180*16, 180*16 starts at 180°
            // and sweeps 180°: the lower half of each pan's ellipse.
            p.drawArc(QRectF(a.left(), a.top() + a.height() * 0.2, a.width() * 0.4, a.height() * 0.5), 180 * 16, 180 * 16);
            p.drawArc(QRectF(a.right() - a.width() * 0.4, a.top() + a.height() * 0.2, a.width() * 0.4, a.height() * 0.5),
                      180 * 16, 180 * 16);
            p.drawLine(QPointF(a.left() + a.width() * 0.25, a.bottom()), QPointF(a.right() - a.width() * 0.25, a.bottom()));
        }));
    case Simge::Cari:
        return QIcon(rozet(boy, QColor(0x28, 0x35, 0x93), [](QPainter& p, const QRectF& a) {
            p.drawEllipse(QRectF(a.left() + a.width() * 0.3, a.top(), a.width() * 0.4, a.height() * 0.4));
            // The arc from 0° to 180° is the top half of an ellipse as wide as the glyph area,
            // starting at mid-height; only that upper half is drawn, giving the shoulders under
            // the head.
            p.drawArc(QRectF(a.left(), a.top() + a.height() * 0.5, a.width(), a.height()), 0, 180 * 16);
        }));
    case Simge::SiparisAlindi:  // an inbox with an arrow coming in
        return QIcon(rozet(boy, QColor(0x15, 0x65, 0xc0), [](QPainter& p, const QRectF& a) {
            // The tray's walls rise from the bottom to 55% of the height. The arrow's shaft runs
            // from the top to 0.1h below that line, where the head's two arms meet.
            const double y = a.top() + a.height() * 0.55;
            p.drawPolyline(QPolygonF() << QPointF(a.left(), y) << QPointF(a.left(), a.bottom())
                                       << a.bottomRight() << QPointF(a.right(), y));
            p.drawLine(QPointF(a.center().x(), a.top()), QPointF(a.center().x(), y + a.height() * 0.1));
            p.drawPolyline(QPolygonF() << QPointF(a.center().x() - a.width() * 0.2, y - a.height() * 0.15)
                                       << QPointF(a.center().x(), y + a.height() * 0.1)
                                       << QPointF(a.center().x() + a.width() * 0.2, y - a.height() * 0.15));
        }));
    case Simge::SiparisOnaylandi:  // a tick
        return QIcon(rozet(boy, QColor(0x2e, 0x7d, 0x32), [](QPainter& p, const QRectF& a) {
            p.drawPolyline(QPolygonF() << QPointF(a.left(), a.center().y())
                                       << QPointF(a.left() + a.width() * 0.4, a.bottom()) << a.topRight());
        }));
    case Simge::SiparisGoruldu:  // an eye
        return QIcon(rozet(boy, QColor(0x00, 0x83, 0x8f), [](QPainter& p, const QRectF& a) {
            QPainterPath goz;
            goz.moveTo(a.left(), a.center().y());
            // Each quadratic curve peaks halfway between its end points and its control point.
            // With control points 0.2h beyond the top and bottom, the lids reach 0.35h from the
            // centre line, so the eye spans 70% of the height.
            goz.quadTo(a.center().x(), a.top() - a.height() * 0.2, a.right(), a.center().y());
            goz.quadTo(a.center().x(), a.bottom() + a.height() * 0.2, a.left(), a.center().y());
            p.drawPath(goz);
            p.setBrush(Qt::white);
            p.drawEllipse(a.center(), a.width() * 0.14, a.width() * 0.14);
        }));
    case Simge::SiparisEksik:  // a box half filled
        return QIcon(rozet(boy, QColor(0xb3, 0x59, 0x00), [](QPainter& p, const QRectF& a) {
            p.drawRect(a);
            p.setBrush(Qt::white);
            // The filled lower-left quarter shows the box as only partly full.
            p.drawRect(QRectF(a.left(), a.center().y(), a.width() / 2, a.height() / 2));
        }));
    case Simge::SiparisHazir:  // a closed parcel
        return QIcon(rozet(boy, QColor(0x6a, 0x1b, 0x9a), [](QPainter& p, const QRectF& a) {
            p.drawRect(a.adjusted(0, a.height() * 0.15, 0, 0));
            p.drawLine(QPointF(a.center().x(), a.top() + a.height() * 0.15), QPointF(a.center().x(), a.bottom()));
            p.drawLine(QPointF(a.left(), a.top() + a.height() * 0.45), QPointF(a.right(), a.top() + a.height() * 0.45));
        }));
    case Simge::SiparisSevk:  // a lorry
        return QIcon(rozet(boy, QColor(0x45, 0x5a, 0x64), [](QPainter& p, const QRectF& a) {
            p.drawRect(QRectF(a.left(), a.top() + a.height() * 0.15, a.width() * 0.6, a.height() * 0.55));
            p.drawPolyline(QPolygonF() << QPointF(a.left() + a.width() * 0.6, a.top() + a.height() * 0.35)
                                       << QPointF(a.right() - a.width() * 0.1, a.top() + a.height() * 0.35)
                                       << QPointF(a.right(), a.top() + a.height() * 0.55)
                                       << QPointF(a.right(), a.top() + a.height() * 0.7)
                                       << QPointF(a.left() + a.width() * 0.6, a.top() + a.height() * 0.7));
            const double r = a.width() * 0.1;
            p.drawEllipse(QPointF(a.left() + a.width() * 0.2, a.bottom() - r), r, r);
            p.drawEllipse(QPointF(a.right() - a.width() * 0.2, a.bottom() - r), r, r);
        }));
    }
    // This is reached only for a value without a case above, and returns a null icon.
    return {};
}

QWidget* DurumLejanti(QWidget* ust)
{
    // The strip is parented to ust, which owns it and, through it, every label.
    auto* lejant = new QWidget(ust);
    lejant->setObjectName(QStringLiteral("lejant"));
    auto* duzen = new QHBoxLayout(lejant);
    duzen->setContentsMargins(6, 0, 6, 0);
    duzen->setSpacing(2);
    duzen->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    "), lejant));
    // The codes appear in the order shown to the user, not in numeric order: 5 comes before 4, and
    // 0 is last. The spaces inside each text spread the items apart.
    const std::pair<int, const char*> durumlar[] = {{1, " Stok mevcut  "}, {2, " Telefon Açınız  "},
                                                    {3, " Yolda  "},       {5, " Tedarik Sürecinde "},
                                                    {4, " Özel Sipariş  "}, {0, " Yok  "}};
    for (const auto& [durum, metin] : durumlar) {
        // The grids' own picture, so that a row's icon reads as the legend says.
        auto* simge = new QLabel(lejant);
        // The object names follow the code, not the position, so a lookup by code finds the right
        // label even though the order is shuffled.
        simge->setObjectName(QStringLiteral("durumsimge%1").arg(durum));
        simge->setPixmap(grid::durumIcon(durum));
        duzen->addWidget(simge);
        duzen->addWidget(new QLabel(QString::fromUtf8(metin), lejant));
    }
    // The trailing stretch keeps the items packed to the left as the strip widens.
    duzen->addStretch(1);
    return lejant;
}

} // namespace durnak::client
