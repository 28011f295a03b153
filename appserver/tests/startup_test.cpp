// What the operator sees when the server cannot start: one log line naming the file, the
// line and the key, and exit code 2 (systemd does not restart a unit for a bad config in a loop
// without it being logged).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "demo_database.hpp"
#include "integration.hpp"

namespace durnak::testing {
namespace {

TEST(Startup, AConfigurationErrorNamesTheFileTheLineAndTheKey)
{
    const struct {
        const char* text;
        std::string expected;  // after "<file>:"
    } cases[] = {
        {"[server]\nport = 9090\nweb_prot = 8080\n", "3: bilinmeyen ayar 'web_prot'"},
        {"# durnak\n\nbackup_keep = 0\n", "3: backup_keep: 1 ile 100000 arasında bir tam sayı bekleniyor"},
        {"metrics_allow = 127.0.0.1, yerel\n", "1: metrics_allow: not an address or network: 'yerel'"},
    };
    for (const auto& c : cases) {
        ConfigFile config(c.text);
        try {
            ServerProcess server(withArgs({"--config", config.path()}));
            ADD_FAILURE() << "started with " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("exited with code 2"), std::string::npos) << what;
            EXPECT_NE(what.find("error: ayar hatası: " + config.path() + ":" + c.expected), std::string::npos)
                << what;
            // One line for the one event.
            const auto at = what.find("ayar hatası");
            EXPECT_EQ(what.find('\n', at), what.rfind('\n')) << what;
        }
    }
}

// A port another program holds is named in the one line that stops the start.
TEST(Startup, APortInUseIsNamed)
{
    ServerProcess first;
    const std::string port = std::to_string(first.port());
    try {
        ServerProcess second(withArgs({"--port", port}));
        ADD_FAILURE() << "a second server started on port " << port;
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("error: sunucu başlatılamadı: çağrı portu " + port + " (127.0.0.1) kullanımda"),
                  std::string::npos)
            << what;
        EXPECT_NE(what.find("port ayarıyla başka bir port verin"), std::string::npos) << what;
    }
}

// A mistyped database path stops the start with the path and the way to make a database;
// nothing is created there, not even the lock beside it. An initialised one starts as it is.
TEST(Startup, RefusesADatabaseThatIsNotThereUnlessAskedToCreateIt)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                         ("durnak-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto missing = (folder / "yanlis.db").string();
    const auto empty = (folder / "bos.db").string();
    std::ofstream(empty).flush();
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        {missing, "veritabanı bulunamadı: " + missing + ". "},
        {empty, empty + " bir Durnak veritabanı değil (şema yok). "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ServerOptions options = withDatabase(c.path);
        options.createDatabase = false;
        try {
            ServerProcess server(options);
            ADD_FAILURE() << "started on " << c.path;
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("exited with code 1"), std::string::npos) << what;
            EXPECT_NE(what.find(c.said), std::string::npos) << what;
            EXPECT_NE(what.find("--create-db"), std::string::npos) << what;
            EXPECT_NE(what.find("durnak-admin --db " + c.path + " init"), std::string::npos) << what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(missing + "-server.lock"));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);

    const std::string init = "'" + adminBinaryPath() + "' --db '" + missing + "' init >/dev/null";
    ASSERT_EQ(std::system(init.c_str()), 0);
    ServerOptions options = withDatabase(missing);
    options.createDatabase = false;
    ServerProcess server(options);
    expectServerAnswers(server.port(), server.transport());
    server.stop();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace durnak::testing
