// The health endpoint load balancers and monitoring poll: it answers whether the database
// does, not merely whether the process is up.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "integration.hpp"
#include "web_test_support.hpp"

namespace durnak::testing {
namespace {

TEST(Health, AnswersOkWhileTheDatabaseAnswersAndUnavailableWhenItDoesNot)
{
    ServerProcess server;
    const auto ok = httpGet(server.webPort(), "/health");
    EXPECT_EQ(ok.status, 200);
    EXPECT_NE(ok.body.find("ok"), std::string::npos) << ok.body;
    EXPECT_EQ(httpGet(server.webPort(), "/health", "HEAD").status, 200);
    EXPECT_EQ(httpPostForm(server.webPort(), "/health", "").status, 405);

    // The query behind the check failing (here its table gone for a moment, as a broken or
    // unreachable database would make it fail).
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(server.databasePath().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE schema_version RENAME TO schema_version_away", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    const auto down = httpGet(server.webPort(), "/health");
    EXPECT_EQ(down.status, 503);
    EXPECT_NE(down.body.find("database"), std::string::npos) << down.body;

    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE schema_version_away RENAME TO schema_version", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(httpGet(server.webPort(), "/health").status, 200);
}

} // namespace
} // namespace durnak::testing
