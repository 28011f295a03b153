#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QThread>

#include "demo_database.hpp"
#include "fault_relay.hpp"
#include "ortak.hpp"
#include "server/cagri.hpp"

namespace durnak::client {
namespace {

using durnak::testing::ServerProcess;
using test::KancaKaydi;
using test::kapaliPort;
using test::sunucuyaYonelt;
using namespace std::chrono_literals;

TEST(TBaglanti, StartsWithTheDataSnapSettingsAndClosed)
{
    TBaglanti bagc;
    EXPECT_EQ(bagc.ConnectionName(), "DataSnapCONNECTION");
    EXPECT_EQ(bagc.DriverName(), "DataSnap");
    EXPECT_FALSE(bagc.LoginPrompt());
    EXPECT_FALSE(bagc.Connected());
    EXPECT_EQ(bagc.Params().Text(), QStringList({"HostName=localhost", "Port=9090", "CommunicationProtocol=tcp/ip",
                                                 "DatasnapContext=datasnap/", "Filters={}", "DSProxyPort=8090"}));
}

TEST(TParametreler, ReadsAndWritesByNameWithoutRegardToCase)
{
    TBaglanti bagc;
    bagc.Params().SetValues("hostname", "sunucu.example");
    EXPECT_EQ(bagc.Params().Values("HostName"), "sunucu.example");
    EXPECT_EQ(bagc.Params().Values("HOSTNAME"), "sunucu.example");
    EXPECT_EQ(bagc.Params().Count(), 6);  // updated in place, not added

    EXPECT_EQ(bagc.Params().Values("YokBoyle"), "");
    bagc.Params().SetValues("DSProxyPort", "");
    EXPECT_FALSE(bagc.Params().Names().contains("DSProxyPort"));
}

TEST(TBaglanti, OpenFailsWithAConnectionErrorAndStaysClosed)
{
    struct Durum {
        const char* ad;
        QString sunucu;
        QString port;
    };
    const Durum durumlar[] = {
        {"kimse dinlemiyor", "127.0.0.1", QString::number(kapaliPort())},
        {"port sayı değil", "127.0.0.1", "dokuzbin"},
        {"port sıfır", "127.0.0.1", "0"},
        {"port aralık dışı", "127.0.0.1", "70000"},
        {"sunucu adı boş", "", "9090"},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        TBaglanti bagc;
        bagc.Params().SetValues("HostName", d.sunucu);
        bagc.Params().SetValues("Port", d.port);
        EXPECT_THROW(bagc.Open(), EBaglantiHatasi);
        EXPECT_FALSE(bagc.Connected());
        EXPECT_NO_THROW(bagc.Close());
        EXPECT_THROW(TServerMethods1Client{bagc}, EBaglantiHatasi);
    }
}

class SunucuyaBaglanti : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sunucu_ = std::make_unique<ServerProcess>(); }
    static void TearDownTestSuite() { sunucu_.reset(); }

    void SetUp() override { sunucuyaYonelt(bagc, sunucu_->port()); }

    static std::unique_ptr<ServerProcess> sunucu_;
    TBaglanti bagc;
};
std::unique_ptr<ServerProcess> SunucuyaBaglanti::sunucu_;

TEST_F(SunucuyaBaglanti, OpensClosesAndOpensAgain)
{
    bagc.Open();
    EXPECT_TRUE(bagc.Connected());
    bagc.Open();  // already open: nothing happens
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("bir"), "bir");
    bagc.Close();
    EXPECT_FALSE(bagc.Connected());
    bagc.Close();
    bagc.Open();
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("iki"), "iki");
}

TEST_F(SunucuyaBaglanti, CloneCopiesEverySettingAndOpensOnlyWhenTheSourceIsOpen)
{
    bagc.SetConnectionName("Kopyalanan");
    bagc.Params().SetValues("DatasnapContext", "baska/");
    bagc.SetCredentials("ayşe", "şifre");
    bagc.SetToken("oturum-123");
    bagc.SetComputerId("ABC123");
    bagc.SetConnectTimeout(1234ms);
    bagc.SetCommunicationTimeout(4321ms);
    bagc.SetWelcomeTimeout(2345ms);

    auto kapaliKlon = bagc.Clone();
    EXPECT_FALSE(kapaliKlon->Connected());
    EXPECT_EQ(kapaliKlon->ConnectionName(), "Kopyalanan");
    EXPECT_EQ(kapaliKlon->Params().Text(), bagc.Params().Text());
    EXPECT_EQ(kapaliKlon->Token(), "oturum-123");
    EXPECT_EQ(kapaliKlon->User(), "ayşe");
    EXPECT_EQ(kapaliKlon->Password(), "şifre");
    EXPECT_EQ(kapaliKlon->ComputerId(), "ABC123");
    EXPECT_EQ(kapaliKlon->ConnectTimeout(), 1234ms);
    EXPECT_EQ(kapaliKlon->CommunicationTimeout(), 4321ms);
    EXPECT_EQ(kapaliKlon->WelcomeTimeout(), 2345ms);

    // Later changes of the source do not reach an existing clone.
    bagc.Params().SetValues("Port", "1");
    EXPECT_EQ(kapaliKlon->Params().Values("Port"), QString::number(sunucu_->port()));
    sunucuyaYonelt(bagc, sunucu_->port());

    bagc.Open();
    auto acikKlon = bagc.Clone();
    ASSERT_TRUE(acikKlon->Connected());
    EXPECT_EQ(TServerMethods1Client(*acikKlon).EchoString("klon"), "klon");
    acikKlon.reset();  // its own link: the source stays usable
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("kaynak"), "kaynak");
}

TEST_F(SunucuyaBaglanti, ServerErrorCarriesTheServersTextAndKeepsTheLink)
{
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    try {
        proxy.TestCagir("YokBoyleBirIslem", {});
        FAIL() << "sunucu hatası bekleniyordu";
    } catch (const protocol::ServerError& e) {
        EXPECT_STREQ(e.what(), "Sunucuda böyle bir işlem yok: TServerMethods1.YokBoyleBirIslem");
    }
    EXPECT_TRUE(bagc.Connected());
    EXPECT_EQ(proxy.EchoString("sonra"), "sonra");
}

TEST_F(SunucuyaBaglanti, ParametersThatDoNotFitTheCatalogueNeverLeave)
{
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    EXPECT_THROW(proxy.Call("EchoString", {std::int32_t{5}}), protocol::ProtocolError);
    EXPECT_THROW(proxy.Call("ResimVer5", {std::int32_t{5}, std::int64_t{0}}), protocol::ProtocolError);  // out not null
    EXPECT_THROW(proxy.Call("KatalogdaYok", {}), protocol::ProtocolError);
    EXPECT_TRUE(bagc.Connected());
    EXPECT_EQ(proxy.EchoString("hâlâ açık"), "hâlâ açık");
}

TEST_F(SunucuyaBaglanti, AnAnswerThatDoesNotComeInTimeClosesTheLink)
{
    bagc.SetCommunicationTimeout(100ms);
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    EXPECT_THROW(proxy.TestCagir("TestSleep", {std::int32_t{1500}}), EBaglantiHatasi);
    EXPECT_FALSE(bagc.Connected());
}

// A server that takes the link but never greets costs the short welcome wait per attempt,
// not the call's long one.
TEST(TBaglanti, ASilentServerFailsTheOpenAfterTheWelcomeWait)
{
    EXPECT_LE(TBaglanti::kVarsayilanKarsilamaSuresi, 5s);
    QTcpServer sessiz;  // the system completes the connection; nobody ever reads or answers
    ASSERT_TRUE(sessiz.listen(QHostAddress::LocalHost, 0));
    TBaglanti bagc;
    sunucuyaYonelt(bagc, sessiz.serverPort());
    bagc.SetCommunicationTimeout(std::chrono::hours(1));
    bagc.SetWelcomeTimeout(200ms);
    EXPECT_THROW(bagc.Open(), EBaglantiHatasi);
    EXPECT_FALSE(bagc.Connected());
}

TEST(TBaglanti, ALinkCutByTheServerRaisesAConnectionError)
{
    ServerProcess sunucu;
    TBaglanti bagc;
    sunucuyaYonelt(bagc, sunucu.port());
    bagc.Open();
    TServerMethods1Client proxy(bagc);
    sunucu.signal(SIGKILL);
    sunucu.wait();
    EXPECT_THROW(proxy.EchoString("kimse yok"), EBaglantiHatasi);
    EXPECT_FALSE(bagc.Connected());
}

// --- BaglantiAc ------------------------------------------------------------------------

TEST(BaglantiAc, GivesUpAfterElevenAttemptsAndShowsTheMessageOnlyWhenAskedTo)
{
    for (const int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        KancaKaydi kayit;
        TBaglanti bagc;
        sunucuyaYonelt(bagc, kapaliPort());

        EXPECT_FALSE(BaglantiAc(bagc, flag));
        EXPECT_FALSE(bagc.Connected());
        ASSERT_EQ(kayit.beklemeler.size(), 11u);  // one pause after every failed attempt, the last too
        for (auto sure : kayit.beklemeler) EXPECT_EQ(sure, 500ms);
        if (flag == 1) {
            ASSERT_EQ(kayit.mesajlar.size(), 1u);
            EXPECT_EQ(kayit.olaylar.back(), "mesaj");
            const BaglantiMesaji& m = kayit.mesajlar.front();
            EXPECT_EQ(m.metin, "Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
            EXPECT_EQ(m.tur, 1);                         // error
            EXPECT_EQ(m.dugmeler, std::vector<int>{2});  // OK only
            EXPECT_EQ(m.odak, 2);                        // OK focused
        } else {
            EXPECT_TRUE(kayit.mesajlar.empty());
        }
    }
}

// Loads running side by side against a server that is down: one "Bağlantı Kurulamıyor" box
// on screen, not one stacked on another per load; once it is closed, a later failure shows
// it again.
TEST(BaglantiAc, LoadsSideBySideShowOneBoxWhileItIsOnScreen)
{
    KancaKaydi kayit;  // pauses return at once
    std::mutex kilit;
    std::condition_variable degisti;
    int gosterilen = 0, biten = 0;
    bool kapat = false;
    const MesajKancasi onceki = MesajKancasiAyarla([&](const BaglantiMesaji&) {
        std::unique_lock lock(kilit);
        ++gosterilen;
        degisti.notify_all();
        degisti.wait(lock, [&] { return kapat; });  // the box stays until the user closes it
    });
    const std::uint16_t port = kapaliPort();
    std::vector<std::thread> yuklemeler;
    for (int i = 0; i < 6; ++i)
        yuklemeler.emplace_back([&] {
            TBaglanti bagc;
            sunucuyaYonelt(bagc, port);
            EXPECT_FALSE(BaglantiAc(bagc, 1));
            std::lock_guard lock(kilit);
            ++biten;
            degisti.notify_all();
        });
    {
        // Five loads give up while the first one's box is open.
        std::unique_lock lock(kilit);
        ASSERT_TRUE(degisti.wait_for(lock, 60s, [&] { return gosterilen == 1 && biten == 5; }));
        kapat = true;
        degisti.notify_all();
    }
    for (auto& t : yuklemeler) t.join();
    EXPECT_EQ(gosterilen, 1);

    TBaglanti sonraki;
    sunucuyaYonelt(sonraki, port);
    EXPECT_FALSE(BaglantiAc(sonraki, 1));
    EXPECT_EQ(gosterilen, 2);
    MesajKancasiAyarla(onceki);
}

TEST(BaglantiAc, ReopensAnOpenConnectionAndDoesNotWaitWhenTheFirstAttemptWorks)
{
    ServerProcess sunucu;
    KancaKaydi kayit;
    TBaglanti bagc;
    sunucuyaYonelt(bagc, sunucu.port());
    bagc.Open();
    EXPECT_TRUE(BaglantiAc(bagc, 1));
    EXPECT_TRUE(bagc.Connected());
    EXPECT_TRUE(kayit.olaylar.empty());
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("tamam"), "tamam");
}

TEST(BaglantiAc, ConnectsToAServerThatComesUpDuringTheRetries)
{
    // Real 500 ms pauses. A background step retries; after its first failed attempt the
    // server is started (on this thread, which outlives it) and the connection pointed at
    // it. A later attempt must get through, with no message.
    std::mutex kilit;
    std::condition_variable kosul;
    bool ilkHata = false;
    KancaKaydi kayit([&](std::chrono::milliseconds sure) {
        {
            std::lock_guard lock(kilit);
            ilkHata = true;
        }
        kosul.notify_one();
        std::this_thread::sleep_for(sure);
    });

    TBaglanti bagc;
    sunucuyaYonelt(bagc, kapaliPort());
    bool acildi = false;
    std::optional<QString> yanit;
    std::unique_ptr<QThread> adim(QThread::create([&] {
        acildi = BaglantiAc(bagc, 1);
        if (acildi) yanit = TServerMethods1Client(bagc).EchoString("geldi");
        bagc.Close();
    }));
    adim->start();
    {
        std::unique_lock lock(kilit);
        kosul.wait(lock, [&] { return ilkHata; });
    }
    ServerProcess sunucu;
    bagc.Params().SetValues("Port", QString::number(sunucu.port()));
    ASSERT_TRUE(adim->wait());

    EXPECT_TRUE(acildi);
    EXPECT_EQ(yanit, QString("geldi"));
    EXPECT_TRUE(kayit.mesajlar.empty());
    EXPECT_GE(kayit.beklemeler.size(), 1u);
    EXPECT_LT(kayit.beklemeler.size(), 11u);
}

// --- Call frames ------------------------------------------------------------------------

TEST(CagriCerceveleri, StopWithoutCallingWhenTheServerIsDown)
{
    enum class Cerceve { A, B, C };
    struct Durum {
        const char* ad;
        Cerceve cerceve;
        int flag;
        std::size_t mesaj;
        std::size_t bekleme;
    };
    const Durum durumlar[] = {
        {"A, mesajlı", Cerceve::A, 1, 1, 11},
        {"A, mesajsız", Cerceve::A, 0, 0, 11},
        {"B, mesajsız", Cerceve::B, 0, 0, 11},
        {"B, mesajlı", Cerceve::B, 1, 1, 11},
        {"C: deneme yok, hata yukarı", Cerceve::C, 0, 0, 0},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        KancaKaydi kayit;
        TBaglanti bagc;
        sunucuyaYonelt(bagc, kapaliPort());
        bool calisti = false;
        auto islem = [&](TServerMethods1Client&) { calisti = true; };
        switch (d.cerceve) {
        case Cerceve::A: EXPECT_FALSE(CagriA(bagc, islem, d.flag)); break;
        case Cerceve::B: EXPECT_FALSE(CagriB(bagc, d.flag, islem)); break;
        case Cerceve::C: EXPECT_THROW(CagriC(bagc, islem), EBaglantiHatasi); break;
        }
        EXPECT_FALSE(calisti);
        EXPECT_FALSE(bagc.Connected());
        EXPECT_EQ(kayit.mesajlar.size(), d.mesaj);
        EXPECT_EQ(kayit.beklemeler.size(), d.bekleme);
    }
}

TEST_F(SunucuyaBaglanti, FramesCloseTheirConnectionOnEveryPath)
{
    // A and C use the connection they are given and leave it closed.
    EXPECT_TRUE(CagriA(bagc, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("a"), "a"); }));
    EXPECT_FALSE(bagc.Connected());
    EXPECT_EQ(CagriC(bagc, [](TServerMethods1Client& p) { return p.ReverseString("abc"); }), "cba");
    EXPECT_FALSE(bagc.Connected());

    // An error inside the frame propagates and still closes.
    EXPECT_THROW(CagriA(bagc, [](TServerMethods1Client& p) { p.TestCagir("YokBoyle", {}); }),
                 protocol::ServerError);
    EXPECT_FALSE(bagc.Connected());
    EXPECT_THROW(CagriC(bagc, [](TServerMethods1Client&) { throw std::logic_error("işlem hatası"); }),
                 std::logic_error);
    EXPECT_FALSE(bagc.Connected());

    // B works on a clone: the shared connection is neither opened nor closed by it.
    EXPECT_TRUE(CagriB(bagc, 1, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("b"), "b"); }));
    EXPECT_FALSE(bagc.Connected());
    bagc.Open();
    EXPECT_TRUE(CagriB(bagc, 1, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("b"), "b"); }));
    EXPECT_TRUE(bagc.Connected());
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("hâlâ açık"), "hâlâ açık");
}

TEST_F(SunucuyaBaglanti, TwoBackgroundStepsCallAtOnceOnTheirOwnClones)
{
    // The main thread holds the shared connection open meanwhile; neither step may touch it.
    bagc.Open();
    constexpr int kCagriSayisi = 40;
    struct Adim {
        QString onEk;
        bool acildi = false;
        int yanlis = 0;
        std::optional<std::string> hata;
    };
    Adim adimlar[2];
    adimlar[0].onEk = "sol-ğ-";
    adimlar[1].onEk = "sağ-ş-";
    std::unique_ptr<QThread> isler[2];
    for (int i = 0; i < 2; ++i) {
        Adim& adim = adimlar[i];
        isler[i].reset(QThread::create([&] {
            try {
                adim.acildi = CagriB(bagc, 0, [&](TServerMethods1Client& p) {
                    for (int n = 0; n < kCagriSayisi; ++n) {
                        const QString metin = adim.onEk + QString::number(n);
                        if (p.EchoString(metin) != metin) ++adim.yanlis;
                    }
                });
            } catch (const std::exception& e) {
                adim.hata = e.what();
            }
        }));
        isler[i]->start();
    }
    for (auto& is : isler) ASSERT_TRUE(is->wait());

    for (const auto& adim : adimlar) {
        EXPECT_FALSE(adim.hata.has_value()) << adim.hata.value_or("");
        EXPECT_TRUE(adim.acildi);
        EXPECT_EQ(adim.yanlis, 0);
    }
    EXPECT_TRUE(bagc.Connected());
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("ortak"), "ortak");
}

// A server on the demo data (its own copy: tests change passwords) and a connection of the
// demo customer's workstation, not yet signed in.
class OturumAnahtari : public ::testing::Test {
protected:
    OturumAnahtari() : sunucu(secenekler())
    {
        sunucuyaYonelt(bagc, sunucu.port());
        bagc.SetComputerId(durnak::testing::kDemoComputerId);
    }
    static durnak::testing::ServerOptions secenekler()
    {
        durnak::testing::ServerOptions s;
        s.dbPath = durnak::testing::seededDatabaseCopy();
        return s;
    }

    ServerProcess sunucu;
    TBaglanti bagc;
};

// Signing in on a clone (as the sign-in check does) gives the token to the main connection
// and every clone; later connections are served on the token alone.
TEST_F(OturumAnahtari, AWelcomeTokenReachesTheConnectionAndItsClones)
{
    auto onceki = bagc.Clone();

    // Without a session the customer's data is refused.
    bagc.Open();
    EXPECT_THROW(bagc.Cagir("TServerMethods1.SepetVer2", {protocol::Value(durnak::testing::kDemoCustomer)}),
                 protocol::ServerError);
    bagc.Close();
    EXPECT_TRUE(bagc.Token().isEmpty());

    bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
    auto giris = bagc.Clone();
    giris->Open();
    giris.reset();
    const QString anahtar = bagc.Token();
    EXPECT_EQ(anahtar.size(), 64);
    EXPECT_EQ(onceki->Token(), anahtar);

    // The password does not stay on the connection: the token alone opens the customer's data.
    EXPECT_TRUE(bagc.Password().isEmpty());
    EXPECT_TRUE(bagc.User().isEmpty());
    auto klon = bagc.Clone();
    klon->Open();
    EXPECT_NO_THROW(klon->Cagir("TServerMethods1.SepetVer2", {protocol::Value(durnak::testing::kDemoCustomer)}));
    EXPECT_EQ(bagc.Token(), anahtar);  // a token hello opens no new session
}

// A password reset ends the running client's session. Its later connections present only
// the ended token, so they are told to sign in again and never count as failed sign-ins:
// the user's sign-in with the new password goes through at once.
TEST_F(OturumAnahtari, APasswordResetNeverLocksTheRunningUserOut)
{
    bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
    bagc.Clone()->Open();
    ASSERT_FALSE(bagc.Token().isEmpty());

    durnak::testing::runAdmin(sunucu.databasePath(), "set-password --username DEMO --password YENI");
    for (int i = 0; i < 12; ++i) {
        auto klon = bagc.Clone();
        klon->Open();
        try {
            klon->Cagir("TServerMethods1.SepetVer2", {protocol::Value(durnak::testing::kDemoCustomer)});
            ADD_FAILURE() << "an ended session was served";
        } catch (const protocol::ServerError& e) {
            EXPECT_NE(std::string(e.what()).find("Oturum açılmamış"), std::string::npos) << e.what();
        }
    }

    TBaglanti yeniGiris;
    sunucuyaYonelt(yeniGiris, sunucu.port());
    yeniGiris.SetComputerId(durnak::testing::kDemoComputerId);
    yeniGiris.SetCredentials("DEMO", "YENI");
    yeniGiris.Open();
    EXPECT_FALSE(yeniGiris.Token().isEmpty());
    TServerMethods1Client proxy(yeniGiris);
    const protocol::TSonucBilgisi* hesap = proxy.BuyukGetir(durnak::testing::kDemoComputerId);
    ASSERT_NE(hesap, nullptr);
    EXPECT_EQ(hesap->FSIFRE, "YENI");
}

// Frames of one session, on the main thread and on background threads, go on the link an
// earlier frame gave back: a run of calls costs one TCP connection, not one each.
TEST_F(OturumAnahtari, FramesOnAnyThreadReuseTheLinkAnEarlierFrameGaveBack)
{
    durnak::testing::FaultRelay aktarici(sunucu.port(), "hiç gönderilmeyen işaret");
    sunucuyaYonelt(bagc, aktarici.port());
    bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
    ASSERT_TRUE(CagriB(bagc, 0, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("giriş"), "giriş"); }));
    ASSERT_FALSE(bagc.Token().isEmpty());

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(CagriA(bagc, [](TServerMethods1Client& p) {
            EXPECT_NO_THROW(p.SepetVer2(durnak::testing::kDemoCustomer));
        }));
        EXPECT_FALSE(bagc.Connected());
    }
    std::unique_ptr<QThread> arka(QThread::create([&] {
        EXPECT_TRUE(CagriB(bagc, 0, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("arka"), "arka"); }));
    }));
    arka->start();
    ASSERT_TRUE(arka->wait());
    EXPECT_EQ(CagriC(bagc, [](TServerMethods1Client& p) { return p.ReverseString("abc"); }), "cba");
    EXPECT_EQ(aktarici.accepted(), 1);

    // A new sign-in never takes a link of the session before it.
    bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
    EXPECT_TRUE(CagriA(bagc, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("yeni"), "yeni"); }));
    EXPECT_EQ(aktarici.accepted(), 2);
}

// The demo customer's session on the demo server, for calls that lose their answer or
// present a token the server no longer knows.
class OturumdaCagri : public OturumAnahtari {
protected:
    // Signs in through `port` and keeps the account record for the calls that take one.
    void girisYap(std::uint16_t port)
    {
        sunucuyaYonelt(bagc, port);
        bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
        ASSERT_TRUE(CagriB(bagc, 0, [&](TServerMethods1Client& p) {
            const protocol::TSonucBilgisi* gelen = p.BuyukGetir(durnak::testing::kDemoComputerId);
            ASSERT_NE(gelen, nullptr);
            hesap = *gelen;
        }));
        ASSERT_FALSE(bagc.Token().isEmpty());
    }
    // Pieces in the customer's basket: one more for each addition the server did.
    long long sepettekiAdet() const
    {
        return durnak::testing::queryScalar(sunucu.databasePath(), "SELECT COALESCE(SUM(qty), 0) FROM basket WHERE carino = " +
                                                                       std::to_string(durnak::testing::kDemoCustomer));
    }
    void sepeteEkle(TServerMethods1Client& p)
    {
        const auto stokno =
            static_cast<int>(durnak::testing::queryScalar(sunucu.databasePath(), "SELECT MIN(stokno) FROM stock"));
        p.SepetEkle2(Kopya(hesap), durnak::testing::kDemoCustomer, stokno, "", "", 1, 20, 10, 0, 0, 0, 0, 0, 0);
    }

    KancaKaydi kancalar;
    protocol::TSonucBilgisi hesap;
};

// The link breaks after the call has gone out and its answer is lost. A read goes again
// once on a new link and brings its rows with no error; a plain write may have been done,
// so it is not repeated: its error reaches the caller and the piece is added once.
TEST_F(OturumdaCagri, ALostAnswerIsFetchedAgainOnlyWhereARepeatIsHarmless)
{
    {
        durnak::testing::FaultRelay kesici(sunucu.port(), "SepetVer2");
        girisYap(kesici.port());
        CagriA(bagc, [&](TServerMethods1Client& p) { sepeteEkle(p); });
        std::optional<std::size_t> satir;
        EXPECT_TRUE(CagriA(bagc, [&](TServerMethods1Client& p) {
            satir = p.SepetVer2(durnak::testing::kDemoCustomer).rowCount();
        }));
        EXPECT_EQ(kesici.cuts(), 1);
        EXPECT_EQ(satir, std::optional<std::size_t>(1));
    }
    {
        durnak::testing::FaultRelay kesici(sunucu.port(), "SepetEkle2");
        sunucuyaYonelt(bagc, kesici.port());
        EXPECT_THROW(CagriA(bagc, [&](TServerMethods1Client& p) { sepeteEkle(p); }), EBaglantiHatasi);
        EXPECT_EQ(kesici.cuts(), 1);
        EXPECT_EQ(kesici.accepted(), 1) << "the write went out once";
        EXPECT_EQ(sepettekiAdet(), 2);
    }
    EXPECT_TRUE(kancalar.mesajlar.empty());
}

// A token the server no longer knows (the session ended meanwhile) travels in a hello
// together with the first call. The welcome says there is no session: the call gets the
// server's session error, as any call of an ended session does, nothing of it is done, and
// the link is not kept as one of the session.
TEST_F(OturumdaCagri, AnUnknownTokenSentWithACallGetsTheSessionErrorAndDoesNothing)
{
    durnak::testing::FaultRelay aktarici(sunucu.port(), "hiç gönderilmeyen işaret");
    girisYap(aktarici.port());
    CagriA(bagc, [&](TServerMethods1Client& p) { sepeteEkle(p); });
    ASSERT_EQ(sepettekiAdet(), 1);
    const int onceki = aktarici.accepted();

    bagc.SetToken(QString(64, u'7'));
    const std::vector<std::function<void(TServerMethods1Client&)>> cagrilar{
        [&](TServerMethods1Client& p) { sepeteEkle(p); },
        [&](TServerMethods1Client& p) { p.SepetHepsiniSil(Kopya(hesap)); },
        [&](TServerMethods1Client& p) { p.SepetVer2(durnak::testing::kDemoCustomer); },
    };
    for (const auto& cagri : cagrilar) {
        try {
            CagriA(bagc, cagri);
            ADD_FAILURE() << "a call without a session was served";
        } catch (const protocol::ServerError& e) {
            EXPECT_NE(std::string(e.what()).find("Oturum açılmamış"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(bagc.Connected());
    }
    EXPECT_EQ(sepettekiAdet(), 1);
    EXPECT_EQ(aktarici.accepted(), onceki + 3) << "a link without a session is never kept";
    EXPECT_TRUE(kancalar.mesajlar.empty());
}

// The server restarts between two calls of a signed-in user (same port, same database):
// the kept link is found closed before the call leaves, a new one is made on the session's
// token, and the call goes through without a message.
TEST(OturumSuruyor, AServerRestartCostsTheUserOnlyAReconnect)
{
    durnak::testing::ServerOptions secenekler;
    secenekler.dbPath = durnak::testing::seededDatabaseCopy();
    auto sunucu = std::make_unique<ServerProcess>(secenekler);
    const std::uint16_t port = sunucu->port();

    KancaKaydi kancalar;
    TBaglanti bagc;
    sunucuyaYonelt(bagc, port);
    bagc.SetComputerId(durnak::testing::kDemoComputerId);
    bagc.SetCredentials("DEMO", durnak::testing::kDemoPassword);
    const auto sepet = [&] {
        std::optional<std::size_t> satir;
        EXPECT_TRUE(CagriA(bagc, [&](TServerMethods1Client& p) { satir = p.SepetVer2(durnak::testing::kDemoCustomer).rowCount(); }));
        return satir;
    };
    const auto once = sepet();
    ASSERT_TRUE(once.has_value());

    sunucu.reset();
    secenekler.extraArgs = {"--port", std::to_string(port)};
    sunucu = std::make_unique<ServerProcess>(secenekler);
    ASSERT_EQ(sunucu->port(), port);

    EXPECT_EQ(sepet(), once);
    EXPECT_TRUE(kancalar.mesajlar.empty());
    EXPECT_TRUE(kancalar.beklemeler.empty()) << "the new link needed no second attempt";
}

} // namespace
} // namespace durnak::client
