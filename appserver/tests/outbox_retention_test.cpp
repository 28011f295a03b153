#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "demo_database.hpp"
#include "integration.hpp"

namespace durnak::testing {
namespace {

// A time stamp as the outbox writes it on delivery, `days` ago.
std::string sentDaysAgo(int days)
{
    const std::string n = std::to_string(days);
    if (testingOnPostgres())
        return "CAST((now() - interval '" + n + " days') AT TIME ZONE 'UTC' AS TEXT) || '+00'";
    return "datetime('now', '-" + n + " days')";
}

// One row of each outbox in every state a server leaves rows in, named by `mark` (the
// webhook's body, the mail's subject).
struct Row {
    const char* mark;
    int createdDaysAgo;
    int sentDaysAgo;  // -1: not delivered
    int attempts;
    bool goes;        // with outbox_keep_days = 30
};
constexpr Row kRows[] = {
    {"delivered-long-ago", 45, 40, 1, true},
    {"delivered-after-retries-long-ago", 60, 31, 7, true},
    {"delivered-within-the-keeping-time", 40, 29, 3, false},
    {"delivered-today", 0, 0, 1, false},
    {"waiting-long", 40, -1, 0, false},
    {"retrying-long", 40, -1, 12, false},
};

void fillOutboxes(const std::string& db)
{
    for (const Row& r : kRows) {
        const std::string created = sentDaysAgo(r.createdDaysAgo);
        const std::string sent = r.sentDaysAgo < 0 ? "NULL" : sentDaysAgo(r.sentDaysAgo);
        const std::string attempts = std::to_string(r.attempts);
        const std::string error = r.sentDaysAgo < 0 && r.attempts > 0 ? "'bağlantı reddedildi'" : "''";
        // Due far in the future: no sender of these servers takes them meanwhile.
        executeSql(db, "INSERT INTO webhook_outbox (key_id, order_id, body, created_at, attempts, next_attempt_at,"
                       " sent_at, last_error) VALUES (999, 1, '" + std::string(r.mark) + "', " + created + ", " +
                           attempts + ", 99999999999, " + sent + ", " + error + ")");
        executeSql(db, "INSERT INTO mail_outbox (created_at, kind, computer_id, subject, body, attempts,"
                       " next_attempt_at, sent_at, last_error) VALUES (" + created + ", 'istek', 'TEST-DISK-0001', '" +
                           r.mark + "', 'ileti', " + attempts + ", 99999999999, " + sent + ", " + error + ")");
    }
}

long long rowsMarked(const std::string& db, const std::string& mark)
{
    return queryScalar(db, "SELECT COUNT(*) FROM webhook_outbox WHERE body = '" + mark + "'") * 10 +
           queryScalar(db, "SELECT COUNT(*) FROM mail_outbox WHERE subject = '" + mark + "'");
}

ServerOptions keepingDays(const std::string& db, const ConfigFile& config)
{
    ServerOptions options = withDatabase(db);
    options.extraArgs = {"--config", config.path()};
    return options;
}

TEST(OutboxRetention, DeletesOnlyDeliveredRowsOlderThanTheKeepingTime)
{
    const std::string db = freshDatabase();
    runAdmin(db, "init");
    fillOutboxes(db);

    {
        // 0 keeps everything: a running while is all there is to see.
        const ConfigFile keepForEver("outbox_keep_days = 0\n");
        ServerProcess server(keepingDays(db, keepForEver));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    for (const Row& r : kRows) EXPECT_EQ(rowsMarked(db, r.mark), 11) << r.mark << " with outbox_keep_days = 0";

    // Mail is not configured: the mail outbox is cleaned all the same.
    const ConfigFile keepAMonth("outbox_keep_days = 30\n");
    ServerProcess server(keepingDays(db, keepAMonth));
    for (int waited = 0; rowsMarked(db, "delivered-long-ago") != 0 && waited < 200; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const Row& r : kRows) EXPECT_EQ(rowsMarked(db, r.mark), r.goes ? 0 : 11) << r.mark;
}

} // namespace
} // namespace durnak::testing
