// The connection over TLS: which servers it accepts, that nothing of ours reaches a server it
// refuses, what a tap on the wire sees of a sign-in and a search, and that kept links and
// resumed sessions keep a call cheap.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QTimer>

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
        kok_ = std::make_unique<TestCertificate>(TestCertificate::selfSigned("Durnak Kök"));
        kokunYapragi_ = std::make_unique<TestCertificate>(TestCertificate::issuedBy(*kok_, "durnak-sunucu", {}));
    }
    static void TearDownTestSuite()
    {
        sunucu_.reset();
        asil_.reset();
        sahte_.reset();
        kok_.reset();
        kokunYapragi_.reset();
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
    static std::unique_ptr<TestCertificate> kok_;    // the dealer's own authority
    static std::unique_ptr<TestCertificate> kokunYapragi_;  // the server's, signed by kok_
};
std::unique_ptr<ServerProcess> GuvenliBaglanti::sunucu_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::asil_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::sahte_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::kok_;
std::unique_ptr<TestCertificate> GuvenliBaglanti::kokunYapragi_;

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
    TGuvenlikAyari kokPinli = pinli(*kok_);
    TGuvenlikAyari kokPinliVeBilinen = kokPinli;
    kokPinliVeBilinen.ekKokler << sertifika(*kok_);

    // A man in the middle appends what anyone can fetch: the dealer's certificate, its
    // authority's. Or he holds a certificate the dealer's authority issued for another name,
    // and signs one for the dealer's name with its key.
    const TestCertificate asilEkli = sahte_->appending(*asil_);
    const TestCertificate kokEkli = sahte_->appending(*kok_);
    const TestCertificate kokluZincir = kokunYapragi_->appending(*kok_);
    const TestCertificate baskaAdli =
        TestCertificate::issuedBy(*kok_, "baska", {.names = "DNS:baska.example"}).appending(*kok_);
    const TestCertificate baskasininYapragi = TestCertificate::issuedBy(*kok_, "baska", {.names = "DNS:baska.example"});
    const TestCertificate yapraginImzasi = TestCertificate::issuedBy(baskasininYapragi, "durnak-sunucu", {})
                                               .appending(baskasininYapragi)
                                               .appending(*kok_);
    // Not seen before in this run: a certificate once proved stays proved for its key.
    const TestCertificate yeniYaprak = TestCertificate::issuedBy(*kok_, "durnak-sunucu", {});
    const TestCertificate araYetkili = TestCertificate::issuedBy(*kok_, "Durnak Ara", {.authority = true});
    const TestCertificate aradanImzali =
        TestCertificate::issuedBy(araYetkili, "durnak-sunucu", {}).appending(araYetkili).appending(*kok_);
    const TestCertificate suresiDolmusYetkili = TestCertificate::issuedBy(*kok_, "Durnak Eski", {.authority = true, .days = -1});
    const TestCertificate eskiYetkilidenImzali = TestCertificate::issuedBy(suresiDolmusYetkili, "durnak-sunucu", {})
                                                     .appending(suresiDolmusYetkili)
                                                     .appending(*kok_);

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
        {"own leaf, the pinned certificate appended", &asilEkli, pinli(*asil_), false},
        {"own leaf, the pinned authority appended", &kokEkli, kokPinli, false},
        {"own leaf, the pinned authority appended and known", &kokEkli, kokPinliVeBilinen, false},
        {"signed by the pinned authority, sent along", &kokluZincir, kokPinli, true},
        {"signed by the pinned authority, known", kokunYapragi_.get(), kokPinliVeBilinen, true},
        {"signed by the pinned authority, neither sent nor known", &yeniYaprak, kokPinli, false},
        {"signed by the pinned authority, another name", &baskaAdli, kokPinli, false},
        {"signed with a leaf's key the pinned authority signed", &yapraginImzasi, kokPinli, false},
        {"through an authority the pinned one signed", &aradanImzali, kokPinli, true},
        {"through an expired authority", &eskiYetkilidenImzali, kokPinli, false},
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

// Downloads (the update, pictures, the sign-in's web services) share one guard: a server that
// does not prove a pinned key gets no request, the dealer's front serves the file.
TEST_F(GuvenliBaglanti, DownloadsComeOnlyFromAServerThatProvesWhoItIs)
{
    const struct {
        const char* ad;
        TestCertificate sunulan;
        const TestCertificate& pinlenen;
        bool iner;
    } durumlar[] = {
        {"the dealer's own key", *asil_, *asil_, true},
        {"signed by the pinned authority", kokunYapragi_->appending(*kok_), *kok_, true},
        {"a stranger", *sahte_, *asil_, false},
        {"own leaf, the pinned certificate appended", sahte_->appending(*asil_), *asil_, false},
        {"own leaf, the pinned authority appended", sahte_->appending(*kok_), *kok_, false},
    };
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        RecordingRelay on(sunucu_->webPort(), d.sunulan);
        const TGuvenlikAyari ayar = pinli(d.pinlenen);
        QNetworkAccessManager yonetici;
        yonetici.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest istek(QUrl(QStringLiteral("https://localhost:%1/formmailgonder.aspx?id=INDIRME-1").arg(on.port())));
        IstegiHazirla(istek, ayar);
        std::unique_ptr<QNetworkReply> yanit(yonetici.get(istek));
        YanitiKoru(*yanit, ayar);
        QEventLoop dongu;
        QObject::connect(yanit.get(), &QNetworkReply::finished, &dongu, &QEventLoop::quit);
        QTimer::singleShot(20000, &dongu, &QEventLoop::quit);
        dongu.exec();
        ASSERT_TRUE(yanit->isFinished());
        if (d.iner) {
            EXPECT_EQ(yanit->error(), QNetworkReply::NoError) << yanit->errorString().toStdString();
            EXPECT_TRUE(yanit->readAll().contains("INDIRME-1"));
        } else {
            EXPECT_NE(yanit->error(), QNetworkReply::NoError);
            EXPECT_TRUE(KimlikHatasiMi(*yanit));
            EXPECT_EQ(on.fromClients(), "");
        }
    }
}

// Kept links work over TLS as in clear, and a new link resumes the session of an earlier
// one instead of a full handshake.
TEST_F(GuvenliBaglanti, KeptLinksAndResumedSessionsKeepCallsCheap)
{
    // A resumed session brings the server's certificate without its authority: the session
    // proves it is the server proved before.
    const struct {
        const char* ad;
        TestCertificate sunulan;
        const TestCertificate& pinlenen;
    } durumlar[] = {{"own key pinned", *asil_, *asil_}, {"authority pinned", kokunYapragi_->appending(*kok_), *kok_}};
    for (const auto& d : durumlar) {
        SCOPED_TRACE(d.ad);
        RecordingRelay on(sunucu_->port(), d.sunulan);
        TBaglanti bagc;
        hazirla(bagc, on.port(), pinli(d.pinlenen));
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
