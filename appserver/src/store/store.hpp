#pragma once

#include <cstddef>
#include <memory>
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

// The dialect of an open session.
Dialect dialectOf(soci::session& sql);

class WalCheckpointer;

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
};


// Databases hide passwords in their URL; logs get the URL without them.
std::string displayName(const std::string& database);

} // namespace durnak::server
