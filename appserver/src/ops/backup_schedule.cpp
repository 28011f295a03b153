#include "ops/backup_schedule.hpp"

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
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stopping_; })) {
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
