/*
 * Counts remote calls per method in atomic counters and renders them, together with gauges the
 * caller measures, as Prometheus text. recordCall adds to the method's own counter set, or to the
 * shared unknown set, and prometheusText reads each counter with its own relaxed load. One scrape
 * may therefore see a call in calls_total that is not yet in the histogram. The method map is
 * filled only by the constructor, so recording and rendering need no lock.
 */
#include "ops/metrics.hpp"

#include <cstdio>

namespace durnak::server::ops {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// %g keeps six significant digits and drops trailing zeros, so the bound 0.0025 prints as "0.0025"
// and 1.0 as "1"; these become the le label values.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// A label value as the text format wants it: backslash, quote and newline escaped.
std::string label(std::string_view value)
{
    // A newline becomes the two characters backslash and n instead of staying raw; for example a"b
    // turns into a\"b.
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Every metric family starts with its HELP and TYPE lines, which are written even when no sample
// follows.
void header(std::string& out, const char* name, const char* type, const char* help)
{
    out.append("# HELP ").append(name).append(" ").append(help).append("\n");
    out.append("# TYPE ").append(name).append(" ").append(type).append("\n");
}

} // namespace

Metrics::Metrics(const std::vector<std::string>& methods)
{
    // try_emplace builds each MethodCounters in place, because atomics can be neither copied nor
    // moved; a name given twice keeps one counter set.
    for (const auto& name : methods) methods_.try_emplace(name);
}

void Metrics::recordCall(std::string_view method, std::chrono::steady_clock::duration took, bool failed)
{
    // The map's std::less<> comparator lets the string_view be looked up without building a
    // std::string.
    auto it = methods_.find(method);
    MethodCounters& counters = it == methods_.end() ? unknown_ : it->second;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    counters.calls.fetch_add(1, kRelaxed);
    if (failed) counters.errors.fetch_add(1, kRelaxed);
    counters.microseconds.fetch_add(static_cast<std::uint64_t>(micros), kRelaxed);
    // The bucket is the first bound the call time does not exceed, or else the extra last one.
    // 3000 microseconds is 0.003 s, past 0.001 and 0.0025 but not past 0.005, so bucket 2; exactly
    // 0.001 s stays in bucket 0; 6 s goes to bucket 11.
    std::size_t bucket = 0;
    const double seconds = static_cast<double>(micros) / 1e6;
    while (bucket < kLatencyBounds.size() && seconds > kLatencyBounds[bucket]) ++bucket;
    counters.buckets[bucket].fetch_add(1, kRelaxed);
}

std::string Metrics::prometheusText(const Gauges& gauges) const
{
    // Methods never called are left out of every family, and the unknown set appears only once a
    // call has been counted there.
    std::vector<std::pair<std::string_view, const MethodCounters*>> all;
    for (const auto& [name, counters] : methods_)
        if (counters.calls.load(kRelaxed) > 0) all.emplace_back(name, &counters);
    if (unknown_.calls.load(kRelaxed) > 0) all.emplace_back("(bilinmeyen)", &unknown_);

    std::string out;
    header(out, "durnak_calls_total", "counter", "Remote calls answered, per method.");
    for (const auto& [name, c] : all)
        out += "durnak_calls_total{method=\"" + label(name) + "\"} " + std::to_string(c->calls.load(kRelaxed)) + "\n";
    header(out, "durnak_call_errors_total", "counter", "Remote calls answered with an error, per method.");
    for (const auto& [name, c] : all)
        out += "durnak_call_errors_total{method=\"" + label(name) + "\"} " +
               std::to_string(c->errors.load(kRelaxed)) + "\n";
    header(out, "durnak_call_duration_seconds", "histogram", "Time from a call's arrival to its answer.");
    for (const auto& [name, c] : all) {
        const std::string method = "method=\"" + label(name) + "\"";
        // Buckets are stored per range, but the format wants running totals. Each le line carries
        // the sum of all buckets up to it, and the last one, +Inf, equals all recorded calls,
        // which is also reused as _count.
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i < c->buckets.size(); ++i) {
            cumulative += c->buckets[i].load(kRelaxed);
            const std::string le = i < kLatencyBounds.size() ? number(kLatencyBounds[i]) : "+Inf";
            out += "durnak_call_duration_seconds_bucket{" + method + ",le=\"" + le + "\"} " +
                   std::to_string(cumulative) + "\n";
        }
        out += "durnak_call_duration_seconds_sum{" + method + "} " +
               number(static_cast<double>(c->microseconds.load(kRelaxed)) / 1e6) + "\n";
        out += "durnak_call_duration_seconds_count{" + method + "} " + std::to_string(cumulative) + "\n";
    }
    header(out, "durnak_open_connections", "gauge", "Client connections open now, push channels included.");
    out += "durnak_open_connections " + std::to_string(connections_.load(kRelaxed)) + "\n";
    header(out, "durnak_push_channels", "gauge", "Registered push channels.");
    out += "durnak_push_channels " + std::to_string(gauges.pushChannels) + "\n";
    header(out, "durnak_mail_outbox_length", "gauge", "Mail to the dealer waiting to be sent.");
    out += "durnak_mail_outbox_length " + std::to_string(gauges.mailOutbox) + "\n";
    header(out, "durnak_webhook_outbox_length", "gauge", "Orders waiting to be delivered to a webhook.");
    out += "durnak_webhook_outbox_length " + std::to_string(gauges.webhookOutbox) + "\n";
    // With no backup age, the whole family is left out, header included, rather than reported as
    // zero.
    if (gauges.lastBackupAge) {
        header(out, "durnak_last_backup_age_seconds", "gauge", "Seconds since the newest of the server's own backups.");
        out += "durnak_last_backup_age_seconds " + std::to_string(*gauges.lastBackupAge) + "\n";
    }
    header(out, "durnak_database_bytes", "gauge", "Size of the database (SQLite: file and write-ahead log).");
    out += "durnak_database_bytes " + std::to_string(gauges.databaseBytes) + "\n";
    header(out, "durnak_sqlite_version_info", "gauge", "The SQLite library this process runs with.");
    out += "durnak_sqlite_version_info{version=\"" + label(gauges.sqliteVersion) + "\"} 1\n";
    header(out, "durnak_database_info", "gauge", "The database in use and, for SQLite, the guard against its WAL-reset bug.");
    out += "durnak_database_info{engine=\"" + label(gauges.databaseEngine) + "\"} 1\n";
    return out;
}

} // namespace durnak::server::ops
