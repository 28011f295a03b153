// The program's wiring against the real durnak-server: the sign-in handing a representative
// over to the console, and the features bound to the main window working together.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/anapencere.hpp"
#include "app/sekmeler.hpp"
#include "console/carisecimi.hpp"
#include "console/konsol.hpp"
#include "console/tests/ortak.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "program/kurulum.hpp"
#include "server/sunucuvekili.hpp"
#include "signin/girisformu.hpp"
#include "testkit/istemci.hpp"
#include "testkit/testmain.hpp"

using namespace durnak::client;
using namespace durnak::testler;

class ProgramTesti : public KonsolSunucusuTesti {
    Q_OBJECT

private slots:
    // The whole path: the main window's sign-in, the hand-over to the console, the pick, and
    // the signed-in window working for the picked customer.
    void giristenKonsolaVeSecilenCariyle()
    {
        const QString ip = QStringLiteral("http://127.0.0.1:%1/").arg(sunucu_->webPort());
        const TGirisAdresleri adresler{"localhost", "127.0.0.1",
                                       QStringLiteral("http://localhost:%1/").arg(sunucu_->webPort()),
                                       ip + "ip", ip + "exe/DurnakOtoSetup.exe", {}, durnak::testler::DuzTestSunucusu()};
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        GirisiBagla(
            kancalar,
            [](Tgirisform& g) { return CariSec(&g, *g.bagim, *g.Bilgim, g.ProgramiBitir); }, adresler);
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        QSignalSpy yuklendi(&form, &TForm1::acilisYuklemeleriBitti);

        // The creation handler has set the deployment port by now; the test server has its own.
        const QString port = QString::number(sunucu_->port());
        modaldaCalistir<Tgirisform>([port](Tgirisform& g) {
            g.bagim->Params().SetValues("Port", port);
            g.idsi = kKonsolBilgisayari;
            g.benihatirla->setChecked(false);
            QTest::keyClicks(g.adi, "konsol");
            QTest::keyClicks(g.sifre, "DEMO");
            g.Button1->click();
        });
        modaldaSec(1007);
        // A message box instead of the console (a failed sign-in) is answered and shows up as
        // a failure rather than a hang.
        QString mesaj;
        modaldaCalistir<QMessageBox>([&mesaj](QMessageBox& m) {
            mesaj = m.text();
            m.done(0);
        });
        form.FormCreate();
        QVERIFY2(mesaj.isEmpty(), qPrintable(mesaj));

        QVERIFY(cikislar.isEmpty());
        QCOMPARE(form.sbilgi.FMusteriTipi, 1);
        QCOMPARE(form.sbilgi.FCARINO, 1007);
        QVERIFY(form.musteritus->isVisibleTo(&form));
        QVERIFY(yuklendi.wait(30000) || yuklendi.count() > 0);
        QCOMPARE(form.cariadilbl->text(), cariAdi(sunucu_->databasePath(), 1007));

        // A later call with the session's customer stores its line under 1007.
        CagriC(form.bagc, [&](TServerMethods1Client& p) {
            QCOMPARE(p.SepetEkle2(Kopya(form.sbilgi), form.sbilgi.FCARINO, 9, "", "", 1, 20, 10, 0, form.sbilgi.FSirano,
                                  0, 0, 0, 0),
                     1);
        });
        QCOMPARE(sorgu(sunucu_->databasePath(), "SELECT carino FROM basket"), QString("1007"));
        CagriC(form.bagc, [&](TServerMethods1Client& p) { p.SepetHepsiniSil(Kopya(form.sbilgi)); });
    }

    // The program's own wiring: after the pick the basket tab holds the new customer's lines.
    void programBaglantisiylaYeniCarininSepetiYuklenir()
    {
        TForm1Kancalari kancalar;
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        form.sbilgi = temsilciOturumu(form.bagc, sunucu_->port());
        form.KullaniciTipineUyarla(form.sbilgi.FMusteriTipi);
        AnaPencereyiBagla(form);

        TSonucBilgisi icin = form.sbilgi;
        icin.FCARINO = 1009;
        CagriC(form.bagc, [&](TServerMethods1Client& p) {
            QCOMPARE(p.SepetEkle2(Kopya(icin), 1009, 11, "", "", 3, 20, 10, 0, icin.FSirano, 0, 0, 0, 0), 1);
        });
        modaldaSec(1009);
        form.musteritus->click();

        QVERIFY(cikislar.isEmpty());
        QCOMPARE(form.sbilgi.FCARINO, 1009);
        QCOMPARE(form.sepet.RecordCount(), 1);
        QCOMPARE(form.sPageControl1->tabText(form.sPageControl1->indexOf(form.ssepet)), QString("1=Sepet"));
        CagriC(form.bagc, [&](TServerMethods1Client& p) { p.SepetHepsiniSil(Kopya(icin)); });
    }
};

QObject* kolonTanimlariTesti();

int main(int argc, char** argv)
{
    return TestleriCalistir(argc, argv, {fabrika<ProgramTesti>, kolonTanimlariTesti}, BaglantiliHazirlik());
}

#include "program_test.moc"
