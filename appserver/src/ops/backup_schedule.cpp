#include "ops/backup_schedule.hpp"

#include <algorithm>

#include "log.hpp"
#include "ops/backup.hpp"

namespace durnak::server::ops {

BackupSchedule::BackupSchedule(std::string database, std::filesystem::path folder, std::chrono::seconds interval,
                               std::size_t keep)
    : database_(std::move(database)), folder_(std::move(folder)), interval_(interval), keep_(keep)
{
}

BackupSchedule::~BackupSchedule()
{
    stop();
}

void BackupSchedule::start()
{
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void BackupSchedule::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackupSchedule::run()
{
    // The first backup is due one interval after the newest one already there, not after
    // this start: a server restarted more often than the interval still backs up.
    auto wait = std::chrono::duration_cast<std::chrono::seconds>(interval_);
    if (const auto newest = newestScheduledBackup(folder_)) {
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(
            std::filesystem::file_time_type::clock::now() - *newest);
        wait = age >= wait ? std::chrono::seconds(0) : wait - std::max(age, std::chrono::seconds(0));
    }
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, wait, [this] { return stopping_; })) {
        wait = interval_;
        lock.unlock();
        try {
            const auto file = takeScheduledBackup(database_, folder_, keep_, std::chrono::system_clock::now());
            logInfo("backup written to " + file.string());
        } catch (const std::exception& e) {
            logError("backup into " + folder_.string() + " failed: " + e.what());
        }
        lock.lock();
    }
}

} // namespace durnak::server::ops
