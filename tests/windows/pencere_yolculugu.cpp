// The journey of a customer's staff member through the Windows program: the main window built
// and wired as the program entry builds it, with the program's own deployment values, signed
// in through the real sign-in window against the real server that scripts/windows/test.sh
// runs (TLS, pinned key, this machine's computer ID bound to DEMO). Search, basket, order,
// a receipt PDF of the statement; a picture of the main window.
//
// Environment (set by test.sh): DURNAK_E2E_STOK_KODU and DURNAK_E2E_STOKNO, a stock item with a
// price; DURNAK_E2E_EKRAN, where the picture of the main window goes.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/sekmeler.hpp"
#include "basket/onaysip.hpp"
#include "basket/radiogrup.hpp"
#include "basket/sepet.hpp"
#include "catalogue/stokayarinti.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "history/ekstreayrinti.hpp"
#include "history/kutular.hpp"
#include "program/kurulum.hpp"
#include "promotions/acilisreklamlari.hpp"
#include "signin/girisformu.hpp"
#include "testkit/modal.hpp"
#include "testkit/testmain.hpp"

using namespace durnak::client;
using durnak::testler::ModalSurucu;

namespace {

QString ortam(const char* ad) { return qEnvironmentVariable(ad); }

int satirBul(const TClientDataSet& ds, const char* alan, const QString& deger)
{
    const int sutun = ds.FieldIndex(QString::fromLatin1(alan));
    for (int r = 0; sutun >= 0 && r < ds.RecordCount(); ++r)
        if (!ds.isNull(r, sutun) && ds.value(r, sutun).toString() == deger) return r;
    return -1;
}

} // namespace

class PencereYolculugu : public QObject {
    Q_OBJECT

private slots:
    void musteri()
    {
        const QString kod = ortam("DURNAK_E2E_STOK_KODU"), stokno = ortam("DURNAK_E2E_STOKNO");
        QVERIFY2(!kod.isEmpty() && !stokno.isEmpty(), "DURNAK_E2E_STOK_KODU and DURNAK_E2E_STOKNO come from test.sh");

        TForm1 f(AnaPencereKancalari());
        AnaPencereyiBagla(f);
        QList<int> bitisler;
        f.ProgramiBitir = [&bitisler](int kod) { bitisler << kod; };
        QString acilan;
        const auto oncekiAcici = gecmis::DosyaAciciAyarla([&acilan](const QString& yol) { acilan = yol; });

        // Sign-in through the real window, as the user types it; the opening advertisements follow.
        ModalSurucu giris;
        giris.sonra<Tgirisform>([](Tgirisform& g) {
                 g.benihatirla->setChecked(false);
                 g.adi->setText(QStringLiteral("DEMO"));
                 g.sifre->setText(QStringLiteral("DEMO"));
                 QTest::keyClick(g.sifre, Qt::Key_Return);
             })
            .sonra<Tacilisreklam>([](Tacilisreklam& r) { r.Button1xxx->click(); });
        QSignalSpy yuklendi(&f, &TForm1::acilisYuklemeleriBitti);
        f.FormCreate();
        QCOMPARE(bitisler, QList<int>{});
        f.resize(1350, 710);
        f.show();
        QVERIFY(yuklendi.count() > 0 || yuklendi.wait(60000));
        QVERIFY(QTest::qWaitFor([&] { return giris.bitti(); }, 30000));
        giris.durdur();
        QCOMPARE(giris.mesajlar, QStringList{});
        QCOMPARE(QString::fromStdString(f.sbilgi.FADI), QStringLiteral("DEMO"));
        // The workstation the server knows is this machine, by the ID Windows gives.
        QCOMPARE(QString::fromStdString(f.sbilgi.FBILGISAYARID), BilgisayarIdAl());

        // Search by code; the quantity dialog puts two in the basket.
        f.araedit->clear();
        QTest::keyClicks(f.araedit, kod);
        QTest::keyClick(f.araedit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!f.YuklemeSuruyor(QStringLiteral("stokara")) && f.stok.RecordCount() > 0, 30000);
        const int satir = satirBul(f.stok, "STOK_STOKNO", stokno);
        QVERIFY2(satir >= 0, qPrintable(kod));
        f.cxGrid1->focusRow(satir);
        {
            ModalSurucu s;
            s.sonra<Tstokayarinti>([](Tstokayarinti& d) {
                d.adet->setValue(2);
                d.ParcaliTus1->click();
            });
            f.SepeteEkle1->trigger();
            QVERIFY(QTest::qWaitFor([&] { return s.bitti(); }, 20000));
            QCOMPARE(s.mesajlar, QStringList{});
        }

        // The basket from the server; only this line ticked; a cargo firm; "Gönder".
        f.sPageControl1->setCurrentWidget(f.ssepet);
        QTRY_VERIFY_WITH_TIMEOUT(satirBul(f.sepet, "STOKNO", stokno) >= 0, 30000);
        f.Button5->click();  // Seçimleri Kaldır
        const int sepetSatiri = satirBul(f.sepet, "STOKNO", stokno);
        f.cxGrid2->setCurrentIndex(f.cxGrid2->model()->index(sepetSatiri, f.cxGrid2->columnIndex("SEC")));
        f.SatirDegistir1->trigger();
        TSepet& sp = *f.findChild<TSepet*>();
        sp.boxkargo->Button(0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(sp.kargocombo->count() > 1, 20000);
        sp.kargocombo->setCurrentIndex(1);
        sp.aciklamagir->setPlainText(QStringLiteral("Windows'tan sipariş: çğıöşü"));
        {
            ModalSurucu s;
            s.sonra<TONAYSIP>([](TONAYSIP& o) { o.Button1->click(); }).mesaj(QStringLiteral("Tamam"));
            f.Button1->click();
            QVERIFY(QTest::qWaitFor([&] { return s.bitti(); }, 30000));
            QCOMPARE(s.mesajlar, QStringList{QStringLiteral("Siparişiniz Gönderildi !")});
        }

        // The statement: a card payment's receipt PDF into the documents folder, opened.
        f.sPageControl1->setCurrentWidget(f.sccariekstre);
        QTRY_VERIFY_WITH_TIMEOUT(!f.YuklemeSuruyor(QStringLiteral("ekstre")) && f.EKSTRE.RecordCount() > 0, 30000);
        for (int r = 0; r < f.EKSTRE.RecordCount() && acilan.isEmpty(); ++r) {
            bool pos = false;
            for (int c = 0; c < f.EKSTRE.FieldCount(); ++c)
                pos = pos || f.EKSTRE.value(r, c).toString().contains(QStringLiteral("POS"));
            if (!pos) continue;
            f.cxGrid5->focusRow(r);
            ModalSurucu s;
            s.sonra<Tayrinti_tahsilat>([](Tayrinti_tahsilat& t) {
                if (t.belgeyaz->isVisible()) t.belgeyazClick();
                t.close();
            });
            f.HareketIncele1->trigger();
            (void)QTest::qWaitFor([&] { return s.bitti(); }, 10000);  // a row without its window goes on
            s.durdur();
        }
        QVERIFY2(!acilan.isEmpty(), "no receipt PDF was opened");
        QCOMPARE(QFileInfo(acilan).absolutePath(), QFileInfo(BelgelerKlasoru()).absoluteFilePath());
        QFile pdf(acilan);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF-"));

        // The main window as Windows draws it, on the stock list.
        f.sPageControl1->setCurrentWidget(f.sstoklistesi);
        QTest::qWait(500);
        const QString ekran = ortam("DURNAK_E2E_EKRAN");
        if (!ekran.isEmpty()) QVERIFY(f.grab().save(ekran));

        gecmis::DosyaAciciAyarla(oncekiAcici);
        QCOMPARE(bitisler, QList<int>{});
    }
};

DURNAK_TEST_MAIN(durnak::testler::fabrika<PencereYolculugu>)

#include "pencere_yolculugu.moc"
