#include "app/sekmeler.hpp"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>
#include <QStyleOptionTab>

#include "durnak/data/numberformat.hpp"

namespace durnak::client {

RozetBasligi RozetAyristir(const QString& baslik)
{
    RozetBasligi sonuc{baslik.left(kRozetBaslikSiniri), 0, 0};
    const int esittir = baslik.indexOf(QLatin1Char('='));
    if (esittir < 0) return sonuc;
    const QStringList parcalar = baslik.left(esittir).split(QLatin1Char('/'));
    if (parcalar.size() > 2) return sonuc;
    bool sayiMi = false;
    const int sayi = parcalar.front().trimmed().toInt(&sayiMi);
    if (!sayiMi) return sonuc;
    int toplam = 0;
    if (parcalar.size() == 2) {
        toplam = parcalar.back().trimmed().toInt(&sayiMi);
        if (!sayiMi) return sonuc;
    }
    return {baslik.mid(esittir + 1, kRozetBaslikSiniri), sayi, toplam > sayi ? toplam : 0};
}

QString RozetliBaslik(int sayi, const QString& baslik, int toplam)
{
    const QString sayilar = toplam > sayi ? QStringLiteral("%1/%2").arg(sayi).arg(toplam) : QString::number(sayi);
    return sayilar + QLatin1Char('=') + baslik;
}

QString RozetYazisi(const RozetBasligi& rozet)
{
    if (rozet.sayi <= 0) return {};
    const QLocale yerel = data::DisplayLocale();
    if (rozet.toplam > rozet.sayi) return yerel.toString(rozet.sayi) + QStringLiteral(" / ") + yerel.toString(rozet.toplam);
    return yerel.toString(rozet.sayi);
}

RozetliSekmeCubugu::RozetliSekmeCubugu(QWidget* parent) : QTabBar(parent)
{
    setIconSize(QSize(kSimge, kSimge));
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
    setDrawBase(true);
}

QSize RozetliSekmeCubugu::tabSizeHint(int) const
{
    return {kGenislik, kYukseklik};
}

QSize RozetliSekmeCubugu::minimumTabSizeHint(int) const
{
    return {kGenislik, kYukseklik};
}

QRect RozetliSekmeCubugu::baslikAlani(int sekme) const
{
    QRect alan = tabRect(sekme).adjusted(3, 2, -3, -2);
    if (!tabIcon(sekme).isNull()) alan.setLeft(alan.left() + kSimge + 3);
    return alan;
}

RozetliSekmeCubugu::SekmeYazisi RozetliSekmeCubugu::yazilarinYeri(int sekme) const
{
    SekmeYazisi yer;
    const QRect alan = baslikAlani(sekme);
    const RozetBasligi rozet = RozetAyristir(tabText(sekme));
    QFont yazi = font();
    yazi.setBold(true);
    const int ilkBoy = yazi.pixelSize() > 0 ? yazi.pixelSize() : QFontInfo(yazi).pixelSize();

    // The count takes its own line at the top, so it never covers the title.
    yer.baslik = alan;
    const QString sayi = RozetYazisi(rozet);
    if (!sayi.isEmpty()) {
        QFont kucuk = yazi;
        for (int boy = std::max(8, ilkBoy - 2); boy >= 7; --boy) {
            kucuk.setPixelSize(boy);
            if (QFontMetrics(kucuk).horizontalAdvance(QStringLiteral("(%1)").arg(sayi)) <= alan.width()) break;
        }
        yer.rozetYazisi = kucuk;
        const QFontMetrics olcu(kucuk);
        yer.rozet = QRect(alan.left(), alan.top(), alan.width(), olcu.height());
        yer.baslik.setTop(yer.rozet.bottom() + 1);
    }

    // DejaVu Sans runs wider than the design font: shrink a title whose longest word, or
    // whose wrapped lines, would not fit the caption area rather than cut it.
    const QStringList kelimeler = rozet.baslik.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int boy = ilkBoy; boy > 8; --boy) {
        yazi.setPixelSize(boy);
        const QFontMetrics olcu(yazi);
        bool sigiyor = true;
        for (const QString& k : kelimeler) sigiyor = sigiyor && olcu.horizontalAdvance(k) <= yer.baslik.width();
        const QRect kaplanan = olcu.boundingRect(yer.baslik, Qt::AlignCenter | Qt::TextWordWrap, rozet.baslik);
        if (sigiyor && yer.baslik.contains(kaplanan)) break;
    }
    yer.baslikYazisi = yazi;
    return yer;
}

void RozetliSekmeCubugu::paintEvent(QPaintEvent*)
{
    QPainter boya(this);
    boya.setRenderHint(QPainter::TextAntialiasing);
    const int secili = currentIndex();

    auto ciz = [&](int i) {
        if (!isTabVisible(i)) return;
        QStyleOptionTab secenek;
        initStyleOption(&secenek, i);
        const QString baslik = secenek.text;
        secenek.text.clear();
        secenek.icon = QIcon();
        style()->drawControl(QStyle::CE_TabBarTabShape, &secenek, &boya, this);

        const RozetBasligi rozet = RozetAyristir(baslik);
        const QRect sekme = tabRect(i);
        const QIcon simge = tabIcon(i);
        if (!simge.isNull()) {
            const QRect simgeAlani(sekme.left() + 3, sekme.top() + (sekme.height() - kSimge) / 2, kSimge, kSimge);
            simge.paint(&boya, simgeAlani, Qt::AlignCenter, isTabEnabled(i) ? QIcon::Normal : QIcon::Disabled);
        }

        const SekmeYazisi yer = yazilarinYeri(i);
        boya.setFont(yer.baslikYazisi);
        boya.setPen(tabTextColor(i).isValid() ? tabTextColor(i)
                                              : palette().color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                                                QPalette::WindowText));
        boya.drawText(yer.baslik, Qt::AlignCenter | Qt::TextWordWrap, rozet.baslik);
        if (!yer.rozet.isEmpty()) {
            boya.setFont(yer.rozetYazisi);
            boya.setPen(kRozetRengi);
            boya.drawText(yer.rozet, Qt::AlignRight | Qt::AlignTop, QStringLiteral("(%1)").arg(RozetYazisi(rozet)));
        }
    };
    // The current tab last: its shape overlaps its neighbours.
    for (int i = 0; i < count(); ++i)
        if (i != secili) ciz(i);
    if (secili >= 0) ciz(secili);
}

TsPageControl::TsPageControl(QWidget* parent) : QTabWidget(parent), cubuk_(new RozetliSekmeCubugu)
{
    setTabBar(cubuk_);
    setIconSize(QSize(RozetliSekmeCubugu::kSimge, RozetliSekmeCubugu::kSimge));
    setDocumentMode(false);
}

bool TsPageControl::yerlesimGuncel() const
{
    // The rectangles QTabWidget's own layout computes; the page control has no corner widgets.
    const QStackedWidget* sayfalar = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sayfalar || !isVisible() || cornerWidget(Qt::TopLeftCorner) || cornerWidget(Qt::TopRightCorner)) return false;
    QStyleOptionTabWidgetFrame secenek;
    initStyleOption(&secenek);
    return cubuk_->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabBar, &secenek, this) &&
           sayfalar->geometry() == style()->subElementRect(QStyle::SE_TabWidgetTabContents, &secenek, this);
}

void TsPageControl::setTabText(int sira, const QString& baslik)
{
    cubuk_->setTabText(sira, baslik);
}

bool TsPageControl::event(QEvent* olay)
{
    // The tab bar asks for a new layout on every new caption (the counts change on each
    // load); with its fixed tab size that layout comes out the same, and laying out anyway
    // repaints the whole page area under the tabs. The tab bar repaints its captions itself.
    if (olay->type() != QEvent::LayoutRequest || !yerlesimGuncel()) return QTabWidget::event(olay);
    // What the layout would end with: the window learns of changed size hints.
    updateGeometry();
    return true;
}

} // namespace durnak::client
