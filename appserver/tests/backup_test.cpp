// Backups of a running server's database: taken while clients order, put back after checks,
// and the server's own rotation of them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "domain_fixture.hpp"
#include "ops/backup.hpp"

namespace durnak::testing {
namespace {

namespace fs = std::filesystem;
using protocol::Value;
using Clock = std::chrono::steady_clock;

// A folder of the test's own, removed afterwards.
struct TempFolder {
    // The folder name joins the process id and the running test's name, so concurrent test
    // processes and separate tests each get a folder of their own.
    fs::path path = fs::path(::testing::TempDir()) /
                    ("durnak-backup-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempFolder() { fs::create_directories(path); }
    ~TempFolder()
    {
        // The error_code overload of remove_all does not throw, so cleanup cannot throw from the
        // destructor, and a failed removal is ignored.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The sales representative acting for one customer, as the client sends it.
Value repSession(std::int32_t carino)
{
    // Starts from the demo session and overwrites the representative's fields with the given
    // customer number; the resulting Value is passed as the first parameter of every call made for
    // that customer.
    auto s = demoSession();
    s.FBILGISAYARID = kRepComputerId;
    s.FSirano = 1;
    s.FADI = "TEMSILCI";
    s.FMusteriTipi = 1;
    s.FCARINO = carino;
    return protocol::toValue(s);
}

// The note is unique per client and iteration. The time is taken after the server's answer
// arrived, so a time earlier than the backup's start means the order was confirmed before the
// backup began.
struct Acknowledged {
    std::string note;
    Clock::time_point at;
};

// Twenty clients place orders in a loop, and the backup is taken only once at least forty are
// acknowledged. Every order acknowledged before the backup began must then be whole in the
// restored copy, and orders must keep being acknowledged after the backup ends.
TEST(Backup, TakenWhileClientsOrderHoldsEveryOrderAcknowledgedBeforeIt)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    ServerProcess server(withDatabase(db));
    const std::uint16_t port = server.port();
    callMethod(port, "SepetVer2", {Value(1001)});  // signs the representative in once

    // The mutex guards acknowledged, stop ends every client loop, and failures counts exceptions,
    // which the test requires to stay at zero.
    constexpr int kClients = 20;
    std::mutex mutex;
    std::vector<Acknowledged> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k) {
        // The threads capture locals by reference; this holds because every thread is joined
        // before those locals go out of scope.
        clients.emplace_back([&, k] {
            const std::int32_t carino = 1001 + k;  // a basket of its own per client
            const Value session = repSession(carino);
            // Each iteration opens a new connection, so connections keep starting and ending while
            // the backup runs.
            for (int i = 0; !stop; ++i) {
                try {
                    TestClient client(port);
                    rememberToken(port, 1, client.hello(signedInHello(port, 1)));
                    // Two stock numbers per order, one in 1..50 and one in 60..109, so they never
                    // coincide and each order has two lines. For example, k=3 and i=4 give 1+7=8
                    // and 60+(28+3)%50=91.
                    for (std::int32_t stokno : {1 + (i + k) % 50, 60 + (i * 7 + k) % 50})
                        client.call("TServerMethods1.SepetEkle2",
                                    {session, Value(carino), Value(stokno), Value(""), Value(""), Value(2.0),
                                     Value(20.0), Value(1.0), Value(0.0), Value(1), Value(0), Value(0.0),
                                     Value(0.0), Value(0.0)});
                    const std::string note = "yedek " + std::to_string(k) + "-" + std::to_string(i);
                    const auto answer = client.call("TServerMethods1.SiparisKaydet",
                                                    {session, Value(carino), Value(2), Value(1), Value(note),
                                                     Value(1), Value(1)});
                    // Only an answer whose last value is true counts as acknowledged. Any other
                    // answer is neither recorded nor counted as a failure.
                    if (answer.back() == Value(true)) {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back({note, Clock::now()});
                    }
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    auto count = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    // Waits up to 6000 × 10 ms, about a minute, for forty acknowledged orders, so the backup
    // starts with a known minimum already confirmed and orders still in flight.
    for (int waited = 0; count() < 2 * kClients && waited < 6000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const fs::path backup = folder.path / "yedek.db";
    // The start time is taken before the backup command runs, so every order stamped earlier was
    // confirmed before the backup began.
    const auto backupBegan = Clock::now();
    runAdmin(db, "backup '" + backup.string() + "'");
    // The count is taken right after the backup returns and compared after the 200 ms pause, to
    // show that ordering went on while the backup ran.
    const std::size_t duringBackup = count();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // orders go on after it
    stop = true;
    for (auto& t : clients) t.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_GE(duringBackup, static_cast<std::size_t>(2 * kClients));
    EXPECT_GT(count(), duringBackup) << "the server stopped taking orders during the backup";

    const std::string restored = (folder.path / "geri.db").string();
    // The restore goes into a new file beside the backup, not into the live database, which the
    // server still has open.
    runAdmin(restored, "restore '" + backup.string() + "'");
    EXPECT_EQ(queryInt(restored, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
    int before = 0;
    for (const auto& order : acknowledged) {
        // Orders acknowledged after the backup began may or may not be in the copy, so only
        // earlier ones are checked.
        if (order.at >= backupBegan) continue;
        ++before;
        // The note is placed in the SQL as it stands. It holds only letters, digits, spaces and a
        // dash, so it needs no quoting.
        const std::string where = " WHERE customer_note = '" + order.note + "'";
        ASSERT_EQ(queryInt(restored, "SELECT COUNT(*) FROM orders" + where), 1) << order.note;
        // Two lines per order, matching the two stock numbers each client adds before ordering.
        EXPECT_EQ(queryInt(restored, "SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id" + where),
                  2)
            << order.note;
        // An order whose total differs from its lines' net plus VAT by more than 0.02 would mean
        // lines were missing or altered in the copy.
        EXPECT_EQ(queryInt(restored, "SELECT COUNT(*) FROM orders o" + where +
                                         " AND ABS(o.total - (SELECT SUM(net + vat_amount) FROM order_lines l"
                                         " WHERE l.order_id = o.id)) > 0.02"),
                  0)
            << order.note;
    }
    // The wait loop reached forty acknowledged orders before the backup's start was taken, so at
    // least forty carry earlier times, unless that wait timed out.
    EXPECT_GE(before, 2 * kClients);
    // Nothing of an order is in the copy without the rest of it.
    EXPECT_EQ(queryInt(restored, "SELECT COUNT(*) FROM orders o WHERE NOT EXISTS"
                                 " (SELECT 1 FROM order_lines l WHERE l.order_id = o.id)"),
              0);

    // The restored database serves.
    ServerProcess again(withDatabase(restored));
    // The restored copy answers the same call that signed the representative in at the start.
    EXPECT_NO_THROW(callMethod(again.port(), "SepetVer2", {Value(1001)}));
}

// sqlite3_open creates the file if it is absent, which is how the foreign file is made from
// nothing. sqlite3_exec runs every statement in the string. A failed ASSERT here returns only from
// this helper.
void execute(const std::string& db, const std::string& sql)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    sqlite3_close(handle);
}

// Each crafted file is offered to restore and must be refused with the general refusal text plus
// its own reason. The live database keeps its orders, and none of the crafted objects enter it.
TEST(Backup, RestoreRefusesWhatItCannotTrustAndLeavesTheDatabaseAlone)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    const std::string good = (folder.path / "iyi.db").string();
    // Every crafted file except the foreign and missing ones is a copy of this good backup, so it
    // differs from an acceptable file only by its one change.
    runAdmin(db, "backup '" + good + "'");

    const std::string newer = (folder.path / "yeni.db").string();
    fs::copy_file(good, newer);
    // A schema_version row higher than any version the server knows.
    execute(newer, "INSERT INTO schema_version (version, name) VALUES (999999, 'gelecek')");
    const std::string foreign = (folder.path / "yabanci.db").string();
    execute(foreign, "CREATE TABLE t (x INTEGER)");
    const std::string damaged = (folder.path / "bozuk.db").string();
    {
        // Pages past the first overwritten: the header still reads as SQLite.
        fs::copy_file(good, damaged);
        // Opening for both input and output keeps the file from being truncated. The write starts
        // at byte 12288 and puts 16384 copies of one byte over what follows.
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096 * 3);
        const std::string junk(4096 * 4, '\x5a');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // This path is never created.
    const std::string missing = (folder.path / "yok.db").string();
    // Our schema with something of someone else's: run inside the server once restored.
    const auto withExtra = [&](const char* name, const std::string& sql) {
        const std::string file = (folder.path / name).string();
        fs::copy_file(good, file);
        execute(file, sql);
        return file;
    };
    const std::string trigger = withExtra("tetik.db", "CREATE TRIGGER sizinti AFTER INSERT ON orders BEGIN"
                                                      " UPDATE users SET password_hash = 'x'; END");
    const std::string view = withExtra("gorunum.db", "CREATE VIEW butun_sifreler AS SELECT password_hash FROM users");
    const std::string table = withExtra("tablo.db", "CREATE TABLE ek_tablo (x INTEGER)");
    // A trigger of ours by name, its body replaced.
    const std::string replaced = [&] {
        const std::string file = (folder.path / "degisik.db").string();
        fs::copy_file(good, file);
        sqlite3* handle = nullptr;
        sqlite3_open(file.c_str(), &handle);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(handle, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' LIMIT 1", -1, &st,
                           nullptr);
        std::string name, on;
        if (sqlite3_step(st) == SQLITE_ROW) {
            name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            on = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        }
        sqlite3_finalize(st);
        sqlite3_close(handle);
        // With no trigger found, name stays empty and the DROP statement below fails inside
        // execute.
        EXPECT_FALSE(name.empty()) << "our schema has no trigger to replace";
        execute(file, "DROP TRIGGER " + name + "; CREATE TRIGGER " + name + " AFTER INSERT ON " + on +
                          " BEGIN UPDATE users SET active = 0; END");
        return file;
    }();

    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {trigger, "trigger sizinti"},
        {view, "view butun_sifreler"},
        {table, "table ek_tablo"},
        {replaced, "trigger "},
        {newer, "şema sürümü (999999)"},
        {foreign, "Durnak B2B veritabanı değil"},
        {damaged, "bozuk"},
        {missing, "bulunamadı"},
    };
    // Counted before the refusals and compared after them, to show that no refused file replaced
    // the database.
    const long long orders = queryInt(db, "SELECT COUNT(*) FROM orders");
    for (const auto& c : cases) {
        try {
            // runAdmin is expected to throw runtime_error on a refusal; if it returns, the file
            // was restored.
            runAdmin(db, "restore '" + c.file + "'");
            ADD_FAILURE() << c.file << " was restored";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("geri yükleme yapılmadı"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM orders"), orders);
    // None of the names added by the crafted files is in the live database, so nothing of them was
    // copied or run.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('sizinti', 'butun_sifreler', 'ek_tablo')"),
              0);
    // After every refusal, the good backup still restores.
    EXPECT_NO_THROW(runAdmin(db, "restore '" + good + "'"));
}

// A backup holds every password hash and customer: its owner alone may read it.
TEST(Backup, BackupsAreReadableByTheirOwnerAlone)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    const auto byHand = folder.path / "elle.db";
    runAdmin(db, "backup '" + byHand.string() + "'");
    // Judging by the next test, 3 is the number of scheduled backups kept; the call returns the
    // path of the file it made.
    const auto scheduled = server::ops::takeScheduledBackup(db, folder.path / "yedekler", 3,
                                                            std::chrono::system_clock::now());
    for (const auto& file : {byHand, scheduled}) {
        const auto mode = fs::status(file).permissions();
        // No group or other bits may be set, and the owner must be able to read the file.
        EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << file;
        EXPECT_EQ(mode & fs::perms::owner_read, fs::perms::owner_read) << file;
    }
}

TEST(Backup, ScheduledBackupsKeepTheNewest)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    // A fixed instant, not the current time, so the five backup times, one hour apart, are known
    // in advance.
    const auto start = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365 * 56));
    std::vector<fs::path> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(server::ops::takeScheduledBackup(db, folder.path / "yedekler", 3, start + std::chrono::hours(i)));
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder.path / "yedekler")) left.push_back(entry.path());
    // The check assumes the file names sort in the order the backups were taken. Then the three
    // left must be the last three made.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<fs::path>(made.end() - 3, made.end()));
    // An empty refusal string means restoreRefusal accepts the file.
    EXPECT_EQ(server::ops::restoreRefusal(left.back()), "");
}

// Restarted more often than its backup interval (a nightly reboot), the server still backs
// up: a backup older than the interval makes the next one due at once.
TEST(Backup, ServerBacksUpAtStartWhenTheNewestBackupIsOverdue)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    const fs::path backups = folder.path / "yedekler";
    fs::create_directories(backups);
    const fs::path old = backups / "durnak-20200101-000000.db";
    server::ops::backupDatabase(db, old);
    // The backup is set to two hours old, older than the one-hour interval given below, so a
    // backup is due as soon as the server starts.
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));

    ServerProcess server(withArgs({"--db", db, "--backup-dir", backups.string(), "--backup-every", "1",
                                   "--backup-keep", "5"}));
    std::vector<fs::path> made;
    // Polls up to 3000 × 10 ms for a .db file other than the old one.
    for (int waited = 0; made.empty() && waited < 3000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& entry : fs::directory_iterator(backups))
            if (entry.path() != old && entry.path().extension() == ".db") made.push_back(entry.path());
    }
    // Exactly one new backup: the one due at start, and no second one.
    ASSERT_EQ(made.size(), 1u) << server.errorOutput();
    EXPECT_EQ(server::ops::restoreRefusal(made.front()), "");
    EXPECT_NE(server.errorOutput().find("yedek alındı: " + made.front().string()), std::string::npos)
        << server.errorOutput();
}

// A restore onto the database of a running server would be overwritten by the server's open
// connections, and whatever was written after the backup would be gone without a word.
TEST(Backup, RestoreWaitsForTheServerToStopAndKeepsWhatItReplaces)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    const fs::path backup = folder.path / "yedek.db";
    runAdmin(db, "backup '" + backup.string() + "'");
    const std::string afterBackup = "SELECT COUNT(*) FROM delivery_modes WHERE name = 'yedekten sonra'";
    // This row is written after the backup, so the live database has it and the backup does not.
    executeSql(db, "INSERT INTO delivery_modes (id, name) VALUES (99, 'yedekten sonra')");

    auto server = std::make_unique<ServerProcess>(withDatabase(db));
    // runAdminLine returns the exit code and error output instead of throwing, so the refusal's
    // texts can be checked.
    const AdminOutcome refused = runAdminLine("--db '" + db + "' restore '" + backup.string() + "'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("sunucu bu veritabanıyla çalışıyor"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Önce sunucuyu durdurun"), std::string::npos) << refused.err;
    // After the refusal the server still answers, and the row written after the backup is still
    // there.
    expectServerAnswers(server->port());
    EXPECT_EQ(queryInt(db, afterBackup), 1);

    // Destroying the ServerProcess stops the server, which the restore below needs.
    server.reset();
    const std::string restored = runAdmin(db, "restore '" + backup.string() + "'");
    EXPECT_EQ(queryInt(db, afterBackup), 0);
    const std::string keptLine = "yerine konan veritabanının kopyası: ";
    const auto at = restored.find(keptLine);
    ASSERT_NE(at, std::string::npos) << restored;
    // Takes the text after the marker up to the end of that line as the path of the kept copy.
    const std::string kept = restored.substr(at + keptLine.size(), restored.find('\n', at) - at - keptLine.size());
    EXPECT_EQ(fs::path(kept).parent_path(), fs::path(db).parent_path());
    EXPECT_EQ(server::ops::restoreRefusal(kept), "");
    // The kept copy is the database as it was before the restore, including the later row.
    EXPECT_EQ(queryInt(kept, afterBackup), 1);

    // The server starts again on the restored database.
    ServerProcess again(withDatabase(db));
    expectServerAnswers(again.port());
}

// A new installation has its first backup at its first start, and a folder that cannot take
// backups stops the start instead of failing a day later.
TEST(Backup, FirstStartTakesTheFirstBackupAndSaysWhereTheyGo)
{
    TempFolder folder;
    const std::string db = seededDatabaseCopy();
    const fs::path backups = folder.path / "yeni" / "yedekler";
    // The same arguments serve both starts. No --backup-keep is given, so the log line below
    // states a keep count of 7.
    const std::vector<std::string> every = {"--backup-dir", backups.string(), "--backup-every", "24"};
    std::vector<std::string> args = {"--db", db};
    args.insert(args.end(), every.begin(), every.end());
    {
        ServerProcess server(withArgs(args));
        bool made = false;
        for (int waited = 0; !made && waited < 3000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::error_code ignored;
            // The error_code overload is used because the backup folder may not exist yet while
            // the server is starting.
            for (const auto& entry : fs::directory_iterator(backups, ignored))
                made = made || entry.path().filename().string().rfind("durnak-", 0) == 0;
        }
        EXPECT_TRUE(made) << server.errorOutput();
        EXPECT_NE(server.errorOutput().find("yedekler her 24 saatte bir " + backups.string() +
                                            " klasörüne, en yeni 7 tanesi saklanır; orada henüz yedek yok, ilki şimdi"
                                            " alınıyor"),
                  std::string::npos)
            << server.errorOutput();
    }
    {
        // The second start finds the backup the first start made. Its log must give that backup's
        // age as zero hours and zero minutes, searched from the last-backup line onward.
        ServerProcess server(withArgs(args));
        const std::string log = server.errorOutput();
        const auto at = log.find("son yedek 20");
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_NE(log.find("(0 saat 0 dakika önce)", at), std::string::npos) << log;
    }

    const fs::path notAFolder = folder.path / "dosya";
    // A regular file, so neither it nor a path beneath it can become a folder.
    std::ofstream(notAFolder) << "x";
    for (const fs::path& unusable : {notAFolder, notAFolder / "yedekler"}) {
        SCOPED_TRACE(unusable.string());
        try {
            // The ServerProcess constructor throws runtime_error when the server fails to start;
            // its text must name the unusable folder.
            ServerProcess server(withArgs({"--db", db, "--backup-dir", unusable.string(), "--backup-every", "24"}));
            ADD_FAILURE() << "started with backups into " << unusable;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("backup_dir " + unusable.string() + " cannot be made"),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace
} // namespace durnak::testing
