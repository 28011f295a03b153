// /metrics and durnak-admin status through the real server: calls counted and timed per
// method, gauges, and the address allow-list.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "domain_fixture.hpp"
#include "web_test_support.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

// The value of one sample line ("name{labels} value"), -1 when it is missing.
double sample(const std::string& text, const std::string& series)
{
    const auto at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
}

TEST(Metrics, CountsAndTimesCallsPerMethodAndShowsTheServersGauges)
{
    ServerProcess server;
    TestClient client(server.port());
    client.hello();
    client.call("TServerMethods1.TestSleep", {Value(30)});
    client.call("TServerMethods1.TestSleep", {Value(30)});
    EXPECT_THROW(client.call("TServerMethods1.TestSleep", {Value(-1)}), protocol::ServerError);
    client.call("TServerMethods1.EchoString", {Value("ölçüm")});

    const auto reply = httpGet(server.webPort(), "/metrics");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(reply.header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
    const std::string& m = reply.body;
    const std::string sleep = "method=\"TestSleep\"";
    EXPECT_EQ(sample(m, "durnak_calls_total{" + sleep + "}"), 3);
    EXPECT_EQ(sample(m, "durnak_call_errors_total{" + sleep + "}"), 1);
    EXPECT_EQ(sample(m, "durnak_calls_total{method=\"EchoString\"}"), 1);
    EXPECT_EQ(sample(m, "durnak_call_errors_total{method=\"EchoString\"}"), 0);
    // The two 30 ms sleeps lie beyond the 25 ms bucket; the refused call is quick.
    EXPECT_LE(sample(m, "durnak_call_duration_seconds_bucket{" + sleep + ",le=\"0.025\"}"), 1);
    EXPECT_EQ(sample(m, "durnak_call_duration_seconds_bucket{" + sleep + ",le=\"+Inf\"}"), 3);
    EXPECT_EQ(sample(m, "durnak_call_duration_seconds_count{" + sleep + "}"), 3);
    EXPECT_GE(sample(m, "durnak_call_duration_seconds_sum{" + sleep + "}"), 0.06);
    // Methods never called are left out.
    EXPECT_EQ(m.find("method=\"SiparisKaydet\""), std::string::npos);

    EXPECT_EQ(sample(m, "durnak_open_connections"), 1);
    EXPECT_EQ(sample(m, "durnak_push_channels"), 0);
    EXPECT_EQ(sample(m, "durnak_mail_outbox_length"), 0);
    EXPECT_GT(sample(m, "durnak_database_bytes"), 4096);
    EXPECT_EQ(sample(m, "durnak_sqlite_version_info{version=\"" + std::string(sqlite3_libversion()) + "\"}"), 1);
    // Every sample line is a name, optional labels and a number.
    const std::regex line(R"(([a-z_]+(\{[^}]*\})? -?[0-9.e+-]+|# (HELP|TYPE) .*))");
    std::istringstream lines(m);
    for (std::string l; std::getline(lines, l);) EXPECT_TRUE(std::regex_match(l, line)) << l;

    const std::string status =
        runAdmin(server.databasePath(), "status --url http://127.0.0.1:" + std::to_string(server.webPort()));
    EXPECT_NE(status.find("Veritabanı: cevap veriyor"), std::string::npos) << status;
    EXPECT_NE(status.find("SQLite sürümü (sunucu süreci): " + std::string(sqlite3_libversion())), std::string::npos)
        << status;
    // The WAL guard in force is the operator's to see, with the library it guards.
    EXPECT_NE(status.find("Veritabanı yazılımı: SQLite " + std::string(sqlite3_libversion())), std::string::npos)
        << status;
    EXPECT_NE(status.find("guard"), std::string::npos) << status;
    EXPECT_NE(status.find("Açık bağlantı: 1, bildirim kanalı: 0"), std::string::npos) << status;
    EXPECT_NE(status.find("TestSleep"), std::string::npos) << status;
}

// What waits for delivery and how old the newest backup is: each in /metrics and in the
// Turkish lines of durnak-admin status.
TEST(Metrics, ShowTheBacklogsAndTheAgeOfTheLastBackup)
{
    const std::filesystem::path backups =
        std::filesystem::path(::testing::TempDir()) / ("durnak-metrics-yedek-" + std::to_string(::getpid()));
    ServerProcess server(withArgs({"--backup-dir", backups.string(), "--backup-every", "24"}));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.databasePath().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    // Without smtp_url mail waits; rows of a key without a webhook address are never due.
    const char* waiting =
        "INSERT INTO mail_outbox (kind, computer_id, subject, body) VALUES ('istek', 'X', 'a', 'b'), ('istek', 'X', 'c', 'd');"
        "INSERT INTO webhook_outbox (key_id, order_id, body) VALUES (99, 1, '{}'), (99, 2, '{}'), (99, 3, '{}');"
        "INSERT INTO webhook_outbox (key_id, order_id, body, sent_at) VALUES (99, 4, '{}', CURRENT_TIMESTAMP);";
    EXPECT_EQ(sqlite3_exec(db, waiting, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    // The first backup is taken at start, on a thread of its own.
    std::string m = httpGet(server.webPort(), "/metrics").body;
    for (int i = 0; i < 500 && sample(m, "durnak_last_backup_age_seconds") < 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m = httpGet(server.webPort(), "/metrics").body;
    }
    const std::string status =
        runAdmin(server.databasePath(), "status --url http://127.0.0.1:" + std::to_string(server.webPort()));
    const struct {
        const char* series;
        double least, most;
        const char* line;
    } cases[] = {
        {"durnak_mail_outbox_length", 2, 2, "Gönderilmeyi bekleyen e-posta: 2\n"},
        {"durnak_webhook_outbox_length", 3, 3, "Webhook'a gönderilmeyi bekleyen sipariş: 3\n"},
        {"durnak_last_backup_age_seconds", 0, 60, "Son yedek: 0 saat 0 dakika önce\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.series);
        EXPECT_GE(sample(m, c.series), c.least) << m;
        EXPECT_LE(sample(m, c.series), c.most) << m;
        EXPECT_NE(status.find(c.line), std::string::npos) << status;
    }
    std::filesystem::remove_all(backups);
}

// A server that takes no backups has no age to show, and status says so.
TEST(Metrics, NoBackupAgeWithoutBackups)
{
    ServerProcess server;
    const std::string m = httpGet(server.webPort(), "/metrics").body;
    EXPECT_EQ(m.find("durnak_last_backup_age_seconds"), std::string::npos) << m;
    const std::string status =
        runAdmin(server.databasePath(), "status --url http://127.0.0.1:" + std::to_string(server.webPort()));
    EXPECT_NE(status.find("Son yedek: sunucu yedek almıyor ya da henüz almadı"), std::string::npos) << status;
}

TEST(Metrics, AnswerOnlyTheAllowedAddresses)
{
    ConfigFile config("metrics_allow = 10.0.0.0/8, fd00::/8\n");
    ServerProcess server(withArgs({"--config", config.path()}));
    EXPECT_EQ(httpGet(server.webPort(), "/metrics").status, 403);
    EXPECT_EQ(httpGet(server.webPort(), "/health").status, 200);
    const std::string status =
        runAdmin(server.databasePath(), "status --url http://127.0.0.1:" + std::to_string(server.webPort()));
    EXPECT_NE(status.find("izin verilmiyor"), std::string::npos) << status;
}

// Without --url, status reads the address, the port and the certificate to trust from the
// server's settings file: a bare `durnak-admin status` on the dealer's machine speaks https.
TEST(Metrics, StatusFindsTheServerThroughItsSettings)
{
    ServerOptions options;
    options.transport = Transport::Tls;
    ServerProcess server(options);
    const std::string port = std::to_string(server.webPort());
    ConfigFile settings("address = 127.0.0.1\nweb_port = " + port + "\ntls_cert = " + server.certificate().certificate +
                        "\ntls_key = " + server.certificate().key + "\n");
    const std::string status = runAdmin("unused.db", "status --config '" + settings.path() + "'");
    EXPECT_NE(status.find("Sunucu: https://127.0.0.1:" + port), std::string::npos) << status;
    EXPECT_NE(status.find("Veritabanı: cevap veriyor"), std::string::npos) << status;
}

TEST(Metrics, StatusSaysSoWhenNoServerAnswers)
{
    try {
        runAdmin("unused.db", "status --url http://127.0.0.1:1");
        ADD_FAILURE() << "status reported success without a server";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("sunucuya ulaşılamadı"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace durnak::testing
