#pragma once

// What the benchmarks that drive a real server share: their command line and how a
// benchmark's call times become its counters.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

#include <spawn.h>
#include <sys/wait.h>

#include <boost/json/object.hpp>

#include "test_client.hpp"

namespace durnak::bench {

struct ServerBenchArgs {
    std::string db;
    int iterations = 0;  // calls per benchmark
};

// Takes --db PATH and --iterations N out of the command line and hands the rest to Google
// Benchmark; nothing (after a usage line) when --db is missing.
inline std::optional<ServerBenchArgs> parseServerBenchArgs(int argc, char** argv, int defaultIterations,
                                                          const char* program)
{
    ServerBenchArgs args;
    args.iterations = defaultIterations;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--db" && i + 1 < argc) args.db = argv[++i];
        else if (std::string(argv[i]) == "--iterations" && i + 1 < argc) args.iterations = std::max(1, std::atoi(argv[++i]));
        else rest.push_back(argv[i]);
    }
    if (args.db.empty()) {
        std::fprintf(stderr, "usage: %s --db PATH [--iterations N] [benchmark flags]\n", program);
        return std::nullopt;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    return args;
}

// The median and 99th percentile of the call times as counters; the median is also kept
// under `name` for the ratios printed at the end.
inline void reportLatencies(benchmark::State& state, std::vector<double>& ms, std::map<std::string, double>& p50,
                            const std::string& name)
{
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2], p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["p50_ms"] = median;
    state.counters["p99_ms"] = p99;
    p50[name] = median;
}

// Signs the demo user DEMO in from computerId (bound by the run script) and returns the
// session token the benchmark's hellos present; empty (after a line on stderr) when that fails.
inline std::string demoSessionToken(std::uint16_t port, const char* computerId,
                                    testing::Transport transport = testing::defaultTransport())
{
    testing::TestClient client(port, transport, {}, std::chrono::seconds(60));
    auto welcome =
        client.hello(boost::json::object{{"computerId", computerId}, {"user", "DEMO"}, {"password", "DEMO"}});
    std::string token(welcome.optionalString("token"));
    if (token.empty()) std::fprintf(stderr, "DEMO could not sign in on %s (is the workstation bound?)\n", computerId);
    return token;
}

// DURNAK_SERVER=PATH: the durnak-server binary the benchmark starts instead of this build's
// own (the before run of a before/after comparison); empty when unset.
inline std::string serverBinaryFromEnvironment()
{
    const char* path = std::getenv("DURNAK_SERVER");
    return path ? path : "";
}

// DURNAK_PERF=FILE: a CPU profile (perf record -g, DWARF stacks) of the server process from
// construction until the server exits; nothing when unset. Destroy it after the server.
class ServerProfile {
public:
    explicit ServerProfile(pid_t server)
    {
        const char* file = std::getenv("DURNAK_PERF");
        if (!file || !*file) return;
        const std::string pid = std::to_string(server);
        std::vector<std::string> args = {"perf", "record", "-q", "-F", "999", "--call-graph", "dwarf,32768",
                                         "-p",   pid,      "-o", file};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&perf_, "perf", nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "perf record could not be started; no profile\n");
            perf_ = -1;
        }
    }
    ~ServerProfile()
    {
        if (perf_ > 0) waitpid(perf_, nullptr, 0);  // perf ends with the server and writes the file
    }
    ServerProfile(const ServerProfile&) = delete;
    ServerProfile& operator=(const ServerProfile&) = delete;

private:
    pid_t perf_ = -1;
};

} // namespace durnak::bench
