// What TLS costs a call when every call has its own connection (connect, hello, call, close),
// in the same run: in clear, over TLS resuming the session of the previous call, and over TLS
// with a full handshake each time. Two servers on the same database, one plain and one with a
// certificate made at start. The calls: EchoString (the connection alone: the worst case for
// the ratio) and, signed in with a token as the client calls, a stock search ("fren diski").
// Per-call p50 and p99 are counters; the summary prints the ratios to the call in clear.
//
// Usage: tls_call_bench --db PATH [--iterations N] [benchmark flags]   (bench/run_tls.sh)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "durnak/protocol/marshal.hpp"
#include "durnak/protocol/records.hpp"
#include "server_bench.hpp"
#include "server_process.hpp"
#include "test_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using durnak::testing::Transport;

std::unique_ptr<durnak::testing::ServerProcess> g_plain;
std::unique_ptr<durnak::testing::ServerProcess> g_tls;
std::map<std::string, double> g_p50;
constexpr const char* kComputerId = "BENCH-TLS-0001";  // bound to the demo user DEMO (customer 1001)
std::string g_token;

enum class Handshake { None, Resumed, Full };
enum class Call { Echo, Search };

void oneCall(std::uint16_t port, Transport transport, durnak::testing::TlsSession& session, Handshake handshake,
             Call call)
{
    durnak::testing::TestClient client(port, transport, handshake == Handshake::Resumed ? session : nullptr);
    if (call == Call::Echo) {
        client.hello();
        const auto values = client.call("TServerMethods1.EchoString", {durnak::protocol::Value("durnak")});
        if (values.size() != 2) std::abort();
    } else {
        durnak::protocol::TSonucBilgisi record;
        record.FCARINO = 1001;
        record.FBILGISAYARID = kComputerId;
        record.FSirano = 3;  // DEMO
        client.hello(boost::json::object{{"computerId", kComputerId}, {"token", g_token}});
        const auto values = client.call("TServerMethods1.StokAraGetir", {durnak::protocol::Value("fren diski"),
                                                                          durnak::protocol::toValue(record)});
        if (values.back().asDataPacket().rowCount() == 0) std::abort();
    }
    if (handshake == Handshake::Resumed) session = client.tlsSession();
}

void BM_Call(benchmark::State& state, Call call, Handshake handshake, std::string name)
{
    const bool tls = handshake != Handshake::None;
    const auto port = tls ? g_tls->port() : g_plain->port();
    const auto transport = tls ? Transport::Tls : Transport::Plain;
    durnak::testing::TlsSession session;
    oneCall(port, transport, session, handshake, call);  // the first session to resume
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        oneCall(port, transport, session, handshake, call);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    durnak::bench::reportLatencies(state, ms, g_p50, name);
}

} // namespace

int main(int argc, char** argv)
{
    const auto args = durnak::bench::parseServerBenchArgs(argc, argv, 2000, "tls_call_bench");
    if (!args) return 2;
    const int iterations = args->iterations;

    durnak::testing::ServerOptions plain;
    plain.dbPath = args->db;
    plain.testMethods = true;
    plain.transport = Transport::Plain;
    g_plain = std::make_unique<durnak::testing::ServerProcess>(plain);
    durnak::testing::ServerOptions tls = plain;
    tls.transport = Transport::Tls;
    g_tls = std::make_unique<durnak::testing::ServerProcess>(tls);
    g_token = durnak::bench::demoSessionToken(g_plain->port(), kComputerId, Transport::Plain);
    if (g_token.empty()) return 1;

    // Clear first and again last: a machine that gets busier or quieter during the run shows
    // as a difference between the two baselines; the lower one is the baseline.
    const struct {
        Call call;
        const char* name;
    } calls[] = {{Call::Echo, "echo"}, {Call::Search, "search"}};
    const struct {
        Handshake handshake;
        const char* name;
    } modes[] = {{Handshake::None, "Clear"},
                 {Handshake::Resumed, "TlsResumed"},
                 {Handshake::Full, "TlsFullHandshake"},
                 {Handshake::None, "ClearAgain"}};
    for (const auto& c : calls)
        for (const auto& m : modes) {
            const std::string name = std::string(c.name) + "/" + m.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_Call, c.call, m.handshake, name)
                ->Unit(benchmark::kMicrosecond)
                ->Iterations(iterations);
        }
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-40s %10s %8s\n", "call per connection, p50", "measured", "ratio");
    for (const auto& c : calls) {
        const std::string kind = c.name;
        const double clear = std::min(g_p50[kind + "/Clear"], g_p50[kind + "/ClearAgain"]);
        const auto line = [&](const char* what, double ms) {
            std::printf("%-40s %7.3f ms %7.2fx\n", (kind + ": " + what).c_str(), ms, clear > 0 ? ms / clear : 0.0);
        };
        line("in clear (baseline, lower of two)", clear);
        line("TLS, session resumed", g_p50[kind + "/TlsResumed"]);
        line("TLS, full handshake", g_p50[kind + "/TlsFullHandshake"]);
    }
    g_tls.reset();
    g_plain.reset();
    benchmark::Shutdown();
    return 0;
}
