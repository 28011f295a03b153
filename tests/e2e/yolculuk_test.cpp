// End-to-end journeys: the real main window, built and wired as the program entry builds it,
// signed in through the real sign-in window against the real durnak-server on a copy of the
// seeded demo database. Every step checks what the server stored.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "program/kurulum.hpp"
#include "app/sekmeler.hpp"
#include "app/anapencere.hpp"
#include "basket/onaysip.hpp"
#include "basket/radiogrup.hpp"
#include "basket/sepet.hpp"
#include "catalogue/stokayarinti.hpp"
#include "console/raporformu.hpp"
#include "console/carisecimi.hpp"
#include "console/tarihsecimi.hpp"
#include "demo_database.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "history/bakiyesiparisler.hpp"
#include "history/ekstreayrinti.hpp"
#include "history/gecmis.hpp"
#include "history/siparisayrinti.hpp"
#include "promotions/acilisreklamlari.hpp"
#include "server_process.hpp"
#include "signin/girisformu.hpp"
#include "recording_relay.hpp"
#include "testkit/modal.hpp"
#include "testkit/testmain.hpp"
#include "vt.hpp"

using namespace durnak::client;
using durnak::testing::ServerOptions;
using durnak::testing::ServerProcess;
using durnak::testler::ModalSurucu;
using durnak::uctest::SaltOkunur;

namespace {

QString yazi(const char* utf8) { return QString::fromUtf8(utf8); }
std::string sayiYazi(long long n) { return std::to_string(n); }

// Rows of a dataset whose column holds `deger`; -1 when none.
int satirBul(const TClientDataSet& ds, const char* alan, const QVariant& deger)
{
    const int sutun = ds.FieldIndex(QString::fromLatin1(alan));
    if (sutun < 0) return -1;
    for (int r = 0; r < ds.RecordCount(); ++r)
        if (!ds.isNull(r, sutun) && ds.value(r, sutun).toString() == deger.toString()) return r;
    return -1;
}

// One journey's world: its own server on a fresh copy of the demo database and the main
// window wired by the program's own wiring, the sign-in pointed at that server.
struct Dunya {
    std::unique_ptr<ServerProcess> sunucu;
    // The dealer's TLS front with a certificate made for the run, pinned by the client.
    std::unique_ptr<durnak::testing::RecordingRelay> tlsOnu;
    std::unique_ptr<SaltOkunur> vt;
    std::unique_ptr<TForm1> form;
    QList<int> bitisler;  // exit codes the window asked for (none expected)

    Dunya()
    {
        ServerOptions ayar;
        ayar.dbPath = durnak::testing::seededDatabaseCopy();
        sunucu = std::make_unique<ServerProcess>(ayar);
        const auto sertifika = durnak::testing::TestCertificate::selfSigned("durnak-sunucu");
        tlsOnu = std::make_unique<durnak::testing::RecordingRelay>(sunucu->port(), sertifika);
        vt = std::make_unique<SaltOkunur>(sunucu->databasePath());

        const QString web = QStringLiteral("http://localhost:%1/").arg(sunucu->webPort());
        const QString ip = QStringLiteral("http://127.0.0.1:%1/").arg(sunucu->webPort());
        // The what-is-my-IP endpoint answers 127.0.0.1, which is not "localhost": the public path.
        TGirisAdresleri adresler{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), web,
                                 ip + QStringLiteral("ip"), ip + QStringLiteral("exe/DurnakOtoSetup.exe"), {}, {}};
        adresler.guvenlik.pinler << QString::fromStdString(sertifika.pinSha256);
        TForm1Kancalari kancalar = AnaPencereKancalari(adresler);
        // The only difference to the program: the server's port is the test server's (its
        // TLS front's).
        const QString port = QString::number(tlsOnu->port());
        kancalar.girisYap = [gercek = kancalar.girisYap, port](TForm1& f) {
            f.bagc.Params().SetValues(QStringLiteral("Port"), port);
            return gercek(f);
        };
        form = std::make_unique<TForm1>(kancalar);
        AnaPencereyiBagla(*form);
        form->ProgramiBitir = [this](int kod) { bitisler << kod; };
    }

    TSepet& sepet() const { return *form->findChild<TSepet*>(); }

    std::string musteriKosulu() const { return "carino = " + sayiYazi(form->sbilgi.FCARINO); }
    long long siparisSayisi() const { return vt->sayi("SELECT count(*) FROM orders WHERE " + musteriKosulu()); }
    long long kullaniciNo(const char* ad) const
    {
        return vt->sayi(std::string("SELECT id FROM users WHERE username = '") + ad + "'");
    }

    // The sign-in window answered as a user would: the workstation's ID, name and password.
    static std::function<void(Tgirisform&)> girisCevabi(const char* bilgisayarId, const char* kullanici)
    {
        return [bilgisayarId, kullanici](Tgirisform& g) {
            g.idsi = QString::fromLatin1(bilgisayarId);
            g.benihatirla->setChecked(false);
            g.adi->setText(QString::fromLatin1(kullanici));
            g.sifre->setText(QString::fromLatin1(durnak::testing::kDemoPassword));
            QTest::keyClick(g.sifre, Qt::Key_Return);  // Enter in the password field signs in
        };
    }
    static std::function<void(Tacilisreklam&)> reklamKapat(int& gorulen)
    {
        return [&gorulen](Tacilisreklam& r) {
            ++gorulen;
            r.Button1xxx->click();
        };
    }

    // Runs the creation handler with the steps of `surucu` and waits for the start-up loads.
    bool ac(ModalSurucu& surucu)
    {
        QSignalSpy bitti(form.get(), &TForm1::acilisYuklemeleriBitti);
        form->FormCreate();
        if (!bitisler.isEmpty()) return false;
        // Shown after the creation handler, as the program shows it.
        form->resize(1350, 710);
        form->show();
        const bool tamam =
            (bitti.count() > 0 || bitti.wait(30000)) && QTest::qWaitFor([&] { return surucu.bitti(); }, 20000);
        surucu.durdur();
        return tamam;
    }

    bool yuklemeBitsin(const char* ad) const
    {
        return QTest::qWaitFor([&] { return !form->YuklemeSuruyor(QString::fromLatin1(ad)); }, 30000);
    }

    QString sekmeBasligi(QWidget* sekme) const
    {
        return form->sPageControl1->tabText(form->sPageControl1->indexOf(sekme));
    }

    // Types the text into the search box and presses Enter; the rows of the answer.
    int ara(const QString& metin)
    {
        form->araedit->clear();
        QTest::keyClicks(form->araedit, metin);
        QTest::keyClick(form->araedit, Qt::Key_Return);
        QTest::qWait(20);
        return yuklemeBitsin("stokara") ? form->stok.RecordCount() : -1;
    }

    // Adds the stock item of the stock list through the quantity dialog; what the dialog
    // showed for the price caption.
    bool sepeteEkle(int stokno, int adet, QString* birimFiyat = nullptr)
    {
        const int satir = satirBul(form->stok, "STOK_STOKNO", stokno);
        if (satir < 0) return false;
        form->cxGrid1->focusRow(satir);
        ModalSurucu s;
        s.sonra<Tstokayarinti>([adet, birimFiyat](Tstokayarinti& d) {
            if (birimFiyat) *birimFiyat = d.birimfiyat->text();
            d.adet->setValue(adet);
            d.ParcaliTus1->click();
        });
        form->SepeteEkle1->trigger();
        if (!s.mesajlar.isEmpty()) qWarning() << "sepete ekle:" << s.mesajlar;
        return s.bitti() && s.mesajlar.isEmpty();
    }

    // Ticks only the basket line of `stokno` through the grid's "Seç" column.
    void yalnizSec(int stokno)
    {
        form->Button5->click();  // Seçimleri Kaldır
        const int satir = satirBul(form->sepet, "STOKNO", stokno);
        QVERIFY(satir >= 0);
        form->cxGrid2->setCurrentIndex(form->cxGrid2->model()->index(satir, form->cxGrid2->columnIndex("SEC")));
        form->SatirDegistir1->trigger();
    }

    // "Gönder" with the confirmation answered "Evet"; the confirmation's summary.
    QString gonder(QStringList& mesajlar)
    {
        QString ozet;
        ModalSurucu s;
        s.sonra<TONAYSIP>([&ozet](TONAYSIP& o) {
             ozet = o.Ozet();
             o.Button1->click();
         }).mesaj(yazi("Tamam"));
        form->Button1->click();
        if (!QTest::qWaitFor([&] { return s.bitti(); }, 20000)) s.mesajlar << QStringLiteral("yanıtsız kaldı");
        mesajlar = s.mesajlar;
        return ozet;
    }
};

// A stock item the search finds by its code, with a price and on the list.
struct Parca {
    int stokno = 0;
    QString kod;
};
Parca parcaSec(const SaltOkunur& vt, int atla)
{
    const std::string kosul = " FROM stock WHERE active = 1 AND list_price > 0 AND is_campaign = 0 "
                              "ORDER BY stokno LIMIT 1 OFFSET " +
                              std::to_string(atla);
    return {static_cast<int>(vt.sayi("SELECT stokno" + kosul)), QString::fromStdString(vt.metin("SELECT code" + kosul))};
}

} // namespace

class YolculukTesti : public QObject {
    Q_OBJECT

    QTemporaryDir ev_;

private slots:
    void initTestCase()
    {
        // The sign-in remembers credentials and reports go to the documents folder: keep
        // both out of the real home.
        // The journeys read the server's SQLite file directly.
        if (durnak::testing::testingOnPostgres()) QSKIP("SQLite journeys");
        QVERIFY(ev_.isValid());
        qputenv("HOME", ev_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (ev_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (ev_.path() + "/data").toUtf8());
        QDir().mkpath(ev_.path() + "/Documents");
    }

    // A customer's staff member: sign-in, search, basket, order, history, statement, balances.
    void musteri()
    {
        Dunya d;
        const SaltOkunur& vt = *d.vt;
        TForm1& f = *d.form;

        // Sign-in through the real window; the opening advertisements follow.
        int reklam = 0;
        ModalSurucu giris;
        giris.sonra<Tgirisform>(Dunya::girisCevabi(durnak::testing::kDemoComputerId, "DEMO"))
            .sonra<Tacilisreklam>(Dunya::reklamKapat(reklam));
        QVERIFY(d.ac(giris));
        QCOMPARE(giris.mesajlar, QStringList{});
        QCOMPARE(f.sbilgi.FCARINO, durnak::testing::kDemoCustomer);
        QCOMPARE(f.sbilgi.FMusteriTipi, 3);
        QCOMPARE(reklam, 1);
        QCOMPARE(f._acilisadet, static_cast<int>(vt.sayi("SELECT count(*) FROM screens WHERE kind = 2 AND active = 1")));
        QVERIFY(!f.kullanicilbl->text().isEmpty());
        QVERIFY(f.cariadilbl->text().contains(QString::fromStdString(
            vt.metin("SELECT name FROM customers WHERE carino = 1001"))));
        // The session the sign-in established is the server's, for this user and workstation.
        QVERIFY(vt.sayi("SELECT count(*) FROM auth_sessions WHERE user_id = " + sayiYazi(d.kullaniciNo("DEMO")) +
                        " AND computer_id = 'TEST-DISK-0001' AND ended_at IS NULL") >= 1);
        QVERIFY(!f.bagc.Token().isEmpty());
        QVERIFY(!f.musteritus->isVisible());  // no customer console for a customer

        const long long sepetOnce = vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001");
        const long long siparisOnce = d.siparisSayisi();

        // Search by code, typed; the tab shows the count.
        const Parca p1 = parcaSec(vt, 0), p2 = parcaSec(vt, 1);
        QVERIFY(p1.stokno > 0 && p2.stokno > 0);
        const int bulunan = d.ara(p1.kod);
        QVERIFY2(bulunan >= 1, qPrintable(p1.kod));
        QVERIFY(satirBul(f.stok, "STOK_STOKNO", p1.stokno) >= 0);
        QCOMPARE(d.sekmeBasligi(f.sstoklistesi), QStringLiteral("%1=Stok Listesi").arg(bulunan));

        // Two lines through the quantity dialog, stored on the server.
        QString fiyat;
        QVERIFY(d.sepeteEkle(p1.stokno, 3, &fiyat));
        QVERIFY(!fiyat.isEmpty());
        QCOMPARE(vt.gercek("SELECT qty FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 3.0);
        QVERIFY(d.ara(p2.kod) >= 1);
        QVERIFY(d.sepeteEkle(p2.stokno, 1));
        QCOMPARE(vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001"), sepetOnce + 2);
        // The line's discounts are the customer's (10 + 5).
        QCOMPARE(vt.gercek("SELECT disc1 FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 10.0);
        QCOMPARE(vt.gercek("SELECT disc2 FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 5.0);

        // The basket tab: reloaded from the server, the first line changed to 5.
        f.sPageControl1->setCurrentWidget(f.ssepet);
        QTRY_COMPARE_WITH_TIMEOUT(f.sepet.RecordCount(), static_cast<int>(sepetOnce + 2), 20000);
        QCOMPARE(d.sekmeBasligi(f.ssepet), QStringLiteral("%1=Sepet").arg(sepetOnce + 2));
        {
            const int satir = satirBul(f.sepet, "STOKNO", p1.stokno);
            QVERIFY(satir >= 0);
            f.cxGrid2->setCurrentIndex(f.cxGrid2->model()->index(satir, f.cxGrid2->columnIndex("MIKTAR")));
            ModalSurucu s;
            int gorulen = -1;
            s.sonra<Tstokayarinti>([&gorulen](Tstokayarinti& dlg) {
                gorulen = dlg.adet->value();
                dlg.adet->setValue(5);
                dlg.ParcaliTus1->click();
            });
            f.SatirDegistir1->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{});
            QCOMPARE(gorulen, 3);
        }
        QCOMPARE(vt.gercek("SELECT qty FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 5.0);
        QCOMPARE(vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001"), sepetOnce + 2);

        // Only the first line ticked, on the server too.
        d.yalnizSec(p1.stokno);
        QCOMPARE(vt.sayi("SELECT sec FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 1LL);
        QCOMPARE(vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001 AND sec = 1"), 1LL);
        QVERIFY(d.sepet().Toplamlar().genel > 0);

        // Delivery, cargo kind and company, note; then "Gönder".
        TSepet& sp = d.sepet();
        QVERIFY(sp.teslimbox->ItemIndex() >= 0);
        const int teslim = sp.teslimbox->ItemIndex();
        sp.boxkargo->Button(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(sp.kargocombo->count() > 1, 10000);
        sp.kargocombo->setCurrentIndex(1);
        const QString firma = sp.kargocombo->currentText();
        sp.aciklamagir->setPlainText(yazi("Öğleden önce lütfen"));
        QStringList mesajlar;
        const QString ozet = d.gonder(mesajlar);
        QCOMPARE(mesajlar, QStringList{yazi("Siparişiniz Gönderildi !")});
        QVERIFY2(ozet.contains(firma.trimmed()), qPrintable(ozet));

        // One order of the ticked line, with the choices; the unticked line stays.
        QCOMPARE(d.siparisSayisi(), siparisOnce + 1);
        const long long sipno = vt.sayi("SELECT max(id) FROM orders WHERE carino = 1001");
        const std::string sip = " FROM order_lines WHERE order_id = " + sayiYazi(sipno);
        QCOMPARE(vt.sayi("SELECT count(*)" + sip), 1LL);
        QCOMPARE(vt.sayi("SELECT stokno" + sip), static_cast<long long>(p1.stokno));
        QCOMPARE(vt.gercek("SELECT qty" + sip), 5.0);
        QCOMPARE(QString::fromStdString(vt.metin("SELECT customer_note FROM orders WHERE id = " + sayiYazi(sipno))),
                 yazi("Öğleden önce lütfen"));
        QCOMPARE(QString::fromStdString(vt.metin(
                     "SELECT f.name FROM orders o JOIN cargo_firms f ON f.id = o.cargo_firm_id WHERE o.id = " +
                     sayiYazi(sipno))),
                 firma.trimmed());
        QVERIFY(vt.sayi("SELECT delivery_id FROM orders WHERE id = " + sayiYazi(sipno)) > 0);
        QCOMPARE(vt.sayi("SELECT entered_by FROM orders WHERE id = " + sayiYazi(sipno)), d.kullaniciNo("DEMO"));
        QVERIFY(vt.gercek("SELECT total FROM orders WHERE id = " + sayiYazi(sipno)) > 0);
        QCOMPARE(vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001"), sepetOnce + 1);
        QCOMPARE(vt.sayi("SELECT count(*) FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p1.stokno)), 0LL);
        QTRY_COMPARE_WITH_TIMEOUT(f.sepet.RecordCount(), static_cast<int>(sepetOnce + 1), 20000);
        Q_UNUSED(teslim);

        // Previous orders list it; its detail shows the line.
        f.sPageControl1->setCurrentWidget(f.sonceki);
        QTest::qWait(20);
        QVERIFY(d.yuklemeBitsin("oncekiler"));
        const int oncekiSatir = satirBul(f.ONCEKILER, "IDNO", sipno);
        QVERIFY2(oncekiSatir >= 0, "the new order is not among the previous orders");
        QCOMPARE(f.ONCEKILER.RecordCount(), static_cast<int>(d.siparisSayisi()));
        f.cxGrid3->focusRow(oncekiSatir);
        {
            int satirlar = -1, stokno = -1;
            ModalSurucu s;
            s.sonra<Tayrinti_siparis>([&](Tayrinti_siparis& a) {
                satirlar = a.sepet.RecordCount();
                const int sutun = a.sepet.FieldIndex(QStringLiteral("STOKNO"));
                if (satirlar > 0 && sutun >= 0) stokno = a.sepet.value(0, sutun).toInt();
                a.Button1->click();
            });
            f.SiparisiIncele1->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{});
            QCOMPARE(satirlar, 1);
            QCOMPARE(stokno, p1.stokno);
        }

        // The statement: every movement of the customer; an invoice's detail opens.
        f.sPageControl1->setCurrentWidget(f.sccariekstre);
        QTest::qWait(20);
        QVERIFY(d.yuklemeBitsin("ekstre"));
        QVERIFY(f.EKSTRE.RecordCount() > 0);
        const int faturaSatiri = [&] {
            const int sutun = f.EKSTRE.FieldIndex(QStringLiteral("TURADI"));
            for (int r = 0; sutun >= 0 && r < f.EKSTRE.RecordCount(); ++r)
                if (f.EKSTRE.value(r, sutun).toString().contains(QStringLiteral("Fatura"))) return r;
            return -1;
        }();
        QVERIFY(faturaSatiri >= 0);
        f.cxGrid5->focusRow(faturaSatiri);
        {
            int satirlar = -1;
            ModalSurucu s;
            s.sonra<Tayrinti_fatura>([&](Tayrinti_fatura& a) {
                satirlar = a.fatura.RecordCount();
                a.Kapat->click();
            });
            f.HareketIncele1->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{});
            const int idno = f.cxGrid5->focusedValue(QStringLiteral("IDNO")).toInt();
            QCOMPARE(satirlar, static_cast<int>(vt.sayi("SELECT count(*) FROM invoice_lines WHERE invoice_id = " +
                                                        sayiYazi(idno))));
        }

        // The balances tab: the outstanding lines, the new order's among them.
        f.sPageControl1->setCurrentWidget(f.sTabbakiyeler);
        QTRY_VERIFY_WITH_TIMEOUT(f.benimbakiyesiparisler != nullptr, 10000);
        auto* bakiye = qobject_cast<Tbakiyesiparisler*>(f.benimbakiyesiparisler.data());
        QVERIFY(bakiye);
        QTRY_VERIFY_WITH_TIMEOUT(bakiye->bakiyesepet.RecordCount() > 0, 20000);
        QCOMPARE(bakiye->bakiyesepet.RecordCount(),
                 static_cast<int>(vt.sayi("SELECT count(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                          "WHERE o.carino = 1001 AND l.balance_qty > 0")));
        QVERIFY(satirBul(bakiye->bakiyesepet, "STOKNO", p1.stokno) >= 0);

        QCOMPARE(d.bitisler, QList<int>{});
    }

    // A sales representative: picks a customer in the console at sign-in (fetching the
    // customer's PDF report there), orders for the customer, opens the report window.
    void temsilci()
    {
        Dunya d;
        const SaltOkunur& vt = *d.vt;
        TForm1& f = *d.form;

        int reklam = 0;
        QString raporYolu;
        QByteArray raporBasi;
        QString secilenAd;
        ModalSurucu giris;
        giris.sonra<Tgirisform>(Dunya::girisCevabi(durnak::testing::kRepComputerId, "TEMSILCI"))
            .sonra<Tseccari>([&](Tseccari& k) {
                k.BelgeAc = [&raporYolu](const QString& yol) { raporYolu = yol; };
                // Find the customer by number, then its account report for a date.
                k.NEdit1->setText(QStringLiteral("1001"));
                k.Ara();
                const int satir = satirBul(k.CARILER, "CARINO", 1001);
                if (satir < 0) return k.Button2Click();
                k.cxGrid1->focusRow(satir);
                secilenAd = k.alanMetni(satir, QStringLiteral("CARIADI"));
                // The date dialog is modal inside the console: answered after this step.
                QTimer::singleShot(0, &k, [&k] {
                    k.C1Click();
                    k.Button1Click();  // Seç
                });
            })
            .sonra<Ttarihsec>([](Ttarihsec& t) { t.Button1Click(); })
            .sonra<Tacilisreklam>(Dunya::reklamKapat(reklam));
        QVERIFY(d.ac(giris));
        QCOMPARE(giris.mesajlar, QStringList{});
        QCOMPARE(f.sbilgi.FMusteriTipi, 1);
        QCOMPARE(f.sbilgi.FCARINO, 1001);
        QVERIFY(!secilenAd.isEmpty());
        QCOMPARE(QString::fromStdString(f.sbilgi.FCariAdi), secilenAd);
        QVERIFY(f.cariadilbl->text().contains(secilenAd));
        QVERIFY(f.musteritus->isVisible());  // "Başka Cari Seç"
        QCOMPARE(reklam, 1);

        // The report was saved as a whole PDF in the documents folder and handed to the viewer.
        QVERIFY2(!raporYolu.isEmpty(), "no report was opened");
        QCOMPARE(QFileInfo(raporYolu).fileName(), QStringLiteral("rapor%1.pdf").arg(6 + 1001));
        {
            QFile rapor(raporYolu);
            QVERIFY(rapor.open(QIODevice::ReadOnly));
            QVERIFY(rapor.readAll().startsWith("%PDF-"));
        }

        // The representative orders for the customer; the order is the customer's, entered by him.
        const long long siparisOnce = d.siparisSayisi();
        const Parca p = parcaSec(vt, 2);
        QVERIFY2(d.ara(p.kod) >= 1, qPrintable(p.kod));
        QVERIFY(d.sepeteEkle(p.stokno, 2));
        QCOMPARE(vt.sayi("SELECT entered_by FROM basket WHERE carino = 1001 AND stokno = " + sayiYazi(p.stokno)),
                 d.kullaniciNo("TEMSILCI"));
        f.sPageControl1->setCurrentWidget(f.ssepet);
        QTRY_VERIFY_WITH_TIMEOUT(satirBul(f.sepet, "STOKNO", p.stokno) >= 0, 20000);
        d.yalnizSec(p.stokno);
        TSepet& sp = d.sepet();
        sp.boxkargo->Button(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(sp.kargocombo->count() > 1, 10000);
        sp.kargocombo->setCurrentIndex(1);
        QStringList mesajlar;
        d.gonder(mesajlar);
        QCOMPARE(mesajlar, QStringList{yazi("Siparişiniz Gönderildi !")});
        QCOMPARE(d.siparisSayisi(), siparisOnce + 1);
        const long long sipno = vt.sayi("SELECT max(id) FROM orders WHERE carino = 1001");
        QCOMPARE(vt.sayi("SELECT entered_by FROM orders WHERE id = " + sayiYazi(sipno)), d.kullaniciNo("TEMSILCI"));
        QCOMPARE(vt.sayi("SELECT stokno FROM order_lines WHERE order_id = " + sayiYazi(sipno)),
                 static_cast<long long>(p.stokno));

        // "Raporlar": today's orders, grouped by representative, include the new one.
        {
            int siparisler = -1, bulunan = -1;
            ModalSurucu s;
            s.sonra<Traporform>([&](Traporform& r) {
                r.Button1Click();
                siparisler = r.siparis.RecordCount();
                bulunan = satirBul(r.siparis, "IDNO", sipno);
                r.close();
            });
            f.R1->trigger();
            QVERIFY(s.bitti());
            QCOMPARE(s.mesajlar, QStringList{});
            QVERIFY(siparisler >= 1);
            QVERIFY2(bulunan >= 0, "the new order is not in the report");
        }

        QCOMPARE(d.bitisler, QList<int>{});
    }
};

DURNAK_TEST_MAIN(durnak::testler::fabrika<YolculukTesti>)

#include "yolculuk_test.moc"
