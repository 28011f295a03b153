// The remembered password in the Windows Credential Manager: kept whole (Turkish letters,
// blanks), replaced, removed; removing it twice is no failure.

#include <QTest>

#include "signin/anahtarlik.hpp"
#include "testkit/testmain.hpp"

using namespace durnak::client;

class WindowsAnahtarlik : public QObject {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(anahtarlik::SifreSil(), TAnahtarlikSonucu::Tamam); }
    void cleanup() { anahtarlik::SifreSil(); }

    void yazilanOkunur()
    {
        QString okunan = QStringLiteral("önceki");
        QCOMPARE(anahtarlik::SifreOku(okunan), TAnahtarlikSonucu::Yok);
        QCOMPARE(okunan, QStringLiteral("önceki"));  // nothing read, nothing changed

        for (const QString& sifre : {QStringLiteral("Şifre ğüİıÇö 1"), QStringLiteral("x"), QString(200, QChar(u'ş'))}) {
            QCOMPARE(anahtarlik::SifreYaz(sifre), TAnahtarlikSonucu::Tamam);
            QCOMPARE(anahtarlik::SifreOku(okunan), TAnahtarlikSonucu::Tamam);
            QCOMPARE(okunan, sifre);
        }
    }

    void silinenOkunmaz()
    {
        QCOMPARE(anahtarlik::SifreYaz(QStringLiteral("DEMO")), TAnahtarlikSonucu::Tamam);
        QCOMPARE(anahtarlik::SifreSil(), TAnahtarlikSonucu::Tamam);
        QString okunan;
        QCOMPARE(anahtarlik::SifreOku(okunan), TAnahtarlikSonucu::Yok);
        QCOMPARE(anahtarlik::SifreSil(), TAnahtarlikSonucu::Tamam);
    }
};

DURNAK_TEST_MAIN(durnak::testler::fabrika<WindowsAnahtarlik>)

#include "anahtarlik_windows_test.moc"
