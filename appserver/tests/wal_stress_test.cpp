// The SQLite store under many writers, readers and checkpoints at once: the file stays sound
// and every acknowledged write is there. Pooled connections never checkpoint by themselves
// (SQLite up to 3.51.2 can corrupt the file when a checkpoint meets another connection's
// write that resets the WAL); the store's checkpointer does, under the write lock.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <soci/soci.h>

#include "store/store.hpp"
#include "store/wal_checkpointer.hpp"

namespace durnak::server {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class WalStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("durnak-wal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path() const { return (dir_ / "stress.db").string(); }

    fs::path dir_;
};

TEST_F(WalStress, PooledConnectionsLeaveCheckpointsToTheCheckpointer)
{
    Store store({path(), 4});
    EXPECT_NE(store.engineStatus().find("SQLite "), std::string::npos) << store.engineStatus();
    EXPECT_NE(store.engineStatus().find("guard"), std::string::npos) << store.engineStatus();
    std::vector<std::unique_ptr<soci::session>> leased;
    for (int i = 0; i < 4; ++i) {
        leased.push_back(std::make_unique<soci::session>(store.pool()));
        int frames = -1;
        *leased.back() << "PRAGMA wal_autocheckpoint", soci::into(frames);
        EXPECT_EQ(frames, 0) << "connection " << i << " would checkpoint after its own commits";
    }
}

TEST_F(WalStress, ManyWritersReadersAndCheckpointsKeepEveryAcknowledgedWrite)
{
    constexpr int kWriters = 6, kReaders = 3;
    const auto runFor = std::chrono::seconds(3);
    Store store({path(), kWriters + kReaders});
    {
        soci::session sql(store.pool());
        sql << "CREATE TABLE entries (writer INTEGER NOT NULL, n INTEGER NOT NULL, pad BLOB,"
               " PRIMARY KEY (writer, n))";
        sql << "CREATE TABLE counters (writer INTEGER PRIMARY KEY, total INTEGER NOT NULL)";
        for (int w = 0; w < kWriters; ++w) sql << "INSERT INTO counters VALUES (" << w << ", 0)";
    }

    const auto end = Clock::now() + runFor;
    std::vector<std::set<int>> acknowledged(kWriters);
    std::vector<int> counted(kWriters, 0);
    std::atomic<int> failures{0}, reads{0}, manualCheckpoints{0};
    std::mutex failureMutex;
    std::string firstFailure;
    auto fail = [&](const std::string& what) {
        std::lock_guard lock(failureMutex);
        if (failures++ == 0) firstFailure = what;
    };

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            soci::session sql(store.pool());
            for (int n = 0; Clock::now() < end; ++n) {
                try {
                    if (n % 3 == 0) {
                        // A lone statement: its own transaction, as many server calls write.
                        sql << "UPDATE counters SET total = total + 1 WHERE writer = :w", soci::use(w);
                        ++counted[static_cast<std::size_t>(w)];
                    }
                    sql << "BEGIN IMMEDIATE";
                    // Large rows fill the WAL quickly, so it is reset and checkpointed often.
                    const int size = 3000 + n % 5000;
                    sql << "INSERT INTO entries VALUES (:w, :n, randomblob(:size))", soci::use(w), soci::use(n),
                        soci::use(size);
                    if (n % 7 == 0) sql << "DELETE FROM entries WHERE writer = :w AND n = -1", soci::use(w);
                    sql << "COMMIT";
                    acknowledged[static_cast<std::size_t>(w)].insert(n);
                } catch (const std::exception& e) {
                    try {
                        sql << "ROLLBACK";
                    } catch (const std::exception&) {
                    }
                    fail(e.what());
                }
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            soci::session sql(store.pool());
            while (Clock::now() < end) {
                try {
                    long long rows = 0, bytes = 0;
                    sql << "SELECT COUNT(*), COALESCE(SUM(length(pad)), 0) FROM entries", soci::into(rows),
                        soci::into(bytes);
                    ++reads;
                } catch (const std::exception& e) {
                    fail(e.what());
                }
            }
        });
    }
    threads.emplace_back([&] {
        while (Clock::now() < end) {
            if (store.checkpointNow()) ++manualCheckpoints;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (auto& t : threads) t.join();

    EXPECT_EQ(failures.load(), 0) << firstFailure;
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(manualCheckpoints.load(), 0);

    soci::session sql(store.pool());
    std::string integrity;
    sql << "PRAGMA integrity_check", soci::into(integrity);
    EXPECT_EQ(integrity, "ok");
    for (int w = 0; w < kWriters; ++w) {
        const auto& mine = acknowledged[static_cast<std::size_t>(w)];
        ASSERT_FALSE(mine.empty()) << "writer " << w << " never committed";
        long long stored = 0, lowest = -1, highest = -1;
        sql << "SELECT COUNT(*), MIN(n), MAX(n) FROM entries WHERE writer = :w", soci::use(w), soci::into(stored),
            soci::into(lowest), soci::into(highest);
        EXPECT_EQ(stored, static_cast<long long>(mine.size())) << "writer " << w;
        EXPECT_EQ(lowest, *mine.begin()) << "writer " << w;
        EXPECT_EQ(highest, *mine.rbegin()) << "writer " << w;
        int total = -1;
        sql << "SELECT total FROM counters WHERE writer = :w", soci::use(w), soci::into(total);
        EXPECT_EQ(total, counted[static_cast<std::size_t>(w)]) << "writer " << w;
    }
}

// Readers that never pause keep a place in the log, so it never starts again from its
// beginning by itself: without a checkpoint that cuts it, it grows with every commit. The
// writes are counted, not timed: about four times the cut's size is written.
TEST_F(WalStress, LogStaysBoundedWhileReadersNeverPause)
{
    constexpr int kWriters = 2, kReaders = 3, kRows = 400, kRowBytes = 3000;
    // Each commit rewrites one row: a page of data and the pages above it in the tree.
    constexpr int kCommits = 4 * WalCheckpointer::kFramesBeforeTruncate;
    // The cut waits for the write lock and for the readers, while writers queue; twice the
    // size at which it is asked for leaves room for that.
    constexpr std::uintmax_t kBound = 2ull * WalCheckpointer::kFramesBeforeTruncate * (4096 + 24);
    Store store({path(), kWriters + kReaders});
    {
        soci::session sql(store.pool());
        sql << "CREATE TABLE slots (id INTEGER PRIMARY KEY, pad BLOB NOT NULL)";
        sql << "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " << kRows
            << ") INSERT INTO slots SELECT i, randomblob(" << kRowBytes << ") FROM n";
    }
    const std::string wal = path() + "-wal";
    std::atomic<std::uintmax_t> peak{0};
    std::atomic<int> commitsLeft{kCommits}, failures{0}, writersLeft{kWriters};
    std::atomic<long> reads{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&] {
            soci::session sql(store.pool());
            for (int n; (n = commitsLeft--) > 0;) {
                try {
                    sql << "UPDATE slots SET pad = randomblob(" << kRowBytes << ") WHERE id = " << n % kRows;
                } catch (const std::exception&) {
                    ++failures;
                }
                std::error_code ignored;
                const auto size = fs::file_size(wal, ignored);
                if (!ignored && size > peak) peak = size;
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            soci::session sql(store.pool());
            while (writersLeft > 0) {
                long long bytes = 0;
                try {
                    sql << "SELECT SUM(length(pad)) FROM slots", soci::into(bytes);
                    ++reads;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_LT(peak.load(), kBound) << "the write-ahead log reached " << peak.load() / 1048576 << " MiB";
    soci::session sql(store.pool());
    std::string integrity;
    sql << "PRAGMA integrity_check", soci::into(integrity);
    EXPECT_EQ(integrity, "ok");
}

} // namespace
} // namespace durnak::server
