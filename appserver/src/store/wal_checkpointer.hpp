#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace durnak::server {

// Copies the write-ahead log back into the database file, and only ever while no connection
// can write.
//
// SQLite up to 3.51.2 (Debian 12 ships 3.40.1) can corrupt a WAL-mode database when one
// connection runs a checkpoint while another one starts a write that resets the WAL (the
// "WAL-reset bug"). Every pooled connection therefore hands its checkpoints here instead of
// running them after its own commits (`watch`), and this thread runs each one on a connection
// of its own while a second connection of its own holds the write lock without writing:
// meanwhile no connection of any process can write, so none can reset the WAL under it.
// docs/sqlite-wal.md has the reasoning.
class WalCheckpointer {
public:
    // Frames in the WAL after which a checkpoint is asked for (SQLite's own default).
    static constexpr int kFramesPerCheckpoint = 1000;
    // Frames after which the log is copied back and cut to nothing (16 MiB with 4 KiB pages).
    // Passive checkpoints alone let it grow without end while readers keep a place in it:
    // the log only starts again from its beginning when a writer finds no reader there.
    static constexpr int kFramesBeforeTruncate = 4096;

    explicit WalCheckpointer(const std::string& path);
    ~WalCheckpointer();

    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Turns off the connection's own checkpoints after commit and lets it ask this one.
    void watch(sqlite3* connection);

    // Runs one checkpoint now (under the write lock) and waits for it; false when the write
    // lock could not be had within the busy time-out.
    bool checkpointNow();

    // Checkpoints completed so far.
    std::size_t checkpoints() const { return done_.load(); }

    // The SQLite library in use and the guard: what the server logs at start.
    static std::string libraryStatus();

    // True when this SQLite library version carries the fix of the WAL-reset bug
    // (3.51.3 and later, and the backports 3.44.6 and 3.50.7).
    static bool hasWalResetFix(int versionNumber);

private:
    static int onCommit(void* self, sqlite3* connection, const char* schema, int frames);
    static int keepWaiting(void* self, int attempts);
    void run();
    bool checkpointOnce();
    bool truncateOnce();

    sqlite3* guard_ = nullptr;       // holds the write lock while a checkpoint runs
    sqlite3* checkpointer_ = nullptr;  // runs the checkpoints; never writes
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool truncateWanted_ = false;
    bool stopping_ = false;
    std::atomic<std::size_t> done_{0};
    std::mutex checkpointing_;
    std::thread thread_;
};

} // namespace durnak::server
