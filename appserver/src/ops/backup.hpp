#pragma once

// Copies of a SQLite database taken while the server runs, and putting one back.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace durnak::server::ops {

// A consistent copy of the database at `source` in `target`, taken with SQLite's online
// backup: one read snapshot, so writers go on while it is made and every transaction
// committed before it began is in it whole. The copy is written under a temporary name
// and renamed, so `target` never holds half a copy. Throws with the reason (in Turkish).
void backupDatabase(const std::string& source, const std::filesystem::path& target);

// Why a file may not be put back; empty when it may. Checks that it opens as a SQLite
// database, passes PRAGMA integrity_check and carries a schema version this program knows.
std::string restoreRefusal(const std::filesystem::path& backup);

// Replaces the database at `target` with the checked backup; throws with restoreRefusal's
// text when the file is not fit, and refuses while a server runs on `target` (its open
// connections would go on with the old pages and overwrite the restored ones). What the
// restore replaces is first copied beside it: answers that copy, nullopt when `target` held
// nothing.
std::optional<std::filesystem::path> restoreDatabase(const std::filesystem::path& backup, const std::string& target,
                                                     std::chrono::system_clock::time_point now);

// A running server's mark on its SQLite database: a shared lock on "<database>-server.lock",
// held while the server runs and dropped by the system when it ends, however it ends. A
// restore takes the lock exclusively, so it finds a running server and a server does not
// start in the middle of a restore (throws then).
class ServerMark {
public:
    explicit ServerMark(const std::string& database);
    ~ServerMark();
    ServerMark(const ServerMark&) = delete;
    ServerMark& operator=(const ServerMark&) = delete;

private:
    int fd_ = -1;
};

// Makes the folder for the server's backups when it is missing and proves that a file can be
// written there; throws with the folder and the reason otherwise.
void checkBackupFolder(const std::filesystem::path& folder);

// The server's own backups: a file named durnak-YYYYMMDD-HHMMSS.db in `folder` for `now`,
// then all but the newest `keep` such files removed. Returns the new file.
std::filesystem::path takeScheduledBackup(const std::string& database, const std::filesystem::path& folder,
                                          std::size_t keep, std::chrono::system_clock::time_point now);

// When the newest of those backups in `folder` was written; nullopt when there is none.
std::optional<std::filesystem::file_time_type> newestScheduledBackup(const std::filesystem::path& folder);

} // namespace durnak::server::ops
