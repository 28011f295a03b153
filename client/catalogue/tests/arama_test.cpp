#include <fstream>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/sekmeler.hpp"
#include "app/anapencere.hpp"
#include "app/geribildirim.hpp"
#include "catalogue/katalog.hpp"
#include "catalogue/stokhaber.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "ortam.hpp"
#include "server_process.hpp"
#include "testler.hpp"

using namespace durnak::client;
using durnak::testler::GorulenMesaj;

namespace {

constexpr int kBekleme = 20000;

// Adds catalogue items to a database with the dealer's CSV import.
void katalogEkle(const std::string& db, const std::string& satirlar)
{
    QTemporaryDir klasor;
    const std::string dosya = klasor.filePath(QStringLiteral("katalog.csv")).toStdString();
    std::ofstream(dosya) << "KOD;ADI;MARKA;KDV;FIYAT;KAMPFIYAT;YENI;KAMPANYA\n" << satirlar;
    durnak::testing::runAdmin(db, "import-csv " + dosya);
}

QString sekmeBasligi(TForm1& form, QWidget* sekme) { return form.sPageControl1->tabText(form.sPageControl1->indexOf(sekme)); }

int satirBul(TClientDataSet& ds, const QString& alan, const QString& deger)
{
    const int sutun = ds.FieldIndex(alan);
    for (int r = 0; r < ds.RecordCount(); ++r)
        if (ds.value(r, sutun).toString() == deger) return r;
    return -1;
}

// The seeded demo database plus two known items, a server on it and a signed-in window.
struct Ortam {
    std::string db = durnak::testing::seededDatabaseCopy();
    std::unique_ptr<durnak::testing::ServerProcess> sunucu;
    std::unique_ptr<TForm1> form;

    explicit Ortam(const char* bilgisayar = durnak::testing::kDemoComputerId, const char* kullanici = "DEMO",
                   const std::string& ekSatirlar = {})
    {
        katalogEkle(db, "KTLG-SNZ-1;SANZIMAN DISLISI KTLG;MARKAX;20;100;0;1;0\n"
                        "KTLG-KMP-1;KAMPANYA PARCASI KTLG;MARKAX;18;50;40;0;1\n" +
                            ekSatirlar);
        durnak::testing::ServerOptions secenek;
        secenek.dbPath = db;
        sunucu = std::make_unique<durnak::testing::ServerProcess>(secenek);
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        form = std::make_unique<TForm1>(kancalar);
        KatalogBagla(*form);
        durnak::testler::TestGirisi(*form, sunucu->port(), bilgisayar, kullanici);
        form->KullaniciTipineUyarla(form->sbilgi.FMusteriTipi);
        form->resize(1300, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get())) qFatal("window not exposed");
    }

    // What the server answers for a search text, straight through a proxy.
    int dogrudan(const QString& kod)
    {
        int sayi = -1;
        CagriB(form->bagc, 0, [&](TServerMethods1Client& p) {
            sayi = static_cast<int>(p.StokAraGetir(kod, Kopya(form->sbilgi)).rowCount());
        });
        return sayi;
    }

    bool aramaBitti() const { return form->araedit->isEnabled() && !form->YuklemeSuruyor(QStringLiteral("stokara")); }
};

} // namespace

class StokAramaTesti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // Typed Turkish text is searched as plain Latin capitals; the answer fills the grid, the
    // caption counts it and the list price carries VAT.
    void aramaSonuclari()
    {
        Ortam o;
        TForm1& f = *o.form;
        f.sPageControl1->setCurrentWidget(f.ssepet);
        f.araedit->setFocus();
        durnak::testler::yaz(f.araedit, QStringLiteral("şanzıman"));
        QCOMPARE(f.araedit->text(), QStringLiteral("SANZIMAN"));
        QTest::keyClick(f.araedit, Qt::Key_Return);
        QVERIFY(!f.araedit->isEnabled());
        QVERIFY(f.gifstokara->isVisible());
        QCOMPARE(f.sPageControl1->currentWidget(), f.sstoklistesi);
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);

        QVERIFY(!f.gifstokara->isVisible());
        QCOMPARE(f.araedit->selectedText(), QStringLiteral("SANZIMAN"));
        const int beklenen = o.dogrudan(QStringLiteral("SANZIMAN"));
        QVERIFY(beklenen >= 1);
        QCOMPARE(f.stok.RecordCount(), beklenen);
        QCOMPARE(f.cxGrid1->model()->rowCount(), beklenen);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("%1=Stok Listesi").arg(beklenen));

        const int satir = satirBul(f.stok, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-SNZ-1"));
        QVERIFY(satir >= 0);
        QCOMPARE(f.cxGrid1->gridModel()->sourceDisplayText(satir, QStringLiteral("LISTEFIYAT1")), QStringLiteral("120,00"));
        QCOMPARE(f.cxGrid1->gridModel()->sourceDisplayText(satir, QStringLiteral("NETFIYAT")).contains(','), true);

        // "Temizle" empties list, caption and box.
        f.SpeedButton1->click();
        QCOMPARE(f.stok.RecordCount(), 0);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("Stok Listesi"));
        QVERIFY(f.araedit->text().isEmpty());
    }

    // A search that finds more than the list holds says so: the caption counts both and a
    // line above the grid asks for more words; the next search that fits hides the line.
    void kesikAramaSoylenir()
    {
        std::string cok;
        for (int i = 0; i < 512; ++i) cok += "KSK-" + std::to_string(i) + ";KESIKPARCA " + std::to_string(i) + ";M;20;10;0;0;0\n";
        Ortam o(durnak::testing::kDemoComputerId, "DEMO", cok);
        TForm1& f = *o.form;
        QVERIFY(f.aramakesildi->isHidden());
        StokAra(f, QStringLiteral("kesikparca"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QCOMPARE(f.stok.RecordCount(), 500);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("500/512=Stok Listesi"));
        QCOMPARE(RozetYazisi(RozetAyristir(sekmeBasligi(f, f.sstoklistesi))), QStringLiteral("500 / 512"));
        QVERIFY(f.aramakesildi->isVisible());
        QVERIFY(f.aramakesildi->text().contains(QStringLiteral("512 üründen ilk 500")));
        QVERIFY(f.aramakesildi->text().contains(QStringLiteral("kelime")));

        StokAra(f, QStringLiteral("KTLG"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("%1=Stok Listesi").arg(f.stok.RecordCount()));
        QVERIFY(f.aramakesildi->isHidden());
    }

    // Enter on an empty box sends an empty search: the call is made and answered.
    void bosAramaGonderilir()
    {
        Ortam o;
        TForm1& f = *o.form;
        QVERIFY(f.araedit->text().isEmpty());
        f.araedit->setFocus();
        QTest::keyClick(f.araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        const int beklenen = o.dogrudan(QString());
        QCOMPARE(f.stok.RecordCount(), beklenen);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("%1=Stok Listesi").arg(beklenen));
    }

    // "Ara" and "Temizle" do nothing while a search runs; StokAra searches a given text.
    void aramaSurerkenDugmeler()
    {
        Ortam o;
        TForm1& f = *o.form;
        StokAra(f, QStringLiteral("kampanya parçası"));
        QVERIFY(!f.araedit->isEnabled());
        QCOMPARE(f.araedit->text(), QStringLiteral("KAMPANYA PARCASI"));
        f.SpeedButton1->click();
        SpeedButton1Click(f);
        SpeedButton2Click(f);
        StokAra(f, QStringLiteral("başka"));
        QCOMPARE(f.araedit->text(), QStringLiteral("KAMPANYA PARCASI"));
        // Narrowing the window during the search changes no column; the layout follows
        // when the search has ended.
        const QString fiyatBilgisi = QStringLiteral("cxGrid1DBTableView1FiyatBilgisi");
        QVERIFY(!f.cxGrid1->isColumnVisible(fiyatBilgisi));
        f.resize(1100 - (f.frameGeometry().width() - f.width()), 800);
        if (!f.araedit->isEnabled()) QVERIFY(!f.cxGrid1->isColumnVisible(fiyatBilgisi));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QVERIFY(f.cxGrid1->isColumnVisible(fiyatBilgisi));
        QVERIFY(!f.cxGrid1->isColumnVisible(QStringLiteral("cxGrid1DBTableView1LISTEFIYAT1")));
        QVERIFY(satirBul(f.stok, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-KMP-1")) >= 0);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("%1=Stok Listesi").arg(f.stok.RecordCount()));
    }

    // A failed search (the server stopped) leaves no rows of the previous one, shows the
    // connection message once and restores the caption; the box is usable again.
    void basarisizAramaListeyiBosaltir()
    {
        durnak::testler::HizliBaglanti hizli;
        Ortam o;
        TForm1& f = *o.form;
        StokAra(f, QStringLiteral("SANZIMAN"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QVERIFY(f.stok.RecordCount() > 0);

        o.sunucu->stop();
        GorulenMesaj mesaj;
        durnak::testler::mesajiCevapla(mesaj, [](QMessageBox& k) { durnak::testler::dugmeyeBas(k, "Tamam"); });
        f.araedit->setFocus();
        QTest::keyClick(f.araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti() && mesaj.goruldu, kBekleme);
        QCOMPARE(mesaj.metin, QString::fromUtf8(kBaglantiKurulamiyor));
        QCOMPARE(mesaj.baslik, MesajBasligi(mtError));
        QCOMPARE(f.stok.RecordCount(), 0);
        QCOMPARE(f.cxGrid1->model()->rowCount(), 0);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("Stok Listesi"));
        QCOMPARE(f.araedit->selectedText(), QStringLiteral("SANZIMAN"));
        QVERIFY(!f.gifstokara->isVisible());
    }

    // The search box holds no more than the server takes: 200 bytes of UTF-8, cut between
    // characters, whether typed, pasted or handed over.
    void aramaMetniSiniri_data()
    {
        QTest::addColumn<QString>("metin");
        QTest::addColumn<QString>("kalan");
        const QString euro = QString(QChar(0x20AC));  // 3 bytes
        const QString gulen = QString::fromUcs4(U"\U0001F600");  // 4 bytes, two UTF-16 units
        QTest::newRow("short stays") << QStringLiteral("SANZIMAN") << QStringLiteral("SANZIMAN");
        QTest::newRow("exactly 200 stays") << QString(200, u'A') << QString(200, u'A');
        QTest::newRow("250 ASCII to 200") << QString(250, u'A') << QString(200, u'A');
        QTest::newRow("three-byte letters: 66 fit") << euro.repeated(100) << euro.repeated(66);
        QTest::newRow("no letter cut in half") << QString(199, u'A') + euro << QString(199, u'A');
        QTest::newRow("surrogate pairs stay whole") << gulen.repeated(60) << gulen.repeated(50);
    }
    void aramaMetniSiniri()
    {
        QFETCH(QString, metin);
        QFETCH(QString, kalan);
        QCOMPARE(AramaMetniSinirla(metin), kalan);
    }

    // Through the box: typing past the limit stops at it, and such a search is answered
    // (the server takes what the box holds).
    void aramaKutusuSunucununAldigiKadar()
    {
        Ortam o;
        TForm1& f = *o.form;
        f.araedit->setFocus();
        durnak::testler::yaz(f.araedit, QString(230, u'x'));
        QCOMPARE(f.araedit->text(), QString(200, u'X'));
        StokAra(f, QString(90, QChar(0x20AC)));
        QCOMPARE(f.araedit->text().toUtf8().size(), 198);
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("0=Stok Listesi"));
    }

    // A search the server refuses says why, with the server's text, not as a connection
    // failure; the list is emptied as after any failed search.
    void reddedilenAramaNedeniniSoyler()
    {
        Ortam o;
        TForm1& f = *o.form;
        StokAra(f, QStringLiteral("SANZIMAN"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        QVERIFY(f.stok.RecordCount() > 0);

        f.sbilgi.FCARINO = 999999;  // no customer of this session
        GorulenMesaj mesaj;
        durnak::testler::mesajiCevapla(mesaj, [](QMessageBox& k) { durnak::testler::dugmeyeBas(k, "Tamam"); });
        StokAra(f, QStringLiteral("SANZIMAN"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti() && mesaj.goruldu, kBekleme);
        QVERIFY2(mesaj.metin != QString::fromUtf8(kBaglantiKurulamiyor), qPrintable(mesaj.metin));
        QVERIFY2(mesaj.metin.contains(QStringLiteral("999999")), qPrintable(mesaj.metin));
        QCOMPARE(mesaj.baslik, MesajBasligi(mtError));
        QCOMPARE(f.stok.RecordCount(), 0);
        QCOMPARE(sekmeBasligi(f, f.sstoklistesi), QStringLiteral("Stok Listesi"));
    }

    // Each showing of "Yeni Stoklar" loads the list again: an item made new in between
    // appears on the second showing. A failed load keeps the rows and the caption.
    void yeniStoklar()
    {
        durnak::testler::HizliBaglanti hizli;
        Ortam o;
        TForm1& f = *o.form;
        f.sPageControl1->setCurrentWidget(f.syeniler);
        QVERIFY(!f.cxGrid6->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.cxGrid6->isEnabled() && !f.gifyeniler->isVisible(), kBekleme);
        const int ilk = f.YENILER.RecordCount();
        QVERIFY(ilk > 0);
        QCOMPARE(sekmeBasligi(f, f.syeniler), QStringLiteral("%1=Yeni Stoklar").arg(ilk));
        QVERIFY(satirBul(f.YENILER, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-SNZ-1")) >= 0);
        // Shown as delivered (already VAT-inclusive from the server), formatted.
        const int satir = satirBul(f.YENILER, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-SNZ-1"));
        QCOMPARE(f.cxGrid6->gridModel()->sourceDisplayText(satir, QStringLiteral("LISTEFIYAT1")), QStringLiteral("120,00"));

        katalogEkle(o.db, "KTLG-YENI-2;YENI GELEN KTLG;MARKAX;20;10;0;1;0\n");
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        f.sPageControl1->setCurrentWidget(f.syeniler);
        QTRY_VERIFY_WITH_TIMEOUT(f.cxGrid6->isEnabled() && !f.YuklemeSuruyor(QStringLiteral("yeniler")), kBekleme);
        QVERIFY(satirBul(f.YENILER, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-YENI-2")) >= 0);
        const int ikinci = f.YENILER.RecordCount();
        QCOMPARE(sekmeBasligi(f, f.syeniler), QStringLiteral("%1=Yeni Stoklar").arg(ikinci));

        o.sunucu->stop();
        GorulenMesaj mesaj;
        durnak::testler::mesajiCevapla(mesaj, [](QMessageBox& k) { durnak::testler::dugmeyeBas(k, "Tamam"); });
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        f.sPageControl1->setCurrentWidget(f.syeniler);
        QTRY_VERIFY_WITH_TIMEOUT(mesaj.goruldu && f.cxGrid6->isEnabled(), kBekleme);
        QCOMPARE(mesaj.metin, QString::fromUtf8(kBaglantiKurulamiyor));
        QCOMPARE(f.YENILER.RecordCount(), ikinci);
        QCOMPARE(f.cxGrid6->model()->rowCount(), ikinci);
        QCOMPARE(sekmeBasligi(f, f.syeniler), QStringLiteral("%1=Yeni Stoklar").arg(ikinci));
    }

    // The campaign list: caption "<n>=Kampanyalı", the former list price in ESKIFIYAT with VAT
    // as the other lists show it, and the campaign price shown with VAT too, so that the two
    // read as the real saving (50 -> 40 is 20 %, not 59 -> 40); FIYAT, the price the basket
    // takes, stays without VAT.
    void kampanyaliStoklar()
    {
        Ortam o;
        TForm1& f = *o.form;
        f.sPageControl1->setCurrentWidget(f.skampanyali);
        QVERIFY(!f.cxkampanyali->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(f.cxkampanyali->isEnabled() && !f.gifkampanyali->isVisible(), kBekleme);
        const int n = f.kampstok.RecordCount();
        QVERIFY(n > 0);
        QCOMPARE(sekmeBasligi(f, f.skampanyali), QStringLiteral("%1=Kampanyalı").arg(n));
        const int satir = satirBul(f.kampstok, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-KMP-1"));
        QVERIFY(satir >= 0);
        QCOMPARE(f.cxkampanyali->gridModel()->sourceDisplayText(satir, QStringLiteral("FIYAT")), QStringLiteral("40,00"));
        QCOMPARE(f.cxkampanyali->gridModel()->sourceDisplayText(satir, QStringLiteral("ESKIFIYAT")),
                 QStringLiteral("59,00"));  // 50 with 18 % VAT
        const auto* model = f.cxkampanyali->gridModel();
        const int kampanya = f.cxkampanyali->columnIndex(QStringLiteral("cxGridDBColumn51"));
        const int liste = f.cxkampanyali->columnIndex(QStringLiteral("cxGridDBTableViewkampanyaliESKIFIYAT"));
        QCOMPARE(model->column(kampanya).caption, QStringLiteral("Kampanyalı Fiyatı"));
        const int gorunen = model->rowOfSource(satir);
        QVERIFY(gorunen >= 0);
        QCOMPARE(model->displayText(gorunen, kampanya), QStringLiteral("47,20"));  // 40 with 18 % VAT
        QCOMPARE(model->displayText(gorunen, liste), QStringLiteral("59,00"));
        QCOMPARE(qRound(100 * (1 - model->sourceValue(satir, QString::fromLatin1(kKampanyaKdvli)).toDouble() /
                                        model->sourceValue(satir, QStringLiteral("ESKIFIYAT")).toDouble())),
                 20);
        QCOMPARE(f.cxkampanyali->model()->rowCount(), n);
    }

    // "Gelince Haber Ver" is in the stock list's menu only on an item that is "Yok"; the
    // request is stored once, and asking again says it is waiting already.
    void gelinceHaberVerYalnizYokStoklarda()
    {
        Ortam o;
        TForm1& f = *o.form;
        durnak::testing::executeSql(o.db, "UPDATE stock SET durum = 0 WHERE code = 'KTLG-SNZ-1'");
        StokAra(f, QStringLiteral("KTLG"));
        QTRY_VERIFY_WITH_TIMEOUT(o.aramaBitti(), kBekleme);
        const int yok = satirBul(f.stok, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-SNZ-1"));
        const int var = satirBul(f.stok, QStringLiteral("FINISHKOD"), QStringLiteral("KTLG-KMP-1"));
        QVERIFY(yok >= 0 && var >= 0);
        auto* eylem = f.popstok->findChild<QAction*>(QStringLiteral("GelinceHaberVer1"));
        QVERIFY(eylem);
        QCOMPARE(eylem->text(), QString::fromUtf8("Gelince Haber Ver"));
        auto menuAcilir = [&](int satir) {
            f.cxGrid1->focusRow(satir);
            emit f.popstok->aboutToShow();
            return eylem->isVisible();
        };
        QVERIFY(!menuAcilir(var));
        QVERIFY(menuAcilir(yok));

        const std::string istekler = "SELECT COUNT(*) FROM stock_notices WHERE stokno = (SELECT stokno FROM stock"
                                     " WHERE code = 'KTLG-SNZ-1') AND carino = 1001 AND delivered_at IS NULL";
        const QString urun = QStringLiteral("\r\nKTLG-SNZ-1 - SANZIMAN DISLISI KTLG");
        for (const char* beklenen : {kHaberVerilecek, kHaberZatenIstendi}) {
            durnak::testler::ModalSurucu s;
            s.mesaj(QString::fromUtf8("Tamam"));
            eylem->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{QString::fromUtf8(beklenen) + urun});
            QCOMPARE(durnak::testing::queryScalar(o.db, istekler), 1LL);
        }
    }

    // The notice of the push channel: the items by code and name, one message.
    void stokGeldiBildirimi()
    {
        Ortam o;
        TForm1& f = *o.form;
        for (const auto& [stoklar, beklenen] :
             {std::pair{std::vector<GelenStok>{{7, QStringLiteral("KTLG-SNZ-1"), QStringLiteral("SANZIMAN DISLISI KTLG")}},
                        QString::fromUtf8(kStokGeldi) + QStringLiteral("\r\nKTLG-SNZ-1 - SANZIMAN DISLISI KTLG")},
              std::pair{std::vector<GelenStok>{{7, QStringLiteral("A-1"), QStringLiteral("BİR")},
                                               {8, QStringLiteral("B-2"), QStringLiteral("İKİ")}},
                        QString::fromUtf8(kStoklarGeldi) + QString::fromUtf8("\r\nA-1 - BİR\r\nB-2 - İKİ")}}) {
            durnak::testler::ModalSurucu s;
            s.mesaj(QString::fromUtf8("Tamam"));
            f.StokGeldiGoster(stoklar);
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{beklenen});
        }
    }
};

QObject* stokAramaTesti() { return new StokAramaTesti; }

#include "arama_test.moc"
