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
// text when the file is not fit. The server should be stopped meanwhile: its open
// connections would keep reading the old pages until they reconnect.
void restoreDatabase(const std::filesystem::path& backup, const std::string& target);

// The server's own backups: a file named durnak-YYYYMMDD-HHMMSS.db in `folder` for `now`,
// then all but the newest `keep` such files removed. Returns the new file.
std::filesystem::path takeScheduledBackup(const std::string& database, const std::filesystem::path& folder,
                                          std::size_t keep, std::chrono::system_clock::time_point now);

// When the newest of those backups in `folder` was written; nullopt when there is none.
std::optional<std::filesystem::file_time_type> newestScheduledBackup(const std::filesystem::path& folder);

} // namespace durnak::server::ops
