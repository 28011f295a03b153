#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "auth/connection.hpp"
#include "durnak/protocol/value.hpp"

namespace soci {
class session;
}

namespace durnak::server {

class Store;
class PushHub;

namespace auth {
class Authenticator;
} // namespace auth

// What a method handler gets besides its parameters. Lives for one call on one worker thread.
class CallContext {
public:
    CallContext(const ConnectionInfo& connection, std::string_view method, std::size_t paramCount, Store* store,
                PushHub* push, auth::Authenticator* auth = nullptr);
    ~CallContext();

    CallContext(const CallContext&) = delete;
    CallContext& operator=(const CallContext&) = delete;

    const ConnectionInfo& connection() const { return connection_; }
    std::string_view method() const { return method_; }

    // The key the caller chose for this write so that a repeat after a lost answer gets the
    // first outcome; empty when the call carries none.
    const std::string& retryKey() const { return retryKey_; }
    void setRetryKey(std::string key) { retryKey_ = std::move(key); }

    // A database connection leased from the pool on first use and given back when the call
    // ends, so methods that never touch the store never wait for one.
    soci::session& db();
    PushHub& push();

    // After the call failed: true when its database connection was lost on the way (the
    // database went away), so the caller is told that instead of the driver's text.
    bool databaseLost();

    // The session the call runs in (null before sign-in) and the server's sign-in checks
    // (null where a dispatcher runs without them, as in unit tests).
    auth::Identity* identity() const { return connection_.identity.get(); }
    auth::Authenticator* auth() const { return auth_; }

    // Whether the typed user name and password of the hello fit this account of this
    // computer ID. Throws with the user's text while sign-in attempts are throttled.
    // Counts on the call's database session: call it with no statement of it in progress.
    bool typedPasswordMatches(std::string_view computerId, std::string_view username, const std::string& storedHash);

    // The answer of a call: a null at every parameter position, the given out values at
    // theirs, and the result last (a null for methods without one).
    std::vector<protocol::Value> reply(protocol::Value result = {},
                                       std::initializer_list<std::pair<std::size_t, protocol::Value>> outs = {}) const;

private:
    const ConnectionInfo& connection_;
    std::string method_;
    std::string retryKey_;
    std::size_t paramCount_;
    Store* store_;
    PushHub* push_;
    auth::Authenticator* auth_;
    std::unique_ptr<soci::session> session_;
};

} // namespace durnak::server
