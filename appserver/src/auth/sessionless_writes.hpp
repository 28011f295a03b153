#pragma once

// Caps on what callers without a session can make the server store: mails to the dealer and
// user or password requests. Anyone can ask; without caps a script fills the outbox and the
// dealer's mailbox. Counted per hour per peer address, per computer ID and in all, in memory:
// a refusal costs no query and no password hash, and only granted writes leave a key behind,
// so the table is bounded by the caps themselves.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace durnak::server::auth {

struct SessionlessRules {
    int perAddress = 10;
    int perComputer = 3;
    int total = 100;
    std::chrono::seconds window{3600};
};

// The server's answer to a write refused by a cap.
extern const char* const kSessionlessRefusal;

class SessionlessWrites {
public:
    explicit SessionlessWrites(SessionlessRules rules = {}) : rules_(rules) {}

    // Takes one write for `address` and `computerId` (either may be empty) at `now` (seconds);
    // false, and nothing taken, when any cap is reached.
    bool take(const std::string& address, const std::string& computerId, std::int64_t now);
    // Whether a refusal just made deserves a log line: the 1st, 10th, 100th ... of the hour,
    // so a flood does not flood the log.
    bool refusalWorthLogging();
    // Keys held, for tests of the bound.
    std::size_t keys() const;

private:
    struct Window {
        std::int64_t start = 0;
        int count = 0;
    };
    int countOf(const std::string& key, std::int64_t now) const;
    void forgetOld(std::int64_t now);

    SessionlessRules rules_;
    mutable std::mutex lock_;
    std::map<std::string, Window> windows_;
    Window total_;
    std::int64_t refused_ = 0;  // in the total's window
};

} // namespace durnak::server::auth
