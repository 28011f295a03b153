// What TLS costs a call when every call has its own connection (connect, hello, EchoString,
// close), in the same run: in clear, over TLS resuming the session of the previous call, and
// over TLS with a full handshake each time. Two servers on one fresh database each, one plain
// and one with a certificate made at start. Per-call p50 and p99 are counters; the summary
// prints the ratios to the call in clear.
//
// Usage: tls_call_bench [--iterations N] [benchmark flags]   (bench/run_tls.sh)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server_bench.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using durnak::testing::Transport;

std::unique_ptr<durnak::testing::ServerProcess> g_plain;
std::unique_ptr<durnak::testing::ServerProcess> g_tls;
std::map<std::string, double> g_p50;

enum class Handshake { None, Resumed, Full };

void oneCall(std::uint16_t port, Transport transport, durnak::testing::TlsSession& session, Handshake handshake)
{
    durnak::testing::TestClient client(port, transport, handshake == Handshake::Resumed ? session : nullptr);
    client.hello();
    const auto values = client.call("TServerMethods1.EchoString", {durnak::protocol::Value("durnak")});
    if (values.size() != 2) std::abort();
    if (handshake == Handshake::Resumed) session = client.tlsSession();
}

void BM_Call(benchmark::State& state, Handshake handshake, const char* name)
{
    const bool tls = handshake != Handshake::None;
    const auto port = tls ? g_tls->port() : g_plain->port();
    const auto transport = tls ? Transport::Tls : Transport::Plain;
    durnak::testing::TlsSession session;
    oneCall(port, transport, session, handshake);  // the first session to resume
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        oneCall(port, transport, session, handshake);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    durnak::bench::reportLatencies(state, ms, g_p50, name);
}

} // namespace

int main(int argc, char** argv)
{
    int iterations = 2000;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--iterations" && i + 1 < argc) iterations = std::max(1, std::atoi(argv[++i]));
        else rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    durnak::testing::ServerOptions plain;
    plain.transport = Transport::Plain;
    g_plain = std::make_unique<durnak::testing::ServerProcess>(plain);
    durnak::testing::ServerOptions tls;
    tls.transport = Transport::Tls;
    g_tls = std::make_unique<durnak::testing::ServerProcess>(tls);

    // Clear first and again last: a machine that gets busier or quieter during the run shows
    // as a difference between the two baselines.
    benchmark::RegisterBenchmark("Call/Clear", BM_Call, Handshake::None, "clear")
        ->Unit(benchmark::kMicrosecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("Call/TlsResumed", BM_Call, Handshake::Resumed, "resumed")
        ->Unit(benchmark::kMicrosecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("Call/TlsFullHandshake", BM_Call, Handshake::Full, "full")
        ->Unit(benchmark::kMicrosecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("Call/ClearAgain", BM_Call, Handshake::None, "clear again")
        ->Unit(benchmark::kMicrosecond)->Iterations(iterations);
    benchmark::RunSpecifiedBenchmarks();

    const double clear = std::min(g_p50["clear"], g_p50["clear again"]);
    const auto ratio = [&](const char* name) { return clear > 0 ? g_p50[name] / clear : 0.0; };
    std::printf("\n%-36s %10s %8s\n", "call per connection, p50", "measured", "ratio");
    std::printf("%-36s %7.3f ms %8s\n", "in clear (baseline, lower of two)", clear, "1.00x");
    std::printf("%-36s %7.3f ms %7.2fx\n", "TLS, session resumed", g_p50["resumed"], ratio("resumed"));
    std::printf("%-36s %7.3f ms %7.2fx\n", "TLS, full handshake", g_p50["full"], ratio("full"));
    g_tls.reset();
    g_plain.reset();
    benchmark::Shutdown();
    return 0;
}
