#include <QRegularExpression>
#include <QTest>

#include "basket/hizlisiparis.hpp"
#include "basket/sepet.hpp"
#include "catalogue/katalog.hpp"
#include "catalogue/muadiller.hpp"
#include "history/ekstreayrinti.hpp"
#include "history/gecmis.hpp"
#include "history/kutular.hpp"

using namespace durnak::client;
using durnak::grid::GridColumns;
using durnak::grid::Visibility;

Q_DECLARE_METATYPE(GridColumns)

// The column tables of the grids: every code and document number a user can show (stock
// and OEM codes, barcodes, document and order numbers) is marked whole, so no cell shows it
// cut to "…".
class KolonTanimlariTesti : public QObject {
    Q_OBJECT

private slots:
    void kodlarBolunmez_data()
    {
        QTest::addColumn<GridColumns>("kolonlar");
        QTest::newRow("Stok Listesi") << StokKolonlari();
        QTest::newRow("Yeni Ürünler") << YeniKolonlari();
        QTest::newRow("Kampanyalı Ürünler") << KampanyaliKolonlari();
        QTest::newRow("Muadiller") << MuadilKolonlari();
        QTest::newRow("Hızlı Sipariş") << HizliSiparisKolonlari();
        QTest::newRow("Sepet") << SepetKolonlari();
        QTest::newRow("Önceki Siparişler") << OncekiKolonlari();
        QTest::newRow("Cari Ekstre") << EkstreKolonlari();
        QTest::newRow("Evrak Ayrıntısı") << FaturaKolonlari();
        QTest::newRow("Sipariş Ayrıntısı") << gecmis::SiparisSatiriKolonlari(gecmis::SatirPenceresi::SiparisAyrinti);
        QTest::newRow("Bakiyeler") << gecmis::SiparisSatiriKolonlari(gecmis::SatirPenceresi::Bakiye);
        QTest::newRow("Tüm Siparişler") << gecmis::SiparisSatiriKolonlari(gecmis::SatirPenceresi::TumSiparisler);
    }
    void kodlarBolunmez()
    {
        QFETCH(GridColumns, kolonlar);
        // What a user reads as a code or a document number by its header.
        static const QRegularExpression kodBasligi(QStringLiteral("kod|\\bno\\b|evrakno|oem|barkod"),
                                                   QRegularExpression::CaseInsensitiveOption);
        int kodlar = 0;
        for (const auto& kolon : kolonlar) {
            if (kolon.visibility == Visibility::Never || !kolon.headerText().contains(kodBasligi)) continue;
            ++kodlar;
            QVERIFY2(kolon.whole, qPrintable(kolon.headerText()));
        }
        QVERIFY(kodlar > 0);
    }
};

QObject* kolonTanimlariTesti();
QObject* kolonTanimlariTesti() { return new KolonTanimlariTesti; }

#include "kolontanimlari_test.moc"
