#pragma once

// Sign-in and sessions.
//
// The hello of a connection may carry the typed user name and password, the computer ID and
// a session token. Credentials that fit the account bound to that computer ID (argon2id
// hash) open a session: the welcome answers a fresh random token, which later connections
// present instead. Only the token's hash is stored. A session ends by sign-out
// (CikisGonder), by a password reset, when the workstation is bound to someone else or the
// account is switched off, after 12 hours without use, and at the latest 7 days after
// sign-in; an ended token is refused, and so is the next call of a connection opened with it.
//
// Every call then passes authorize(): methods needed before sign-in are open, all others
// need a session, and every customer number, session record, basket line, order, order
// line, account movement, receipt and workstation a call names must lie within the
// session's reach (access.cpp holds the table per method).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "auth/connection.hpp"
#include "auth/sessionless_writes.hpp"
#include "auth/throttle.hpp"
#include "dispatch/method_registry.hpp"
#include "durnak/protocol/envelope.hpp"

namespace soci {
class session;
}

namespace durnak::server {
class Store;
}

namespace durnak::server::auth {

// A signed-in user as one session sees it.
struct Identity {
    std::int32_t userId = 0;
    int userType = 0;            // 1 representative of all customers, 2 of his own, 3/4 customer staff
    std::int32_t carino = 0;     // the user's own customer, 0 when none
    std::int32_t repId = 0;      // the representative record a type-2 user stands for, 0 when none
    std::string username;
    std::string computerId;
    std::string tokenHash;
    std::atomic<bool> ended{false};  // signed out on this connection

    bool representative() const { return userType == 1 || userType == 2; }
};

// A call the session may not make; the text goes to the user.
class AccessDenied : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A request refused by a cap, in the user's words; not a fault, so not logged per call.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionTimes {
    std::chrono::seconds idle{12 * 3600};
    std::chrono::seconds lifetime{7 * 24 * 3600};
    // Last use is written at most this often, so that reads stay reads; an idle session may
    // thus end up to this much early.
    std::chrono::seconds touchEvery{60};
    // Unix seconds now; tests pass their own clock.
    std::function<std::int64_t()> clock;
};

class Authenticator {
public:
    explicit Authenticator(Store& store, SessionTimes times = {}, ThrottleRules rules = {});

    // Reads the hello's token and credentials into `info` (identity, credentials state).
    // Answers the token of a session opened now, empty otherwise. Never throws: a failure
    // leaves the connection without a session.
    std::string onHello(ConnectionInfo& info);

    // Whether the hello's user name and password fit an account, for the account record of
    // sign-in. Throws std::runtime_error with the user's text while throttled. Counts on
    // `sql`, which must have no statement in progress.
    bool typedPasswordMatches(soci::session& sql, const ConnectionInfo& info, std::string_view computerId,
                              std::string_view username, const std::string& storedHash);

    // Refuses (AccessDenied) a call the connection's session may not make; fills in the
    // caller's own user number where a call names who entered something.
    void authorize(CallContext& call, const MethodRegistry::Method& method,
                   std::vector<protocol::Value>& params) const;

    // Whether the session still stands: ended elsewhere (sign-out, password reset, account
    // switched off, workstation bound to another user) it is marked ended here too.
    bool stillOpen(soci::session& sql, Identity& identity) const;

    // Ends the session of this connection: its token is refused from now on.
    void endSession(soci::session& sql, Identity& identity) const;

    // Ends every session of a user (password reset, account closed); answers how many.
    static int endUserSessions(soci::session& sql, std::int32_t userId);

    // Caps on what callers without a session may have stored (mails, requests); shared with
    // the web endpoints.
    SessionlessWrites& sessionlessWrites() { return sessionless_; }
    // Takes one such write for the connection's peer and `computerId`; throws
    // std::runtime_error with the server's refusal when a cap is reached.
    void takeSessionlessWrite(const ConnectionInfo& info, const std::string& computerId);

    // Typed passwords checked against a hash so far (argon2id verifications, real or
    // stand-in): every checked sign-in costs one, whatever in it was wrong.
    std::uint64_t passwordChecks() const { return passwordChecks_.load(std::memory_order_relaxed); }

    static std::string newToken();
    static std::string hashToken(std::string_view token);

private:
    // One verification whatever the account: storedHash null (no such account or user name)
    // checks against a stand-in hash and fails.
    bool verifyTyped(const std::string& typed, const std::string* storedHash);
    std::shared_ptr<Identity> resolve(soci::session& sql, const std::string& token, std::int64_t now) const;
    std::int64_t now() const;

    Store& store_;
    SessionTimes times_;
    SignInThrottle throttle_;
    SessionlessWrites sessionless_;
    std::atomic<std::uint64_t> passwordChecks_{0};
};

// What a hello's fields may hold at most (bytes). A computer ID is also printable ASCII
// without blanks.
inline constexpr std::size_t kMaxComputerId = 64;
inline constexpr std::size_t kMaxUserName = 64;
inline constexpr std::size_t kMaxPassword = 256;
inline constexpr std::size_t kMaxToken = 64;

// Checks the first message of a connection (a hello of our protocol version) and takes its
// identity fields into `info`; throws protocol::ProtocolError with the peer's text otherwise.
void readHello(const protocol::Envelope& hello, ConnectionInfo& info);

// Text of a refused call without a session.
extern const char* const kNoSession;

// Registers the sign-out method (CikisGonder).
void registerSessionMethods(MethodRegistry& registry);

} // namespace durnak::server::auth
