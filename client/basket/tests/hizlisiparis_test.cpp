// Faster ordering against the real server: equivalents from the stock list's menu, the quick
// order window with pasted lines and files, the reorder of a previous order and the scanner
// switch; and the line parsing and file reading as plain functions.

#include <memory>
#include <string>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/arkaplan.hpp"
#include "app/anapencere.hpp"
#include "basket/barkodokuyucu.hpp"
#include "basket/hizlisatirlar.hpp"
#include "basket/hizlisiparis.hpp"
#include "basket/sepet.hpp"
#include "basket/tablodosyasi.hpp"
#include "catalogue/katalog.hpp"
#include "catalogue/muadiller.hpp"
#include "catalogue/stokayarinti.hpp"
#include "demo_database.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "server/cagri.hpp"
#include "server_process.hpp"
#include "testkit/giris.hpp"
#include "testkit/modal.hpp"
#include "testler.hpp"
#include "veritabani.hpp"

namespace {

using durnak::client::CagriC;
using durnak::client::HizliSatir;
using durnak::client::HizliSonuc;
using durnak::client::Kopya;
using durnak::client::TForm1;
using durnak::client::Thizlisiparis;
using durnak::client::Tmuadiller;
using durnak::client::TSepet;
using durnak::client::TServerMethods1Client;
using durnak::client::Tstokayarinti;
using durnak::sepettest::Veritabani;
using durnak::testler::ModalSurucu;
using durnak::testing::ServerOptions;
using durnak::testing::ServerProcess;

QString yazi(const char* metin)
{
    return QString::fromUtf8(metin);
}

// The quantity dialog of an add: the quantity set and confirmed.
std::function<void(QWidget*)> adetGir(int adet)
{
    return [adet](QWidget* w) {
        auto* d = qobject_cast<Tstokayarinti*>(w);
        if (!d) return w->close(), void();
        d->adet->setValue(adet);
        d->ParcaliTus1->click();
    };
}

class HizliSiparisTesti : public QObject {
    Q_OBJECT

    std::string db_;
    std::unique_ptr<ServerProcess> sunucu_;
    std::unique_ptr<TForm1> form_;
    TSepet* sepet_ = nullptr;
    QStringList hatalar_;

    Veritabani vt() { return Veritabani(db_); }
    TForm1& f() { return *form_; }
    long long say(const std::string& sql) { return vt().tamsayi(sql); }
    std::string kodu(long long stokno) { return vt().metin("SELECT code FROM stock WHERE stokno = " + std::to_string(stokno)); }
    double sepette(long long stokno)
    {
        return vt().gercek("SELECT COALESCE(SUM(qty), 0) FROM basket WHERE carino = 1001 AND stokno = " +
                           std::to_string(stokno));
    }

    // A "Yok" item of the demo whose equivalent is on the shelf, and that equivalent.
    long long yok_ = 0, muadil_ = 0;

private slots:
    void initTestCase()
    {
        db_ = durnak::testing::seededDatabaseCopy();
        yok_ = say("SELECT s.stokno FROM stock s WHERE s.durum = 0 AND s.active = 1 AND EXISTS (SELECT 1 FROM"
                   " stock_oem a JOIN stock_oem b ON b.key = a.key JOIN stock e ON e.stokno = b.stokno"
                   " WHERE a.stokno = s.stokno AND e.stokno <> s.stokno AND e.durum = 1) ORDER BY s.stokno LIMIT 1");
        QVERIFY(yok_ > 0);
        muadil_ = say("SELECT e.stokno FROM stock_oem a JOIN stock_oem b ON b.key = a.key JOIN stock e"
                      " ON e.stokno = b.stokno WHERE a.stokno = " + std::to_string(yok_) +
                      " AND e.stokno <> a.stokno AND e.durum = 1 ORDER BY e.stokno LIMIT 1");
        ServerOptions ayar;
        ayar.dbPath = db_;
        sunucu_ = std::make_unique<ServerProcess>(ayar);
        durnak::client::BeklemeKancasiAyarla([](std::chrono::milliseconds) {});
        durnak::client::HataGostericiAyarla([this](const QString& m) { hatalar_ << m; });
    }

    void cleanupTestCase()
    {
        durnak::client::BeklemeKancasiAyarla({});
        durnak::client::HataGostericiAyarla({});
        sunucu_.reset();
    }

    void init()
    {
        vt().calistir("DELETE FROM basket WHERE carino = 1001");
        hatalar_.clear();
        form_ = std::make_unique<TForm1>();
        sepet_ = durnak::client::SepetBagla(*form_);
        f().cxGrid1->setColumns(durnak::client::StokKolonlari());
        durnak::testler::TestGirisi(f(), sunucu_->port(), durnak::testler::DemoKullanici::Demo);
    }

    void cleanup()
    {
        form_.reset();
        QVERIFY2(hatalar_.isEmpty(), qPrintable(hatalar_.join(QStringLiteral(" | "))));
    }

    // --- Plain functions ---------------------------------------------------------------------

    void satirlarAyrisir_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<QStringList>("kodlar");
        QTest::addColumn<QList<int>>("miktarlar");  // -1: the quantity is refused
        QTest::newRow("Excel: sekme") << yazi("FRN-1\t2\nFRN-2\t1.000\n") << QStringList{"FRN-1", "FRN-2"}
                                      << QList<int>{2, 1000};
        QTest::newRow("noktalı virgül, ondalık virgül") << yazi("FRN-1;2,0\r\nFRN-2;2,5") << QStringList{"FRN-1", "FRN-2"}
                                                        << QList<int>{2, -1};
        QTest::newRow("virgül") << yazi("FRN-1,3") << QStringList{"FRN-1"} << QList<int>{3};
        QTest::newRow("boşluklu OEM, son kelime miktar") << yazi("04E 115 561 H 4\n  \n8690000000106")
                                                         << QStringList{"04E 115 561 H", "8690000000106"}
                                                         << QList<int>{4, 1};
        QTest::newRow("başlık satırı atlanır") << yazi("Kod\tMiktar\nFRN-1\t5") << QStringList{"FRN-1"} << QList<int>{5};
        QTest::newRow("sınırlar") << yazi("A;0\nB;10000\nC;10001\nD;-1\nE;iki") << QStringList{"A", "B", "C", "D", "E"}
                                  << QList<int>{-1, 10000, -1, -1, -1};
        QTest::newRow("satırdaki fazlası") << yazi("FRN-1;2;Fren Balatası;150,00") << QStringList{"FRN-1"}
                                           << QList<int>{2};
    }

    void satirlarAyrisir()
    {
        QFETCH(QString, metin);
        QFETCH(QStringList, kodlar);
        QFETCH(QList<int>, miktarlar);
        const auto satirlar = durnak::client::SatirlariAyristir(metin);
        QCOMPARE(int(satirlar.size()), kodlar.size());
        for (int i = 0; i < kodlar.size(); ++i) {
            QCOMPARE(satirlar[std::size_t(i)].kod, kodlar[i]);
            if (miktarlar[i] < 0) {
                QCOMPARE(satirlar[std::size_t(i)].hata, yazi(durnak::client::kMiktarSiniri));
            } else {
                QVERIFY2(satirlar[std::size_t(i)].hata.isEmpty(), qPrintable(satirlar[std::size_t(i)].hata));
                QCOMPARE(satirlar[std::size_t(i)].miktar, miktarlar[i]);
            }
        }
    }

    // A workbook written by another program (openpyxl: shared strings, numbers, a header, an
    // empty row, the sheet not first in the archive) and CSV files of both encodings.
    void dosyalarOkunur()
    {
        QTemporaryDir klasor;
        const QString xlsx = klasor.filePath(QStringLiteral("liste.xlsx"));
        QProcess python;
        python.start(QStringLiteral(DURNAK_PYTHON3),
                     {QStringLiteral("-c"),
                      QStringLiteral("import openpyxl,sys\n"
                                     "wb=openpyxl.Workbook(); ws=wb.active; ws.title='Sipariş'\n"
                                     "ws.append(['Stok Kodu','Adet']); ws.append(['FRN-1',2]); ws.append([])\n"
                                     "ws.append(['04E 115 561 H','3']); ws.append(['Şanzıman Takozu',1.0])\n"
                                     "wb.create_sheet('Diğer').append(['X',9]); wb.save(sys.argv[1])"),
                      xlsx});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        auto satirlar = durnak::client::HucrelerdenSatirlar(durnak::client::TabloDosyasiOku(xlsx));
        QCOMPARE(int(satirlar.size()), 3);
        QCOMPARE(satirlar[0].kod, QStringLiteral("FRN-1"));
        QCOMPARE(satirlar[0].miktar, 2);
        QCOMPARE(satirlar[1].kod, QStringLiteral("04E 115 561 H"));
        QCOMPARE(satirlar[1].miktar, 3);
        QCOMPARE(satirlar[2].kod, yazi("Şanzıman Takozu"));
        QCOMPARE(satirlar[2].miktar, 1);

        const auto csv = durnak::client::CsvOku(QByteArray("\xEF\xBB\xBFKod;Miktar\r\n\"A;1\";2\r\n\"B \"\"x\"\"\";3,0\r\n"));
        QCOMPARE(int(csv.size()), 3);
        QCOMPARE(csv[1], (QStringList{QStringLiteral("A;1"), QStringLiteral("2")}));
        QCOMPARE(csv[2], (QStringList{QStringLiteral("B \"x\""), QStringLiteral("3,0")}));
        // Windows-1254: ş is 0xFE.
        QCOMPARE(durnak::client::CsvOku(QByteArray("\xFE" "ASI,1\n"))[0].front(), yazi("şASI"));

        // Not a workbook: a clear error, no crash.
        QFile bozuk(klasor.filePath(QStringLiteral("bozuk.xlsx")));
        QVERIFY(bozuk.open(QIODevice::WriteOnly));
        bozuk.write("PK\x03\x04 bu bir zip degil");
        bozuk.close();
        QVERIFY_THROWS_EXCEPTION(durnak::client::TabloDosyasiHatasi, durnak::client::TabloDosyasiOku(bozuk.fileName()));
    }

    // --- Equivalents ---------------------------------------------------------------------------

    // The stock list marks a "Yok" item with an equivalent on the shelf; its menu lists the
    // equivalents, and one goes into the basket through the quantity dialog.
    void muadillerStokListesinden()
    {
        const QString kod = QString::fromStdString(kodu(yok_));
        CagriC(f().bagc, [&](TServerMethods1Client& p) {
            durnak::data::AssignPacket(p.StokAraGetir(kod, Kopya(f().sbilgi)), f().stok);
        });
        f().cxGrid1->setDataSet(&f().stok);
        const int satir = f().cxGrid1->gridModel()->rowOfSource(0);
        QCOMPARE(f().stok.FieldByName(QStringLiteral("STOK_STOKNO")).AsInteger(), yok_);
        const auto hucre = f().cxGrid1->model()->index(satir, f().cxGrid1->columnIndex(QStringLiteral("DURUM")));
        QCOMPARE(hucre.data(Qt::ToolTipRole).toString(), yazi(durnak::client::kMuadilVarIpucu));
        f().cxGrid1->focusRow(satir);

        auto* eylem = f().popstok->findChild<QAction*>(QStringLiteral("MuadilleriGoster1"));
        QVERIFY(eylem);
        QCOMPARE(eylem->text(), yazi("Muadilleri Göster"));
        QList<long long> listelenen;
        QString ilkDurum;
        {
            ModalSurucu s;
            s.sonra<Tmuadiller>([&](Tmuadiller& w) {
                for (int r = 0; r < w.muadiller.RecordCount(); ++r)
                    listelenen << w.muadiller.value(r, w.muadiller.FieldIndex(QStringLiteral("STOK_STOKNO"))).toLongLong();
                const auto ilk = w.cxGridMuadil->model()->index(0, w.cxGridMuadil->columnIndex(QStringLiteral("DURUM")));
                ilkDurum = ilk.data(Qt::ToolTipRole).toString();
                // The available one is first; a double-click adds it the usual way.
                QTimer::singleShot(0, &w, [&w] { emit w.cxGridMuadil->doubleClicked(w.cxGridMuadil->currentIndex()); });
            });
            s.sonra(adetGir(3));
            s.sonra<Tmuadiller>([](Tmuadiller& w) { w.KapatTusu->click(); });
            eylem->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{});
        }
        QVERIFY(!listelenen.isEmpty());
        QVERIFY(!listelenen.contains(yok_));
        QCOMPARE(listelenen.front(), muadil_);
        QCOMPARE(ilkDurum, QStringLiteral("Var"));
        QCOMPARE(sepette(muadil_), 3.0);
        QCOMPARE(f().sepet.RecordCount(), 1);
    }

    // --- Quick order --------------------------------------------------------------------------

    void hizliSiparisKarisikSonuclar()
    {
        const std::string var1 = kodu(muadil_);
        const std::string barkod = vt().metin("SELECT barcode FROM stock WHERE stokno = " + std::to_string(yok_ + 10));
        const std::string oem = vt().metin("SELECT oem1 FROM stock WHERE stokno = " + std::to_string(yok_));
        Thizlisiparis w(*sepet_);
        const QString metin = QString::fromStdString(var1 + "\t2\n" + barkod + ";1\nYOK-BOYLE-KOD 4\n" + oem + "\t1\n" +
                                                     var1 + ";2,5\n");
        w.yapistirmemo->setPlainText(metin);
        w.EsleTusu->click();
        const auto& s = w.Satirlar();
        QCOMPARE(int(s.size()), 5);
        QCOMPARE(s[0].sonuc, HizliSonuc::Bulundu);
        QCOMPARE(s[1].sonuc, HizliSonuc::Bulundu);
        QCOMPARE(s[2].sonuc, HizliSonuc::Bulunamadi);
        QCOMPARE(s[3].sonuc, HizliSonuc::BirdenCok);  // the OEM number its equivalents share
        QVERIFY(s[3].adaylar.size() >= 2);
        QCOMPARE(s[4].sonuc, HizliSonuc::MiktarHatali);
        QCOMPARE(w.hizlisatirlar.RecordCount(), 5);
        QCOMPARE(w.hizlisatirlar.value(2, w.hizlisatirlar.FieldIndex(QStringLiteral("SONUC"))).toString(),
                 yazi("Bulunamadı"));
        QVERIFY(w.ozetl->text().contains(yazi("Bulunamadı: 1")));

        // The user picks one of the several; then everything found goes in with one call.
        w.Sec(3, 0);
        QCOMPARE(w.Satirlar()[3].sonuc, HizliSonuc::Bulundu);
        QCOMPARE(w.SepeteEkle(), 3);
        QCOMPARE(w.BekleyenAnahtar(), QString());
        QCOMPARE(sepette(muadil_), 2.0);
        QCOMPARE(sepette(yok_ + 10), 1.0);
        QCOMPARE(say("SELECT COUNT(*) FROM basket_bulk_keys WHERE carino = 1001"), 1LL);
        QCOMPARE(f().sepet.RecordCount(), int(say("SELECT COUNT(*) FROM basket WHERE carino = 1001")));
        QCOMPARE(w.Satirlar()[0].sonuc, HizliSonuc::Eklendi);
        QCOMPARE(w.Satirlar()[2].sonuc, HizliSonuc::Bulunamadi);

        // Added lines are not added again.
        {
            ModalSurucu m;
            m.mesaj(QStringLiteral("Tamam"));
            QCOMPARE(w.SepeteEkle(), 0);
            QCOMPARE(m.mesajlar, QStringList{yazi(durnak::client::kEklenecekSatirYok)});
        }
        QCOMPARE(sepette(muadil_), 2.0);
    }

    // A found item that is out of stock says so, with its equivalent-available mark, and a line
    // whose item the basket (or an earlier line) already has says that it goes into that line.
    void hizliSiparisDurumVeBirlesme()
    {
        const QString var = QString::fromStdString(kodu(muadil_));
        Thizlisiparis w(*sepet_);
        QVERIFY(w.MetniEsle(var + QStringLiteral(";3")));
        QCOMPARE(w.SepeteEkle(), 1);
        QCOMPARE(w.Satirlar()[0].aciklama, QString());  // a new line of the basket

        QVERIFY(w.MetniEsle(QString::fromStdString(kodu(yok_)) + QStringLiteral("\t1\n") + var + QStringLiteral("\t2\n") +
                            var + QStringLiteral(";1")));
        const auto& d = w.hizlisatirlar;
        auto hucre = [&](int satir, const char* alan) { return d.value(satir, d.FieldIndex(QString::fromLatin1(alan))); };
        for (int satir = 0; satir < 3; ++satir) QCOMPARE(w.Satirlar()[std::size_t(satir)].sonuc, HizliSonuc::Bulundu);
        QCOMPARE(hucre(0, "DURUM").toInt(), 0);
        QCOMPARE(hucre(0, "ACIKLAMA").toString(), yazi("Yok – muadili var"));
        QCOMPARE(hucre(1, "ACIKLAMA").toString(), yazi("Sepetteki satırına eklenir (sepette 3)"));
        QCOMPARE(hucre(2, "ACIKLAMA").toString(), yazi("Sepetteki satırına eklenir (sepette 5)"));

        // The state cell carries the equivalent mark and its hint, as the stock list's does.
        const auto* model = w.cxGridHizli->gridModel();
        const auto& durum = model->column(w.cxGridHizli->columnIndex(QStringLiteral("cxGridHizliDURUM")));
        QVERIFY(durum.rowIcon && !durum.rowIcon(*model, 0).isNull());
        QCOMPARE(durum.rowHint(*model, 0), yazi(durnak::client::kMuadilVarIpucu));
        QVERIFY(durum.rowIcon(*model, 1).isNull());

        QCOMPARE(w.SepeteEkle(), 3);
        QCOMPARE(sepette(muadil_), 6.0);
        QCOMPARE(w.Satirlar()[0].aciklama, QString());
        QCOMPARE(w.Satirlar()[1].aciklama, yazi("Sepetteki satırına eklendi"));
        QCOMPARE(w.Satirlar()[2].aciklama, yazi("Sepetteki satırına eklendi"));
        QCOMPARE(hucre(1, "ACIKLAMA").toString(), yazi("Sepetteki satırına eklendi"));
    }

    // The server gone when "Sepete Ekle" is pressed: the key stays for the next try.
    void hizliSiparisBaglantiYok()
    {
        Thizlisiparis w(*sepet_);
        w.MetniEsle(QString::fromStdString(kodu(muadil_) + ";1"));
        f().bagc.Params().SetValues(QStringLiteral("Port"), QStringLiteral("1"));
        {
            ModalSurucu m;
            m.mesaj(QStringLiteral("Tamam"));
            QCOMPARE(w.SepeteEkle(), -1);
        }
        const QString anahtar = w.BekleyenAnahtar();
        QVERIFY(!anahtar.isEmpty());
        f().bagc.Params().SetValues(QStringLiteral("Port"), QString::number(sunucu_->port()));
        QCOMPARE(w.SepeteEkle(), 1);
        QCOMPARE(say("SELECT COUNT(*) FROM basket_bulk_keys WHERE key = '" + anahtar.toStdString() + "'"), 1LL);
        QCOMPARE(sepette(muadil_), 1.0);
    }

    void hizliSiparisMenudenVeKisayolla()
    {
        auto* eylem = durnak::client::HizliSiparisBagla(*sepet_);
        QVERIFY(eylem);
        QCOMPARE(eylem->text(), yazi("Hızlı Sipariş"));
        QCOMPARE(eylem->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
        QCOMPARE(f().Genelmenu->actions().front(), eylem);
        ModalSurucu s;
        s.sonra<Thizlisiparis>([](Thizlisiparis& w) { w.KapatTusu->click(); });
        eylem->trigger();
        QVERIFY(s.bitti());
    }

    // --- Reorder ------------------------------------------------------------------------------

    // An order with an item now passive: the rest goes in at today's prices, the passive one
    // is listed (with its equivalents, if it has any).
    void tekrarSiparis()
    {
        const long long siparis = say("SELECT MIN(o.id) FROM orders o WHERE o.carino = 1001 AND"
                                      " (SELECT COUNT(*) FROM order_lines l WHERE l.order_id = o.id) >= 2");
        QVERIFY(siparis > 0);
        const long long pasif = say("SELECT MIN(stokno) FROM order_lines WHERE order_id = " + std::to_string(siparis));
        const std::string eklenecek = " FROM order_lines l JOIN stock s USING (stokno) WHERE l.order_id = " +
                                      std::to_string(siparis) + " AND s.durum <> 0 AND s.stokno <> " +
                                      std::to_string(pasif);
        const long long satirlar = say("SELECT COUNT(*)" + eklenecek);
        const long long kalemler = say("SELECT COUNT(DISTINCT stokno)" + eklenecek);
        vt().calistir("UPDATE stock SET active = 0 WHERE stokno = " + std::to_string(pasif));
        QList<long long> listelenen;
        {
            ModalSurucu s;
            s.sonra<Tmuadiller>([&](Tmuadiller& w) {
                for (int r = 0; r < w.muadiller.RecordCount(); ++r)
                    listelenen << w.muadiller.value(r, w.muadiller.FieldIndex(QStringLiteral("STOK_STOKNO"))).toLongLong();
                const int neden = w.muadiller.FieldIndex(QStringLiteral("NEDEN"));
                QVERIFY(w.muadiller.value(0, neden).toString() == QStringLiteral("Pasif") ||
                        w.muadiller.value(0, neden).toString() == QStringLiteral("Yok"));
                w.KapatTusu->click();
            });
            QCOMPARE(sepet_->TekrarSiparisVer(int(siparis)), int(satirlar));
            QVERIFY(s.bitti());
        }
        vt().calistir("UPDATE stock SET active = 1 WHERE stokno = " + std::to_string(pasif));
        QVERIFY(listelenen.contains(pasif));
        QCOMPARE(sepette(pasif), 0.0);
        QCOMPARE(say("SELECT COUNT(*) FROM basket WHERE carino = 1001"), kalemler);
        QCOMPARE(f().sepet.RecordCount(), int(kalemler));
        // Today's price, not the order's.
        QCOMPARE(say("SELECT COUNT(*) FROM basket b JOIN stock s USING (stokno) WHERE b.carino = 1001"
                     " AND ABS(b.unit_price - s.list_price) > 0.001 AND s.is_campaign = 0"),
                 0LL);
    }

    // --- Scanner -------------------------------------------------------------------------------

    void barkodOkuyucu()
    {
        auto* eylem = durnak::client::BarkodOkuyucuBagla(*sepet_);
        QVERIFY(eylem && eylem->isCheckable());
        QCOMPARE(eylem->text(), yazi("Barkod Okuyucu ile Ekle"));
        auto* durum = f().findChild<QLabel*>(QStringLiteral("barkoddurumlbl"));
        QVERIFY(durum);
        f().show();
        eylem->setChecked(true);
        QVERIFY(durum->isVisible());
        const QString barkod = QString::fromStdString(vt().metin("SELECT barcode FROM stock WHERE stokno = " +
                                                                 std::to_string(muadil_)));
        QLineEdit* kutu = f().araedit;
        auto okut = [&](const QString& metin, int gecikme) {
            kutu->clear();
            kutu->setFocus();
            QTest::keyClicks(kutu, metin, Qt::NoModifier, gecikme);
            QTest::keyClick(kutu, Qt::Key_Return, Qt::NoModifier, gecikme);
        };
        okut(barkod, 0);
        QCOMPARE(sepette(muadil_), 1.0);
        QVERIFY2(durum->text().startsWith(yazi("Sepete eklendi")), qPrintable(durum->text()));
        QVERIFY(durum->text().contains(QStringLiteral("(sepette 1)")));
        okut(barkod, 0);
        QCOMPARE(sepette(muadil_), 2.0);
        QVERIFY(durum->text().contains(QStringLiteral("(sepette 2)")));

        okut(QStringLiteral("0000000000000"), 0);
        QCOMPARE(durum->text(), yazi("Barkod bulunamadı: 0000000000000"));
        QCOMPARE(say("SELECT COUNT(*) FROM basket WHERE carino = 1001"), 1LL);

        // Typed by hand: the search, nothing added, and the last scan's line goes.
        okut(barkod, 120);
        QCOMPARE(sepette(muadil_), 2.0);
        QVERIFY(durum->text().isEmpty());
        // A word typed fast is no barcode: searched, not looked up.
        okut(QStringLiteral("BALATA"), 0);
        QCOMPARE(say("SELECT COUNT(*) FROM basket WHERE carino = 1001"), 1LL);
        QVERIFY(durum->text().isEmpty());

        eylem->setChecked(false);
        QVERIFY(!durum->isVisible());
        okut(barkod, 0);
        QCOMPARE(sepette(muadil_), 2.0);
    }

    void barkodaBenzer_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<bool>("barkod");
        QTest::newRow("EAN-13") << "8691234567892" << true;
        QTest::newRow("kod") << "TST-0001" << true;
        QTest::newRow("OEM") << "04E 115.561/H" << true;
        QTest::newRow("kelime") << "FREN" << false;
        QTest::newRow("iki kelime") << "FREN BALATA" << false;
        QTest::newRow("küçük harf") << "abc123" << false;
        QTest::newRow("noktalama") << "12*34" << false;
        QTest::newRow("boş") << "" << false;
    }
    void barkodaBenzer()
    {
        QFETCH(QString, metin);
        QFETCH(bool, barkod);
        QCOMPARE(durnak::client::BarkodaBenzer(metin), barkod);
    }

    void okuyucuHizi_data()
    {
        QTest::addColumn<QList<qint64>>("zamanlar");
        QTest::addColumn<bool>("okuyucu");
        QTest::newRow("hızlı") << QList<qint64>{0, 10, 20, 30, 40} << true;
        QTest::newRow("kısa") << QList<qint64>{0, 10, 20, 30} << false;
        QTest::newRow("yavaş bir tuş") << QList<qint64>{0, 10, 120, 130, 140} << false;
        QTest::newRow("geç Enter") << QList<qint64>{0, 10, 20, 30, 300} << false;
    }

    void okuyucuHizi()
    {
        QFETCH(QList<qint64>, zamanlar);
        QFETCH(bool, okuyucu);
        QCOMPARE(durnak::client::OkuyucuHiziyla(std::vector<qint64>(zamanlar.begin(), zamanlar.end())), okuyucu);
    }
};

} // namespace

QObject* hizliSiparisTesti()
{
    return new HizliSiparisTesti;
}

#include "hizlisiparis_test.moc"
