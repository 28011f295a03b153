#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server {

class Store;

struct OutboxTiming {
    std::chrono::seconds retryMin{5};
    std::chrono::seconds retryMax{3600};
    std::chrono::milliseconds pollInterval{500};
    // How long a row being delivered is left alone by every other round and server: more
    // than one delivery may take, so a delivery cut off by a crash is tried again after it.
    std::chrono::seconds lease{120};
    // Delivered rows are deleted once this old (by sent_at), checked every purgeEvery; zero
    // keeps them for ever. A row not yet delivered stays whatever its age.
    std::chrono::days keepDelivered{0};
    std::chrono::minutes purgeEvery{60};
};

// One due row of an outbox table: the columns the due query names after its first three,
// as text.
struct OutboxItem {
    long long id = 0;
    int attempts = 0;
    long long dueAt = 0;
    std::vector<std::string> fields;
};

// Delivers the rows of an outbox table on a thread of its own, oldest first. The table has
// id, attempts, next_attempt_at (unix seconds), sent_at and last_error besides its own
// columns. A row is marked sent only after the receiver took it; a failure leaves it in the
// table with a growing pause before the next attempt, so nothing is lost while the receiver
// is down or this server restarts (a row cut off mid-delivery may arrive twice, never not at
// all). A row being delivered is leased, so a second server on the same database leaves it
// alone. Delivered rows are kept for keepDelivered, then deleted by the same thread.
//
// A subclass says what is due and how one row is delivered; its destructor must call stop()
// before its own members go.
class OutboxDelivery {
public:
    OutboxDelivery(Store& store, std::string table, OutboxTiming timing);
    virtual ~OutboxDelivery();

    void start();
    // Without a receiver: the thread only deletes what keepDelivered lets go (nothing to do,
    // and no thread, when that is zero).
    void startPurgeOnly();
    void stop();

    // The pause before attempt number `attempts + 1`, after `attempts` failures.
    static std::chrono::seconds backoff(int attempts, std::chrono::seconds min, std::chrono::seconds max);

protected:
    // Up to :n rows due at :now (bound in that order), oldest first; the first three columns
    // are id, attempts and next_attempt_at.
    virtual std::string dueQuery() const = 0;
    // Empty when the receiver took the row, else what went wrong. Gives up early once
    // `cancel` becomes true.
    virtual std::string deliver(const OutboxItem& item, const std::atomic<bool>& cancel) = 0;
    // A row for the log: "mail: message 5 (istek)".
    virtual std::string describe(const OutboxItem& item) const = 0;
    // Who takes the row: after a failure the rows of the same receiver wait until the failed
    // row's next attempt (it is likely down for them too), the others go on. A receiver that
    // is down thus costs one attempt, and one line in the log, per pause.
    virtual std::string receiverOf(const OutboxItem&) const { return {}; }
    // Runs on the delivery thread before each round, e.g. to fill the outbox.
    virtual void beforeRound(soci::session&) {}

    Store& store_;

private:
    void run();
    // Delivers what is due; returns true when it may have left more due rows behind.
    bool deliverDue();
    // Deletes the delivered rows older than keepDelivered.
    void purgeDelivered();

    std::string table_;
    OutboxTiming timing_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    // Receivers that failed, with the time (seconds since the epoch) their pause ends; only
    // the delivery thread touches it.
    std::map<std::string, long long> pausedUntil_;
    bool delivering_ = true;
};

} // namespace durnak::server
