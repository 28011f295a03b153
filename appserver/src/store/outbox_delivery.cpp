#include "store/outbox_delivery.hpp"

#include <ctime>
#include <set>

#include <soci/soci.h>

#include "log.hpp"
#include "store/retry_pause.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"

namespace durnak::server {

namespace {

constexpr int kBatch = 20;
constexpr long long kPurgeBatch = 1000;

} // namespace

OutboxDelivery::OutboxDelivery(Store& store, std::string table, OutboxTiming timing)
    : store_(store), table_(std::move(table)), timing_(timing)
{
}

OutboxDelivery::~OutboxDelivery()
{
    stop();
}

std::chrono::seconds OutboxDelivery::backoff(int attempts, std::chrono::seconds min, std::chrono::seconds max)
{
    auto pause = min;
    for (int i = 1; i < attempts && pause < max; ++i) pause *= 2;
    return pause < max ? pause : max;
}

void OutboxDelivery::start()
{
    if (thread_.joinable()) return;
    stopping_ = false;
    delivering_ = true;
    thread_ = std::thread([this] { run(); });
}

void OutboxDelivery::startPurgeOnly()
{
    if (thread_.joinable() || timing_.keepDelivered.count() == 0) return;
    stopping_ = false;
    delivering_ = false;
    thread_ = std::thread([this] { run(); });
}

void OutboxDelivery::stop()
{
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void OutboxDelivery::run()
{
    // While the database is away the outbox is read less and less often.
    RetryPause failing(timing_.pollInterval, std::chrono::seconds(5));
    auto purgeDue = std::chrono::steady_clock::now();
    while (!stopping_) {
        bool more = false;
        std::chrono::milliseconds pause = delivering_ ? timing_.pollInterval : timing_.purgeEvery;
        if (timing_.keepDelivered.count() > 0 && std::chrono::steady_clock::now() >= purgeDue) {
            // A clean-up that fails waits for its next turn: it never holds deliveries up.
            purgeDue = std::chrono::steady_clock::now() + timing_.purgeEvery;
            try {
                purgeDelivered();
            } catch (const DatabaseUnavailable&) {
                // the store logs the outage
            } catch (const std::exception& e) {
                logError(table_ + ": deleting delivered rows: " + e.what());
            }
        }
        try {
            if (delivering_) {
                {
                    auto lease = store_.lease();
                    beforeRound(*lease);
                }
                more = deliverDue();
            }
            failing.reset();
        } catch (const DatabaseUnavailable&) {
            pause = failing.next();  // the store logs the outage
        } catch (const std::exception& e) {
            logError(table_ + ": " + e.what());
            pause = failing.next();
        }
        if (more) continue;
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, pause, [this] { return stopping_.load(); });
    }
}

bool OutboxDelivery::deliverDue()
{
    const long long now = std::time(nullptr);
    std::vector<OutboxItem> due;
    {
        auto lease = store_.lease();
        soci::rowset<soci::row> rows = (lease->prepare << dueQuery(), soci::use(now), soci::use(kBatch));
        for (const auto& r : rows) {
            OutboxItem item;
            item.id = db::integer(r, 0);
            item.attempts = static_cast<int>(db::integer(r, 1));
            item.dueAt = db::integer(r, 2);
            for (std::size_t i = 3; i < r.size(); ++i) item.fields.push_back(db::text(r, i));
            due.push_back(std::move(item));
        }
    }

    std::set<std::string> failedReceivers;
    for (auto& item : due) {
        if (stopping_) return false;
        const std::string receiver = receiverOf(item);
        if (failedReceivers.contains(receiver)) continue;
        if (const auto paused = pausedUntil_.find(receiver); paused != pausedUntil_.end() && now < paused->second) {
            failedReceivers.insert(receiver);
            continue;
        }
        {
            auto sql = store_.lease();
            const long long lease = now + timing_.lease.count();
            soci::statement claim = (sql->prepare << "UPDATE " + table_ + " SET next_attempt_at = :lease"
                                                     " WHERE id = :id AND sent_at IS NULL AND next_attempt_at = :old",
                                     soci::use(lease), soci::use(item.id), soci::use(item.dueAt));
            claim.execute(true);
            if (claim.get_affected_rows() != 1) continue;  // taken by someone else
        }

        const std::string failure = deliver(item, stopping_);

        auto lease = store_.lease();
        soci::session& sql = *lease;
        const int attempts = item.attempts + 1;
        if (failure.empty()) {
            sql << "UPDATE " + table_ + " SET sent_at = CURRENT_TIMESTAMP, attempts = :a, last_error = '' WHERE id = :id",
                soci::use(attempts), soci::use(item.id);
            logInfo(describe(item) + " teslim edildi" +
                    (pausedUntil_.erase(receiver) ? "; alıcı yeniden cevap veriyor" : ""));
        } else {
            const long long next =
                std::time(nullptr) + backoff(attempts, timing_.retryMin, timing_.retryMax).count();
            sql << "UPDATE " + table_ + " SET attempts = :a, next_attempt_at = :next, last_error = :e WHERE id = :id",
                soci::use(attempts), soci::use(next), soci::use(failure), soci::use(item.id);
            // One line per pause of a receiver: its other items wait for the same retry.
            logWarning(describe(item) + " teslim edilemedi (deneme " + std::to_string(attempts) + "): " + failure +
                       "; alıcı " + localTimeText(std::chrono::system_clock::from_time_t(next)) +
                       " zamanına kadar bekletiliyor");
            failedReceivers.insert(receiver);
            pausedUntil_[receiver] = next;
        }
    }
    return failedReceivers.empty() && static_cast<int>(due.size()) == kBatch;
}

void OutboxDelivery::purgeDelivered()
{
    // sent_at is UTC text, "YYYY-MM-DD HH:MM:SS" (PostgreSQL adds fractions and the zone),
    // so the cut-off compares as text.
    const std::time_t cutoffTime =
        std::time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(timing_.keepDelivered).count();
    std::tm utc{};
    gmtime_r(&cutoffTime, &utc);
    char cutoff[32];
    std::strftime(cutoff, sizeof cutoff, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string cutoffText = cutoff;
    // In batches, so the first clean-up of a long history never holds the write lock for long.
    long long deleted = 0;
    for (long long batch = kPurgeBatch; batch == kPurgeBatch && !stopping_;) {
        auto sql = store_.lease();
        soci::statement st = (sql->prepare << "DELETE FROM " + table_ + " WHERE id IN (SELECT id FROM " + table_ +
                                                  " WHERE sent_at IS NOT NULL AND sent_at < :c LIMIT :n)",
                              soci::use(cutoffText), soci::use(kPurgeBatch));
        st.execute(true);
        batch = st.get_affected_rows();
        deleted += batch;
    }
    if (deleted > 0)
        logInfo(table_ + ": " + std::to_string(deleted) + " delivered rows sent before " + cutoffText +
                " UTC deleted");
}

} // namespace durnak::server
