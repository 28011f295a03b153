#include <QSignalSpy>
#include <QTcpServer>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <boost/json/parse.hpp>

#include "app/geribildirim.hpp"
#include "app/anapencere.hpp"
#include "server/baglanti.hpp"
#include "server/sunucuvekili.hpp"
#include "demo_database.hpp"
#include "recording_relay.hpp"
#include "server_process.hpp"
#include "testkit/istemci.hpp"
#include "testler.hpp"

using namespace durnak::client;
using durnak::testing::ServerOptions;
using durnak::testing::ServerProcess;

namespace {

// Fires TestNotify on a call connection; the number of subscribers the server reached.
int bildirimGonder(std::uint16_t port, std::vector<durnak::protocol::Value> parametreler)
{
    TBaglanti baglanti;
    baglanti.SetGuvenlik(durnak::testler::DuzTestSunucusu());
    baglanti.Params().SetValues("HostName", "127.0.0.1");
    baglanti.Params().SetValues("Port", QString::number(port));
    baglanti.Open();
    TServerMethods1Client proxy(baglanti);
    const auto& cevap = proxy.TestCagir("TestNotify", std::move(parametreler));
    const int adet = cevap.back().asInt32();
    baglanti.Close();
    return adet;
}

// A server on a copy of the demo database, whose users can sign in.
ServerOptions demoSunucusu()
{
    ServerOptions ayar;
    ayar.dbPath = durnak::testing::seededDatabaseCopy();
    return ayar;
}

// The main window as the program builds it, with a sign-in that switches the connection
// to the test server (as the LAN choice of the sign-in would) and counted loads.
struct PencereKurulumu {
    explicit PencereKurulumu(std::uint16_t port, TGuvenlikAyari guvenlik = durnak::testler::DuzTestSunucusu(),
                             QString sunucu = QStringLiteral("127.0.0.1"))
    {
        TForm1Kancalari kancalar;
        kancalar.girisYap = [port, guvenlik, sunucu](TForm1& f) {
            f.bagc.Params().SetValues("HostName", sunucu);
            f.bagc.Params().SetValues("Port", QString::number(port));
            f.bagc.SetGuvenlik(guvenlik);
            // Signed in as the demo customer user: the notification channel needs a session.
            f.bagc.SetComputerId(QString::fromUtf8(durnak::testing::kDemoComputerId));
            f.bagc.SetCredentials(QStringLiteral("DEMO"), QString::fromUtf8(durnak::testing::kDemoPassword));
            f.bagc.Open();
            f.bagc.Close();
            f.sbilgi.FDisip = "127.0.0.1";
            return true;
        };
        kancalar.balonYaz = [this](TForm1&, const TSonucBilgisi&) { ++balonlar; };
        form = std::make_unique<TForm1>(kancalar);
        form->ProgramiBitir = [](int) {};
        form->kanal()->IlkBekleme = std::chrono::milliseconds(100);
        form->kanal()->EnUzunBekleme = std::chrono::milliseconds(400);
    }

    std::atomic<int> balonlar{0};
    std::unique_ptr<TForm1> form;
};

} // namespace

class GeriBildirimTesti : public QObject {
    Q_OBJECT

private slots:
    // A back-in-stock notice goes to its own handler with its items and refreshes nothing;
    // every other payload is a refresh.
    void stokGeldiBildirimiYenilemeDegildir()
    {
        int yenileme = 0;
        std::vector<GelenStok> gelen;
        TGeriBildirim g("DurnakOto", [&] { ++yenileme; }, [&](std::vector<GelenStok> s) { gelen = std::move(s); });
        const auto stok = boost::json::parse(R"({"stokGeldi":[{"stokno":12,"kod":"ABC-1","adi":"Fren Balatası"}]})");
        QCOMPARE(g.Execute(stok), boost::json::value(true));
        QCOMPARE(yenileme, 0);
        QCOMPARE(gelen.size(), std::size_t{1});
        QCOMPARE(gelen[0].stokno, 12);
        QCOMPARE(gelen[0].kod, QStringLiteral("ABC-1"));
        QCOMPARE(gelen[0].adi, QString::fromUtf8("Fren Balatası"));
        gelen.clear();
        for (const char* yuk : {R"({"yenile":["banner"]})", R"({"stokGeldi":[]})", R"("metin")", "null"}) {
            QCOMPARE(g.Execute(boost::json::parse(yuk)), boost::json::value(true));
            QVERIFY2(gelen.empty(), yuk);
        }
        QCOMPARE(yenileme, 4);
    }

    void bildirimBirYenilemeTetiklerVeTrueCevaplanir_data()
    {
        QTest::addColumn<bool>("yukVar");
        QTest::addColumn<QString>("yuk");
        QTest::newRow("içeriksiz") << false << QString();
        QTest::newRow("metin") << true << "kampanya değişti";
        QTest::newRow("boş metin") << true << "";
    }

    void bildirimBirYenilemeTetiklerVeTrueCevaplanir()
    {
        QFETCH(bool, yukVar);
        QFETCH(QString, yuk);
        ServerProcess sunucu(demoSunucusu());
        PencereKurulumu kurulum(sunucu.port());
        TForm1& form = *kurulum.form;
        QSignalSpy kayit(form.kanal(), &TKanalYoneticisi::kayitTamam);
        QSignalSpy cevaplar(form.kanal(), &TKanalYoneticisi::bildirimCevaplandi);
        QSignalSpy yenilemeler(&form, &TForm1::yenilendi);
        QSignalSpy acilis(&form, &TForm1::acilisYuklemeleriBitti);

        form.FormCreate();
        QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 1, 20000);
        QTRY_COMPARE(acilis.count(), 1);
        QCOMPARE(kurulum.balonlar.load(), 1);

        std::vector<durnak::protocol::Value> parametreler;
        if (yukVar) parametreler.emplace_back(yuk.toStdString());
        QCOMPARE(bildirimGonder(sunucu.port(), std::move(parametreler)), 1);

        QTRY_COMPARE_WITH_TIMEOUT(yenilemeler.count(), 1, 20000);
        QTRY_COMPARE(cevaplar.count(), 1);
        QCOMPARE(cevaplar.at(0).at(0).toBool(), true);
        QCOMPARE(kurulum.balonlar.load(), 2);
        // Exactly one: nothing else arrives later.
        QTest::qWait(300);
        QCOMPARE(yenilemeler.count(), 1);
        QCOMPARE(cevaplar.count(), 1);
    }

    void ardArdaBildirimlerinHerbiriYenilenir()
    {
        ServerProcess sunucu(demoSunucusu());
        PencereKurulumu kurulum(sunucu.port());
        TForm1& form = *kurulum.form;
        QSignalSpy kayit(form.kanal(), &TKanalYoneticisi::kayitTamam);
        QSignalSpy yenilemeler(&form, &TForm1::yenilendi);
        QSignalSpy acilis(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 1, 20000);
        QTRY_COMPARE(acilis.count(), 1);
        for (int i = 0; i < 3; ++i) QCOMPARE(bildirimGonder(sunucu.port(), {}), 1);
        QTRY_COMPARE_WITH_TIMEOUT(yenilemeler.count(), 3, 20000);
        QTest::qWait(300);
        QCOMPARE(yenilemeler.count(), 3);
    }

    void sunucuYenidenBaslayincaKanalKendiliginden()
    {
        ServerOptions ayar = demoSunucusu();
        auto sunucu = std::make_unique<ServerProcess>(ayar);
        const std::uint16_t port = sunucu->port();

        PencereKurulumu kurulum(port);
        TForm1& form = *kurulum.form;
        QSignalSpy kayit(form.kanal(), &TKanalYoneticisi::kayitTamam);
        QSignalSpy kopma(form.kanal(), &TKanalYoneticisi::baglantiKoptu);
        QSignalSpy yenilemeler(&form, &TForm1::yenilendi);
        QSignalSpy acilis(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 1, 20000);
        QTRY_COMPARE(acilis.count(), 1);

        sunucu->stop();
        QTRY_VERIFY_WITH_TIMEOUT(kopma.count() >= 1, 20000);
        sunucu.reset();
        ayar.extraArgs = {"--port", std::to_string(port)};
        sunucu = std::make_unique<ServerProcess>(ayar);
        QCOMPARE(sunucu->port(), port);

        QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 2, 30000);
        QCOMPARE(bildirimGonder(port, {}), 1);
        QTRY_COMPARE_WITH_TIMEOUT(yenilemeler.count(), 1, 20000);
    }

    void kanalKapanincaBildirimGelmez()
    {
        ServerProcess sunucu(demoSunucusu());
        PencereKurulumu kurulum(sunucu.port());
        TForm1& form = *kurulum.form;
        QSignalSpy kayit(form.kanal(), &TKanalYoneticisi::kayitTamam);
        QSignalSpy acilis(&form, &TForm1::acilisYuklemeleriBitti);
        form.FormCreate();
        QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 1, 20000);
        QTRY_COMPARE(acilis.count(), 1);
        form.FormClose();
        QVERIFY(!form.kanal()->Acik());
        // The server no longer has the subscriber.
        QTRY_COMPARE_WITH_TIMEOUT(bildirimGonder(sunucu.port(), {}), 0, 20000);
    }

    // The channel takes TLS like the calls: to the dealer's server it registers and gets the
    // notification; to a stranger holding the same name it sends nothing and keeps trying
    // quietly, also when he appends the dealer's certificate or authority (anyone can fetch
    // them) to his own.
    void kanalSunucununKimliginiDogrular()
    {
        using durnak::testing::TestCertificate;
        ServerProcess sunucu(demoSunucusu());
        const auto asil = TestCertificate::selfSigned("durnak-sunucu");
        const auto sahte = TestCertificate::selfSigned("durnak-sunucu");
        const auto kok = TestCertificate::selfSigned("Durnak Kök");
        const auto pinli = [](const TestCertificate& s) {
            TGuvenlikAyari ayar;
            ayar.pinler << QString::fromStdString(s.pinSha256);
            return ayar;
        };
        const struct {
            const char* ad;
            TestCertificate sunulan;
            TGuvenlikAyari ayar;
        } kabuller[] = {
            {"own key pinned", asil, pinli(asil)},
            {"signed by the pinned authority", TestCertificate::issuedBy(kok, "durnak-sunucu", {}).appending(kok),
             pinli(kok)},
        };
        for (const auto& d : kabuller) {
            qInfo() << d.ad;
            durnak::testing::RecordingRelay on(sunucu.port(), d.sunulan);
            PencereKurulumu kurulum(on.port(), d.ayar, QStringLiteral("localhost"));
            TForm1& form = *kurulum.form;
            QSignalSpy kayit(form.kanal(), &TKanalYoneticisi::kayitTamam);
            QSignalSpy yenilemeler(&form, &TForm1::yenilendi);
            form.FormCreate();
            QTRY_COMPARE_WITH_TIMEOUT(kayit.count(), 1, 20000);
            QCOMPARE(bildirimGonder(sunucu.port(), {}), 1);
            QTRY_COMPARE_WITH_TIMEOUT(yenilemeler.count(), 1, 20000);
            QVERIFY(on.fromClients().find("DurnakOtoId") != std::string::npos);
            form.FormClose();
            QTRY_COMPARE_WITH_TIMEOUT(bildirimGonder(sunucu.port(), {}), 0, 20000);
        }
        const struct {
            const char* ad;
            TestCertificate sunulan;
            TGuvenlikAyari ayar;
        } retler[] = {
            {"a stranger", sahte, pinli(asil)},
            {"own leaf, the pinned certificate appended", sahte.appending(asil), pinli(asil)},
            {"own leaf, the pinned authority appended", sahte.appending(kok), pinli(kok)},
        };
        for (const auto& d : retler) {
            qInfo() << d.ad;
            durnak::testing::RecordingRelay araci(sunucu.port(), d.sunulan);
            TKanalYoneticisi kanal;
            kanal.DSHostname = "localhost";
            kanal.DSPort = QString::number(araci.port());
            kanal.Guvenlik = d.ayar;
            kanal.Token = QStringLiteral("GIZLI-ANAHTAR");
            kanal.IlkBekleme = std::chrono::milliseconds(20);
            kanal.EnUzunBekleme = std::chrono::milliseconds(40);
            QSignalSpy kopma(&kanal, &TKanalYoneticisi::baglantiKoptu);
            QSignalSpy kayit(&kanal, &TKanalYoneticisi::kayitTamam);
            QVERIFY(kanal.RegisterCallback(std::make_shared<TGeriBildirim>("DurnakOto", [] {})));
            QTRY_VERIFY_WITH_TIMEOUT(kopma.count() >= 3, 20000);
            QCOMPARE(kayit.count(), 0);
            QVERIFY(araci.accepted() >= 3);
            QCOMPARE(araci.fromClients(), std::string());
            QVERIFY(QApplication::activeModalWidget() == nullptr);
            QVERIFY(kanal.UnregisterCallback("DurnakOto"));
        }
    }

    void ulasilamayanSunucuSessizceYenidenDener()
    {
        // A port nobody listens on: attempts go on, nothing is shown.
        quint16 bosPort = 0;
        {
            QTcpServer gecici;
            QVERIFY(gecici.listen(QHostAddress::LocalHost));
            bosPort = gecici.serverPort();
        }
        TKanalYoneticisi kanal;
        kanal.DSHostname = "127.0.0.1";
        kanal.DSPort = QString::number(bosPort);
        kanal.IlkBekleme = std::chrono::milliseconds(20);
        kanal.EnUzunBekleme = std::chrono::milliseconds(40);
        QSignalSpy kopma(&kanal, &TKanalYoneticisi::baglantiKoptu);
        QVERIFY(kanal.RegisterCallback(std::make_shared<TGeriBildirim>("DurnakOto", [] {})));
        QTRY_VERIFY_WITH_TIMEOUT(kopma.count() >= 3, 20000);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(kanal.UnregisterCallback("DurnakOto"));
        QVERIFY(!kanal.UnregisterCallback("DurnakOto"));
    }
};

QObject* geriBildirimTesti()
{
    return new GeriBildirimTesti;
}

#include "geribildirim_test.moc"
