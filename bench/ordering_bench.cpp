// Faster ordering through the real server, each against its baseline in the same run:
// - the equivalents of an item (MuadilVer: connect, hello, call, decode) against the bare SQL
//   of the same look-up straight on SQLite;
// - 500 lines from a list into the basket (HizliSiparisEslestir + SepetTopluEkle + SepetVer2)
//   against the same 500 items added one by one with SepetEkle2 (and the basket reloaded once).
// Per-call p50 and p99 are counters; the summary prints the ratios.
//
// Usage: ordering_bench --db PATH [--iterations N] [benchmark flags]
//   (bench/run_ordering.sh makes the database; --iterations caps the calls per benchmark,
//   300 by default, for a smoke run)

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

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
using durnak::protocol::Value;

constexpr const char* kComputerId = "BENCH-ORDER-0001";  // bound to the demo user DEMO (customer 1001)
constexpr int kLines = 500;

std::string g_db;
std::unique_ptr<durnak::testing::ServerProcess> g_server;
std::string g_token;
std::vector<long long> g_items;          // items with equivalents
std::vector<std::string> g_codes;        // codes of kLines items for the list
std::vector<long long> g_codeItems;      // their stock numbers
std::map<std::string, double> g_p50;

sqlite3* openDb(int flags = SQLITE_OPEN_READONLY)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(g_db.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", g_db.c_str());
        std::exit(1);
    }
    sqlite3_busy_timeout(db, 10000);
    return db;
}

template <class Row>
void each(sqlite3* db, const std::string& sql, Row&& row)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
}

void pickItems()
{
    sqlite3* db = openDb();
    each(db,
         "SELECT DISTINCT a.stokno FROM stock_oem a JOIN stock_oem b ON b.key = a.key AND b.stokno <> a.stokno"
         " ORDER BY a.stokno LIMIT 50",
         [](sqlite3_stmt* st) { g_items.push_back(sqlite3_column_int64(st, 0)); });
    each(db, "SELECT stokno, code FROM stock WHERE active = 1 AND is_campaign = 0 ORDER BY stokno LIMIT " +
                 std::to_string(kLines),
         [](sqlite3_stmt* st) {
             g_codeItems.push_back(sqlite3_column_int64(st, 0));
             g_codes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
         });
    sqlite3_close(db);
}

durnak::protocol::TSonucBilgisi session()
{
    durnak::protocol::TSonucBilgisi s;
    s.FBILGISAYARID = kComputerId;
    s.FSirano = 3;
    s.FCARINO = 1001;  // 10+5: prices are computed, not just read
    return s;
}

std::vector<Value> call(const std::string& method, const std::vector<Value>& params)
{
    durnak::testing::TestClient client(g_server->port());
    client.hello(boost::json::object{{"computerId", kComputerId}, {"token", g_token}});
    return client.call("TServerMethods1." + method, params);
}

void emptyBasket()
{
    call("SepetHepsiniSil", {durnak::protocol::toValue(session())});
}

void report(benchmark::State& state, std::vector<double>& ms, const std::string& name)
{
    durnak::bench::reportLatencies(state, ms, g_p50, name);
}

void BM_EquivalentsEndToEnd(benchmark::State& state)
{
    const auto bilgi = durnak::protocol::toValue(session());
    std::vector<double> ms;
    std::size_t i = 0, rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto values = call("MuadilVer", {Value(static_cast<std::int32_t>(g_items[i++ % g_items.size()])), bilgi});
        rows += values.back().asDataPacket().rowCount();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(ms.size());
    report(state, ms, "equivalents/e2e");
}

// The floor of every call: a connection, the hello with the session token and the smallest
// call there is.
void BM_EchoEndToEnd(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        call("EchoString", {Value("x")});
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    report(state, ms, "echo/e2e");
}

// The server's statement for the same item, every column of the rows read.
void BM_EquivalentsBareSql(benchmark::State& state)
{
    sqlite3* db = openDb();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT s.*, EXISTS (SELECT 1 FROM stock_pictures p WHERE p.stokno = s.stokno)"
                       " FROM stock s WHERE s.active = 1 AND s.stokno <> ?1 AND s.stokno IN"
                       " (SELECT b.stokno FROM stock_oem a JOIN stock_oem b ON b.key = a.key WHERE a.stokno = ?1)"
                       " ORDER BY s.stokno LIMIT 200",
                       -1, &st, nullptr);
    std::vector<double> ms;
    std::size_t i = 0, rows = 0, bytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, g_items[i++ % g_items.size()]);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st); ++c) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(ms.size());
    report(state, ms, "equivalents/bare");
}

// What the client does for every line when it adds them one by one: a connection and
// SepetEkle2 each, then one basket reload.
void BM_SingleAdds(benchmark::State& state)
{
    const auto bilgi = durnak::protocol::toValue(session());
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        emptyBasket();
        state.ResumeTiming();
        const auto start = Clock::now();
        for (std::size_t i = 0; i < g_codeItems.size(); ++i)
            call("SepetEkle2", {bilgi, Value(std::int32_t{1001}), Value(static_cast<std::int32_t>(g_codeItems[i])),
                                Value(""), Value(""), Value(2.0), Value(20.0), Value(0.0), Value(0.0), Value(3),
                                Value(0), Value(0.0), Value(0.0), Value(0.0)});
        call("SepetVer2", {Value(std::int32_t{1001})});
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    report(state, ms, "list/single");
}

// The quick order: the pasted codes matched in one call, the lines added in one call under
// a key, the basket reloaded.
void BM_QuickOrder(benchmark::State& state)
{
    const auto bilgi = durnak::protocol::toValue(session());
    std::vector<double> ms, match, add, reload;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptyBasket();
        state.ResumeTiming();
        const auto start = Clock::now();
        boost::json::array texts;
        for (const auto& c : g_codes) texts.emplace_back(c);
        auto matched = call("HizliSiparisEslestir", {Value(std::move(texts)), bilgi}).back().takeTable();
        const auto matchedAt = Clock::now();
        const auto stokno = static_cast<std::size_t>(matched.columnIndex("STOK_STOKNO"));
        boost::json::array lines;
        for (std::size_t r = 0; r < matched.rowCount(); ++r)
            if (!matched.isNull(r, stokno))
                lines.push_back(boost::json::object{{"stokno", matched.intAt(r, stokno)}, {"miktar", 2}});
        call("SepetTopluEkle", {bilgi, Value(std::int32_t{1001}), Value(std::move(lines)),
                                Value("bench-" + std::to_string(::getpid()) + "-" + std::to_string(run++)), Value(3)});
        const auto addedAt = Clock::now();
        auto basket = call("SepetVer2", {Value(std::int32_t{1001})}).back().takeTable();
        if (basket.rowCount() != g_codeItems.size()) state.SkipWithError("basket does not hold every line");
        const auto end = Clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        match.push_back(std::chrono::duration<double, std::milli>(matchedAt - start).count());
        add.push_back(std::chrono::duration<double, std::milli>(addedAt - matchedAt).count());
        reload.push_back(std::chrono::duration<double, std::milli>(end - addedAt).count());
    }
    std::sort(match.begin(), match.end());
    std::sort(add.begin(), add.end());
    std::sort(reload.begin(), reload.end());
    state.counters["match_ms"] = match[match.size() / 2];
    state.counters["add_ms"] = add[add.size() / 2];
    state.counters["reload_ms"] = reload[reload.size() / 2];
    report(state, ms, "list/quick");
}

} // namespace

int main(int argc, char** argv)
{
    const auto args = durnak::bench::parseServerBenchArgs(argc, argv, 300, "ordering_bench");
    if (!args) return 2;
    g_db = args->db;
    const int iterations = args->iterations;
    pickItems();
    if (g_items.empty() || g_codeItems.size() < kLines) {
        std::fprintf(stderr, "the database has no equivalents or too few items\n");
        return 1;
    }
    durnak::testing::ServerOptions options;
    options.dbPath = g_db;
    options.testMethods = false;
    g_server = std::make_unique<durnak::testing::ServerProcess>(options);
    g_token = durnak::bench::demoSessionToken(g_server->port(), kComputerId);

    benchmark::RegisterBenchmark("Equivalents/BareSql", BM_EquivalentsBareSql)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("Echo/EndToEnd", BM_EchoEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("Equivalents/EndToEnd", BM_EquivalentsEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    benchmark::RegisterBenchmark("List500/SingleSepetEkle2", BM_SingleAdds)->Unit(benchmark::kMillisecond)->Iterations(std::min(3, iterations));
    benchmark::RegisterBenchmark("List500/QuickOrder", BM_QuickOrder)->Unit(benchmark::kMillisecond)->Iterations(std::min(3, iterations));
    benchmark::RunSpecifiedBenchmarks();

    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%-34s %10s %10s %8s\n", "", "baseline", "measured", "ratio");
    std::printf("%-34s %8.2f ms %8.2f ms %7.2fx\n", "equivalents: e2e / bare SQL", g_p50["equivalents/bare"],
                g_p50["equivalents/e2e"], ratio(g_p50["equivalents/e2e"], g_p50["equivalents/bare"]));
    std::printf("%-34s %8.2f ms %8.2f ms %7.2fx\n", "equivalents: e2e / EchoString e2e", g_p50["echo/e2e"],
                g_p50["equivalents/e2e"], ratio(g_p50["equivalents/e2e"], g_p50["echo/e2e"]));
    std::printf("%-34s %8.1f ms %8.1f ms %7.1fx faster\n", "500 lines: quick order vs single", g_p50["list/single"],
                g_p50["list/quick"], ratio(g_p50["list/single"], g_p50["list/quick"]));
    emptyBasket();
    g_server.reset();
    benchmark::Shutdown();
    return 0;
}
