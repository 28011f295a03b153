// durnak-admin's own command line: finding a command, its usage, and what it refuses before
// it touches a database.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_database.hpp"

namespace durnak::testing {
namespace {

namespace fs = std::filesystem;

// A throw-away folder for the databases of one test.
struct Folder {
    fs::path path = fs::path(::testing::TempDir()) /
                    ("durnak-admin-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Folder()
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string db(const std::string& name = "durnak.db") const { return (path / name).string(); }
};

// Every command of the tool.
const std::vector<std::string> kCommands = {
    "init", "seed", "users", "add-user", "set-password", "bind-workstation", "unbind-workstation",
    "this-machine-id", "customers", "add-customer", "set-discounts", "set-credit", "add-rep", "set-marquee",
    "set-banner", "clear-banner", "add-screen", "import-csv", "backup", "restore", "status", "tls-cert",
    "requests", "approve-request", "reject-request", "publish-setup", "signing-key", "mail-queue",
    "mail-retry", "notify", "api-key", "shipping", "export", "import", "help", "user"};

TEST(AdminCommands, HelpListsEveryCommandAndShowsOneOnRequest)
{
    const AdminOutcome all = runAdminLine("help");
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out.rfind("durnak-admin --db PATH <komut>", 0), 0u) << all.out;
    for (const std::string& command : kCommands) {
        SCOPED_TRACE(command);
        EXPECT_NE(all.out.find("\n  " + command + " "), std::string::npos);
        const AdminOutcome one = runAdminLine("help " + command);
        EXPECT_EQ(one.exitCode, 0) << one.err;
        // Its own lines as the whole list shows them, and no other command's.
        EXPECT_EQ(one.out.rfind("  " + command + " ", 0), 0u) << one.out;
        EXPECT_EQ(all.out.find(one.out), all.out.find("\n  " + command + " ") + 1) << one.out;
        for (const std::string& other : kCommands) {
            if (other == command) continue;
            EXPECT_EQ(one.out.find("\n  " + other + " "), std::string::npos) << one.out;
        }
    }
}

TEST(AdminCommands, RefusalsBeforeAndAfterOpeningTheDatabase)
{
    const Folder folder;
    runAdmin(folder.db(), "init");
    struct Case {
        const char* name;
        std::string words;
        int exitCode;
        const char* says;  // in the output or the error stream
    };
    const Case cases[] = {
        {"no command prints the usage", "", 2, "durnak-admin --db PATH <komut>"},
        {"unknown command", "--db '" + folder.db() + "' gonder", 2, "bilinmeyen komut: gonder"},
        {"unknown command in help", "help gonder", 2, "bilinmeyen komut: gonder"},
        {"database command without --db", "users", 2, "--db PATH gerekli"},
        {"backup without --db", "backup x.db", 2, "--db PATH gerekli"},
        {"missing option", "--db '" + folder.db() + "' add-rep --name Ali", 1, "--id gerekli"},
        {"number expected", "--db '" + folder.db() + "' add-rep --id on --name Ali", 1, "--id sayı olmalı: on"},
        {"int overflow", "--db '" + folder.db() + "' set-discounts --carino 99999999999 --disc 5", 1,
         "--carino sayı olmalı"},
        {"missing word", "--db '" + folder.db() + "' set-marquee", 1, "set-marquee METİN"},
        {"discounts of no customer", "--db '" + folder.db() + "' set-discounts --carino 4242 --disc 5", 1,
         "cari yok: 4242"},
        {"credit of no customer", "--db '" + folder.db() + "' set-credit --carino 4242 --limit yok", 1,
         "cari yok: 4242"},
        // A user no call could serve: a customer's staff without the customer, a regional
        // representative without his number, either of them unknown.
        {"customer user without customer", "--db '" + folder.db() + "' add-user --username ALI --password GIZLI1 --type 3",
         1, "--carino gerekli"},
        {"regional representative without number",
         "--db '" + folder.db() + "' add-user --username ALI --password GIZLI1 --type 2", 1, "--rep"},
        {"user of no customer",
         "--db '" + folder.db() + "' add-user --username ALI --password GIZLI1 --type 4 --carino 4242", 1,
         "cari yok: 4242"},
        {"user of no representative",
         "--db '" + folder.db() + "' add-user --username ALI --password GIZLI1 --type 2 --rep 77", 1,
         "temsilci yok: 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminOutcome outcome = runAdminLine(c.words);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.out << outcome.err;
        EXPECT_NE((outcome.out + outcome.err).find(c.says), std::string::npos) << outcome.out << outcome.err;
    }
}

// The demo accounts' passwords are printed where they open the demo accounts, nowhere else.
TEST(AdminCommands, UsersShowsDemoPasswordsOnlyOnTheDemoDatabase)
{
    const Folder folder;
    runAdmin(folder.db(), "init");
    runAdmin(folder.db(), "add-user --username DEMO --password BASKA1 --type 1");
    const std::string own = runAdmin(folder.db(), "users");
    EXPECT_NE(own.find("DEMO"), std::string::npos) << own;
    EXPECT_EQ(own.find("Demo şifreleri"), std::string::npos) << own;
    EXPECT_EQ(own.find("/ DEMO"), std::string::npos) << own;
    const std::string demo = runAdmin(seededDatabaseCopy(), "users");
    EXPECT_NE(demo.find("Demo şifreleri"), std::string::npos) << demo;
    EXPECT_NE(demo.find("TEMSILCI / DEMO"), std::string::npos) << demo;
}

// A mistyped --db used to become a new empty database that then took the command; only init
// makes one now. Without --db the tool works on the database of the server's settings.
TEST(AdminCommands, OnlyInitMakesADatabaseAndTheSettingsNameTheDefault)
{
    const Folder folder;
    const std::string typo = folder.db("durnka.db");
    const AdminOutcome added =
        runAdminLine("--db '" + typo + "' add-user --username KAYA --password GIZLI1 --type 1");
    EXPECT_EQ(added.exitCode, 1) << added.out;
    EXPECT_NE(added.err.find("veritabanı bulunamadı: " + typo), std::string::npos) << added.err;
    EXPECT_NE(added.err.find("init"), std::string::npos) << added.err;
    EXPECT_EQ(added.out.find("kullanıcı eklendi"), std::string::npos) << added.out;
    EXPECT_FALSE(fs::exists(typo));

    const std::string foreign = folder.db("bos.db");
    std::ofstream(foreign).flush();  // an empty file: no schema of ours
    const AdminOutcome empty = runAdminLine("--db '" + foreign + "' users");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("bir Durnak veritabanı değil"), std::string::npos) << empty.err;

    runAdmin(folder.db(), "init");
    const std::string settings = (folder.path / "durnak-server.ini").string();
    std::ofstream(settings) << "[server]\ndatabase = " << folder.db() << "\n";
    const AdminOutcome viaSettings =
        runAdminLine("--config '" + settings + "' add-user --username KAYA --password GIZLI1 --type 1");
    EXPECT_EQ(viaSettings.exitCode, 0) << viaSettings.err;
    EXPECT_NE(runAdmin(folder.db(), "users").find("KAYA"), std::string::npos);
}

// Each command says what it did; a failing statement says why without its text.
TEST(AdminCommands, SayWhatTheyDidAndNeverShowAStatement)
{
    const Folder folder;
    runAdmin(folder.db(), "init");
    const std::string db = "--db '" + folder.db() + "' ";
    struct Case {
        std::string words;
        const char* says;
    };
    const Case done[] = {
        {db + "add-customer --carino 5001 --code 120.01 --name Deneme --disc 10,5", "cari eklendi: 5001 120.01 Deneme"},
        {db + "set-discounts --carino 5001 --disc 12.5", "5001: iskonto 12,5"},
        {db + "add-rep --id 7 --name Ali", "temsilci eklendi: 7 Ali"},
        {db + "unbind-workstation --computer-id PC-1", "PC-1: bağlı kullanıcı kaldırıldı"},
    };
    for (const Case& c : done) {
        const AdminOutcome outcome = runAdminLine(c.words);
        EXPECT_EQ(outcome.exitCode, 0) << c.words << outcome.err;
        EXPECT_NE(outcome.out.find(c.says), std::string::npos) << c.words << ": " << outcome.out;
    }
    const AdminOutcome twice = runAdminLine(db + "add-customer --carino 5001 --code 120.02 --name Yine");
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.err.find("veritabanı işlemi yapılamadı"), std::string::npos) << twice.err;
    EXPECT_EQ(twice.err.find("INSERT"), std::string::npos) << twice.err;
}

TEST(AdminCommands, AnUnknownCommandLeavesNoDatabaseBehind)
{
    const Folder folder;
    const AdminOutcome outcome = runAdminLine("--db '" + folder.db("typo.db") + "' inti");
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_FALSE(fs::exists(folder.db("typo.db")));
}

TEST(AdminCommands, CommandsWithoutDatabaseRunWithoutOne)
{
    const Folder folder;
    const AdminOutcome id = runAdminLine("this-machine-id");
    EXPECT_EQ(id.exitCode, 0) << id.err;
    EXPECT_FALSE(id.out.empty());
    const AdminOutcome key = runAdminLine("signing-key create --out '" + (folder.path / "keys").string() + "'");
    EXPECT_EQ(key.exitCode, 0) << key.err;
    EXPECT_TRUE(fs::exists(folder.path / "keys" / "kurulum-imza.key"));
}

// A flag takes no value: the option after it is read as itself, whatever the order.
TEST(AdminCommands, FlagsLeaveTheNextWordAlone)
{
    const Folder folder;
    runAdmin(folder.db(), "init");
    const AdminOutcome requests = runAdminLine("requests --all --db '" + folder.db() + "'");
    EXPECT_EQ(requests.exitCode, 0) << requests.err;
    EXPECT_NE(requests.out.find("istek yok"), std::string::npos) << requests.out;
    const AdminOutcome bind = runAdminLine("bind-workstation --this-machine --user nobody --db '" + folder.db() + "'");
    EXPECT_EQ(bind.exitCode, 1);
    EXPECT_NE(bind.err.find("kullanıcı yok: nobody"), std::string::npos) << bind.err;
}

// "--scope a --scope b" as a dealer types it gives both scopes, not only the last one.
TEST(AdminCommands, ARepeatedScopeAddsToTheList)
{
    const Folder folder;
    runAdmin(folder.db(), "init");
    const AdminOutcome created =
        runAdminLine("--db '" + folder.db() + "' api-key create --name erp --scope orders:read --scope catalogue:write");
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const std::string listed = runAdmin(folder.db(), "api-key list");
    EXPECT_NE(listed.find("orders:read"), std::string::npos) << listed;
    EXPECT_NE(listed.find("catalogue:write"), std::string::npos) << listed;
}

// A password given to the tool need not stand on its command line, where every user of the
// machine can read it: the environment, standard input, or a prompt; on the command line it
// still works, with a warning. `users` shows the demo password only while it opens the account.
TEST(AdminCommands, PasswordsComeFromTheEnvironmentStandardInputOrTheCommandLineWithAWarning)
{
    const Folder folder;
    const std::string db = seededDatabaseCopy();
    const auto demoOpens = [&] { return runAdmin(db, "users").find("DEMO / DEMO") != std::string::npos; };
    ASSERT_TRUE(demoOpens());
    const std::string base = "--db '" + db + "' set-password --username DEMO";
    const auto input = [&](const std::string& text) {
        const std::string file = folder.db("girdi.txt");
        std::ofstream(file) << text;
        return " < '" + file + "'";
    };
    const std::string visible = "görülebilir";

    ::setenv("DURNAK_ADMIN_PASSWORD", "ORTAM1", 1);
    AdminOutcome run = runAdminLine(base + input(""));
    ::unsetenv("DURNAK_ADMIN_PASSWORD");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find(visible), std::string::npos) << run.err;
    EXPECT_FALSE(demoOpens());

    run = runAdminLine(base + " --password-stdin" + input("DEMO\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find(visible), std::string::npos) << run.err;
    EXPECT_TRUE(demoOpens());

    run = runAdminLine(base + " --password KOMUT1" + input(""));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(visible), std::string::npos) << run.err;
    EXPECT_FALSE(demoOpens());

    // Nothing given and no terminal to ask on: refused, nothing changed.
    runAdmin(db, "set-password --username DEMO --password DEMO");
    for (const std::string& missing : {input(""), " --password-stdin" + input("")}) {
        run = runAdminLine(base + missing);
        EXPECT_EQ(run.exitCode, 1) << missing;
        EXPECT_NE(run.err.find("--password"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(demoOpens());
}

// A database address with its password: from DURNAK_DB or standard input without a word; on
// the command line with the warning.
TEST(AdminCommands, ADatabaseAddressComesFromTheEnvironmentOrStandardInput)
{
    const Folder folder;
    const std::string db = folder.db();
    runAdmin(db, "init");
    ::setenv("DURNAK_DB", db.c_str(), 1);
    AdminOutcome run = runAdminLine("users");
    ::unsetenv("DURNAK_DB");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string file = folder.db("adres.txt");
    std::ofstream(file) << db << "\n";
    run = runAdminLine("--db-stdin users < '" + file + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    run = runAdminLine("--db 'postgresql://durnak:gizli@127.0.0.1:1/yok' users");
    EXPECT_NE(run.err.find("görülebilir"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("gizli"), std::string::npos) << run.err;
}

} // namespace
} // namespace durnak::testing
