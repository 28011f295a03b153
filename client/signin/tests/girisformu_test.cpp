#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "durnak/protocol/credentials.hpp"
#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "testkit/giris.hpp"
#include "testkit/istemci.hpp"
#include "ortak_test.hpp"
#include "server/cagri.hpp"
#include "recording_relay.hpp"
#include "server_process.hpp"
#include "signin/istekformu.hpp"
#include "signin/anahtarlik.hpp"
#include "signin/girisformu.hpp"
#include "testler.hpp"
#include "update/guncelleme.hpp"

using namespace durnak::client;
using namespace durnak::testler;
using durnak::testing::ServerOptions;
using durnak::testing::ServerProcess;

namespace {

// A sign-in window on its own connection and session record, as the main window hands
// them over, with the process end recorded instead of carried out.
struct Giris {
    Giris(std::uint16_t port, const QString& idsi, TGirisAdresleri adresler)
    {
        bagc.Params().SetValues("Port", QString::number(port));
        form = std::make_unique<Tgirisform>(nullptr, std::move(adresler));
        form->bagim = &bagc;
        form->Bilgim = &sbilgi;
        form->idsi = idsi;
        form->ProgramiBitir = [this](int kod) {
            cikislar << kod;
            ayarVardiBitiste = QFile::exists(AyarDosyasi());
        };
        form->CariSecimiAc = [this](Tgirisform&) {
            ++cariSecimleri;
            return cariSecimiSonucu;
        };
        form->show();
    }

    // Types the texts as a user would and presses "Giriş"; waits until the sequence ends.
    bool gir(const QString& kullanici, const QString& sifre)
    {
        form->adi->clear();
        form->sifre->clear();
        QTest::keyClicks(form->adi, kullanici);
        QTest::keyClicks(form->sifre, sifre);
        QSignalSpy bitti(form.get(), &Tgirisform::girisBitti);
        form->Button1->click();
        return QTest::qWaitFor([&] { return bitti.count() > 0 || !cikislar.isEmpty(); }, 30000);
    }

    TBaglanti bagc;
    TSonucBilgisi sbilgi;
    std::unique_ptr<Tgirisform> form;
    QList<int> cikislar;
    bool ayarVardiBitiste = false;
    int cariSecimleri = 0;
    bool cariSecimiSonucu = true;
};

QString ayarMetni()
{
    QFile f(AyarDosyasi());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A what-is-my-IP stand-in for the look-up's own rules: the first `sessiz` connections get
// no answer at all, later ones `govde`.
class IpServisi : public QObject {
public:
    IpServisi(int sessiz, QByteArray govde) : sessiz_(sessiz), govde_(std::move(govde))
    {
        dinleyici_.listen(QHostAddress::LocalHost, 0);
        connect(&dinleyici_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = dinleyici_.nextPendingConnection()) {
                if (baglantilar++ < sessiz_) continue;  // kept open, never answered
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(govde_.size()) + "\r\nConnection: close\r\n\r\n" + govde_);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString adres() const { return QStringLiteral("http://127.0.0.1:%1/ip").arg(dinleyici_.serverPort()); }
    int baglantilar = 0;

private:
    QTcpServer dinleyici_;
    int sessiz_;
    QByteArray govde_;
};

} // namespace

class GirisTesti : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerProcess> sunucu_;
    QTemporaryDir kurulumKlasoru_;

    TGirisAdresleri adresler() const
    {
        const QString web = QStringLiteral("http://localhost:%1/").arg(sunucu_->webPort());
        const QString ip = QStringLiteral("http://127.0.0.1:%1/").arg(sunucu_->webPort());
        // /ip answers 127.0.0.1, which differs from "localhost": the public path.
        return {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), web, ip + QStringLiteral("ip"),
                ip + QStringLiteral("exe/DurnakOtoSetup.exe"), {}, durnak::testler::DuzTestSunucusu()};
    }

private slots:
    void initTestCase()
    {
        ServerOptions ayar;
        ayar.dbPath = girisVeritabani();
        sunucu_ = std::make_unique<ServerProcess>(ayar);
    }

    void init()
    {
        QFile::remove(AyarDosyasi());
        anahtarlik::SifreSil();
    }

    void ayarDosyasiniPythonOkur()
    {
        const QString dosya = AyarDosyasi();
        {
            QFile f(dosya);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[baska]\nanahtar=kalir\n");
        }
        QVERIFY(AyarYaz(dosya, {QStringLiteral("ÇAĞRI ŞİRKETİ"), QStringLiteral("ÖZEL=1"), false}));
        const QFileDevice::Permissions izinler = QFile::permissions(dosya);
        QVERIFY(izinler.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(izinler & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import configparser,sys\n"
                                     "c=configparser.ConfigParser()\n"
                                     "c.read(sys.argv[1], encoding='utf-8')\n"
                                     "k=c['kullanici']\n"
                                     "sys.stdout.buffer.write(('|'.join([k['isim'],k['sifre'],k['hatırla'],"
                                     "c['baska']['anahtar']])).encode('utf-8'))"),
                      dosya});
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), QStringLiteral("ÇAĞRI ŞİRKETİ|ÖZEL=1|0|kalir"));

        // A file another INI writer made ("key = value") is read back, and rewritten in place.
        {
            QFile f(dosya);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[kullanici]\nisim = AHMET\nsifre = 123\nhatırla = 1\n\n[baska]\nanahtar = kalir\n");
        }
        TGirisAyari ayar;
        QVERIFY(AyarOku(dosya, ayar));
        QCOMPARE(ayar.isim, QStringLiteral("AHMET"));
        QCOMPARE(ayar.sifre, QStringLiteral("123"));
        QVERIFY(ayar.hatirla);
        QVERIFY(AyarYaz(dosya, {QStringLiteral("MEHMET"), QStringLiteral("456"), true}));
        QCOMPARE(ayarMetni(), QStringLiteral("[kullanici]\nisim=MEHMET\nsifre=456\nhatırla=1\n\n[baska]\nanahtar = kalir\n"));
    }

    void hatirlananBilgiler_data()
    {
        QTest::addColumn<QString>("dosya");  // empty: no file
        QTest::addColumn<bool>("isaretli");
        QTest::addColumn<QString>("adi");
        QTest::addColumn<QString>("sifre");
        QTest::newRow("ilk açılış") << QString() << true << QString() << QString();
        QTest::newRow("hatırla=0") << "[kullanici]\nisim=DEMO\nsifre=DEMO\nhatırla=0\n" << false << QString()
                                   << QString();
        QTest::newRow("hatırla=1") << "[kullanici]\nisim=DEMO\nsifre=GİZLİ\nhatırla=1\n" << true << "DEMO"
                                   << "GİZLİ";
        QTest::newRow("anahtar yok") << "[kullanici]\nisim=DEMO\n" << true << "DEMO" << QString();
    }
    void hatirlananBilgiler()
    {
        QFETCH(QString, dosya);
        if (!dosya.isNull()) {
            QFile f(AyarDosyasi());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dosya.toUtf8());
        }
        Tgirisform form;
        QTEST(form.benihatirla->isChecked(), "isaretli");
        QTEST(form.adi->text(), "adi");
        QTEST(form.sifre->text(), "sifre");
        QCOMPARE(form.sifre->echoMode(), QLineEdit::Password);
        QCOMPARE(form.windowTitle(), QStringLiteral("Giriş"));
        QCOMPARE(form.idsi, BilgisayarIdAl());
    }

    void tuslar()
    {
        TBaglanti bagc;
        TSonucBilgisi sbilgi;
        Tgirisform form;
        form.bagim = &bagc;
        form.Bilgim = &sbilgi;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Typed letters become capitals by the rule the server and the admin tool store
        // accounts by: i, ı and İ all as I, ß as SS.
        const struct {
            QString typed, shown;
        } yazilanlar[] = {
            {QStringLiteral("demo1"), QStringLiteral("DEMO1")},
            {QStringLiteral("kısıtlı"), QStringLiteral("KISITLI")},
            {QStringLiteral("İzmir"), QStringLiteral("IZMIR")},
            {QStringLiteral("çağrı"), QStringLiteral("ÇAĞRI")},
            {QStringLiteral("straße"), QStringLiteral("STRASSE")},
        };
        for (QLineEdit* alan : {form.adi, form.sifre}) {
            for (const auto& y : yazilanlar) {
                alan->clear();
                // Key by key with the letter's text (keyClicks knows ASCII letters only).
                for (const QChar harf : y.typed)
                    QTest::sendKeyEvent(QTest::Click, alan, Qt::Key_A, QString(harf), Qt::NoModifier);
                QCOMPARE(alan->text(), y.shown);
                QCOMPARE(alan->text().toStdString(), durnak::protocol::signInText(y.typed.toStdString()));
            }
            alan->clear();
        }

        // Enter in an empty field: the warning, and the field keeps the focus.
        for (QLineEdit* alan : {form.adi, form.sifre}) {
            alan->setText("   ");
            GorulenMesaj mesaj;
            tamamla(mesaj);
            alan->setFocus();
            QTest::keyClick(alan, Qt::Key_Return);
            QVERIFY(mesaj.goruldu);
            QCOMPARE(mesaj.metin, alan == form.adi ? QStringLiteral("Lütfen kullanıcı adını giriniz !")
                                                   : QStringLiteral("Lütfen kullanıcı şifresini giriniz !"));
            QCOMPARE(form.focusWidget(), alan);
            QCOMPARE(form.Button1->text(), QStringLiteral("Giriş"));  // nothing started
        }

        // Enter in a filled user name moves on to the password.
        form.adi->setText("DEMO");
        form.adi->setFocus();
        QTest::keyClick(form.adi, Qt::Key_Return);
        QCOMPARE(form.focusWidget(), form.sifre);

        // Enter (either key) and Space on a focused button press it.
        for (const Qt::Key tus : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            for (QPushButton* dugme : {form.Button1, form.Button2}) {
                QSignalSpy basildi(dugme, &QPushButton::clicked);
                // Only the press is counted: the buttons' own handlers stay out of this test.
                dugme->disconnect(&form);
                dugme->setFocus();
                QTest::keyClick(dugme, tus);
                QCOMPARE(basildi.count(), 1);
            }
        }
    }

    void vazgecProgramiBitirir()
    {
        Tgirisform form;
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        form.show();
        form.Button2->click();
        QCOMPARE(cikislar, QList<int>{0});
        QVERIFY(!form.isVisible());
    }

    void herKullaniciTipiGirer_data()
    {
        QTest::addColumn<QString>("idsi");
        QTest::addColumn<QString>("kullanici");
        QTest::addColumn<int>("tip");
        QTest::addColumn<int>("cariSecimi");
        QTest::newRow("TEMSILCI") << "TEST-DISK-0002" << "TEMSILCI" << 1 << 1;
        QTest::newRow("bölge") << "TEST-DISK-0003" << "BOLGE" << 2 << 1;
        QTest::newRow("cari") << "TEST-DISK-0001" << "DEMO" << 3 << 0;
        QTest::newRow("kısıtlı") << "TEST-DISK-0004" << "KISITLI" << 4 << 0;
    }
    void herKullaniciTipiGirer()
    {
        QFETCH(QString, idsi);
        QFETCH(QString, kullanici);
        Giris g(sunucu_->port(), idsi, adresler());
        g.form->benihatirla->setChecked(false);
        QVERIFY(g.gir(kullanici, "DEMO"));  // typed in small letters, forced to capitals

        QCOMPARE(g.form->result(), int(QDialog::Accepted));
        QVERIFY(g.cikislar.isEmpty());
        QTEST(g.sbilgi.FMusteriTipi, "tip");
        QTEST(g.cariSecimleri, "cariSecimi");
        QCOMPARE(QString::fromStdString(g.sbilgi.FADI), kullanici.toUpper());
        QVERIFY(g.sbilgi.FSIFRE.empty());
        QVERIFY(g.bagc.Password().isEmpty());
        QCOMPARE(g.sbilgi.FDisip, std::string("127.0.0.1"));
        QCOMPARE(g.sbilgi.FBILGISAYARID, idsi.toStdString());
        QVERIFY(!g.sbilgi.FBilgiSayarAdi.empty());
        QCOMPARE(g.bagc.Params().Values("HostName"), QStringLiteral("localhost"));
        QCOMPARE(tiptut().gecerliip(), QStringLiteral("localhost"));
        QCOMPARE(ayarMetni(), QStringLiteral("[kullanici]\nisim=%1\nsifre=\nhatırla=0\n").arg(kullanici.toUpper()));

        // The connection carries the session on: a later call of the signed-in user works.
        const std::string cariAdi = CagriC(g.bagc, [&](TServerMethods1Client& p) {
            const auto* kart = p.MobilCariBilgisiGetir(0, idsi);
            return kart ? kart->FCARIADI : std::string();
        });
        if (g.sbilgi.FMusteriTipi >= 3) QCOMPARE(cariAdi, g.sbilgi.FCariAdi);
    }

    void temsilciCariSecmezseProgramBiter()
    {
        Giris g(sunucu_->port(), "TEST-DISK-0002", adresler());
        g.cariSecimiSonucu = false;
        QVERIFY(g.gir("TEMSILCI", "DEMO"));
        QCOMPARE(g.cariSecimleri, 1);
        QCOMPARE(g.cikislar, QList<int>{0});
        QVERIFY(g.form->result() != int(QDialog::Accepted));
    }

    void hataliVePasifHesaplar_data()
    {
        QTest::addColumn<QString>("idsi");
        QTest::addColumn<QString>("kullanici");
        QTest::addColumn<QString>("sifre");
        QTest::addColumn<bool>("ayarYazilir");
        QTest::newRow("yanlış şifre") << "TEST-DISK-0001" << "DEMO" << "YANLIS" << false;
        QTest::newRow("yanlış kullanıcı") << "TEST-DISK-0001" << "TEMSILCI" << "DEMO" << false;
        QTest::newRow("pasif hesap") << "TEST-PASIF-0001" << "PASIF" << "DEMO" << true;
    }
    void hataliVePasifHesaplar()
    {
        QFETCH(QString, idsi);
        QFETCH(QString, kullanici);
        QFETCH(QString, sifre);
        QFETCH(bool, ayarYazilir);
        Giris g(sunucu_->port(), idsi, adresler());
        GorulenMesaj mesaj;
        tamamla(mesaj);
        QVERIFY(g.gir(kullanici, sifre));

        QVERIFY(mesaj.goruldu);
        QCOMPARE(mesaj.metin, QStringLiteral("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"));
        QCOMPARE(mesaj.baslik, MesajBasligi(mtWarning));
        QVERIFY(g.form->isVisible());
        QVERIFY(g.cikislar.isEmpty());
        QVERIFY(g.form->Button1->isEnabled());
        QCOMPARE(g.form->Button1->text(), QStringLiteral("Giriş!"));
        QCOMPARE(g.form->focusWidget(), g.form->adi);
        QCOMPARE(g.form->adi->selectedText(), kullanici);
        QCOMPARE(ayarMetni(),
                 ayarYazilir ? QStringLiteral("[kullanici]\nisim=%1\nsifre=\nhatırla=1\n").arg(kullanici) : QString());
        QString saklanan;
        anahtarlik::SifreOku(saklanan);
        QCOMPARE(saklanan, ayarYazilir ? sifre : QString());
    }

    void bilinmeyenIsIstasyonu_data()
    {
        QTest::addColumn<bool>("yerelAg");
        QTest::newRow("dışarıdan") << false;
        QTest::newRow("bayinin ağından") << true;
    }
    void bilinmeyenIsIstasyonu()
    {
        QFETCH(bool, yerelAg);
        TGirisAdresleri a = adresler();
        if (yerelAg) {
            // The external address equals the public server address: inside the dealer's network.
            a.genelSunucu = QStringLiteral("127.0.0.1");
            a.yerelSunucu = QStringLiteral("localhost");
        }
        Giris g(sunucu_->port(), "BILINMEYEN-ID-42", a);
        QUrl gidilen;
        QString baslik;
        QTimer kapatici;
        kapatici.setInterval(20);
        connect(&kapatici, &QTimer::timeout, this, [&] {
            if (auto* istek = acikPencere<Tformistekyeni>()) {
                kapatici.stop();
                gidilen = istek->adres();
                baslik = istek->windowTitle();
                QVERIFY(g.cikislar.isEmpty());  // the end comes after the form closes
                istek->Button1->click();
            }
        });
        kapatici.start();
        QVERIFY(g.gir("DEMO", "DEMO"));

        QCOMPARE(g.cikislar, QList<int>{0});
        QCOMPARE(baslik, QStringLiteral("Durnak Otomotiv B2B İstek Formu"));
        const QString taban = yerelAg ? QStringLiteral("http://localhost/") : a.webSitesi;
        QCOMPARE(gidilen, QUrl(taban + "formmailgonder.aspx?carino=0&kullanici= &id=BILINMEYEN-ID-42"));
        QCOMPARE(g.bagc.Params().Values("HostName"), QStringLiteral("localhost"));
        QCOMPARE(tiptut().gecerliip(), QStringLiteral("localhost"));
        QVERIFY(!g.sbilgi.FVarmi);
        QCOMPARE(ayarMetni(), QString());
    }

    // The request form from the dealer's server with a certificate of its own: it opens when
    // the build pins the server's key, and stays refused with no pin or another key's pin.
    void istekFormuPinliSunucuyuAcar_data()
    {
        QTest::addColumn<int>("pin");  // 0: none, 1: the server's, 2: a stranger's
        QTest::addColumn<bool>("acilir");
        QTest::newRow("sunucunun pini") << 1 << true;
        QTest::newRow("pin yok") << 0 << false;
        QTest::newRow("başka anahtarın pini") << 2 << false;
    }
    void istekFormuPinliSunucuyuAcar()
    {
        QFETCH(int, pin);
        QFETCH(bool, acilir);
        ServerOptions ayar;
        ayar.transport = durnak::testing::Transport::Tls;
        ServerProcess tlsSunucu(ayar);
        const auto sertifikalar = QSslCertificate::fromPath(QString::fromStdString(tlsSunucu.certificate().certificate));
        QCOMPARE(sertifikalar.size(), 1);
        TGuvenlikAyari guvenlik;
        if (pin == 1) guvenlik.pinler << PinHesapla(sertifikalar.first());
        if (pin == 2)
            guvenlik.pinler << QString::fromStdString(durnak::testing::TestCertificate::selfSigned("localhost").pinSha256);

        Tformistekyeni form;
        form.SetGuvenlik(guvenlik);
        QSignalSpy yuklendi(form.sitem, &QWebEngineView::loadFinished);
        form.Git(QUrl(QStringLiteral("https://localhost:%1/formmailgonder.aspx?carino=0&kullanici= &id=YENI-1")
                          .arg(tlsSunucu.webPort())));
        QVERIFY(yuklendi.wait(60000));
        QCOMPARE(yuklendi.first().first().toBool(), acilir);
        if (!acilir) return;
        QString metin;
        form.sitem->page()->toPlainText([&metin](const QString& m) { metin = m; });
        QTRY_VERIFY_WITH_TIMEOUT(!metin.isEmpty(), 10000);
        QVERIFY2(metin.contains(QStringLiteral("YENI-1")), qPrintable(metin.left(300)));
    }

    // The request form's page behind a TLS front: a pin counts only for a key the handshake
    // proved. A stranger who appends the dealer's certificate or authority to his own gets no
    // request; a certificate the pinned authority signed for this host opens the page.
    void istekFormuEklenenSertifikayaKanmaz_data()
    {
        QTest::addColumn<int>("sunulan");  // see below
        QTest::addColumn<bool>("acilir");
        QTest::newRow("pinli kökün imzaladığı") << 0 << true;
        QTest::newRow("sahte, asıl sertifika ekli") << 1 << false;
        QTest::newRow("sahte, pinli kök ekli") << 2 << false;
        QTest::newRow("pinli kökün başka ada imzaladığı") << 3 << false;
    }
    void istekFormuEklenenSertifikayaKanmaz()
    {
        using durnak::testing::TestCertificate;
        QFETCH(int, sunulan);
        QFETCH(bool, acilir);
        const auto asil = TestCertificate::selfSigned("localhost");
        const auto sahte = TestCertificate::selfSigned("localhost");
        const auto kok = TestCertificate::selfSigned("Durnak Kök");
        const TestCertificate sunulanlar[] = {
            TestCertificate::issuedBy(kok, "localhost", {}).appending(kok),
            sahte.appending(asil),
            sahte.appending(kok),
            TestCertificate::issuedBy(kok, "baska", {.names = "DNS:baska.example"}).appending(kok),
        };
        TGuvenlikAyari guvenlik;
        guvenlik.pinler << QString::fromStdString(sunulan == 1 ? asil.pinSha256 : kok.pinSha256);
        durnak::testing::RecordingRelay on(sunucu_->webPort(), sunulanlar[sunulan]);

        Tformistekyeni form;
        form.SetGuvenlik(guvenlik);
        QSignalSpy yuklendi(form.sitem, &QWebEngineView::loadFinished);
        form.Git(QUrl(QStringLiteral("https://localhost:%1/formmailgonder.aspx?carino=0&kullanici= &id=YENI-2")
                          .arg(on.port())));
        QVERIFY(yuklendi.wait(60000));
        QCOMPARE(yuklendi.first().first().toBool(), acilir);
        if (!acilir) {
            QCOMPARE(on.fromClients(), std::string());
            return;
        }
        QVERIFY(on.fromClients().find("YENI-2") != std::string::npos);
    }

    void yeniSurumOnceGuncellenir()
    {
        // A stand-in setup that writes down how it was started.
        const QString kayit = kurulumKlasoru_.filePath("argumanlar.txt");
        const QString betik = kurulumKlasoru_.filePath("kurulum.sh");
        TGirisAdresleri a = adresler();
        a.guncellemeAnahtari = sahteKurulumYayinla(sunucu_->databasePath(), betik, kayit);
        QVERIFY(!a.guncellemeAnahtari.isEmpty());

        Giris g(sunucu_->port(), "TEST-ESKI-0001", a);
        QString surumYazisi;
        QTimer izleyici;
        izleyici.setInterval(10);
        connect(&izleyici, &QTimer::timeout, this, [&] {
            if (auto* p = acikPencere<Tdosyaindir>()) surumYazisi = p->sLabel1->text();
        });
        izleyici.start();
        QVERIFY(g.gir("ESKI", "DEMO"));

        // The update came first: the end was asked for before the credentials were checked
        // (they match, so the check would have written ayar.ini).
        QCOMPARE(g.cikislar.value(0, -1), 0);
        QVERIFY(!g.ayarVardiBitiste);
        QVERIFY(surumYazisi.endsWith(QStringLiteral("Version: 3-2")));
        QTRY_COMPARE_WITH_TIMEOUT(QFile::exists(kayit), true, 10000);
        QFile f(kayit);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("/silent\n"));
    }

    void sunucuyaUlasilamaz()
    {
        Giris g(bosPort(), "TEST-DISK-0001", adresler());
        GorulenMesaj mesaj;
        tamamla(mesaj);
        QVERIFY(g.gir("DEMO", "DEMO"));
        QVERIFY(mesaj.goruldu);
        QCOMPARE(mesaj.metin, QStringLiteral("Bağlantı Kurulamadı !"));
        QCOMPARE(mesaj.baslik, MesajBasligi(mtError));
        QVERIFY(g.form->Button1->isEnabled());
        QCOMPARE(g.form->focusWidget(), g.form->adi);
        QVERIFY(g.cikislar.isEmpty());
    }

    // A man in the middle on the public path: the sign-in says the server could not prove who
    // it is (once: no retries against him), and the typed credentials never reach him. The
    // dealer's own TLS front, whose key the build pins, signs the same user in.
    void ortadakiAdamaKimlikBilgisiGitmez()
    {
        const auto asil = durnak::testing::TestCertificate::selfSigned("durnak-sunucu");
        const auto sahte = durnak::testing::TestCertificate::selfSigned("durnak-sunucu");
        TGirisAdresleri a = adresler();
        a.guvenlik = {};
        a.guvenlik.pinler << QString::fromStdString(asil.pinSha256);
        {
            durnak::testing::RecordingRelay araci(sunucu_->port(), sahte);
            Giris g(araci.port(), "TEST-DISK-0001", a);
            HataKaydi hatalar;
            GorulenMesaj mesaj;
            tamamla(mesaj);
            QVERIFY(g.gir("DEMO", "DEMO"));
            QCOMPARE(hatalar.metinler, QStringList{QString::fromUtf8(kSunucuKimligiDogrulanamadi)});
            QCOMPARE(mesaj.metin, QStringLiteral("Bağlantı Kurulamadı !"));
            QCOMPARE(g.form->result(), 0);
            QCOMPARE(araci.accepted(), 1);
            QCOMPARE(araci.fromClients(), std::string());
            QVERIFY(!QFile::exists(AyarDosyasi()));
        }
        durnak::testing::RecordingRelay on(sunucu_->port(), asil);
        Giris g(on.port(), "TEST-DISK-0001", a);
        g.form->benihatirla->setChecked(false);
        QVERIFY(g.gir("DEMO", "DEMO"));
        QCOMPARE(g.form->result(), int(QDialog::Accepted));
        QVERIFY(on.fromClients().find("BuyukGetir") != std::string::npos);
    }

    void disAdresBosGelirse()
    {
        IpServisi servis(0, "  \n");
        TGirisAdresleri a = adresler();
        a.ipAdresimNe = servis.adres();
        Giris g(sunucu_->port(), "TEST-DISK-0001", a);
        GorulenMesaj mesaj;
        tamamla(mesaj);
        QVERIFY(g.gir("DEMO", "DEMO"));
        QCOMPARE(mesaj.metin, QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyiniz !"));
        QVERIFY(g.form->Button1->isEnabled());
        QCOMPARE(g.form->Button1->text(), QStringLiteral("Giriş!"));
    }

    void disAdresYanitsizBaglantidaTekrarDenenir()
    {
        // The first connection is never answered: the read time-out ends it and the next
        // try, a second later, gets the address.
        IpServisi servis(1, " 10.1.2.3\r\n");
        QCOMPARE(DisIpAl(servis.adres()), QStringLiteral("10.1.2.3"));
        QCOMPARE(servis.baglantilar, 2);

        // Nobody listening: the look-up keeps trying until it is given up.
        std::atomic<bool> iptal{false};
        QTimer::singleShot(2500, [&] { iptal = true; });
        QCOMPARE(DisIpAl(QStringLiteral("http://127.0.0.1:%1/ip").arg(bosPort()), &iptal), QString());
    }

    void anaPencereGirisiVeTestYardimcisi()
    {
        // The helper other suites use: a signed-in main window without the dialog.
        TForm1 form;
        form.ProgramiBitir = [](int) {};
        TestGirisi(form, sunucu_->port(), "TEST-DISK-0001", "DEMO", "DEMO");
        QCOMPARE(form.sbilgi.FCARINO, 1001);
        QCOMPARE(form.sbilgi.FMusteriTipi, 3);
        const std::int32_t carino = CagriC(form.bagc, [](TServerMethods1Client& p) {
            const auto* kart = p.MobilCariBilgisiGetir(0, "TEST-DISK-0001");
            return kart ? kart->FCARINO : 0;
        });
        QCOMPARE(carino, 1001);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 TestGirisi(form, sunucu_->port(), "TEST-DISK-0001", "DEMO", "YANLIS"));
    }

    void anaPencereninGirisi()
    {
        // The main window's creation handler with the sign-in wired as the program does it;
        // only the port is the test server's.
        TForm1Kancalari kancalar;
        GirisiBagla(kancalar, {}, adresler());
        kancalar.girisYap = [ic = kancalar.girisYap, port = sunucu_->port()](TForm1& f) {
            f.bagc.Params().SetValues("Port", QString::number(port));
            return ic(f);
        };
        kancalar.bildirimKanali = false;
        TForm1 form(kancalar);
        QList<int> cikislar;
        form.ProgramiBitir = [&](int kod) { cikislar << kod; };
        QSignalSpy yuklendi(&form, &TForm1::acilisYuklemeleriBitti);

        QTimer surucu;
        surucu.setInterval(20);
        connect(&surucu, &QTimer::timeout, this, [&] {
            auto* giris = acikPencere<Tgirisform>();
            if (!giris || !giris->Button1->isEnabled()) return;
            surucu.stop();
            QCOMPARE(giris->Bilgim, &form.sbilgi);
            giris->idsi = QStringLiteral("TEST-DISK-0001");
            giris->adi->clear();
            giris->sifre->clear();
            QTest::keyClicks(giris->adi, "DEMO");
            QTest::keyClicks(giris->sifre, "DEMO");
            giris->Button1->click();
        });
        surucu.start();
        form.FormCreate();

        QVERIFY(cikislar.isEmpty());
        QCOMPARE(form.sbilgi.FCARINO, 1001);
        QCOMPARE(form.sbilgi.FDisip, std::string("127.0.0.1"));
        // The password stays neither on the connection nor in the session record.
        QVERIFY(form.bagc.Password().isEmpty());
        QVERIFY(!form.bagc.Token().isEmpty());
        QVERIFY(form.sbilgi.FSIFRE.empty());
        QVERIFY(yuklendi.wait(20000));
        QCOMPARE(form.kullanicilbl->text(), QStringLiteral("DEMO"));
    }

    void cleanupTestCase() { sunucu_.reset(); }
};

QObject* girisTesti()
{
    return new GirisTesti;
}

#include "girisformu_test.moc"
