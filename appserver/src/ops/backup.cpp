#include "ops/backup.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <soci/soci.h>

#include "store/migrations.hpp"
#include "store/store.hpp"

namespace durnak::server::ops {
namespace {

namespace fs = std::filesystem;

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

Database open(const std::string& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    Database owned(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("veritabanı açılamadı: " + path + " (" +
                                 (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ")");
    // A busy database is waited for, as the server's own connections do.
    sqlite3_busy_timeout(db, 10000);
    return owned;
}

// Copies every page of `from` into `to` in one step (one read snapshot of `from`).
void copyPages(sqlite3* from, sqlite3* to, const std::string& what)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw std::runtime_error(what + ": " + sqlite3_errmsg(to));
    int rc = SQLITE_OK;
    // Busy or locked: another connection holds a lock for a moment; try again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw std::runtime_error(what + ": " + sqlite3_errstr(rc));
}

std::string firstText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    std::string text;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && sqlite3_column_text(statement, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    if (!error.empty()) throw std::runtime_error(error);
    return text;
}

// The tables (by name), views and triggers (by their whole text) of a schema.
using SchemaObjects = std::set<std::string>;
constexpr const char* kSchemaObjectsQuery =
    "SELECT type, name, CASE WHEN type = 'table' THEN '' ELSE COALESCE(sql, '') END FROM sqlite_master"
    " WHERE type IN ('table', 'view', 'trigger') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'";

SchemaObjects schemaObjects(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kSchemaObjectsQuery, -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    SchemaObjects objects;
    const auto column = [&](int i) {
        const auto* text = sqlite3_column_text(statement, i);
        return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
    };
    while (sqlite3_step(statement) == SQLITE_ROW) objects.insert(column(0) + " " + column(1) + "\n" + column(2));
    sqlite3_finalize(statement);
    return objects;
}

SchemaObjects schemaObjects(soci::session& sql)
{
    SchemaObjects objects;
    soci::rowset<soci::row> rows = sql.prepare << kSchemaObjectsQuery;
    for (const auto& row : rows)
        objects.insert(row.get<std::string>(0) + " " + row.get<std::string>(1) + "\n" + row.get<std::string>(2));
    return objects;
}

// Ours as the migrations up to `version` make it, on an empty database in memory.
SchemaObjects ourSchemaAt(int version)
{
    std::vector<Migration> steps;
    for (const auto& m : schemaMigrations())
        if (m.version <= version) steps.push_back(m);
    const auto sql = openMemoryDatabase();
    applyMigrations(*sql, steps);
    return schemaObjects(*sql);
}

// What in a backup our schema of its version does not hold: a table, view or trigger of
// someone else's (a trigger or view runs its own SQL inside the server once restored).
std::string foreignSchemaObject(sqlite3* db, int version)
{
    const SchemaObjects ours = ourSchemaAt(version);
    for (const auto& object : schemaObjects(db))
        if (!ours.contains(object)) return object.substr(0, object.find('\n'));
    return {};
}

int knownSchemaVersion()
{
    const auto& steps = schemaMigrations();
    return steps.empty() ? 0 : steps.back().version;
}

bool isScheduledBackupName(const std::string& name)
{
    return name.size() == std::string("durnak-YYYYMMDD-HHMMSS.db").size() && name.rfind("durnak-", 0) == 0 &&
           name.ends_with(".db");
}

// The server's backups in `folder`, oldest first (their names sort by time).
std::vector<fs::path> scheduledBackups(const fs::path& folder)
{
    std::vector<fs::path> backups;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && isScheduledBackupName(entry.path().filename().string()))
            backups.push_back(entry.path());
    std::sort(backups.begin(), backups.end());
    return backups;
}

// "durnak-20261213-094500.db" and the like, in UTC so the names sort by time.
std::string stampedName(const std::string& prefix, std::chrono::system_clock::time_point now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return prefix + stamp + ".db";
}

fs::path markPath(const std::string& database)
{
    std::error_code error;
    const fs::path real = fs::weakly_canonical(database, error);  // one mark whatever path names it
    return (error ? fs::path(database) : real).string() + "-server.lock";
}

int openMark(const std::string& database)
{
    return ::open(markPath(database).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

// Holds the restore's exclusive lock on the mark until it ends.
class RestoreLock {
public:
    explicit RestoreLock(const std::string& database) : fd_(openMark(database))
    {
        if (fd_ < 0) return;  // a folder without write access: no server can run there either
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw std::runtime_error("geri yükleme yapılmadı: sunucu bu veritabanıyla çalışıyor (" + database +
                                     "). Önce sunucuyu durdurun (systemctl stop durnak-server), geri yükleyin, "
                                     "sonra yeniden başlatın.");
        }
    }
    ~RestoreLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    RestoreLock(const RestoreLock&) = delete;
    RestoreLock& operator=(const RestoreLock&) = delete;

private:
    int fd_;
};

// A copy of the database a restore is about to replace, beside it; nullopt when there is
// nothing to keep. A file SQLite cannot read is copied as it is.
std::optional<fs::path> keepReplaced(const std::string& target, std::chrono::system_clock::time_point now)
{
    std::error_code error;
    if (!fs::is_regular_file(target, error) || fs::file_size(target, error) == 0) return std::nullopt;
    const fs::path path(target);
    const fs::path copy = path.parent_path() / stampedName(path.stem().string() + "-geri-yukleme-oncesi-", now);
    try {
        backupDatabase(target, copy);
    } catch (const std::exception&) {
        if (!fs::copy_file(target, copy, fs::copy_options::overwrite_existing, error))
            throw std::runtime_error("geri yükleme yapılmadı: değiştirilecek veritabanının kopyası alınamadı (" +
                                     copy.string() + ": " + error.message() + ")");
    }
    return copy;
}

} // namespace

ServerMark::ServerMark(const std::string& database) : fd_(openMark(database))
{
    if (fd_ < 0) return;  // the database's folder refuses files: SQLite says so soon enough
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("a restore of " + database + " is running; start the server when it is done");
    }
}

ServerMark::~ServerMark()
{
    if (fd_ >= 0) ::close(fd_);
}

void checkBackupFolder(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("backup_dir " + folder.string() + " cannot be made: " + error.message());
    const fs::path probe = folder / ".durnak-yazma-denemesi";
    {
        std::ofstream out(probe, std::ios::trunc);
        out << "x";
        out.flush();
        if (!out) {
            const std::string reason = std::strerror(errno);
            fs::remove(probe, error);
            throw std::runtime_error("backup_dir " + folder.string() + " cannot be written: " + reason);
        }
    }
    fs::remove(probe, error);
}

void backupDatabase(const std::string& source, const fs::path& target)
{
    const fs::path partial = target.string() + ".partial";
    std::error_code ignored;
    fs::remove(partial, ignored);
    try {
        Database from = open(source, SQLITE_OPEN_READONLY);
        {
            // A backup holds every password hash and customer: readable by its owner alone,
            // from its first byte (SQLite gives its journal the same mode).
            const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("yedek alınamadı: " + partial.string() + ": " + std::strerror(errno));
            ::close(fd);
            Database to = open(partial.string(), SQLITE_OPEN_READWRITE);
            copyPages(from.get(), to.get(), "yedek alınamadı");
            // A backup is one self-contained file: no journal beside it.
            if (sqlite3_exec(to.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("yedek alınamadı: ") + sqlite3_errmsg(to.get()));
        }
        fs::rename(partial, target);
    } catch (...) {
        fs::remove(partial, ignored);
        throw;
    }
}

std::string restoreRefusal(const fs::path& backup)
{
    std::error_code error;
    if (!fs::is_regular_file(backup, error)) return "yedek dosyası bulunamadı: " + backup.string();
    try {
        Database db = open(backup.string(), SQLITE_OPEN_READONLY);
        const std::string integrity = firstText(db.get(), "PRAGMA integrity_check");
        if (integrity != "ok") return "yedek dosyası bozuk (integrity_check: " + integrity + ")";
        const std::string hasVersion =
            firstText(db.get(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
        if (hasVersion != "1") return "bu dosya bir Durnak B2B veritabanı değil (şema sürümü yok)";
        const int version = std::stoi(firstText(db.get(), "SELECT COALESCE(MAX(version), 0) FROM schema_version"));
        if (version <= 0) return "yedeğin şema sürümü boş";
        if (version > knownSchemaVersion())
            return "yedeğin şema sürümü (" + std::to_string(version) + ") bu programın bildiğinden (" +
                   std::to_string(knownSchemaVersion()) + ") yeni; önce programı güncelleyin";
        if (const std::string foreign = foreignSchemaObject(db.get(), version); !foreign.empty())
            return "yedekte bu programın şemasında olmayan bir nesne var (" + foreign + "); geri yüklenmez";
    } catch (const std::exception& e) {
        return "yedek dosyası okunamadı: " + std::string(e.what());
    }
    return {};
}

std::optional<fs::path> restoreDatabase(const fs::path& backup, const std::string& target,
                                        std::chrono::system_clock::time_point now)
{
    if (const std::string refusal = restoreRefusal(backup); !refusal.empty())
        throw std::runtime_error("geri yükleme yapılmadı: " + refusal);
    RestoreLock lock(target);
    const auto kept = keepReplaced(target, now);
    Database from = open(backup.string(), SQLITE_OPEN_READONLY);
    Database to = open(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    copyPages(from.get(), to.get(), "geri yükleme yapılamadı");
    // The server runs its database in WAL mode; the copy came in rollback mode.
    sqlite3_exec(to.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    return kept;
}

fs::path takeScheduledBackup(const std::string& database, const fs::path& folder, std::size_t keep,
                             std::chrono::system_clock::time_point now)
{
    fs::create_directories(folder);
    const fs::path target = folder / stampedName("durnak-", now);
    backupDatabase(database, target);

    // The names sort by time; the oldest beyond `keep` go.
    const auto backups = scheduledBackups(folder);
    const std::size_t excess = backups.size() > keep ? backups.size() - keep : 0;
    for (std::size_t i = 0; i < excess; ++i) fs::remove(backups[i]);
    return target;
}

std::optional<fs::file_time_type> newestScheduledBackup(const fs::path& folder)
{
    const auto backups = scheduledBackups(folder);
    if (backups.empty()) return std::nullopt;
    std::error_code error;
    const auto written = fs::last_write_time(backups.back(), error);
    if (error) return std::nullopt;
    return written;
}

} // namespace durnak::server::ops
