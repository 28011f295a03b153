#include <gtest/gtest.h>

#include <soci/soci.h>

#include "auth/throttle.hpp"
#include "scratch_store.hpp"

namespace durnak::server::auth {
namespace {

// The counters on a throw-away database with the server's schema.
class ThrottleTest : public ::testing::Test {
protected:
    // One server's view of the counters, on a connection of its own.
    struct Server {
        soci::session sql;
        SignInThrottle throttle;
        std::int64_t wait(const std::string& id, const std::string& address, std::int64_t now)
        {
            return throttle.wait(sql, id, address, now);
        }
        void record(const std::string& id, const std::string& address, bool success, std::int64_t now)
        {
            throttle.record(sql, id, address, success, now);
        }
    };
    Server server(ThrottleRules rules = {})
    {
        return Server{soci::session(scratch_.store().pool()), SignInThrottle(rules)};
    }

private:
    testing::ScratchStore scratch_{"durnak-throttle-"};
};

// Failures of one workstation at one moment each; the pause the next attempt meets.
TEST_F(ThrottleTest, PausesDoubleAfterTheFreeFailuresUpToTheLongest)
{
    Server throttle = server();
    std::int64_t now = 1000;
    const std::int64_t expected[] = {0, 0, 0, 0, 0, 30, 60, 120, 240, 480, 900, 900};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        throttle.record("PC1", "10.0.0.1", false, now);
        EXPECT_EQ(throttle.wait("PC1", "10.0.0.1", now), expected[i]);
        now += expected[i];  // the next attempt comes when the pause is over
    }
    // Another workstation behind the same address is not held up by this one.
    EXPECT_EQ(throttle.wait("PC2", "10.0.0.1", now), 0);
    // Success clears the count; a day without failures forgets it too.
    throttle.record("PC1", "10.0.0.1", true, now);
    EXPECT_EQ(throttle.wait("PC1", "10.0.0.1", now), 0);
    for (int i = 0; i < 5; ++i) throttle.record("PC1", "10.0.0.1", false, now);
    now += 25 * 3600;
    throttle.record("PC1", "10.0.0.1", false, now);
    EXPECT_EQ(throttle.wait("PC1", "10.0.0.1", now), 0);
}

TEST_F(ThrottleTest, AnAddressIsPausedAfterManyFailuresOnAnyWorkstations)
{
    Server throttle = server();
    for (int i = 0; i < 20; ++i) throttle.record("PC" + std::to_string(i), "10.0.0.9", false, 50);
    EXPECT_EQ(throttle.wait("YENI", "10.0.0.9", 50), 0);
    throttle.record("PC99", "10.0.0.9", false, 50);
    EXPECT_EQ(throttle.wait("YENI", "10.0.0.9", 50), 30);
    EXPECT_EQ(throttle.wait("YENI", "10.0.0.8", 50), 0);
}

TEST_F(ThrottleTest, ManyKeysStayBounded)
{
    ThrottleRules rules;
    rules.maxEntries = 100;
    Server throttle = server(rules);
    for (int i = 0; i < 1000; ++i) throttle.record("PC" + std::to_string(i), "10.0.0." + std::to_string(i), false, i);
    // Still answers, and recent failures are still counted.
    for (int i = 0; i < 5; ++i) throttle.record("X", "", false, 20000);
    throttle.record("X", "", false, 20000);
    EXPECT_EQ(throttle.wait("X", "", 20000), 30);
    long long rows = 0;
    throttle.sql << "SELECT COUNT(*) FROM signin_throttle", soci::into(rows);
    EXPECT_LE(rows, 100 + 2);
}

// A stranger who knows a workstation's computer ID fails from his own address: he pauses
// himself, not the workstation.
TEST_F(ThrottleTest, AStrangerElsewhereCannotPauseAWorkstation)
{
    Server throttle = server();
    for (int i = 0; i < 12; ++i) throttle.record("PC1", "10.6.6.6", false, 100);
    EXPECT_GT(throttle.wait("PC1", "10.6.6.6", 100), 0);
    EXPECT_EQ(throttle.wait("PC1", "10.0.0.1", 100), 0);
}

// A flood of keys that each earn a pause (six failures apiece, from ever new addresses) still
// leaves the table within its bound, and the counters it holds keep counting.
TEST_F(ThrottleTest, PausingCountersStayBoundedToo)
{
    ThrottleRules rules;
    rules.maxEntries = 100;
    Server throttle = server(rules);
    for (int i = 0; i < 6; ++i) throttle.record("PC0", "10.1.0.0", false, 50);
    for (int k = 1; k < 500; ++k)
        for (int i = 0; i < 6; ++i) throttle.record("PC" + std::to_string(k), "10.1." + std::to_string(k / 256) + "." +
                                                                          std::to_string(k % 256), false, 50);
    long long rows = 0;
    throttle.sql << "SELECT COUNT(*) FROM signin_throttle", soci::into(rows);
    EXPECT_LE(rows, 100);
    EXPECT_GT(throttle.wait("PC0", "10.1.0.0", 50), 0);
}

// Several servers on one database count the same failures, and a restart forgives nothing.
TEST_F(ThrottleTest, ServersOnOneDatabaseShareTheCount)
{
    Server first = server(), second = server();
    for (int i = 0; i < 3; ++i) first.record("PC1", "10.0.0.1", false, 100);
    for (int i = 0; i < 3; ++i) second.record("PC1", "10.0.0.1", false, 100);
    EXPECT_EQ(first.wait("PC1", "10.0.0.1", 100), 30);
    Server restarted = server();
    EXPECT_EQ(restarted.wait("PC1", "10.0.0.1", 110), 20);
    second.record("PC1", "10.0.0.1", true, 200);
    EXPECT_EQ(first.wait("PC1", "10.0.0.1", 200), 0);
}

} // namespace
} // namespace durnak::server::auth
