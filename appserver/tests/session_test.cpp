#include <gtest/gtest.h>

#include <soci/soci.h>

#include "auth/authenticator.hpp"
#include "domain/passwords.hpp"
#include "scratch_store.hpp"

namespace durnak::server::auth {
namespace {

constexpr std::int64_t kSignIn = 1'000'000;
constexpr std::int64_t kHour = 3600;

// One session on a throw-away database with the server's schema, and a clock the test moves.
class SessionTest : public ::testing::Test {
protected:
    SessionTest()
    {
        soci::session sql(scratch_.store().pool());
        sql << "INSERT INTO users (id, username, password_hash, user_type) VALUES (1, 'TEMSILCI', 'x', 1)";
        sql << "INSERT INTO workstations (computer_id, user_id) VALUES ('PC-0001', 1)";
        const std::string hash = Authenticator::hashToken(token_);
        sql << "INSERT INTO auth_sessions (token_hash, user_id, computer_id, created_at, last_used_at, expires_at)"
               " VALUES (:h, 1, 'PC-0001', :c, :l, :e)",
            soci::use(hash), soci::use(kSignIn), soci::use(kSignIn), soci::use(kSignIn + 7 * 24 * kHour);
    }

    // Whether a connection presenting the token at `at` gets the session.
    bool signedInAt(std::int64_t at)
    {
        now_ = at;
        ConnectionInfo info;
        info.token = token_;
        info.computerId = "PC-0001";
        auth_.onHello(info);
        return info.identity != nullptr;
    }
    std::int64_t lastUsed()
    {
        soci::session sql(scratch_.store().pool());
        std::int64_t at = 0;
        sql << "SELECT last_used_at FROM auth_sessions", soci::into(at);
        return at;
    }

private:
    testing::ScratchStore scratch_{"durnak-session-"};
    std::string token_ = Authenticator::newToken();
    std::int64_t now_ = kSignIn;
    Authenticator auth_{scratch_.store(), SessionTimes{.clock = [this] { return now_; }}};
};

// Calls within a minute of the recorded last use only read the session.
TEST_F(SessionTest, LastUseIsWrittenAtMostOnceAMinute)
{
    for (std::int64_t at : {kSignIn, kSignIn + 1, kSignIn + 30, kSignIn + 59}) {
        SCOPED_TRACE(at);
        EXPECT_TRUE(signedInAt(at));
        EXPECT_EQ(lastUsed(), kSignIn);
    }
    EXPECT_TRUE(signedInAt(kSignIn + 60));
    EXPECT_EQ(lastUsed(), kSignIn + 60);
    EXPECT_TRUE(signedInAt(kSignIn + 100));
    EXPECT_EQ(lastUsed(), kSignIn + 60);
}

// Use keeps a session alive for twelve hours each time, up to seven days after sign-in.
TEST_F(SessionTest, SessionsEndAfterTwelveIdleHoursAndSevenDaysAtMost)
{
    EXPECT_TRUE(signedInAt(kSignIn + 12 * kHour - 1));
    EXPECT_TRUE(signedInAt(kSignIn + 24 * kHour - 2));
    EXPECT_FALSE(signedInAt(kSignIn + 36 * kHour - 2));
}

TEST_F(SessionTest, SessionsEndSevenDaysAfterSignInHoweverOftenUsed)
{
    std::int64_t at = kSignIn;
    for (; at < kSignIn + 7 * 24 * kHour; at += kHour) ASSERT_TRUE(signedInAt(at)) << at - kSignIn;
    EXPECT_FALSE(signedInAt(at));
    EXPECT_FALSE(signedInAt(at + 1));
}

// What a stranger learns from a refused sign-in: the same refusal after the same argon2id
// work, whether the workstation, the user name or only the password was wrong.
TEST(SignInWork, EverySignInCostsOneHashCheckAndRefusalsLookAlike)
{
    testing::ScratchStore scratch("durnak-signin-work-");
    {
        soci::session sql(scratch.store().pool());
        const std::string hash = domain::hashPassword("DEMO");
        sql << "INSERT INTO users (id, username, password_hash, user_type) VALUES (1, 'DEMO', :h, 3)", soci::use(hash);
        sql << "INSERT INTO workstations (computer_id, user_id) VALUES ('PC-0001', 1)";
    }
    Authenticator auth(scratch.store());
    struct Case {
        const char* name;
        const char* computerId;
        const char* user;
        const char* password;
        bool opens;
    };
    const Case cases[] = {
        {"unknown computer ID", "PC-9999", "DEMO", "DEMO", false},
        {"no computer ID", "", "DEMO", "DEMO", false},
        {"another user's name", "PC-0001", "TEMSILCI", "DEMO", false},
        {"wrong password", "PC-0001", "DEMO", "YANLIS", false},
        {"nothing right", "PC-9999", "KIMSE", "YANLIS", false},
        {"right", "PC-0001", "DEMO", "DEMO", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        ConnectionInfo info;
        info.address = "10.0.0." + std::to_string(++n);  // each its own caller: no throttle in the way
        info.peer = info.address + ":4000";
        info.computerId = c.computerId;
        info.user = c.user;
        info.password = c.password;
        const auto before = auth.passwordChecks();
        const std::string token = auth.onHello(info);
        EXPECT_EQ(auth.passwordChecks() - before, 1u) << c.name;
        EXPECT_EQ(!token.empty(), c.opens) << c.name;
        EXPECT_EQ(info.identity != nullptr, c.opens) << c.name;
        EXPECT_EQ(info.credentials, c.opens ? HelloCredentials::Matched : HelloCredentials::Mismatched) << c.name;
        EXPECT_EQ(info.throttleSeconds, 0) << c.name;
    }
}

} // namespace
} // namespace durnak::server::auth
