/*
 * Tests the tab control whose captions may carry a count. RozetAyristir splits 'N=title' or
 * 'N/T=title', RozetYazisi formats the count, RozetliBaslik builds the caption back, and
 * RozetliSekmeCubugu lays it out and paints it. The painting checks render the tab bar onto a
 * black image and compare exact pixel colours, mostly the orange kRozetRengi. A filter that counts
 * paint events checks that a caption change repaints only the bar's region.
 */
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTest>

#include "app/sekmeler.hpp"
#include "app/simgeler.hpp"
#include "testler.hpp"

using namespace durnak::client;

namespace {

// Counts pixels in alan, edges included, whose colour equals renk exactly; alan is expected to lie
// inside the image.
int renkliPikseller(const QImage& resim, const QRect& alan, const QColor& renk)
{
    int adet = 0;
    for (int y = alan.top(); y <= alan.bottom(); ++y)
        for (int x = alan.left(); x <= alan.right(); ++x)
            if (resim.pixelColor(x, y) == renk) ++adet;
    return adet;
}

// Counts the pixels that differ between a and b inside alan; both images must cover alan.
int farkliPikseller(const QImage& a, const QImage& b, const QRect& alan)
{
    int adet = 0;
    for (int y = alan.top(); y <= alan.bottom(); ++y)
        for (int x = alan.left(); x <= alan.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++adet;
    return adet;
}

// Counts the paint events a widget receives.
class BoyamaSayaci : public QObject {
public:
    // Installs itself as an event filter. Only paint events delivered to the watched widget itself
    // are counted, not those of its children.
    explicit BoyamaSayaci(QWidget* izlenen) { izlenen->installEventFilter(this); }
    int adet = 0;
    QRect alan;

    bool eventFilter(QObject* nesne, QEvent* olay) override
    {
        if (olay->type() == QEvent::Paint) {
            ++adet;
            // Unites every painted rect, so alan ends up bounding all repainted area in the
            // widget's coordinates.
            alan |= static_cast<QPaintEvent*>(olay)->rect();
        }
        // Never consumes the event, so the widget still paints.
        return QObject::eventFilter(nesne, olay);
    }
};

QImage ciz(TsPageControl& sayfa)
{
    QImage resim(sayfa.sekmeCubugu()->size(), QImage::Format_ARGB32);
    // Filled black first so pixels the bar leaves untouched are defined and never orange.
    resim.fill(Qt::black);
    sayfa.sekmeCubugu()->render(&resim);
    return resim;
}

} // namespace

class SekmelerTesti : public QObject {
    Q_OBJECT

private slots:
    void rozetAyristir_data()
    {
        QTest::addColumn<QString>("baslik");
        QTest::addColumn<QString>("metin");
        QTest::addColumn<int>("sayi");

        // Only a leading integer before the first '=' counts: '12=Stok Listesi' gives 12, spaces
        // around the number are dropped, and a negative number is still parsed. A prefix that is
        // not a whole int, including one too large for int, leaves the caption as it was with
        // count 0.
        QTest::newRow("sayısız") << "Stok Listesi" << "Stok Listesi" << 0;
        QTest::newRow("rozetli") << "12=Stok Listesi" << "Stok Listesi" << 12;
        QTest::newRow("sıfır") << "0=Sepet" << "Sepet" << 0;
        QTest::newRow("eksi sayı rozet değil") << "-3=Sepet" << "Sepet" << -3;
        QTest::newRow("boşluklu sayı") << " 7 =Duyurular" << "Duyurular" << 7;
        QTest::newRow("ilk = bölünür") << "5=Fiyat=Liste" << "Fiyat=Liste" << 5;
        QTest::newRow("önü sayı değil: başlık olduğu gibi") << "abc=Sepet" << "abc=Sepet" << 0;
        QTest::newRow("önü boş") << "=Sepet" << "=Sepet" << 0;
        QTest::newRow("sayı ve harf") << "12a=Sepet" << "12a=Sepet" << 0;
        QTest::newRow("taşan sayı") << "99999999999=Sepet" << "99999999999=Sepet" << 0;
        QTest::newRow("başlıksız") << "4=" << "" << 4;
        QTest::newRow("boş") << "" << "" << 0;
        // The title after the count is cut to 100 characters.
        QTest::newRow("100 karakterle sınırlı") << "3=" + QString(150, QChar('x')) << QString(100, QChar('x')) << 3;
    }

    void rozetAyristir()
    {
        QFETCH(QString, baslik);
        QFETCH(QString, metin);
        QFETCH(int, sayi);
        const RozetBasligi sonuc = RozetAyristir(baslik);
        QCOMPARE(sonuc.baslik, metin);
        QCOMPARE(sonuc.sayi, sayi);
    }

    void rozetliBaslikGeriOkunur()
    {
        // RozetliBaslik must build a caption that RozetAyristir reads back into the same count and
        // title.
        const RozetBasligi sonuc = RozetAyristir(RozetliBaslik(42, "Kampanyalı Stoklar"));
        QCOMPARE(sonuc.baslik, QString("Kampanyalı Stoklar"));
        QCOMPARE(sonuc.sayi, 42);
    }

    void kesikListeRozeti_data()
    {
        QTest::addColumn<QString>("baslik");
        QTest::addColumn<int>("sayi");
        QTest::addColumn<int>("toplam");
        QTest::addColumn<QString>("yazi");

        // '500/1968' gives count 500 and total 1968, shown as '500 / 1.968' with a dot grouping
        // thousands. A total not larger than the count becomes 0. A non-number total or a third
        // part leaves the caption unparsed, with count 0 and empty text.
        QTest::newRow("kesik") << "500/1968=Stok Listesi" << 500 << 1968 << "500 / 1.968";
        QTest::newRow("boşluklu") << " 500 / 1968 =Stok Listesi" << 500 << 1968 << "500 / 1.968";
        QTest::newRow("toplam sayıdan büyük değil") << "500/500=Stok Listesi" << 500 << 0 << "500";
        QTest::newRow("düz sayı gruplanır") << "1250=Sepet" << 1250 << 0 << "1.250";
        QTest::newRow("toplam sayı değil: başlık") << "500/x=Sepet" << 0 << 0 << "";
        QTest::newRow("üç parça: başlık") << "1/2/3=Sepet" << 0 << 0 << "";
    }

    void kesikListeRozeti()
    {
        QFETCH(QString, baslik);
        QFETCH(int, sayi);
        QFETCH(int, toplam);
        QFETCH(QString, yazi);
        const RozetBasligi r = RozetAyristir(baslik);
        QCOMPARE(r.sayi, sayi);
        QCOMPARE(r.toplam, toplam);
        QCOMPARE(RozetYazisi(r), yazi);
        // For parsed rows, rebuilding the caption with its total and reading it again keeps the
        // total, including 0.
        if (sayi > 0) QCOMPARE(RozetAyristir(RozetliBaslik(r.sayi, r.baslik, r.toplam)).toplam, toplam);
    }

    // The count has its own line: it never covers the title, at any count the tabs get.
    void rozetBasligiOrtmez_data()
    {
        QTest::addColumn<QString>("baslik");
        QTest::newRow("Yeni Stoklar") << "606=Yeni Stoklar";
        QTest::newRow("Kampanyalı Stoklar") << "1250=Kampanyalı Stoklar";
        QTest::newRow("Önceki Siparişler") << "48=Önceki Siparişler";
        QTest::newRow("kesik arama") << "500/1968=Stok Listesi";
        QTest::newRow("Cari Ekstre") << "12=Cari Ekstre";
    }

    void rozetBasligiOrtmez()
    {
        QFETCH(QString, baslik);
        TsPageControl sayfa;
        sayfa.addTab(new QWidget, SimgeAl(Simge::Sepet), baslik);
        sayfa.resize(600, 300);
        sayfa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sayfa));
        RozetliSekmeCubugu* cubuk = sayfa.sekmeCubugu();
        // Gives the badge and title rects and their fonts. The expected text extents are measured
        // the way they are drawn: '(count)' at the badge's top right, and the title centred and
        // word-wrapped.
        const auto yer = cubuk->yazilarinYeri(0);
        const RozetBasligi r = RozetAyristir(baslik);
        const QRect rozetYazisi = QFontMetrics(yer.rozetYazisi)
                                      .boundingRect(yer.rozet, Qt::AlignRight | Qt::AlignTop,
                                                    QStringLiteral("(%1)").arg(RozetYazisi(r)));
        const QRect baslikYazisi =
            QFontMetrics(yer.baslikYazisi).boundingRect(yer.baslik, Qt::AlignCenter | Qt::TextWordWrap, r.baslik);
        const QRect alan = cubuk->baslikAlani(0);
        // Both extents must fit the caption area and must not overlap.
        QVERIFY2(alan.contains(rozetYazisi), qPrintable(QString("rozet %1 px geniş").arg(rozetYazisi.width())));
        const auto yazi = [](const QRect& r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
        QVERIFY2(alan.contains(baslikYazisi), qPrintable(yazi(baslikYazisi) + " / " + yazi(alan)));
        QVERIFY(!rozetYazisi.intersects(baslikYazisi));
        // Orange only on the count's line.
        const QImage cizilen = ciz(sayfa);
        // Orange must appear in the badge rect and nowhere in the title rect.
        QVERIFY(renkliPikseller(cizilen, yer.rozet, kRozetRengi) > 0);
        QCOMPARE(renkliPikseller(cizilen, yer.baslik, kRozetRengi), 0);
    }

    void sekmeCizimi_data()
    {
        QTest::addColumn<QString>("baslik");
        QTest::addColumn<bool>("rozetVar");

        QTest::newRow("rozetli") << "12=Stok Listesi" << true;
        QTest::newRow("büyük sayı") << "1250=Sepet" << true;
        QTest::newRow("sıfır rozet çizilmez") << "0=Sepet" << false;
        QTest::newRow("eksi rozet çizilmez") << "-4=Sepet" << false;
        QTest::newRow("sayısız") << "Önceki Siparişler" << false;
        QTest::newRow("önü sayı değil") << "yeni=Duyurular" << false;
        QTest::newRow("uzun kelime") << "3=Kampanyalı Stoklar" << true;
    }

    void sekmeCizimi()
    {
        QFETCH(QString, baslik);
        QFETCH(bool, rozetVar);

        TsPageControl sayfa;
        sayfa.addTab(new QWidget, SimgeAl(Simge::Sepet), "Birinci");
        sayfa.addTab(new QWidget, SimgeAl(Simge::Duyuru), baslik);
        sayfa.resize(600, 300);
        sayfa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sayfa));

        RozetliSekmeCubugu* cubuk = sayfa.sekmeCubugu();
        // Every tab has the fixed kGenislik by kYukseklik size, whatever its caption.
        QCOMPARE(cubuk->tabRect(1).size(), QSize(RozetliSekmeCubugu::kGenislik, RozetliSekmeCubugu::kYukseklik));
        const QImage cizilen = ciz(sayfa);
        const QRect alan = cubuk->baslikAlani(1);
        // The count sits in the upper right of the caption area, in orange.
        const QRect sagUst(alan.center().x(), alan.top(), alan.width() / 2, alan.height() / 2);
        const int turuncu = renkliPikseller(cizilen, sagUst, kRozetRengi);
        QCOMPARE(turuncu > 0, rozetVar);
        // The first tab has no count, so none of its pixels may be orange.
        QCOMPARE(renkliPikseller(cizilen, cubuk->tabRect(0), kRozetRengi), 0);

        // The title is drawn: the caption area differs from the same tab without text.
        sayfa.setTabText(1, QString());
        const QImage bos = ciz(sayfa);
        // Only when a title was parsed; the captioned and text-less renders must then differ
        // inside the caption area.
        if (!RozetAyristir(baslik).baslik.isEmpty()) QVERIFY(farkliPikseller(cizilen, bos, alan) > 0);
        // The icon is drawn left of the caption area either way.
        const QRect simge(cubuk->tabRect(1).left(), alan.top(), alan.left() - cubuk->tabRect(1).left(), alan.height());
        QCOMPARE(farkliPikseller(cizilen, bos, simge), 0);
    }

    void gizliSekmeCizilmez()
    {
        TsPageControl sayfa;
        sayfa.addTab(new QWidget, "1=Bir");
        sayfa.addTab(new QWidget, "2=İki");
        sayfa.addTab(new QWidget, "3=Üç");
        sayfa.setTabVisible(1, false);
        sayfa.resize(600, 300);
        sayfa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sayfa));
        const QImage cizilen = ciz(sayfa);
        // Tab 2 still draws its count while tab 1 is hidden, and its left edge sits within two tab
        // widths, so the hidden tab leaves no gap.
        QVERIFY(renkliPikseller(cizilen, sayfa.sekmeCubugu()->tabRect(2), kRozetRengi) > 0);
        // The hidden tab takes no room.
        QVERIFY(sayfa.sekmeCubugu()->tabRect(2).left() < 2 * RozetliSekmeCubugu::kGenislik);
    }

    // A new count in a caption repaints the tab bar, not the pages under it; a change of the
    // tab bar's size and a resize are still laid out.
    void yeniBaslikSayfalariBoyamaz()
    {
        TsPageControl sayfa;
        sayfa.addTab(new QWidget, "1=Bir");
        sayfa.addTab(new QWidget, "2=İki");
        sayfa.addTab(new QWidget, "3=Üç");
        sayfa.resize(600, 300);
        sayfa.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sayfa));
        // Lets the first paints settle before the counters start.
        QTest::qWait(20);

        RozetliSekmeCubugu* cubuk = sayfa.sekmeCubugu();
        // boyanan sees only the control's own painting, whose extent is checked; cubukBoyamasi
        // shows that the caption change reached the bar.
        BoyamaSayaci boyanan(&sayfa), cubukBoyamasi(cubuk);
        sayfa.setTabText(0, "500=Bir");
        QTRY_VERIFY(cubukBoyamasi.adet > 0);
        // Gives any further repaint caused by the change time to arrive before the extent is read.
        QTest::qWait(20);
        QCOMPARE(sayfa.tabText(0), QString("500=Bir"));
        // The control's painted area must end within 5 px below the bar, so the pages under it
        // were not repainted.
        QVERIFY2(boyanan.alan.bottom() < cubuk->geometry().bottom() + 5,
                 qPrintable(QStringLiteral("boyanan %1 satır").arg(boyanan.alan.height())));

        const QRect sayfaAlani = sayfa.widget(0)->geometry();
        sayfa.setTabVisible(1, false);
        // Hiding a tab must shrink the bar below three tab widths while the page keeps its
        // geometry.
        QTRY_VERIFY(cubuk->width() < 3 * RozetliSekmeCubugu::kGenislik);
        QVERIFY(cubuk->tabRect(2).left() < 2 * RozetliSekmeCubugu::kGenislik);
        QCOMPARE(sayfa.widget(0)->geometry(), sayfaAlani);

        sayfa.resize(700, 350);
        // A resize by 100 by 50 must grow the page by exactly that much.
        QTRY_COMPARE(sayfa.widget(0)->size(), sayfaAlani.size() + QSize(100, 50));
    }
};

// Returns a new test object on each call; main lists this function among the tests it runs.
QObject* sekmelerTesti()
{
    return new SekmelerTesti;
}

#include "sekmeler_test.moc"
