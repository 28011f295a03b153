/*
 * Serves the metrics page. It checks the caller's address and the method, then gathers gauges from
 * the push hub, the SQLite library, the store's engine line, the database and the backup folder,
 * and renders them through Metrics::prometheusText. If the database fails, this is logged and the
 * page is still served with the gauges that could be filled.
 */
#include "web/metrics_page.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <soci/soci.h>
#include <sqlite3.h>

#include "log.hpp"
#include "net/push_hub.hpp"
#include "ops/backup.hpp"
#include "ops/metrics.hpp"
#include "store/store.hpp"

namespace durnak::server::web {
namespace {

long long fileBytes(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<long long>(size);
}

} // namespace

WebResponse MetricsPage::handle(const WebRequest& request)
{
    // The address is checked before the method, so a refused peer gets 403 whatever it sends.
    if (!allowed_.allows(request.peer)) return {403, "text/plain; charset=utf-8", "forbidden\n", {}};
    if (request.method != "GET" && request.method != "HEAD") return {405, "text/plain", "", {{"Allow", "GET, HEAD"}}};

    ops::Gauges gauges;
    gauges.pushChannels = hub_.subscriberCount();
    // This reports the linked SQLite library even when the store runs on PostgreSQL.
    gauges.sqliteVersion = sqlite3_libversion();
    gauges.databaseEngine = store_.engineStatus();
    try {
        // The connection comes straight from the pool; a failure in any of the three queries ends
        // up in the catch below.
        soci::session sql(store_.pool());
        sql << "SELECT COUNT(*) FROM mail_outbox WHERE sent_at IS NULL", soci::into(gauges.mailOutbox);
        sql << "SELECT COUNT(*) FROM webhook_outbox WHERE sent_at IS NULL", soci::into(gauges.webhookOutbox);
        // For SQLite the main file and its -wal file are added together; fileBytes gives 0 for a
        // missing file, so a 8 MiB file with no WAL gives 8 MiB.
        if (store_.dialect() == Dialect::Postgres)
            sql << "SELECT pg_database_size(current_database())", soci::into(gauges.databaseBytes);
        else
            gauges.databaseBytes = fileBytes(store_.databasePath()) + fileBytes(store_.databasePath() + "-wal");
    } catch (const std::exception& e) {
        // The counted numbers are still worth having; the health check reports the database.
        logWarning(std::string("metrics: the database could not be measured: ") + e.what());
    }
    // The backup age is filled only when the server takes backups. It is clamped at 0, so a file
    // time later than the clock does not give a negative age.
    if (!backupFolder_.empty()) {
        if (const auto newest = ops::newestScheduledBackup(backupFolder_))
            gauges.lastBackupAge = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - *newest)
                       .count());
    }
    return {200, "text/plain; version=0.0.4; charset=utf-8", metrics_.prometheusText(gauges),
            {{"Cache-Control", "no-store"}}};
}

} // namespace durnak::server::web
