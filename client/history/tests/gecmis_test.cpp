// The history screens of the main window against the real durnak-server on loopback, each
// on its own copy of the demo database with the rows its case needs.

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/arkaplan.hpp"
#include "app/anapencere.hpp"
#include "app/sekmeler.hpp"
#include "demo_database.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "history/bakiyesiparisler.hpp"
#include "history/ekstreayrinti.hpp"
#include "history/gecmis.hpp"
#include "history/siparisayrinti.hpp"
#include "history/tumsiparisler.hpp"
#include "testkit/modal.hpp"
#include "ortam.hpp"
#include "server/baglanti.hpp"
#include "testler.hpp"

using namespace durnak;
using namespace durnak::client;
using namespace durnak::gecmistest;
using durnak::testler::ModalSurucu;

namespace {

// Two orders of customer 1001 dated ahead of the demo orders, so they come first: one line
// of 4.49 with a seller's note, and one with a blank note holding two open balances (5 at
// 200 on item 2, 2 at 10 on the item numbered 0).
const char* const kSiparisler = R"SQL(
INSERT INTO stock (stokno, code, name, barcode, make, model, list_price, vat)
  VALUES (0, 'SIFIR-0', 'Sıfır Numaralı Parça', '8690000000000', 'Marka0', 'Model0', 10, 18);
INSERT INTO orders (id, carino, created_at, status, customer_note, dealer_note, rep_note)
  VALUES (900001, 1001, '2030-01-02 10:00:00', 1, 'Acele', 'Hazırlanıyor', 'Fiyat sabit');
INSERT INTO order_lines (id, order_id, stokno, qty, delivered_qty, balance_qty, unit_price, vat,
                         net_unit_price, gross, discount, net, vat_amount)
  VALUES (900009, 900001, 1, 1, 1, 0, 4.49, 18, 4.49, 4.49, 0, 4.49, 0.81);
INSERT INTO orders (id, carino, created_at, status, rep_note)
  VALUES (900002, 1001, '2030-01-01 10:00:00', 0, '   ');
INSERT INTO order_lines (id, order_id, stokno, qty, delivered_qty, balance_qty, unit_price, vat,
                         net_unit_price, gross, discount, net, vat_amount)
  VALUES (900010, 900002, 2, 5, 0, 5, 200, 18, 200, 1000, 0, 1000, 180),
         (900011, 900002, 0, 2, 0, 2, 10, 18, 10, 20, 0, 20, 3.6);
)SQL";

// Customer 1002's statement replaced by three movements: a debit of 100, a credit of 100,
// a credit of 50.
const char* const kEkstre = R"SQL(
DELETE FROM pos_receipts WHERE movement_id IN (SELECT id FROM account_movements WHERE carino = 1002);
DELETE FROM collections WHERE movement_id IN (SELECT id FROM account_movements WHERE carino = 1002);
DELETE FROM account_movements WHERE carino = 1002;
INSERT INTO account_movements (carino, happened_on, due_on, kind, document_no, description, debit, credit) VALUES
  (1002, '2026-01-01 10:00:00', '2026-01-01 10:00:00', 2, 'A1', 'borç', 100, 0),
  (1002, '2026-01-02 10:00:00', '2026-01-02 10:00:00', 2, 'A2', 'ödeme', 0, 100),
  (1002, '2026-01-03 10:00:00', '2026-01-03 10:00:00', 3, 'A3', 'iade', 0, 50);
)SQL";

int satirBul(data::TClientDataSet& ds, const char* alan, double deger)
{
    const int sutun = ds.FieldIndex(QString::fromLatin1(alan));
    for (int i = 0; i < ds.RecordCount(); ++i)
        if (ds.value(i, sutun).toDouble() == deger) return i;
    return -1;
}

QVariant hucre(data::TClientDataSet& ds, int satir, const char* alan)
{
    return ds.value(satir, ds.FieldIndex(QString::fromLatin1(alan)));
}

void sekmeyeGec(TForm1& form, QWidget* sekme) { form.sPageControl1->setCurrentWidget(sekme); }

std::string sayiMetni(double d) { return std::to_string(static_cast<long long>(d)); }

} // namespace

class GecmisTesti : public QObject {
    Q_OBJECT

    QStringList hatalar_;
    HataGosterici eskiGosterici_;
    BeklemeKancasi eskiBekleme_;

private slots:
    void initTestCase()
    {
        eskiGosterici_ = HataGostericiAyarla([this](const QString& metin) { hatalar_ << metin; });
        eskiBekleme_ = BeklemeKancasiAyarla([](std::chrono::milliseconds) {});
    }

    void cleanupTestCase()
    {
        HataGostericiAyarla(eskiGosterici_);
        BeklemeKancasiAyarla(eskiBekleme_);
    }

    void init() { hatalar_.clear(); }

    void oncekiSiparislerVeAyrinti()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO", kSiparisler);
        TForm1& form = *ortam->form;
        const std::string sayim = "SELECT COUNT(*) FROM orders WHERE carino = 1001";

        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        QCOMPARE(form.ONCEKILER.RecordCount(), int(SqlSayi(ortam->db, sayim)));
        QVERIFY(form.cxGrid3->isEnabled());
        QVERIFY(form.gifoncekiler->isHidden());
        QCOMPARE(hucre(form.ONCEKILER, 0, "IDNO").toInt(), 900001);
        QCOMPARE(form.cxGrid3->columnWidth(form.cxGrid3->columnIndex(QStringLiteral("ALANNOTU"))), 200);
        QVERIFY(!form.cxGrid3->isColumnVisible(QStringLiteral("CARIKOD")));

        struct Gorulen {
            QStringList toplamlar;
            QString bizim, durum, sizin;
            int satir = -1;
            int sol = -1;
        };
        auto incele = [&](int satir, bool enterIle) {
            Gorulen g;
            form.cxGrid3->focusRow(satir);
            ModalSurucu sira;
            sira.sonra<Tayrinti_siparis>([&](Tayrinti_siparis& p) {
                    g.toplamlar = QStringList{p.tutar->aratoplaml->text(), p.tutar->indiriml->text(),
                                              p.tutar->nettutarl->text(), p.tutar->vergil->text(),
                                              p.tutar->geneltoplaml->text()};
                    g.bizim = p.bilgiler->_bizim->toPlainText();
                    g.sizin = p.bilgiler->_sizin->toPlainText();
                    g.durum = p.bilgiler->_sipdurun->text();
                    g.satir = p.sepet.RecordCount();
                    g.sol = p.geometry().left();
                    p.Button1->click();
                });
            if (enterIle)
                QTest::keyClick(form.cxGrid3, Qt::Key_Return);
            else
                form.SiparisiIncele1->trigger();
            return g;
        };

        const Gorulen a = incele(0, false);
        QCOMPARE(a.toplamlar, (QStringList{"4,49", "0,00", "4,49", "0,81", "05,30"}));
        QCOMPARE(a.bizim, QStringLiteral("Hazırlanıyor\n----------------------\nSatıcı Notu:\nFiyat sabit"));
        QCOMPARE(a.sizin, QStringLiteral("Acele"));
        QCOMPARE(a.durum, QStringLiteral("Onaylandı"));
        QCOMPARE(a.satir, 1);
        QCOMPARE(a.sol, 50);

        // A note of blanks adds no separator. Enter on the row opens it as well.
        const Gorulen b = incele(1, true);
        QCOMPARE(b.satir, 2);
        QVERIFY(!b.bizim.contains(QStringLiteral("Satıcı Notu:")));
        QCOMPARE(b.toplamlar.last(), QStringLiteral("1.203,60"));

        // Every showing reloads from the server.
        SqlCalistir(ortam->db, "INSERT INTO orders (carino, created_at) VALUES (1001, '2031-01-01 10:00:00')");
        sekmeyeGec(form, form.sstoklistesi);
        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        QCOMPARE(form.ONCEKILER.RecordCount(), int(SqlSayi(ortam->db, sayim)));
        QVERIFY(hatalar_.isEmpty());
    }

    // The detail's totals box shows the order as it is stored and listed: the lines' own VAT
    // (20 % in the demo data), not a fixed rate.
    void ayrintiToplamlariListeyleAyni()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO");
        TForm1& form = *ortam->form;
        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        QVERIFY(form.ONCEKILER.RecordCount() >= 3);
        QVERIFY(SqlSayi(ortam->db, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                   " WHERE o.carino = 1001 AND l.vat <> 18") > 0);
        for (int satir = 0; satir < 3; ++satir) {
            QString vergi, genel;
            form.cxGrid3->focusRow(satir);
            ModalSurucu sira;
            sira.sonra<Tayrinti_siparis>([&](Tayrinti_siparis& p) {
                vergi = p.tutar->vergil->text();
                genel = p.tutar->geneltoplaml->text();
                p.Button1->click();
            });
            form.SiparisiIncele1->trigger();
            QVERIFY(sira.bitti());
            QCOMPARE(vergi, data::FormatFloat(data::kParaFormati, hucre(form.ONCEKILER, satir, "VERGI").toDouble()));
            QCOMPARE(genel, data::FormatFloat(data::kIkiBasamakFormati, hucre(form.ONCEKILER, satir, "TUTAR").toDouble()));
        }
        QVERIFY(hatalar_.isEmpty());
    }

    // "Tekrar Sipariş Ver" in the popup and in the order detail hand the order to the action
    // the program gave (the basket's).
    void tekrarSiparisVer()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO", kSiparisler);
        TForm1& form = *ortam->form;
        QList<int> istenen;
        TekrarSiparisAyarla(form, [&](int idno, QWidget* sahip) {
            istenen << idno;
            QVERIFY(sahip);
        });
        const auto eylemler = form.poponceki->actions();
        const int sira = eylemler.indexOf(form.SiparisiIncele1);
        QCOMPARE(eylemler.value(sira + 1)->text(), QStringLiteral("Tekrar Sipariş Ver"));

        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        form.cxGrid3->focusRow(0);
        eylemler.value(sira + 1)->trigger();
        bool gorunur = false;
        {
            ModalSurucu s;
            s.sonra<Tayrinti_siparis>([&](Tayrinti_siparis& p) {
                gorunur = p.Button3->isVisible();
                p.Button3->click();
                p.Button1->click();
            });
            form.SiparisiIncele1->trigger();
            QVERIFY(s.bitti());
        }
        QVERIFY(gorunur);
        QCOMPARE(istenen, (QList<int>{900001, 900001}));
        QVERIFY(hatalar_.isEmpty());
    }

    // The previous orders sort by a click on a column caption; the statement keeps the
    // server's order (its running balance reads top down).
    void oncekiSiparislerSiralanirEkstreSiralanmaz()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO", kSiparisler);
        TForm1& form = *ortam->form;
        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        QVERIFY(form.ONCEKILER.RecordCount() > 1);
        grid::DurnakGrid* g = form.cxGrid3;
        const int idno = g->columnIndex(QStringLiteral("IDNO"));
        auto gorunen = [g, idno] {
            QList<int> sira;
            for (int r = 0; r < g->model()->rowCount(); ++r) sira << g->model()->index(r, idno).data(Qt::EditRole).toInt();
            return sira;
        };
        QList<int> artan = gorunen();
        std::sort(artan.begin(), artan.end());
        QList<int> azalan = artan;
        std::reverse(azalan.begin(), azalan.end());
        // What a click on the caption does: the header's sort mark moves, the grid follows.
        QHeaderView* baslik = g->horizontalHeader();
        baslik->setSortIndicator(idno, Qt::DescendingOrder);
        QCOMPARE(gorunen(), azalan);
        baslik->setSortIndicator(idno, Qt::AscendingOrder);
        QCOMPARE(gorunen(), artan);
        QVERIFY(!form.cxGrid5->isSortingEnabled());
    }

    void oncekiSiparislerBaglantiYok()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO");
        TForm1& form = *ortam->form;
        ortam->sunucu->stop();

        testler::GorulenMesaj mesaj;
        testler::mesajiCevapla(mesaj, [](QMessageBox& k) { testler::dugmeyeBas(k, QStringLiteral("Tamam")); });
        sekmeyeGec(form, form.sonceki);
        QVERIFY(YuklemeBitsin(form, "oncekiler"));
        QVERIFY(QTest::qWaitFor([&] { return mesaj.goruldu; }, 10000));
        QCOMPARE(mesaj.metin, QString::fromUtf8(kBaglantiKurulamiyor));
        QVERIFY(form.cxGrid3->isEnabled());
        QVERIFY(form.gifoncekiler->isHidden());
        QCOMPARE(form.ONCEKILER.RecordCount(), 0);

        // Nothing to inspect: no window, no call.
        gecmis::S1Click(form);
        gecmis::H1Click(form);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void bakiyeSekmesiKapatVeDegistir()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO", kSiparisler);
        TForm1& form = *ortam->form;
        const std::string acik = "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                 " WHERE o.carino = 1001 AND l.balance_qty > 0";

        sekmeyeGec(form, form.sTabbakiyeler);
        auto* pencere = qobject_cast<Tbakiyesiparisler*>(form.benimbakiyesiparisler.data());
        QVERIFY(pencere);
        QVERIFY(!pencere->isHidden());
        QVERIFY(!pencere->isWindow());
        QCOMPARE(pencere->parentWidget(), form.sTabbakiyeler);
        QVERIFY(pencere->Button1->isHidden());
        QVERIFY(!pencere->cxGrid2->isColumnVisible(QStringLiteral("DURUM")));  // user type 3
        QCOMPARE(pencere->bakiyesepet.RecordCount(), int(SqlSayi(ortam->db, acik)));
        // The first line is focused and its order's footer shown.
        QVERIFY(pencere->cxGrid2->focusedRow() == 0);
        QCOMPARE(pencere->bilgiler->_sipdurun->text(), QStringLiteral("Alındı"));
        QCOMPARE(pencere->bilgiler->_bizim->toPlainText(), QString());  // no seller's note here
        // Moving to a line of another order brings that order's footer.
        const QStringList durumlar{"Alındı", "Onaylandı", "Parçalı Hazırlandı", "Sevk Edildi", "Hazırlandı", "Görüldü"};
        bool baskaSiparis = false;
        for (int i = 0; i < pencere->bakiyesepet.RecordCount() && !baskaSiparis; ++i) {
            const int idno = hucre(pencere->bakiyesepet, i, "IDNO").toInt();
            const int durum = int(SqlSayi(ortam->db, "SELECT status FROM orders WHERE id = " + std::to_string(idno)));
            if (durum == 0) continue;
            pencere->cxGrid2->focusRow(i);
            QCOMPARE(pencere->bilgiler->_sipdurun->text(), durumlar.at(durum));
            baskaSiparis = true;
        }
        QVERIFY(baskaSiparis);

        // "Bakiyeyi Sil", declined, then confirmed.
        int satir = satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900010);
        QVERIFY(satir >= 0);
        pencere->cxGrid2->focusRow(satir);
        testler::GorulenMesaj soru;
        testler::mesajiCevapla(soru, [](QMessageBox& k) { testler::dugmeyeBas(k, QStringLiteral("Hayır")); });
        pencere->B1->trigger();
        QCOMPARE(soru.metin, QString::fromUtf8(kBakiyeSilSorusu));
        QCOMPARE(soru.odak, QStringLiteral("Hayır"));
        QCOMPARE(SqlSayi(ortam->db, "SELECT balance_qty FROM order_lines WHERE id = 900010"), 5.0);

        testler::mesajiCevapla(soru, [](QMessageBox& k) { testler::dugmeyeBas(k, QStringLiteral("Evet")); });
        pencere->B1->trigger();
        QCOMPARE(SqlSayi(ortam->db, "SELECT balance_qty FROM order_lines WHERE id = 900010"), 0.0);
        QCOMPARE(satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900010), -1);
        QCOMPARE(pencere->bakiyesepet.RecordCount(), int(SqlSayi(ortam->db, acik)));

        // "Bakiye Değiştir": 0 typed, Enter keeps the dialog, "Değiştir" sends 1; the
        // message comes after the list has been reloaded.
        satir = satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900011);
        QVERIFY(satir >= 0);
        pencere->cxGrid2->focusRow(satir);
        QString eskiBakiye, alinan, soruMetni, soruOdak, bilgiMetni;
        bool enterIleKapanmadi = false;
        double mesajdaKalan = -1;
        ModalSurucu sira;
        sira.sonra<QMessageBox>([&](QMessageBox& k) {
                soruMetni = k.text();
                if (auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) soruOdak = b->text();
                testler::dugmeyeBas(k, QStringLiteral("Evet"));
            })
            .sonra<Tbakiyedegistir>([&](Tbakiyedegistir& d) {
                eskiBakiye = d.eskibakiye->text();
                alinan = d.alinansiparis->text();
                d.adet->setFocus();
                d.adet->selectAll();
                QTest::keyClicks(d.adet, QStringLiteral("0"));
                QTest::keyClick(d.adet, Qt::Key_Return);
                enterIleKapanmadi = d.isVisible();
                d.Button1->click();
            })
            .sonra<QMessageBox>([&](QMessageBox& k) {
                bilgiMetni = k.text();
                const int s = satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900011);
                mesajdaKalan = s < 0 ? -1 : hucre(pencere->bakiyesepet, s, "KALAN").toDouble();
                testler::dugmeyeBas(k, QStringLiteral("Tamam"));
            });
        pencere->B2->trigger();
        QVERIFY(sira.bitti());
        QCOMPARE(soruMetni, QString::fromUtf8(kBakiyeDegistirSorusu));
        QCOMPARE(soruOdak, QStringLiteral("Evet"));
        QCOMPARE(eskiBakiye, QStringLiteral("2"));
        QCOMPARE(alinan, QStringLiteral("2"));
        QVERIFY(enterIleKapanmadi);
        QCOMPARE(bilgiMetni, QString::fromUtf8(kBakiyeDegistirildi));
        QCOMPARE(mesajdaKalan, 1.0);
        QCOMPARE(SqlSayi(ortam->db, "SELECT balance_qty FROM order_lines WHERE id = 900011"), 1.0);
        QVERIFY(hatalar_.isEmpty());

        // A balance the server refuses (more than is still to deliver): its error is shown,
        // no success message follows and nothing changes.
        pencere->cxGrid2->focusRow(satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900011));
        sira.durdur();
        ModalSurucu ret;
        ret.sonra<QMessageBox>([](QMessageBox& k) { testler::dugmeyeBas(k, QStringLiteral("Evet")); })
            .sonra<Tbakiyedegistir>([](Tbakiyedegistir& d) {
                d.adet->selectAll();
                QTest::keyClicks(d.adet, QStringLiteral("500"));
                d.Button1->click();
            });
        pencere->B2->trigger();
        QVERIFY(ret.bitti());
        QCOMPARE(hatalar_.size(), 1);
        QVERIFY(hatalar_.constFirst().contains(QStringLiteral("Geçersiz bakiye")));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(SqlSayi(ortam->db, "SELECT balance_qty FROM order_lines WHERE id = 900011"), 1.0);
        hatalar_.clear();

        // Leaving the tab frees the window.
        sekmeyeGec(form, form.sstoklistesi);
        QVERIFY(form.benimbakiyesiparisler.isNull());
        QVERIFY(hatalar_.isEmpty());
    }

    void fiyatDegistir()
    {
        // A regional representative (type 2) acting for customer 1001, from the previous
        // orders' "Sipariş Bakiyeleriniz".
        // The line has a second discount and 20 % VAT, which the price change keeps.
        auto ortam = OrtamKur(testing::kRegionComputerId, "BOLGE",
                              std::string(kSiparisler) + "UPDATE order_lines SET disc2 = 5, vat = 20 WHERE id = 900010;");
        TForm1& form = *ortam->form;
        QCOMPARE(form.sbilgi.FMusteriTipi, 2);

        bool ilkFiyat = false, fiyatMenusu = false, alinan = true;
        QString fiyat, iskonto, net, kdv, bilgiBaslik, bilgiMetni;
        double mesajdaOran = -1;
        Tbakiyesiparisler* pencere = nullptr;
        ModalSurucu sira;
        sira.sonra<Tbakiyesiparisler>([&](Tbakiyesiparisler& p) {
                pencere = &p;
                ilkFiyat = p.cxGrid2->isColumnVisible(QStringLiteral("ILKFIYAT"));
                fiyatMenusu = p.F1->isVisible();
                alinan = p.cxGrid2->isColumnVisible(QStringLiteral("ALINANSIPARIS"));
                p.cxGrid2->focusRow(satirBul(p.bakiyesepet, "STOKHAR_NO", 900010));
                QTimer::singleShot(0, &p, [&p] { p.F1->trigger(); });
            })
            .sonra<Tfiyatdegistir>([&](Tfiyatdegistir& d) {
                fiyat = d._fiyat->text();
                iskonto = d._iskonto->text();
                d._iskonto->clear();
                QTest::keyClicks(d._iskonto, QStringLiteral("10"));
                net = d.LBLNET->text();
                kdv = d.LABELKDV->text();
                d.Button1->click();
            })
            .sonra<QMessageBox>([&](QMessageBox& k) {
                bilgiBaslik = k.windowTitle();
                bilgiMetni = k.text();
                const int s = satirBul(pencere->bakiyesepet, "STOKHAR_NO", 900010);
                mesajdaOran = s < 0 ? -1 : hucre(pencere->bakiyesepet, s, "INDIRIMORANI1").toDouble();
                k.button(QMessageBox::Ok)->click();
            })
            .sonra<Tbakiyesiparisler>([](Tbakiyesiparisler& p) { p.Button1->click(); });
        form.SiparisBakiyeleriniz2->trigger();
        QVERIFY(sira.bitti());
        QVERIFY(ilkFiyat);
        QVERIFY(fiyatMenusu);
        QVERIFY(!alinan);
        QCOMPARE(fiyat, QStringLiteral("200,00 TL"));
        QCOMPARE(iskonto, QStringLiteral("0,00 TL"));
        // 200 with 10 + 5 is 171,00, with 20 % VAT 205,20: what the server stores.
        QCOMPARE(net, QStringLiteral("171,00"));
        QCOMPARE(kdv, QStringLiteral("205,20"));
        QCOMPARE(SqlSayi(ortam->db, "SELECT net_unit_price FROM order_lines WHERE id = 900010"), 171.0);
        QCOMPARE(bilgiBaslik, QStringLiteral("Bilgi"));
        QCOMPARE(bilgiMetni, QString::fromUtf8(kFiyatDegistirildi));
        QCOMPARE(mesajdaOran, 10.0);
        QCOMPARE(SqlSayi(ortam->db, "SELECT disc1 FROM order_lines WHERE id = 900010"), 10.0);
        QCOMPARE(SqlSayi(ortam->db, "SELECT unit_price FROM order_lines WHERE id = 900010"), 200.0);
        QVERIFY(hatalar_.isEmpty());
    }

    void konsoldanBakiyeler()
    {
        // The console opens another customer's balances with a copy of the session record.
        auto ortam = OrtamKur(testing::kRepComputerId, "TEMSILCI");
        TForm1& form = *ortam->form;
        form.sbilgi.FCARINO = 0;
        bool maksimum = false, alinan = false, verilen = false, eldeki = false;
        int satir = -1;
        ModalSurucu sira;
        sira.sonra<Tbakiyesiparisler>([&](Tbakiyesiparisler& p) {
                maksimum = p.isMaximized();
                alinan = p.cxGrid2->isColumnVisible(QStringLiteral("ALINANSIPARIS"));
                verilen = p.cxGrid2->isColumnVisible(QStringLiteral("VERILENSIPARIS"));
                eldeki = p.cxGrid2->isColumnVisible(QStringLiteral("ELDEKI"));
                satir = p.bakiyesepet.RecordCount();
                p.Button1->click();
            });
        BakiyeleriGoster(form.bagc, form.sbilgi, testing::kDemoCustomer, &form);
        QVERIFY(sira.bitti());
        QVERIFY(maksimum);
        QVERIFY(alinan && verilen && eldeki);
        QCOMPARE(satir, int(SqlSayi(ortam->db, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                              " WHERE o.carino = 1001 AND l.balance_qty > 0")));
        QCOMPARE(form.sbilgi.FCARINO, 0);
        QVERIFY(hatalar_.isEmpty());
    }

    void ekstreBakiyeleri()
    {
        auto ortam = OrtamKur(testing::kLimitedComputerId, "KISITLI", kEkstre);
        TForm1& form = *ortam->form;
        sekmeyeGec(form, form.sccariekstre);
        QVERIFY(YuklemeBitsin(form, "ekstre"));
        QCOMPARE(form.EKSTRE.RecordCount(), 3);
        QStringList bakiye, isaret;
        for (int i = 0; i < 3; ++i) {
            bakiye << form.EKSTRE.displayText(i, form.EKSTRE.FieldIndex(QStringLiteral("BAKIYE")), data::DisplayLocale());
            isaret << hucre(form.EKSTRE, i, "D").toString();
        }
        QCOMPARE(bakiye, (QStringList{"100,00", "0,00", "-50,00"}));
        QCOMPARE(isaret, (QStringList{"B", " ", "A"}));
        QCOMPARE(form.cxGrid5->footerText(QStringLiteral("BORC")), QStringLiteral("100,00"));
        QCOMPARE(form.cxGrid5->footerText(QStringLiteral("ALACAK")), QStringLiteral("150,00"));
        QVERIFY(form.cxGrid5->isEnabled());

        // "Tediye" opens the collection detail; it has no receipt, so no "PDF Al".
        form.cxGrid5->focusRow(2);
        bool pdf = true;
        QString baslik;
        ModalSurucu sira;
        sira.sonra<Tayrinti_tahsilat>([&](Tayrinti_tahsilat& p) {
                pdf = p.belgeyaz->isVisible();
                baslik = p.windowTitle();
                p.Kapat->click();
            });
        form.HareketIncele1->trigger();
        QVERIFY(sira.bitti());
        QVERIFY(!pdf);
        QCOMPARE(baslik, QStringLiteral("Evrak Ayrıntı"));
        QVERIFY(hatalar_.isEmpty());
    }

    void faturaVeMakbuz()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO");
        TForm1& form = *ortam->form;
        sekmeyeGec(form, form.sccariekstre);
        QVERIFY(YuklemeBitsin(form, "ekstre"));
        auto satirNe = [&](const std::function<bool(int)>& uyan) {
            for (int i = 0; i < form.EKSTRE.RecordCount(); ++i)
                if (uyan(i)) return i;
            return -1;
        };

        // An invoice: its lines and the server's totals.
        const int fatura = satirNe([&](int i) { return hucre(form.EKSTRE, i, "TURADI").toString() == "Satış Faturası"; });
        QVERIFY(fatura >= 0);
        const int faturaIdno = hucre(form.EKSTRE, fatura, "IDNO").toInt();
        const std::string faturaSql = " FROM invoices i JOIN account_movements m ON m.invoice_id = i.id WHERE m.id = " +
                                      std::to_string(faturaIdno);
        form.cxGrid5->focusRow(fatura);
        QString genel, evrakNo, baslik;
        int faturaSatiri = -1;
        ModalSurucu sira;
        sira.sonra<Tayrinti_fatura>([&](Tayrinti_fatura& p) {
                genel = p.tutar->geneltoplaml->text();
                evrakNo = p._evrakno->text();
                baslik = p.windowTitle();
                faturaSatiri = p.fatura.RecordCount();
                p.Kapat->click();
            });
        form.HareketIncele1->trigger();
        QVERIFY(sira.bitti());
        QCOMPARE(baslik, QStringLiteral("Evrak Ayrıntısı"));
        QCOMPARE(faturaSatiri, 3);
        QCOMPARE(evrakNo, hucre(form.EKSTRE, fatura, "EVRAK").toString());
        QCOMPARE(genel, data::FormatFloat(data::kParaFormati, SqlSayi(ortam->db, "SELECT i.total" + faturaSql)));

        // A virtual-POS collection: "PDF Al" saves the receipt and opens it.
        const int pos = satirNe([&](int i) {
            return SqlSayi(ortam->db, "SELECT COUNT(*) FROM pos_receipts WHERE movement_id = " +
                                          sayiMetni(hucre(form.EKSTRE, i, "IDNO").toDouble())) > 0;
        });
        QVERIFY(pos >= 0);
        QTemporaryDir belgeler;
        QStringList acilan;
        const gecmis::DosyaAcici eskiAcici = gecmis::DosyaAciciAyarla([&](const QString& yol) { acilan << yol; });
        form.cxGrid5->focusRow(pos);
        bool dugme = false;
        QString kayit, eksikKayit;
        bool pdfBasi = false, eskiSilindi = false;
        sira.durdur();
        ModalSurucu sira2;
        sira2.sonra<Tayrinti_tahsilat>([&](Tayrinti_tahsilat& p) {
                dugme = p.belgeyaz->isVisible();
                p.belgeKlasoru = belgeler.path();
                p.belgeyaz->click();
                kayit = p.MakbuzDosyasi();
                QFile f(kayit);
                pdfBasi = f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
                // A receipt the server cannot give: the old copy goes, nothing opens.
                p.sirano = 999999;
                eksikKayit = p.MakbuzDosyasi();
                QFile eski(eksikKayit);
                if (eski.open(QIODevice::WriteOnly)) eski.write("eski");
                eski.close();
                p.belgeyaz->click();
                eskiSilindi = !QFile::exists(eksikKayit);
                p.Kapat->click();
            });
        form.HareketIncele1->trigger();
        gecmis::DosyaAciciAyarla(eskiAcici);
        QVERIFY(sira2.bitti());
        QVERIFY(dugme);
        QVERIFY(pdfBasi);
        QCOMPARE(acilan, QStringList{kayit});
        QCOMPARE(QFileInfo(kayit).fileName(),
                 QStringLiteral("sanalposodeme%1.pdf")
                     .arg(int(SqlSayi(ortam->db, "SELECT id FROM pos_receipts WHERE movement_id = " +
                                                     sayiMetni(hucre(form.EKSTRE, pos, "IDNO").toDouble())))));
        QVERIFY(eskiSilindi);
        QVERIFY(hatalar_.isEmpty());
    }

    void tumSiparisler()
    {
        auto ortam = OrtamKur(testing::kDemoComputerId, "DEMO", kSiparisler);
        TForm1& form = *ortam->form;

        struct Gorulen {
            int satir = -1;
            int ilkStok = -1;
            QString sayim;
        };
        auto ac = [&](const std::function<void()>& tetik) {
            Gorulen g;
            ModalSurucu sira;
            sira.sonra<Ttumsiparisler>([&](Ttumsiparisler& p) {
                    g.satir = p.bakiyesepet.RecordCount();
                    if (g.satir > 0) g.ilkStok = hucre(p.bakiyesepet, 0, "STOK_STOKNO").toInt();
                    g.sayim = p.cxGrid1->footerText(QStringLiteral("VERILISTARIHI"));
                    p.Button1->click();
                });
            tetik();
            return g;
        };

        // "Tüm Siparişler" asks for item number 0: every line of the customer comes back.
        const Gorulen tum = ac([&] { form.T1->trigger(); });
        const int hepsi = int(SqlSayi(ortam->db, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                                 " WHERE o.carino = 1001"));
        QVERIFY(hepsi > 1);
        QCOMPARE(tum.satir, hepsi);
        QCOMPARE(tum.sayim, QString::number(hepsi));

        // "Siparişleri Göster" without a focused stock row opens nothing.
        gecmis::S3Click(form);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // With a focused stock row: that item's lines of this customer.
        const int hic = int(SqlSayi(ortam->db, "SELECT MIN(stokno) FROM stock WHERE stokno > 0 AND stokno NOT IN"
                                               " (SELECT l.stokno FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                               " WHERE o.carino = 1001)"));
        protocol::Table stok({protocol::Column{"STOK_STOKNO", protocol::FieldType::Int32}});
        stok.setInt(stok.appendRow(), 0, 2);
        stok.setInt(stok.appendRow(), 0, hic);
        data::TabloyaKopyala(stok, form.stok);
        if (form.cxGrid1->gridModel()->columnCount() == 0)
            form.cxGrid1->setColumns({grid::textColumn(QStringLiteral("STOK_STOKNO"), {}, QStringLiteral("STOK_STOKNO"), 1)});
        form.cxGrid1->setDataSet(&form.stok);
        form.cxGrid1->focusRow(0);
        const Gorulen iki = ac([&] { form.S3->trigger(); });
        QCOMPARE(iki.satir, int(SqlSayi(ortam->db, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id"
                                                   " WHERE o.carino = 1001 AND l.stokno = 2")));
        QCOMPARE(iki.ilkStok, 2);

        form.cxGrid1->focusRow(1);
        const Gorulen bos = ac([&] { form.S3->trigger(); });
        QCOMPARE(bos.satir, 0);
        QCOMPARE(bos.sayim, QStringLiteral("0"));
        QVERIFY(hatalar_.isEmpty());
    }
};

QObject* gecmisTesti() { return new GecmisTesti; }

#include "gecmis_test.moc"
