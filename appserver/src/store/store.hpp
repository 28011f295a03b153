#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include <soci/connection-pool.h>

namespace soci {
class session;
}

namespace durnak::server {

// The two databases the server runs on. The SQL is shared; the few statements that truly
// differ ask the session's dialect (store/dialect.hpp) instead of keeping two copies.
enum class Dialect { Sqlite, Postgres };

struct StoreOptions {
    // A file path (SQLite) or a PostgreSQL URL: postgresql://user@host:port/database.
    std::string databasePath;
    std::size_t poolSize = 4;
};

// True for the PostgreSQL URL forms ("postgresql://" or "postgres://").
bool isPostgresUrl(std::string_view database);

// A PostgreSQL URL as libpq's "key=value" connection string, with a short connect time-out
// unless the URL sets one.
std::string postgresConnectString(const std::string& url);

// The dialect of an open session.
Dialect dialectOf(soci::session& sql);

class WalCheckpointer;

// What a caller is told while the database cannot be reached.
inline constexpr const char* kDatabaseUnavailableText =
    "Sunucu şu anda verilere ulaşamıyor. Lütfen biraz sonra tekrar deneyiniz.";

// Thrown instead of running a statement while the database cannot be reached; what() is the
// text for the user.
struct DatabaseUnavailable : std::runtime_error {
    DatabaseUnavailable() : std::runtime_error(kDatabaseUnavailableText) {}
};

// An empty SQLite database in memory, gone with the session: a scratch schema to compare
// a file with.
std::unique_ptr<soci::session> openMemoryDatabase();

// The server's database: a fixed pool of connections. SQLite runs in WAL mode, so readers on
// different workers do not wait for each other and a writer waits (busy time-out) instead
// of failing while another one commits; its checkpoints run apart (store/wal_checkpointer.hpp).
// PostgreSQL lets several servers share one database.
// Lease a connection with `soci::session sql(pool())`.
class Store {
public:
    explicit Store(const StoreOptions& options);
    ~Store();

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    soci::connection_pool& pool() { return pool_; }

    // A pooled connection that works as far as can be told without a round trip: one that
    // broke is opened again first. While the database is unreachable this throws
    // DatabaseUnavailable at once, trying a reconnection only now and then (paced, capped).
    std::unique_ptr<soci::session> lease();

    // After a statement on `sql` failed: true (and the database is taken as unreachable)
    // when its connection is gone, so the caller answers kDatabaseUnavailableText.
    bool connectionLost(soci::session& sql);

    // False from a lost connection until a reconnection succeeds.
    bool reachable() const;
    std::size_t poolSize() const { return size_; }
    const std::string& databasePath() const { return path_; }
    Dialect dialect() const { return dialect_; }

    // The database software in use, its version and, for SQLite, what guards against the
    // library's known corruption bug: one line for the start log and the status.
    const std::string& engineStatus() const { return engineStatus_; }

    // SQLite only: runs a checkpoint now, the way the server's own ones run.
    bool checkpointNow();

private:
    std::string path_;
    std::size_t size_;
    Dialect dialect_;
    soci::connection_pool pool_;
    std::unique_ptr<WalCheckpointer> checkpointer_;  // SQLite only
    std::string engineStatus_;

    void reopen(soci::session& sql);
    void markUnreachable(const std::string& why);
    void markReachable();

    struct Outage;
    mutable std::mutex outageMutex_;
    std::unique_ptr<Outage> outage_;  // null while the database is reachable
    // Outages so far; a pooled connection opened before the last one began is opened again
    // before use, since its peer is gone even when it has not noticed yet.
    unsigned outages_ = 0;
    std::map<const void*, unsigned> openedAfter_;  // connection backend -> outages_ when opened
};


// Databases hide passwords in their URL; logs get the URL without them.
std::string displayName(const std::string& database);

// A database of ours must exist and hold the schema before anything but its creation works
// on it: a mistyped path must not quietly become a new, empty database. Throws
// std::runtime_error naming the database, followed by makeOne (how to create one).
void requireDatabase(const std::string& database, const std::string& makeOne);

} // namespace durnak::server
