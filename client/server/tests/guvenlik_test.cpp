// The connection over TLS: which servers it accepts, that nothing of ours reaches a server it
// refuses, what a tap on the wire sees of a sign-in and a search, and that kept links and
// resumed sessions keep a call cheap.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>

#include "demo_database.hpp"
#include "ortak.hpp"
#include "recording_relay.hpp"
#include "server/cagri.hpp"

namespace durnak::client {
namespace {

using durnak::testing::RecordingRelay;
using durnak::testing::ServerProcess;
using durnak::testing::TestCertificate;
using test::KancaKaydi;

// A distinctive password, so that finding it in a capture cannot be chance.
constexpr const char* kParola = "GIZLI-PAROLA-7381";

QSslCertificate sertifika(const TestCertificate& s)
{
    return QSslCertificate(QByteArray::fromStdString(s.certificatePem));
}

TGuvenlikAyari pinli(const TestCertificate& s)
{
    TGuvenlikAyari ayar;
    ayar.pinler << QString::fromStdString(s.pinSha256);
    return ayar;
}

// The demo server with its own password for DEMO, reached in clear only through the relays
// of a test; the connection is the demo workstation's, with the typed credentials.
class GuvenliBaglanti : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        durnak::testing::ServerOptions secenekler;
        secenekler.dbPath = durnak::testing::seededDatabaseCopy();
        durnak::testing::runAdmin(secenekler.dbPath, std::string("set-password --username DEMO --password ") + kParola);
        sunucu_ = std::make_unique<ServerProcess>(secenekler);
        asil_ = std::make_unique<TestCertificate>(TestCertificate::selfSigned("durnak-sunucu"));
        sahte_ = std::make_unique<TestCertificate>(TestCertificate::selfSigned("durnak-sunucu"));
    }
    static void TearDownTestSuite()
    {
        sunucu_.reset();
        asil_.reset();
        sahte_.reset();
    }

    void hazirla(TBaglanti& baglanti, std::uint16_t port, const TGuvenlikAyari& ayar)
    {
        baglanti.Params().SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
        baglanti.Params().SetValues(QStringLiteral("Port"), QString::number(port));
        baglanti.SetGuvenlik(ayar);
        baglanti.SetComputerId(durnak::testing::kDemoComputerId);
        baglanti.SetCredentials("DEMO", kParola);
    }

    static std::unique_ptr<ServerProcess> sunucu_;
    static std::unique_ptr<TestCertificate> asil_;   // the dealer's
    static std::unique_ptr<TestCertificate> sahte_;  // a stranger's, same name
};
std::unique_ptr<ServerProcess> GuvenliBaglanti::sunucu_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::asil_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::sahte_;

TEST_F(GuvenliBaglanti, ThePinIsTheSha256OfTheServersPublicKey)
{
    EXPECT_EQ(PinHesapla(sertifika(*asil_)).toStdString(), asil_->pinSha256);
    EXPECT_NE(asil_->pinSha256, sahte_->pinSha256);
    EXPECT_EQ(TGuvenlikAyari::ListeyiAyir(" a=; b= ,c=\n").join('|'), "a=|b=|c=");
}

// Which server certificates open a link. A refused one ends the open before anything of
// ours is written: the relay reads not one byte in clear.
TEST_F(GuvenliBaglanti, OpensOnlyToAServerThatProvesWhoItIs)
{
    const TestCertificate suresiDolmus = TestCertificate::selfSigned("durnak-sunucu", -1);
    TGuvenlikAyari asilKok;
    asilKok.ekKokler << sertifika(*asil_);
    TGuvenlikAyari ikiPin = pinli(*sahte_);
    ikiPin.pinler << QString::fromStdString(asil_->pinSha256);  // a key change announced ahead
    TGuvenlikAyari kokVePin = asilKok;
    kokVePin.pinler << QString::fromStdString(sahte_->pinSha256);
    TGuvenlikAyari duzIzni;
    duzIzni.duzAdresler << QStringLiteral("127.0.0.1");  // not the address connected to

    struct Durum {
        const char* ad;
        const TestCertificate* sunulan;  // none: the server in clear
        TGuvenlikAyari ayar;
        bool acilir;
    };
    const Durum durumlar[] = {
        {"pinned key", asil_.get(), pinli(*asil_), true},
        {"one of two pins", asil_.get(), ikiPin, true},
        {"authority added to the store", asil_.get(), asilKok, true},
        {"self-signed, system store only", asil_.get(), {}, false},
        {"a stranger's key under the same name", sahte_.get(), pinli(*asil_), false},
        {"a stranger against the dealer's authority", sahte_.get(), asilKok, false},
        {"trusted but not the pinned key", asil_.get(), kokVePin, false},
        {"pinned key on an expired certificate", &suresiDolmus, pinli(suresiDolmus), false},
        {"a server in clear", nullptr, pinli(*asil_), false},
        {"a server in clear, clear allowed elsewhere", nullptr, duzIzni, false},
    };
    for (const Durum& d : durumlar) {
        SCOPED_TRACE(d.ad);
        std::optional<RecordingRelay> on;
        if (d.sunulan) on.emplace(sunucu_->port(), *d.sunulan);
        else on.emplace(sunucu_->port());
        TBaglanti bagc;
        hazirla(bagc, on->port(), d.ayar);
        if (d.acilir) {
            ASSERT_NO_THROW(bagc.Open());
            EXPECT_EQ(TServerMethods1Client(bagc).EchoString("güvenli"), "güvenli");
            EXPECT_FALSE(bagc.Token().isEmpty());
        } else {
            EXPECT_THROW(bagc.Open(), EGuvenlikHatasi);
            EXPECT_FALSE(bagc.Connected());
            if (d.sunulan) {
                EXPECT_EQ(on->fromClients(), "");
            }
            EXPECT_EQ(on->fromClients().find(kParola), std::string::npos);
        }
    }
}

// A man in the middle at sign-in: no retries against him, one clear message, and the
// credentials never reach him.
TEST_F(GuvenliBaglanti, AManInTheMiddleGetsNothingAndTheUserIsToldOnce)
{
    RecordingRelay araci(sunucu_->port(), *sahte_);
    KancaKaydi kancalar;
    TBaglanti bagc;
    hazirla(bagc, araci.port(), pinli(*asil_));

    EXPECT_FALSE(BaglantiAc(bagc, 1));
    ASSERT_EQ(kancalar.mesajlar.size(), 1u);
    EXPECT_EQ(kancalar.mesajlar[0].metin, QString::fromUtf8(kSunucuKimligiDogrulanamadi));
    EXPECT_TRUE(kancalar.beklemeler.empty());
    EXPECT_EQ(araci.accepted(), 1);
    EXPECT_EQ(araci.fromClients(), "");

    // Without the message the caller gets the error itself (the sign-in shows its text).
    EXPECT_THROW(BaglantiAc(bagc, 0), EGuvenlikHatasi);
    EXPECT_EQ(araci.fromClients(), "");
    EXPECT_TRUE(bagc.Token().isEmpty());
}

// A tap between the client and the dealer's TLS front records a sign-in and a search:
// neither the password nor the session token, nor the user name, is readable in it; behind
// the front (where the server reads them) all of them are.
TEST_F(GuvenliBaglanti, ATapOnTheWireReadsNeitherPasswordNorToken)
{
    RecordingRelay on(sunucu_->port(), *asil_);
    RecordingRelay dinleyici(on.port());
    TBaglanti bagc;
    hazirla(bagc, dinleyici.port(), pinli(*asil_));

    std::optional<protocol::TSonucBilgisi> hesap;
    ASSERT_TRUE(CagriB(bagc, 0, [&](TServerMethods1Client& p) {
        if (const auto* h = p.BuyukGetir(durnak::testing::kDemoComputerId)) hesap = *h;
    }));
    ASSERT_TRUE(hesap.has_value());
    EXPECT_EQ(hesap->FSIFRE, kParola);
    const std::string anahtar = bagc.Token().toStdString();
    ASSERT_FALSE(anahtar.empty());
    // A link of its own, whose hello presents the token.
    auto arama = bagc.Clone();
    arama->Open();
    EXPECT_GT(TServerMethods1Client(*arama)
                  .StokAraGetir("FILTRE", std::make_unique<protocol::TSonucBilgisi>(*hesap))
                  .rowCount(),
              0u);
    arama->Close();

    const std::string giden = dinleyici.fromClients();
    const std::string gelen = dinleyici.toClients();
    ASSERT_FALSE(giden.empty());
    for (const std::string& gizli : {std::string(kParola), anahtar, std::string("\"DEMO\""), std::string("FILTRE")}) {
        SCOPED_TRACE(gizli);
        EXPECT_EQ(giden.find(gizli), std::string::npos);
        EXPECT_EQ(gelen.find(gizli), std::string::npos);
    }
    // The same exchange as the server reads it: the tap would have caught them in clear.
    EXPECT_NE(on.fromClients().find(kParola), std::string::npos);
    EXPECT_NE(on.fromClients().find(anahtar), std::string::npos);
    EXPECT_NE(on.fromClients().find("FILTRE"), std::string::npos);
}

// Kept links work over TLS as in clear, and a new link resumes the session of an earlier
// one instead of a full handshake.
TEST_F(GuvenliBaglanti, KeptLinksAndResumedSessionsKeepCallsCheap)
{
    RecordingRelay on(sunucu_->port(), *asil_);
    TBaglanti bagc;
    hazirla(bagc, on.port(), pinli(*asil_));
    ASSERT_TRUE(CagriB(bagc, 0, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("giriş"), "giriş"); }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(CagriA(bagc, [](TServerMethods1Client& p) { EXPECT_EQ(p.EchoString("tekrar"), "tekrar"); }));
    EXPECT_EQ(on.accepted(), 1);

    // Links that are not kept: each new one resumes.
    for (int i = 0; i < 3; ++i) {
        auto klon = bagc.Clone();
        klon->Open();
        EXPECT_EQ(TServerMethods1Client(*klon).EchoString("yeni"), "yeni");
        klon->Close();
    }
    EXPECT_EQ(on.handshakes(), 4);
    EXPECT_GE(on.resumed(), 3);
}

// Calls run on pool threads without an event loop. Work the socket queues there and nobody
// delivers travels with it through the pool and leaves dead entries in the thread's queue on
// every move: calls on a kept link became many times slower over a day.
TEST_F(GuvenliBaglanti, CallsOnAThreadWithoutEventLoopLeaveNothingQueued)
{
    RecordingRelay on(sunucu_->port(), *asil_);
    TGuvenlikAyari duz;
    duz.duzAdresler << QStringLiteral("localhost");
    const struct {
        const char* ad;
        std::uint16_t port;
        TGuvenlikAyari ayar;
    } yollar[] = {{"TLS", on.port(), pinli(*asil_)}, {"clear", sunucu_->port(), duz}};
    for (const auto& yol : yollar) {
        SCOPED_TRACE(yol.ad);
        long kalan = -1;
        std::thread([&] {
            TBaglanti bagc;
            hazirla(bagc, yol.port, yol.ayar);
            ASSERT_NO_THROW(bagc.Open());
            for (int i = 0; i < 20; ++i) EXPECT_EQ(TServerMethods1Client(bagc).EchoString("x"), "x");
            test::teslimEdilenOlaylar = 0;
            QCoreApplication::sendPostedEvents();
            kalan = test::teslimEdilenOlaylar;
            bagc.Close();
        }).join();
        EXPECT_EQ(kalan, 0);
    }
}

// The dealer's own server speaking TLS with its self-signed certificate: pinned, the session
// opens and its token serves a second link (resumed); with the trust store alone, refused.
TEST(SunucununTlsi, TheServersOwnCertificateOpensWhenPinned)
{
    durnak::testing::ServerOptions secenekler;
    secenekler.transport = durnak::testing::Transport::Tls;
    ServerProcess sunucu(secenekler);
    QFile dosya(QString::fromStdString(sunucu.certificate().certificate));
    ASSERT_TRUE(dosya.open(QIODevice::ReadOnly));
    const QSslCertificate sertifika(dosya.readAll());
    ASSERT_FALSE(sertifika.isNull());

    TBaglanti bagc;
    bagc.Params().SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
    bagc.Params().SetValues(QStringLiteral("Port"), QString::number(sunucu.port()));
    EXPECT_THROW(bagc.Open(), EGuvenlikHatasi);

    TGuvenlikAyari ayar;
    ayar.pinler << PinHesapla(sertifika);
    bagc.SetGuvenlik(ayar);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NO_THROW(bagc.Open());
        EXPECT_EQ(TServerMethods1Client(bagc).EchoString("sunucu"), "sunucu");
        bagc.Close();
    }
}

// Clear only to a listed address: the LAN server of the deployment.
TEST_F(GuvenliBaglanti, AListedAddressIsReachedInClear)
{
    TBaglanti bagc;
    hazirla(bagc, sunucu_->port(), {});
    TGuvenlikAyari yerel;
    yerel.duzAdresler << QStringLiteral("LOCALHOST");
    bagc.SetGuvenlik(yerel);
    ASSERT_NO_THROW(bagc.Open());
    EXPECT_EQ(TServerMethods1Client(bagc).EchoString("yerel"), "yerel");
}

} // namespace
} // namespace durnak::client
