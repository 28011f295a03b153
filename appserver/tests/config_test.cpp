/*
 * Tests that read server settings: key = value text parsed into a ServerConfig, command-line
 * options layered over a settings file, and the check on how outgoing mail travels.
 * applyConfigText fills an existing ServerConfig and throws ConfigError on a bad line.
 * parseCommandLine reads --config (or, failing that, the installed settings file) and then applies
 * the options on top. checkTransport is run on a finished config and throws when mail would leave
 * in clear text without the allowance. Temporary files are written under the gtest temp folder and
 * removed at the end of each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config.hpp"

namespace durnak::server {
namespace {

TEST(ConfigText, ReadsEverySettingAndSkipsCommentsAndSections)
{
    ServerConfig config;
    // Blanks around keys and values, including the CR of a CRLF ending, are trimmed. Lines
    // starting with # or ;, blank lines and bracketed section headers are skipped, so only the
    // eleven key = value lines reach the config.
    applyConfigText(config,
                    "# dealer server\n"
                    "[server]\n"
                    "  port = 9191  \r\n"
                    "; a comment\n"
                    "\n"
                    "address=127.0.0.1\n"
                    "web_port = 8081\n"
                    "database = /var/lib/durnak/durnak.db\n"
                    "idle_timeout = 5\n"
                    "push_idle_timeout = 7\n"
                    "max_connections = 10\n"
                    "frame_timeout = 9\n"
                    "max_connections_per_address = 4\n"
                    "workers = 3\n"
                    "test_methods = yes\n");
    EXPECT_EQ(config.port, 9191);
    EXPECT_EQ(config.address, "127.0.0.1");
    EXPECT_EQ(config.webPort, 8081);
    EXPECT_EQ(config.databasePath, "/var/lib/durnak/durnak.db");
    // Time-outs are whole seconds, stored as std::chrono::seconds.
    EXPECT_EQ(config.idleTimeout, std::chrono::seconds(5));
    EXPECT_EQ(config.pushIdleTimeout, std::chrono::seconds(7));
    EXPECT_EQ(config.maxConnections, 10u);
    EXPECT_EQ(config.frameTimeout, std::chrono::seconds(9));
    EXPECT_EQ(config.maxConnectionsPerAddress, 4u);
    EXPECT_EQ(config.workerThreads, 3u);
    // "yes" counts as true here, while the "flag" case below shows "maybe" is refused.
    EXPECT_TRUE(config.testMethods);
}

TEST(ConfigText, RejectsBadLinesNamingTheLine)
{
    struct Case {
        const char* name;
        const char* text;
        const char* expected;  // part of the message
    };
    // Without a source name the message starts "config:N:", where N counts every line from 1,
    // blank ones included: "\n\nport 9090\n" fails on 3. The "port out of range" case shows 65536
    // is refused.
    const Case cases[] = {
        {"unknown key", "port = 1\nprot = 2\n", "config:2: bilinmeyen ayar 'prot'"},
        {"port out of range", "port = 65536\n", "config:1: port"},
        {"port not a number", "port = 90a\n", "port"},
        {"negative number", "workers = -1\n", "workers"},
        {"zero time-out", "idle_timeout = 0\n", "idle_timeout"},
        {"flag", "test_methods = maybe\n", "true ya da false bekleniyor"},
        {"no equals sign", "\n\nport 9090\n", "config:3: anahtar = değer bekleniyor"},
        {"empty database", "database =\n", "database"},
        {"open section", "[server\n", "kapanmayan bölüm başlığı"},
        {"no backups kept", "backup_keep = 0\n", "config:1: backup_keep"},
        {"outbox kept in hours", "outbox_keep_days = 12h\n", "outbox_keep_days: 0 ile 36500 arasında bir tam sayı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerConfig config;
        try {
            applyConfigText(config, c.text);
            // Getting here means the bad text was accepted; the failure is recorded and the loop
            // goes on to the next case.
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            // A substring match only pins the part of the message that matters, such as the line
            // prefix or the offending key.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(CommandLine, OptionsOverrideTheConfigFileWhereverTheyStand)
{
    const auto path = std::filesystem::path(::testing::TempDir()) / "durnak-config-test.ini";
    {
        std::ofstream out(path);
        out << "port = 1234\ndatabase = from-file.db\nidle_timeout = 9\n";
    }
    const std::string file = path.string();
    // --port 0 comes before --config yet still beats the file's 1234, so options win wherever they
    // stand. Settings the command line leaves alone, database and idle_timeout, come from the
    // file.
    const char* argv[] = {"durnak-server", "--port", "0", "--config", file.c_str(), "--test-methods", "--allow-plain"};
    const auto line = parseCommandLine(7, argv);
    // Zero is a valid port from the command line.
    EXPECT_EQ(line.config.port, 0);
    EXPECT_EQ(line.config.databasePath, "from-file.db");
    EXPECT_EQ(line.config.idleTimeout, std::chrono::seconds(9));
    EXPECT_TRUE(line.config.testMethods);
    EXPECT_FALSE(line.showHelp);
    std::filesystem::remove(path);
}

// The installed settings stand in for --config only when neither --config nor --db names
// the database; --create-db and create_database both ask for a new one.
TEST(CommandLine, InstalledSettingsWhenNeitherConfigNorDatabaseIsGiven)
{
    const auto folder = std::filesystem::path(::testing::TempDir());
    const auto installed = (folder / "durnak-installed.ini").string();
    const auto other = (folder / "durnak-other.ini").string();
    // Only the installed file sets port 7000, so a port of 7000 shows that file was read; the
    // other cases keep the 9090 default.
    std::ofstream(installed) << "database = /var/lib/durnak/durnak.db\nport = 7000\nallow_plain = true\n";
    std::ofstream(other) << "database = other.db\ncreate_database = true\nallow_plain = true\n";
    const struct {
        const char* name;
        std::vector<const char*> args;
        std::string database;
        bool create;
    } cases[] = {
        {"bare", {"durnak-server"}, "/var/lib/durnak/durnak.db", false},
        {"--db", {"durnak-server", "--db", "given.db", "--allow-plain", "--create-db"}, "given.db", true},
        {"--config", {"durnak-server", "--config", other.c_str()}, "other.db", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument is the path of the installed settings that stand in when neither
        // --config nor --db is given.
        const auto line = parseCommandLine(static_cast<int>(c.args.size()), c.args.data(), installed);
        EXPECT_EQ(line.config.databasePath, c.database);
        EXPECT_EQ(line.config.createDatabase, c.create);
        // Each case reads exactly one settings source, so the port tells which one was used.
        EXPECT_EQ(line.config.port, c.database == "/var/lib/durnak/durnak.db" ? 7000 : 9090);
    }
    // No installed file: the built-in defaults.
    const char* bare[] = {"durnak-server", "--allow-plain"};
    // A missing installed file is not an error; the built-in default database name is used.
    EXPECT_EQ(parseCommandLine(2, bare, (folder / "absent.ini").string()).config.databasePath, "durnak.db");
    std::filesystem::remove(installed);
    std::filesystem::remove(other);
}

TEST(CommandLine, RejectsUnknownOptionsMissingValuesAndMissingFiles)
{
    const std::vector<std::vector<const char*>> cases = {
        {"durnak-server", "--prot", "1"},
        {"durnak-server", "--port"},
        {"durnak-server", "--port", "x"},
        {"durnak-server", "--config", "/nonexistent/durnak.ini"},
        {"durnak-server", "--backup-every", "6"},  // backups into no folder
    };
    for (const auto& args : cases) {
        // args[1] is the first option, which tells the failing case apart.
        SCOPED_TRACE(args[1]);
        // No installed settings: on a dealer's machine they would fill in backup_dir.
        EXPECT_THROW(parseCommandLine(static_cast<int>(args.size()), args.data(), ""), ConfigError);
    }
}

// Mail goes out in clear (smtp:// without STARTTLS) only when the dealer says so, and the
// refusal names the setting that allows it.
TEST(OutboundTransport, ClearTextMailNeedsTheDealersAllowance)
{
    const struct {
        const char* name;
        const char* text;
        bool starts;
    } cases[] = {
        {"smtps", "smtp_url = smtps://posta.bayi.test:465\n", true},
        {"STARTTLS", "smtp_url = smtp://posta.bayi.test:587\nsmtp_starttls = true\n", true},
        {"clear text", "smtp_url = smtp://posta.bayi.test:25\n", false},
        {"clear text, allowed", "smtp_url = smtp://127.0.0.1:25\nallow_plain_outbound = true\n", true},
        {"no mail at all", "", true},
    };
    for (const auto& c : cases) {
        ServerConfig config;
        // Plain connections are already allowed, so only the outbound mail rule decides each case.
        config.allowPlain = true;
        // "test.ini" names the source that error messages quote.
        applyConfigText(config, c.text, "test.ini");
        if (c.starts) {
            // smtps, STARTTLS, an explicit allowance or no smtp_url at all all pass.
            EXPECT_NO_THROW(checkTransport(config)) << c.name;
            continue;
        }
        try {
            checkTransport(config);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ConfigError& e) {
            // The refusal must name allow_plain_outbound so the dealer knows which setting to
            // change.
            EXPECT_NE(std::string(e.what()).find("allow_plain_outbound"), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace durnak::server
