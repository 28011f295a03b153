#include "store/wal_checkpointer.hpp"

#include <stdexcept>

#include <sqlite3.h>

#include "log.hpp"

namespace durnak::server {
namespace {

// As long as a writer waits for another one's transaction (store.cpp).
constexpr int kBusyTimeoutMs = 10000;

sqlite3* openConnection(const std::string& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw std::runtime_error("cannot open database " + path + " for checkpoints: " + why);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Neither connection commits anything, but neither may ever checkpoint on its own.
    sqlite3_wal_autocheckpoint(db, 0);
    return db;
}

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

WalCheckpointer::WalCheckpointer(const std::string& path)
{
    guard_ = openConnection(path);
    try {
        checkpointer_ = openConnection(path);
    } catch (...) {
        sqlite3_close(guard_);
        throw;
    }
    thread_ = std::thread([this] { run(); });
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    sqlite3_close(checkpointer_);
    sqlite3_close(guard_);
}

bool WalCheckpointer::hasWalResetFix(int v)
{
    return v >= 3051003 || (v >= 3050007 && v < 3051000) || (v >= 3044006 && v < 3045000);
}

std::string WalCheckpointer::libraryStatus()
{
    std::string text = std::string("SQLite ") + sqlite3_libversion();
    text += hasWalResetFix(sqlite3_libversion_number()) ? " (WAL-reset bug fixed in the library)"
                                                         : " (has the WAL-reset bug)";
    // Kept with a fixed library too: it costs little, and the file may be opened by an older one.
    return text + "; guard: checkpoints on one connection only, while the write lock is held";
}

void WalCheckpointer::watch(sqlite3* connection)
{
    // Replaces the hook behind SQLite's automatic checkpoints: the connection no longer
    // checkpoints after its commits.
    sqlite3_wal_hook(connection, &WalCheckpointer::onCommit, this);
}

int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int frames)
{
    if (frames < kFramesPerCheckpoint) return SQLITE_OK;
    auto* me = static_cast<WalCheckpointer*>(self);
    {
        std::lock_guard lock(me->mutex_);
        me->wanted_ = true;
    }
    me->wake_.notify_one();
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (stopping_) return;
        wanted_ = false;
        lock.unlock();
        checkpointOnce();
        lock.lock();
    }
}

bool WalCheckpointer::checkpointNow()
{
    return checkpointOnce();
}

bool WalCheckpointer::checkpointOnce()
{
    std::lock_guard one(checkpointing_);
    // Taking the write lock without writing: from here until the rollback no connection can
    // commit, so none can reset the WAL while the checkpoint reads it.
    if (!exec(guard_, "BEGIN IMMEDIATE")) {
        logWarning(std::string("checkpoint put off, the database stayed busy: ") + sqlite3_errmsg(guard_));
        exec(guard_, "ROLLBACK");
        return false;
    }
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    exec(guard_, "ROLLBACK");
    if (rc != SQLITE_OK) {
        logWarning(std::string("checkpoint failed: ") + sqlite3_errmsg(checkpointer_));
        return false;
    }
    ++done_;
    return true;
}

} // namespace durnak::server
