// "Beni hatırla" with the password in the desktop's keyring: against the real Secret Service
// of the program's own session bus (the test runs inside tests/support/client/
// anahtarlik_oturumu.sh), and without any keyring at all.

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "signin/anahtarlik.hpp"
#include "signin/girisformu.hpp"
#include "testkit/modal.hpp"
#include "testler.hpp"

using namespace durnak::client;
using namespace durnak::testler;

namespace {

void dosyaYaz(const QByteArray& metin)
{
    QFile f(AyarDosyasi());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(metin);
}

QString dosyaMetni()
{
    QFile f(AyarDosyasi());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the Secret Service itself holds for the program, read by another client of it.
QString secretServisteki()
{
    QProcess p;
    p.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("server"),
                                            QStringLiteral("durnakotomotiv"), QStringLiteral("user"),
                                            QStringLiteral("kullanici/sifre")});
    if (!p.waitForFinished(10000)) return QStringLiteral("<yanıt yok>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

const char* const kEskiDosya = "[kullanici]\nisim=DEMO\nsifre=GİZLİ ŞİFRE=1\nhatırla=1\n";

class AnahtarlikTesti : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(AyarDosyasi());
        QCOMPARE(anahtarlik::SifreSil(), TAnahtarlikSonucu::Tamam);
    }

    // A file that still holds a password: read once, moved into the keyring, blanked in the
    // file; the next start takes it from the keyring.
    void eskiDosyaninSifresiAnahtarligaTasinir()
    {
        dosyaYaz(kEskiDosya);
        {
            Tgirisform form;
            QCOMPARE(form.adi->text(), QStringLiteral("DEMO"));
            QCOMPARE(form.sifre->text(), QStringLiteral("GİZLİ ŞİFRE=1"));
        }
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=DEMO\nsifre=\nhatırla=1\n"));
        QCOMPARE(secretServisteki(), QStringLiteral("GİZLİ ŞİFRE=1"));

        Tgirisform sonraki;
        QCOMPARE(sonraki.sifre->text(), QStringLiteral("GİZLİ ŞİFRE=1"));
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=DEMO\nsifre=\nhatırla=1\n"));
    }

    // A sign-in keeps the password only while it is to be remembered; the file never holds it.
    void hatirlaSecimiAnahtarligiBelirler()
    {
        Tgirisform form;
        form.adi->setText(QStringLiteral("TEMSILCI"));
        form.sifre->setText(QStringLiteral("YENİ"));
        form.benihatirla->setChecked(true);
        form.AyarKaydet();
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=TEMSILCI\nsifre=\nhatırla=1\n"));
        QCOMPARE(secretServisteki(), QStringLiteral("YENİ"));

        form.benihatirla->setChecked(false);
        form.AyarKaydet();
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=TEMSILCI\nsifre=\nhatırla=0\n"));
        QString kalan;
        QCOMPARE(anahtarlik::SifreOku(kalan), TAnahtarlikSonucu::Yok);
        QCOMPARE(secretServisteki(), QString());

        // An old file whose password was not to be remembered loses it and keeps it nowhere.
        dosyaYaz("[kullanici]\nisim=DEMO\nsifre=ESKİ\nhatırla=0\n");
        Tgirisform eski;
        QCOMPARE(eski.sifre->text(), QString());
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=DEMO\nsifre=\nhatırla=0\n"));
        QCOMPARE(anahtarlik::SifreOku(kalan), TAnahtarlikSonucu::Yok);
    }
};

// Run with a session bus that does not exist (its own CTest entry).
class AnahtarliksizTesti : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (anahtarlik::SifreSil() != TAnahtarlikSonucu::Ulasilamaz)
            QSKIP("a keyring answers here; this class runs without a session bus (client_signin_anahtarliksiz)");
    }

    // Said once; the password is used for this start and then forgotten, never kept in clear.
    void anahtarlikYoksaBirKezSoylenirVeHatirlanmaz()
    {
        dosyaYaz(kEskiDosya);
        GorulenMesaj mesaj;
        tamamla(mesaj);
        Tgirisform form;
        QVERIFY(mesaj.goruldu);
        QCOMPARE(mesaj.metin, QString::fromUtf8(kAnahtarlikYok));
        QCOMPARE(form.sifre->text(), QStringLiteral("GİZLİ ŞİFRE=1"));
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=DEMO\nsifre=\nhatırla=1\n"));

        // The sign-in that follows in the same window does not say it again (a second box
        // would stay open and end the test by its time-out).
        form.AyarKaydet();
        QCOMPARE(dosyaMetni(), QStringLiteral("[kullanici]\nisim=DEMO\nsifre=\nhatırla=1\n"));

        Tgirisform sonraki;
        QCOMPARE(sonraki.adi->text(), QStringLiteral("DEMO"));
        QCOMPARE(sonraki.sifre->text(), QString());
    }
};

} // namespace

QObject* anahtarlikTesti()
{
    return new AnahtarlikTesti;
}

QObject* anahtarliksizTesti()
{
    return new AnahtarliksizTesti;
}

#include "anahtarlik_test.moc"
