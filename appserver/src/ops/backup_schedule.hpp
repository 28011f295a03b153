#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace durnak::server::ops {

// The server's own backups: every `interval` a copy of the SQLite database into `folder`,
// keeping the newest `keep` (ops/backup.hpp), the first at once when the folder holds none.
// On a thread of its own; a failed backup is logged and tried again at the next turn.
class BackupSchedule {
public:
    BackupSchedule(std::string database, std::filesystem::path folder, std::chrono::seconds interval,
                   std::size_t keep);
    ~BackupSchedule();

    BackupSchedule(const BackupSchedule&) = delete;
    BackupSchedule& operator=(const BackupSchedule&) = delete;

    void start();
    void stop();

private:
    // Logs where the backups go and when the last one was; answers when the next is due.
    std::chrono::seconds firstWait() const;
    void run(std::chrono::seconds wait);

    std::string database_;
    std::filesystem::path folder_;
    std::chrono::seconds interval_;
    std::size_t keep_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace durnak::server::ops
