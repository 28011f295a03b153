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
    const auto wait = firstWait();  // its line in the start log, before the server listens
    thread_ = std::thread([this, wait] { run(wait); });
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

std::chrono::seconds BackupSchedule::firstWait() const
{
    const std::string every = "yedekler her " + std::to_string(interval_.count() / 3600) + " saatte bir " +
                              folder_.string() + " klasörüne, en yeni " + std::to_string(keep_) + " tanesi saklanır; ";
    // None there yet (a new installation, a new folder): the first is taken now, not a day
    // later.
    const auto newest = newestScheduledBackup(folder_);
    if (!newest) {
        logInfo(every + "orada henüz yedek yok, ilki şimdi alınıyor");
        return std::chrono::seconds(0);
    }
    // Otherwise due one interval after the newest one, not after this start: a server
    // restarted more often than the interval still backs up.
    const auto age = std::max(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::filesystem::file_time_type::clock::now() - *newest),
                              std::chrono::seconds(0));
    logInfo(every + "son yedek " + localTimeText(std::chrono::file_clock::to_sys(*newest)) + " (" +
            std::to_string(age.count() / 3600) + " saat " + std::to_string(age.count() % 3600 / 60) + " dakika önce)");
    return age >= interval_ ? std::chrono::seconds(0) : interval_ - age;
}

void BackupSchedule::run(std::chrono::seconds wait)
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, wait, [this] { return stopping_; })) {
        wait = interval_;
        lock.unlock();
        try {
            const auto file = takeScheduledBackup(database_, folder_, keep_, std::chrono::system_clock::now());
            logInfo("yedek alındı: " + file.string());
        } catch (const std::exception& e) {
            logError(folder_.string() + " klasörüne yedek alınamadı: " + e.what());
        }
        lock.lock();
    }
}

} // namespace durnak::server::ops
