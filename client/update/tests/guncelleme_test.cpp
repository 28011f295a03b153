#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/arkaplan.hpp"
#include "app/dagitim.hpp"
#include "durnak/protocol/setup_signature.hpp"
#include "ortak_test.hpp"
#include "server_process.hpp"
#include "testkit/testmain.hpp"
#include "update/guncelleme.hpp"

using namespace durnak::client;
using namespace durnak::testler;

class DosyaIndirTesti : public SunuculuTest {
    Q_OBJECT

    QTemporaryDir klasor_;

    QString kurulumAdresi() const
    {
        return QStringLiteral("http://127.0.0.1:%1/exe/DurnakOtoSetup.exe").arg(sunucu_->webPort());
    }

    // Replaces the bytes the server holds for a published name, its recorded size untouched:
    // what a man in the middle or a cut connection would hand the client.
    void yayimlananiDegistir(const char* ad, const QByteArray& icerik)
    {
        sqlCalistir(sunucu_->databasePath(), "UPDATE published_files SET content = X'" +
                                                 icerik.toHex().toStdString() + "' WHERE name = '" + ad + "'");
    }

    static QByteArray oku(const QString& yol)
    {
        QFile f(yol);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Runs the window to its end with `anahtar` and returns the message it showed;
    // `surumFarki` raises the version the window takes for its own.
    QString sonunaKadar(const QString& anahtar, QList<int>& cikislar, int surumFarki = 0)
    {
        Tdosyaindir p(nullptr, 3, kurulumAdresi(), anahtar);
        p.kendiSurumu += surumFarki;
        p.ProgramiBitir = [&](int kod) { cikislar << kod; };
        GorulenMesaj mesaj;
        tamamla(mesaj);
        p.show();
        if (!QTest::qWaitFor([&] { return !cikislar.isEmpty(); }, 20000)) return QStringLiteral("<bitmedi>");
        return mesaj.metin;
    }

private slots:
    void yazilar()
    {
        Tdosyaindir p(nullptr, 3, kurulumAdresi());
        QCOMPARE(p.windowTitle(), QStringLiteral("Dosya İndir"));
        QCOMPARE(p.sLabel1->text(), QStringLiteral("Durnak Otomotiv B2B Programının\nYeni versiyonu "
                                                   "indirilecektir\nLütfen Bekleyiniz...!\nVersion: 3-2"));
        QVERIFY(!p.basladi);
        QCOMPARE(Tdosyaindir::HedefDosya(),
                 QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + "/DurnakOtoSetup.exe"));

        bool durdur = false;
        p.NetHTTPClient1ReceiveData(2621440, 1310720, durdur);
        QCOMPARE(p.bilgi->text(), QStringLiteral("Bilgi: %50,00  İndirilen: 1,25/2,50 Mb"));
        QCOMPARE(p.ProgressBar1->maximum(), 2621440);
        QCOMPARE(p.ProgressBar1->value(), 1310720);
        // An unknown length moves nothing.
        p.NetHTTPClient1ReceiveData(0, 5000000, durdur);
        p.NetHTTPClient1ReceiveData(-1, 5000000, durdur);
        QCOMPARE(p.bilgi->text(), QStringLiteral("Bilgi: %50,00  İndirilen: 1,25/2,50 Mb"));
        QCOMPARE(p.ProgressBar1->value(), 1310720);
        QVERIFY(!durdur);
    }

    void indirirBaslatirVeBitirir()
    {
        // A stand-in setup that writes down each start with its arguments.
        const QString kayit = klasor_.filePath("argumanlar.txt");
        const QString betik = klasor_.filePath("kurulum.sh");
        const QString anahtar = sahteKurulumYayinla(sunucu_->databasePath(), betik, kayit);
        QVERIFY(!anahtar.isEmpty());

        // An older setup of the same name is replaced.
        {
            QFile eski(Tdosyaindir::HedefDosya());
            QVERIFY(eski.open(QIODevice::WriteOnly));
            eski.write(QByteArray(100000, 'x'));
        }

        Tdosyaindir p(nullptr, 3, kurulumAdresi(), anahtar);
        QList<int> cikislar;
        p.ProgramiBitir = [&](int kod) { cikislar << kod; };
        // Activated again while the download runs: no second download.
        QTimer::singleShot(0, &p, [&] { p.FormActivate(); });
        p.show();
        QTRY_VERIFY_WITH_TIMEOUT(!cikislar.isEmpty(), 20000);
        p.FormActivate();
        QCOMPARE(cikislar, QList<int>{0});
        QVERIFY(p.basladi);
        QVERIFY(!p.isVisible());

        QFile indirilen(Tdosyaindir::HedefDosya());
        QVERIFY(indirilen.open(QIODevice::ReadOnly));
        QFile asil(betik);
        QVERIFY(asil.open(QIODevice::ReadOnly));
        QCOMPARE(indirilen.readAll(), asil.readAll());
        QVERIFY(indirilen.permissions() & QFileDevice::ExeOwner);
        QVERIFY(!QFile::exists(Tdosyaindir::HedefDosya() + ".indiriliyor"));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kayit), 10000);
        QTest::qWait(200);  // a second start, if any, would have written by now
        QFile f(kayit);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("/silent\n"));
    }

    void dogrulanamayanKurulumCalismaz_data()
    {
        QTest::addColumn<QString>("durum");
        for (const char* d : {"bir bayt değişmiş", "yanlış imza", "yarım indirme", "imzalı bildirimde başka kurulum",
                              "başka anahtar", "kendi sürümü", "eski sürüm", "başka dosya adı"})
            QTest::newRow(d) << QString::fromUtf8(d);
    }

    void dogrulanamayanKurulumCalismaz()
    {
        QFETCH(QString, durum);
        const QString kayit = klasor_.filePath("dogrulanamayan.txt");
        const QString betik = klasor_.filePath("dogrulanamayan.sh");
        QFile::remove(kayit);
        QString anahtar = sahteKurulumYayinla(sunucu_->databasePath(), betik, kayit);
        QVERIFY(!anahtar.isEmpty());
        const QByteArray asil = oku(betik);
        const auto baska = durnak::protocol::makeSigningKeyPair();
        const int yeniSurum = dagitim::kProgramVersiyonu + 1;  // what sahteKurulumYayinla signed
        int surumFarki = 0;
        // Signs a manifest with a key pair of its own, made here, whose public key the window gets.
        const auto kendiAnahtariylaImzala = [&](const durnak::protocol::SetupManifest& bildirim) {
            QTemporaryDir anahtarlar;
            anahtar = imzaAnahtariYap(anahtarlar.path());
            QFile gizli(anahtarlar.filePath("kurulum-imza.key"));
            QVERIFY(gizli.open(QIODevice::ReadOnly));
            const std::string belge =
                durnak::protocol::signManifest(bildirim, gizli.readAll().trimmed().toStdString());
            yayimlananiDegistir("DurnakOtoSetup.exe.sig", QByteArray::fromStdString(belge));
        };

        if (durum == "bir bayt değişmiş") {
            QByteArray degismis = asil;
            degismis[degismis.size() - 2] = 'X';
            yayimlananiDegistir("DurnakOtoSetup.exe", degismis);
        } else if (durum == "yanlış imza") {
            const std::string imza = durnak::protocol::signManifest(
                durnak::protocol::manifestOf(asil.toStdString(), yeniSurum, kKurulumDosyasi), baska.secretKeyHex);
            yayimlananiDegistir("DurnakOtoSetup.exe.sig", QByteArray::fromStdString(imza));
        } else if (durum == "yarım indirme") {
            yayimlananiDegistir("DurnakOtoSetup.exe", asil.left(asil.size() / 2));
        } else if (durum == "imzalı bildirimde başka kurulum") {
            // The dealer's manifest names another setup than the one served (a swapped file).
            kendiAnahtariylaImzala(
                durnak::protocol::manifestOf((asil + "echo ek\n").toStdString(), yeniSurum, kKurulumDosyasi));
        } else if (durum == "kendi sürümü") {
            surumFarki = 1;  // the signed setup is of the version running
        } else if (durum == "eski sürüm") {
            surumFarki = 2;  // an older setup, genuinely signed: a rollback
        } else if (durum == "başka dosya adı") {
            kendiAnahtariylaImzala(durnak::protocol::manifestOf(asil.toStdString(), yeniSurum, "Baska.exe"));
        } else {
            anahtar = QString::fromStdString(baska.publicKeyHex);
        }

        QList<int> cikislar;
        QCOMPARE(sonunaKadar(anahtar, cikislar, surumFarki), QStringLiteral("Güncelleme dosyası doğrulanamadı."));
        QCOMPARE(cikislar, QList<int>{0});
        QVERIFY(!QFile::exists(Tdosyaindir::HedefDosya()));
        QVERIFY(!QFile::exists(Tdosyaindir::HedefDosya() + ".indiriliyor"));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(kayit));
    }

    void anahtarsizDerlemeGuncellemez()
    {
        if (*durnak::client::dagitim::kGuncellemeAnahtari) QSKIP("this build names an update key");
        const QString kayit = klasor_.filePath("anahtarsiz.txt");
        QVERIFY(!sahteKurulumYayinla(sunucu_->databasePath(), klasor_.filePath("anahtarsiz.sh"), kayit).isEmpty());
        QList<int> cikislar;
        QCOMPARE(sonunaKadar({}, cikislar), QStringLiteral("Güncelleme dosyası doğrulanamadı."));
        QCOMPARE(cikislar, QList<int>{0});
        QVERIFY(!QFile::exists(Tdosyaindir::HedefDosya()));
        QTest::qWait(200);
        QVERIFY(!QFile::exists(kayit));
    }

    void agHatasindaMesajVeBitis()
    {
        Tdosyaindir p(nullptr, 3, QStringLiteral("http://127.0.0.1:%1/exe/DurnakOtoSetup.exe").arg(bosPort()),
                      QString::fromStdString(durnak::protocol::makeSigningKeyPair().publicKeyHex));
        QList<int> cikislar;
        p.ProgramiBitir = [&](int kod) { cikislar << kod; };
        GorulenMesaj mesaj;
        tamamla(mesaj);
        p.show();
        QTRY_VERIFY_WITH_TIMEOUT(!cikislar.isEmpty(), 20000);
        QVERIFY(mesaj.goruldu);
        QVERIFY2(mesaj.metin.startsWith(QStringLiteral("Hata Oluştu !\nHata: ")), qPrintable(mesaj.metin));
        QVERIFY(mesaj.metin.size() > QStringLiteral("Hata Oluştu !\nHata: ").size());
        QCOMPARE(cikislar, QList<int>{0});
    }

    void dosyaYazilamazsaPencereKalir()
    {
        // A folder in the setup's place cannot be replaced.
        const QString hedef = Tdosyaindir::HedefDosya();
        QFile::remove(hedef);
        QVERIFY(QDir().mkpath(hedef + "/engel"));
        QStringList hatalar;
        auto onceki = HataGostericiAyarla([&](const QString& m) { hatalar << m; });
        Tdosyaindir p(nullptr, 3, kurulumAdresi());
        QList<int> cikislar;
        p.ProgramiBitir = [&](int kod) { cikislar << kod; };
        p.show();
        QTRY_VERIFY_WITH_TIMEOUT(!hatalar.isEmpty(), 20000);
        HataGostericiAyarla(onceki);
        QVERIFY(cikislar.isEmpty());
        QVERIFY(p.isVisible());
        QVERIFY(QDir(hedef).removeRecursively());
    }
};

int main(int argc, char** argv)
{
    // The download goes into a throw-away home's data folder.
    return TestleriCalistir(argc, argv, {fabrika<DosyaIndirTesti>}, {.geciciEv = true});
}

#include "guncelleme_test.moc"
