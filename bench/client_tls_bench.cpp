// What TLS costs a server call, against the same call in clear, in one run on loopback.
// Both paths go through the same kind of relay in front of one durnak-server (a pass-through
// relay in clear, a TLS-terminating one with a certificate made for the run, pinned by the
// client), so the figures differ only by the encryption:
//
//   NewLink     every call on a link of its own: connect, (TLS: resumed handshake), hello,
//               EchoString, close — the cost the program pays when no kept link is at hand;
//   KeptLink    frames of a signed-in session taking the link the previous frame gave back.
//
// Usage: tls_call_bench [benchmark flags]   (bench/run_tls.sh prints the ratios)

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include <QCoreApplication>

#include "demo_database.hpp"
#include "recording_relay.hpp"
#include "server/cagri.hpp"
#include "server_process.hpp"

namespace {

using namespace durnak::client;
using durnak::testing::RecordingRelay;
using durnak::testing::TestCertificate;

std::unique_ptr<durnak::testing::ServerProcess> g_server;
std::optional<TestCertificate> g_certificate;
std::unique_ptr<RecordingRelay> g_clear;
std::unique_ptr<RecordingRelay> g_tls;

// A connection through the relay of the chosen kind.
void aim(TBaglanti& bagc, bool tls)
{
    bagc.Params().SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
    bagc.Params().SetValues(QStringLiteral("Port"), QString::number((tls ? g_tls : g_clear)->port()));
    TGuvenlikAyari ayar;
    if (tls) ayar.pinler << QString::fromStdString(g_certificate->pinSha256);
    else ayar.duzAdresler << QStringLiteral("localhost");
    bagc.SetGuvenlik(ayar);
}

void NewLink(benchmark::State& state)
{
    TBaglanti bagc;
    aim(bagc, state.range(0) != 0);
    for (auto _ : state) {
        bagc.Open();
        benchmark::DoNotOptimize(TServerMethods1Client(bagc).EchoString(QStringLiteral("x")));
        bagc.Close();
    }
}
BENCHMARK(NewLink)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();

void KeptLink(benchmark::State& state)
{
    TBaglanti bagc;
    aim(bagc, state.range(0) != 0);
    bagc.SetComputerId(QString::fromLatin1(durnak::testing::kDemoComputerId));
    bagc.SetCredentials(QStringLiteral("DEMO"), QString::fromLatin1(durnak::testing::kDemoPassword));
    if (!CagriB(bagc, 0, [](TServerMethods1Client& p) { p.EchoString(QStringLiteral("giriş")); })) {
        state.SkipWithError("sign-in failed");
        return;
    }
    const int once = (state.range(0) != 0 ? g_tls : g_clear)->accepted();
    for (auto _ : state)
        CagriA(bagc, [](TServerMethods1Client& p) { benchmark::DoNotOptimize(p.EchoString(QStringLiteral("x"))); });
    // New links per call: near 0 while the kept link serves.
    state.counters["links"] = benchmark::Counter((state.range(0) != 0 ? g_tls : g_clear)->accepted() - once,
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(KeptLink)->ArgName("tls")->Arg(0)->Arg(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    durnak::testing::ServerOptions options;
    options.dbPath = durnak::testing::seededDatabaseCopy();
    g_server = std::make_unique<durnak::testing::ServerProcess>(options);
    g_certificate = TestCertificate::selfSigned("durnak-sunucu");
    g_clear = std::make_unique<RecordingRelay>(g_server->port());
    g_tls = std::make_unique<RecordingRelay>(g_server->port(), *g_certificate);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_tls.reset();
    g_clear.reset();
    g_server.reset();
    return 0;
}
