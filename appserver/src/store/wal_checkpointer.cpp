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

// A connection finds the write-ahead log only when it first reads the database; until then a
// checkpoint on it does nothing and still reports success. Reading the schema is enough, and
// repeating it is cheap (the file may have been empty, not yet in WAL mode, at the last look).
void openLog(sqlite3* db)
{
    exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1");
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
    sqlite3_busy_handler(checkpointer_, &WalCheckpointer::keepWaiting, this);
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
        if (frames >= kFramesBeforeTruncate) me->truncateWanted_ = true;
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
        const bool truncate = truncateWanted_;
        wanted_ = truncateWanted_ = false;
        lock.unlock();
        if (truncate)
            truncateOnce();
        else
            checkpointOnce();
        lock.lock();
    }
}

bool WalCheckpointer::checkpointNow()
{
    return checkpointOnce();
}

int WalCheckpointer::keepWaiting(void*, int attempts)
{
    // Only the truncating checkpoint waits here: first for the write lock, then, holding it,
    // for the readers still in the log. Writers hold the lock for one transaction and
    // readers their place for one read (writes begin IMMEDIATE, so no reader waits for the
    // lock while keeping its place): both end soon. Giving up is no way out: SQLite would
    // go on with a passive checkpoint without the write lock, the case the guard is for.
    if (attempts == 2000) logWarning("checkpoint has been waiting for the database for 2 s");
    sqlite3_sleep(1);
    return 1;
}

bool WalCheckpointer::truncateOnce()
{
    std::lock_guard one(checkpointing_);
    // TRUNCATE takes the write lock itself and keeps it until the log is cut: no connection
    // can commit, so none can reset the WAL under it. New readers meanwhile read the database
    // file (the log is copied back by then), so they do not wait.
    openLog(checkpointer_);
    int logFrames = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    if (rc != SQLITE_OK) {
        // SQLITE_BUSY: another process's checkpoint ran; the next commits ask again.
        if (rc != SQLITE_BUSY) logWarning(std::string("checkpoint failed: ") + sqlite3_errmsg(checkpointer_));
        return false;
    }
    ++done_;
    return true;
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
    openLog(checkpointer_);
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
