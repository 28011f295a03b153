// What TLS costs a server call made by the desktop client's own connection class, against the
// same call in clear, in one run on loopback. Two durnak-servers on one copy of the demo data:
// one in clear (--allow-plain), one with a certificate made for the run, which the client pins.
//
//   <call>/KeptLink   the way the program calls: each call takes the link the previous one
//                     gave back (`tls_links` counts new links per call: 0 while it serves);
//   <call>/NewLink    every call on a link of its own (connect, handshake — resumed from the
//                     previous link's session ticket —, hello with the token, call, close):
//                     what a call pays when no kept link is at hand.
//
// Calls: `echo` (EchoString, no work: the connection alone, the worst case for the ratio) and
// `search` (the signed-in stock search "fren diski", what the program calls most).
// Clear and TLS calls take turns in one loop; the counters are the medians of each and their
// ratio.
//
// Usage: client_tls_bench [benchmark flags]   (bench/run_client_tls.sh prints the ratios)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSslCertificate>

#include "demo_database.hpp"
#include "server/cagri.hpp"
#include "server/guvenlik.hpp"
#include "server_process.hpp"
#include "statistics.hpp"

namespace {

using namespace durnak::client;
using durnak::testing::ServerProcess;
using durnak::testing::Transport;

std::unique_ptr<ServerProcess> g_clear;
std::unique_ptr<ServerProcess> g_tls;
QString g_pin;

using Islem = std::function<void(TServerMethods1Client&)>;

TSonucBilgisi demoBilgisi()
{
    TSonucBilgisi bilgi;
    bilgi.FCARINO = durnak::testing::kDemoCustomer;
    bilgi.FBILGISAYARID = durnak::testing::kDemoComputerId;
    bilgi.FSirano = 3;
    return bilgi;
}

const Islem kEcho = [](TServerMethods1Client& p) { benchmark::DoNotOptimize(p.EchoString(QStringLiteral("x"))); };
const Islem kArama = [](TServerMethods1Client& p) {
    static const TSonucBilgisi bilgi = demoBilgisi();
    if (p.StokAraGetir(QStringLiteral("fren diski"), Kopya(bilgi)).rowCount() == 0) std::abort();
};

// A signed-in connection to the server of the chosen kind.
bool signIn(TBaglanti& bagc, bool tls)
{
    bagc.Params().SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
    bagc.Params().SetValues(QStringLiteral("Port"), QString::number((tls ? g_tls : g_clear)->port()));
    TGuvenlikAyari ayar;
    if (tls) ayar.pinler << g_pin;
    else ayar.duzAdresler << QStringLiteral("localhost");
    bagc.SetGuvenlik(ayar);
    bagc.SetComputerId(QString::fromLatin1(durnak::testing::kDemoComputerId));
    bagc.SetCredentials(QStringLiteral("DEMO"), QString::fromLatin1(durnak::testing::kDemoPassword));
    return CagriB(bagc, 0, kEcho);
}

// One call as the program makes it: on the link the previous call gave back, or, for a new
// link, connect, handshake, hello, call and close. Returns whether a new link was opened.
bool cagir(TBaglanti& bagc, const Islem& islem, bool yeniBag)
{
    if (yeniBag) {
        bagc.Open();
        TServerMethods1Client p(bagc);
        islem(p);
        bagc.Close();
        return true;
    }
    std::unique_ptr<TBaglanti> klon = bagc.Clone();
    const bool yeni = !klon->HavuzdanAl();
    if (yeni) klon->Open();
    TServerMethods1Client p(*klon);
    islem(p);
    klon->HavuzaBirak();
    return yeni;
}

// Calls in clear and over TLS take turns (which one goes first alternates), so that a machine
// getting busier or quieter weighs on both alike; each call is timed on its own.
void Karsilastir(benchmark::State& state, const Islem& islem, bool yeniBag)
{
    TBaglanti baglar[2];
    for (int tls = 0; tls < 2; ++tls)
        if (!signIn(baglar[tls], tls != 0)) return state.SkipWithError("sign-in failed");
    std::vector<double> sureler[2];
    int yeniler[2] = {0, 0};
    std::size_t tur = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t tls = (tur + k) % 2;
            const auto basla = std::chrono::steady_clock::now();
            yeniler[tls] += cagir(baglar[tls], islem, yeniBag) ? 1 : 0;
            sureler[tls].push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - basla).count());
            // What the program's event loop does between calls on this thread.
            QCoreApplication::sendPostedEvents();
        }
        ++tur;
    }
    if (tur == 0) return;
    const double duz = durnak::bench::median(sureler[0]);
    const double tls = durnak::bench::median(sureler[1]);
    state.counters["clear_us"] = duz;
    state.counters["tls_us"] = tls;
    state.counters["ratio"] = tls / duz;
    // New links per call: 1 on NewLink, near 0 where the kept link serves.
    state.counters["tls_links"] = benchmark::Counter(yeniler[1], benchmark::Counter::kAvgIterations);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    durnak::testing::ServerOptions clear;
    clear.dbPath = durnak::testing::seededDatabaseCopy();
    clear.transport = Transport::Plain;
    g_clear = std::make_unique<ServerProcess>(clear);
    durnak::testing::ServerOptions tls = clear;
    tls.transport = Transport::Tls;
    g_tls = std::make_unique<ServerProcess>(tls);
    const auto sertifikalar = QSslCertificate::fromPath(QString::fromStdString(g_tls->certificate().certificate));
    if (sertifikalar.isEmpty()) return 1;
    g_pin = PinHesapla(sertifikalar.first());

    const struct {
        const char* ad;
        const Islem* islem;
    } calls[] = {{"echo", &kEcho}, {"search", &kArama}};
    for (const auto& c : calls)
        for (const bool yeniBag : {false, true}) {
            const std::string name = std::string(c.ad) + (yeniBag ? "/NewLink" : "/KeptLink");
            benchmark::RegisterBenchmark(name.c_str(), Karsilastir, *c.islem, yeniBag)
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_tls.reset();
    g_clear.reset();
    return 0;
}
