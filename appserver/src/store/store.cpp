#include "store/store.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "log.hpp"
#include "store/migrations.hpp"
#include "store/retry_pause.hpp"
#include "store/statement_cache.hpp"
#include "store/wal_checkpointer.hpp"

namespace durnak::server {
namespace {

// How long a writer waits for another connection's write transaction before giving up.
constexpr int kBusyTimeoutMs = 10000;
// Memory-mapped reads up to this much of the file, and each connection's page cache.
constexpr long long kMmapBytes = 1LL << 30;
constexpr int kCacheKiB = 32 * 1024;

void configureSqlite(soci::session& sql, bool first)
{
    sql << "PRAGMA busy_timeout = " + std::to_string(kBusyTimeoutMs);
    sql << "PRAGMA foreign_keys = ON";
    if (first) {
        // The journal mode is stored in the file, so setting it once is enough.
        std::string mode;
        sql << "PRAGMA journal_mode = WAL", soci::into(mode);
        if (mode != "wal") logWarning("database is not in WAL mode (journal mode: " + mode + ")");
    }
    // With WAL, NORMAL keeps the database consistent after a crash and only loses the
    // last commits on power loss.
    sql << "PRAGMA synchronous = NORMAL";
    // Reads straight from the mapped file instead of a read() per page, and a page cache
    // that holds a large catalogue's search tables and indexes.
    sql << "PRAGMA mmap_size = " + std::to_string(kMmapBytes);
    sql << "PRAGMA cache_size = -" + std::to_string(kCacheKiB);
}

void configurePostgres(soci::session& sql)
{
    // Stored texts and times are UTF-8 and UTC whatever the server's defaults are.
    sql << "SET client_encoding = 'UTF8'";
    // Notices such as "already exists, skipping" are no news to the log.
    sql << "SET client_min_messages = warning";
    sql << "SET TIME ZONE 'UTC'";
    // A statement stuck behind a lock fails in time instead of holding a worker for ever.
    sql << "SET lock_timeout = '" + std::to_string(kBusyTimeoutMs) + "ms'";
}

// A connection attempt to a host that does not answer gives up after this many seconds, so
// a worker is not held long while the database is away.
constexpr const char* kConnectTimeoutSeconds = "3";

// SOCI reads "key=value" pairs; the URL goes through libpq's own parser and comes back in
// that form, each value quoted.
} // namespace

std::string postgresConnectString(const std::string& url)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        std::string why = error ? error : "out of memory";
        PQfreemem(error);
        throw std::runtime_error("unusable database URL " + displayName(url) + ": " + why);
    }
    std::string out;
    bool timeoutGiven = false;
    for (auto* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        if (std::string_view(o->keyword) == "connect_timeout") timeoutGiven = true;
        std::string value;
        for (const char* c = o->val; *c; ++c) {
            if (*c == '\\' || *c == '\'') value += '\\';
            value += *c;
        }
        if (!out.empty()) out += ' ';
        out += std::string(o->keyword) + "='" + value + "'";
    }
    PQconninfoFree(options);
    if (!timeoutGiven) out += std::string(" connect_timeout='") + kConnectTimeoutSeconds + "'";
    return out;
}

static PGconn* postgresConnection(soci::session& sql)
{
    auto* backend = static_cast<soci::postgresql_session_backend*>(sql.get_backend());
    return backend ? backend->conn_ : nullptr;
}

std::unique_ptr<soci::session> openMemoryDatabase()
{
    return std::make_unique<soci::session>(*soci::factory_sqlite3(), "db=:memory:");
}

namespace {

// SOCI wraps SQLite's header in a namespace of its own; the handle is the same object.
::sqlite3* nativeHandle(soci::session& sql)
{
    auto* backend = static_cast<soci::sqlite3_session_backend*>(sql.get_backend());
    return reinterpret_cast<::sqlite3*>(backend->conn_);
}

} // namespace

bool isPostgresUrl(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

Dialect dialectOf(soci::session& sql)
{
    return sql.get_backend_name() == "postgresql" ? Dialect::Postgres : Dialect::Sqlite;
}

void requireDatabase(const std::string& database, const std::string& makeOne)
{
    if (!isPostgresUrl(database) && !std::filesystem::exists(database))
        throw std::runtime_error("veritabanı bulunamadı: " + database + ". " + makeOne);
    // A SQLite file is only read here: opening it as the store does would turn it to WAL.
    std::unique_ptr<Store> store;
    std::unique_ptr<soci::session> sql;
    if (isPostgresUrl(database)) {
        store = std::make_unique<Store>(StoreOptions{database, 1});
        sql = std::make_unique<soci::session>(store->pool());
    } else {
        sql = std::make_unique<soci::session>(*soci::factory_sqlite3(), "db=\"" + database + "\"");
    }
    if (!holdsSchema(*sql))
        throw std::runtime_error(displayName(database) + " bir Durnak veritabanı değil (şema yok). " + makeOne);
}

std::string displayName(const std::string& database)
{
    if (!isPostgresUrl(database)) return database;
    // postgresql://user:secret@host/db -> postgresql://user@host/db
    const auto scheme = database.find("://") + 3;
    const auto at = database.find('@', scheme);
    if (at == std::string::npos) return database;
    const auto colon = database.find(':', scheme);
    if (colon == std::string::npos || colon > at) return database;
    return database.substr(0, colon) + database.substr(at);
}

Store::Store(const StoreOptions& options)
    : path_(options.databasePath),
      size_(options.poolSize == 0 ? 1 : options.poolSize),
      dialect_(isPostgresUrl(options.databasePath) ? Dialect::Postgres : Dialect::Sqlite),
      pool_(size_)
{
    if (dialect_ == Dialect::Postgres) {
        for (std::size_t i = 0; i < size_; ++i) {
            soci::session& sql = pool_.at(i);
            try {
                sql.open(*soci::factory_postgresql(), postgresConnectString(path_));
            } catch (const std::exception& e) {
                throw std::runtime_error("cannot open database " + displayName(path_) + ": " + e.what());
            }
            configurePostgres(sql);
            db::attachStatementCache(sql);
        }
        std::string version;
        soci::session sql(pool_);
        sql << "SHOW server_version", soci::into(version);
        engineStatus_ = "PostgreSQL " + version;
        return;
    }
    // The SQLite connect string quotes the path; a quote inside it cannot be written.
    if (path_.empty() || path_.find('"') != std::string::npos)
        throw std::runtime_error("unusable database path: '" + path_ + "'");
    const std::string connect = "db=\"" + path_ + "\"";
    for (std::size_t i = 0; i < size_; ++i) {
        soci::session& sql = pool_.at(i);
        sql.open(*soci::factory_sqlite3(), connect);
        configureSqlite(sql, i == 0);
        db::attachStatementCache(sql);
        if (i == 0) checkpointer_ = std::make_unique<WalCheckpointer>(path_);
        checkpointer_->watch(nativeHandle(sql));
    }
    engineStatus_ = WalCheckpointer::libraryStatus();
}

Store::~Store()
{
    for (std::size_t i = 0; i < size_; ++i) db::detachStatementCache(pool_.at(i));
}

// While the database is away: since when, and when a reconnection may be tried next.
struct Store::Outage {
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point nextTry = since;
    std::chrono::steady_clock::time_point nextLog = since + std::chrono::seconds(10);
    RetryPause pause{std::chrono::milliseconds(100), std::chrono::seconds(2)};
};

std::unique_ptr<soci::session> Store::lease()
{
    auto sql = std::make_unique<soci::session>(pool_);
    if (dialect_ != Dialect::Postgres) return sql;
    PGconn* conn = postgresConnection(*sql);
    bool stale;
    {
        std::lock_guard lock(outageMutex_);
        const auto at = openedAfter_.find(sql->get_backend());
        stale = outages_ != 0 && (at == openedAfter_.end() || at->second != outages_);
    }
    if (conn && PQstatus(conn) == CONNECTION_OK && !stale) return sql;
    reopen(*sql);
    return sql;
}

void Store::reopen(soci::session& sql)
{
    {
        std::lock_guard lock(outageMutex_);
        if (outage_) {
            const auto now = std::chrono::steady_clock::now();
            if (now < outage_->nextTry) throw DatabaseUnavailable();
            // One caller tries; the others answer at once until its attempt is over.
            outage_->nextTry = now + outage_->pause.next();
        }
        openedAfter_.erase(sql.get_backend());
    }
    // Its kept statements belong to the connection being replaced.
    db::detachStatementCache(sql);
    try {
        sql.reconnect();
        configurePostgres(sql);
        // The pool's session behind this lease is the one holding the new connection.
        for (std::size_t i = 0; i < size_; ++i)
            if (pool_.at(i).get_backend() == sql.get_backend()) db::attachStatementCache(pool_.at(i));
    } catch (const std::exception& e) {
        markUnreachable(e.what());
        throw DatabaseUnavailable();
    }
    {
        std::lock_guard lock(outageMutex_);
        openedAfter_[sql.get_backend()] = outages_;
    }
    markReachable();
}

bool Store::connectionLost(soci::session& sql)
{
    if (dialect_ != Dialect::Postgres) return false;
    PGconn* conn = postgresConnection(sql);
    if (conn && PQstatus(conn) == CONNECTION_OK) return false;
    markUnreachable(conn ? PQerrorMessage(conn) : "no connection");
    return true;
}

bool Store::reachable() const
{
    std::lock_guard lock(outageMutex_);
    return !outage_;
}

void Store::markUnreachable(const std::string& why)
{
    std::string text = why;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    std::lock_guard lock(outageMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!outage_) {
        ++outages_;
        outage_ = std::make_unique<Outage>();
        outage_->nextTry = now + outage_->pause.next();
        logError("database " + displayName(path_) + " unreachable: " + text +
                 "; calls are answered with an error until it is back");
    } else if (now >= outage_->nextLog) {
        outage_->nextLog = now + std::chrono::seconds(10);
        const auto down = std::chrono::duration_cast<std::chrono::seconds>(now - outage_->since).count();
        logError("database " + displayName(path_) + " still unreachable after " + std::to_string(down) +
                 " s: " + text);
    }
}

void Store::markReachable()
{
    std::lock_guard lock(outageMutex_);
    if (!outage_) return;
    const auto down = std::chrono::duration<double>(std::chrono::steady_clock::now() - outage_->since).count();
    outage_.reset();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", down);
    logInfo("database " + displayName(path_) + " reachable again after " + seconds + " s");
}

bool Store::checkpointNow()
{
    return checkpointer_ && checkpointer_->checkpointNow();
}

} // namespace durnak::server
