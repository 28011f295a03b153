#pragma once

// What the server counts for its operator: calls per method, their failures and times,
// open connections. Counting is a few relaxed atomic additions per call, no lock; the
// numbers are read and written out in the Prometheus text format only when asked for.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace durnak::server::ops {

// Upper bounds of the call time buckets, in seconds.
inline constexpr std::array<double, 11> kLatencyBounds = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                          0.1,   0.25,   0.5,   1.0,  5.0};

struct MethodCounters {
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> errors{0};
    std::atomic<std::uint64_t> microseconds{0};
    std::array<std::atomic<std::uint64_t>, kLatencyBounds.size() + 1> buckets{};  // the last: beyond every bound
};

// Values measured when the numbers are asked for rather than counted as they happen.
struct Gauges {
    std::size_t pushChannels = 0;
    long long mailOutbox = 0;    // messages waiting to be sent
    long long webhookOutbox = 0;  // orders waiting for an API key's webhook
    // Seconds since the newest of the server's own backups; none while there is none (or
    // the server takes none).
    std::optional<long long> lastBackupAge;
    long long databaseBytes = 0;
    std::string sqliteVersion;   // of the library this process runs with
    std::string databaseEngine;  // the database, its version and, for SQLite, the WAL guard in force
};

class Metrics {
public:
    // The methods are known at start; a counter set each, never added to later, so calls
    // look theirs up without a lock. Calls to any other name count under "(bilinmeyen)".
    explicit Metrics(const std::vector<std::string>& methods);

    void recordCall(std::string_view method, std::chrono::steady_clock::duration took, bool failed);
    void connectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
    void connectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }

    std::string prometheusText(const Gauges& gauges) const;

private:
    std::map<std::string, MethodCounters, std::less<>> methods_;
    MethodCounters unknown_;
    std::atomic<std::int64_t> connections_{0};
};

// Measures one call from construction to destruction; a call left by an exception failed.
class CallTimer {
public:
    CallTimer(Metrics* metrics, std::string_view method)
        : metrics_(metrics), method_(method), exceptions_(std::uncaught_exceptions()),
          start_(metrics ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{})
    {
    }
    ~CallTimer()
    {
        if (metrics_)
            metrics_->recordCall(method_, std::chrono::steady_clock::now() - start_,
                                 std::uncaught_exceptions() > exceptions_);
    }
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

private:
    Metrics* metrics_;
    std::string_view method_;
    int exceptions_;
    std::chrono::steady_clock::time_point start_;
};

} // namespace durnak::server::ops
