#include "web/push_relay.hpp"

#include <poll.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include <libpq-fe.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <soci/soci.h>

#include "domain/stock_notices.hpp"
#include "log.hpp"
#include "net/push_hub.hpp"
#include "store/retry_pause.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"

namespace durnak::server::web {

namespace {
// Old events are only history; keep a tail for inspection.
constexpr long long kKeepEvents = 1000;
// How often channels whose session ended elsewhere are looked for and closed.
constexpr auto kSessionSweep = std::chrono::seconds(30);
}

PushRelay::PushRelay(Store& store, PushHub& hub, std::chrono::milliseconds interval)
    : store_(store), hub_(hub), interval_(interval)
{
}

PushRelay::~PushRelay()
{
    stop();
}

void PushRelay::start()
{
    // Changes made while the server was down need no notification: clients load everything
    // when they connect.
    soci::session sql(store_.pool());
    sql << "SELECT COALESCE(MAX(id), 0) FROM push_events", soci::into(lastSeen_);
    thread_ = std::thread([this] { run(); });
}

void PushRelay::stop()
{
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

namespace {

// PostgreSQL: a connection of its own LISTENs on the channel the push_events trigger
// notifies, so a change made through any server or the admin tool is relayed at once. The
// table is still read every interval, which covers a lost listening connection.
class ChangeListener {
public:
    explicit ChangeListener(const std::string& url) : connectString_(postgresConnectString(url)) { connect(); }
    ~ChangeListener()
    {
        if (conn_) PQfinish(conn_);
    }
    ChangeListener(const ChangeListener&) = delete;
    ChangeListener& operator=(const ChangeListener&) = delete;

    // Waits up to `timeout` for a notification; true when one (or more) came. Without a
    // connection it sleeps instead, until the next attempt to listen again is due.
    bool wait(std::chrono::milliseconds timeout)
    {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= retryAt_) connect();
            if (!conn_) {
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    timeout, std::max<std::chrono::steady_clock::duration>(retryAt_ - now, std::chrono::milliseconds(1))));
                return false;
            }
        }
        pollfd fd{PQsocket(conn_), POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
        if (!PQconsumeInput(conn_)) {
            logWarning(std::string("push: listening connection lost: ") + PQerrorMessage(conn_));
            drop();
            return false;
        }
        bool any = false;
        while (PGnotify* n = PQnotifies(conn_)) {
            any = true;
            PQfreemem(n);
        }
        return any;
    }

    bool listening() const { return conn_ != nullptr; }

private:
    void connect()
    {
        drop();
        conn_ = PQconnectdb(connectString_.c_str());
        PGresult* r = PQstatus(conn_) == CONNECTION_OK ? PQexec(conn_, "LISTEN durnak_push") : nullptr;
        const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) {
            // Said once per outage, not at every attempt.
            if (!failing_)
                logWarning(std::string("push: cannot listen for changes, reading the table only: ") +
                           PQerrorMessage(conn_));
            failing_ = true;
            drop();
            return;
        }
        if (failing_) logInfo("push: listening for changes again");
        failing_ = false;
        pause_.reset();
    }
    void drop()
    {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        retryAt_ = std::chrono::steady_clock::now() + pause_.next();
    }

    std::string connectString_;
    PGconn* conn_ = nullptr;
    std::chrono::steady_clock::time_point retryAt_{};
    RetryPause pause_{std::chrono::milliseconds(250), std::chrono::seconds(5)};
    bool failing_ = false;
};

} // namespace

void PushRelay::run()
{
    std::unique_ptr<ChangeListener> listener;
    if (store_.dialect() == Dialect::Postgres) listener = std::make_unique<ChangeListener>(store_.databasePath());
    int rounds = 0;
    // While the database is away the table is read less and less often (and more often
    // again once it answers).
    RetryPause failing(interval_, std::chrono::seconds(5));
    std::chrono::milliseconds pause{0};
    auto nextSweep = std::chrono::steady_clock::now() + kSessionSweep;
    while (!stopping_) {
        if (pause.count() > 0) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, pause, [this] { return stopping_.load(); });
        }
        if (listener) {
            // Short waits, so a stop is seen within a tenth of a second. While notifications
            // arrive the table is only read for them and now and then.
            const auto every = listener->listening() ? std::max<std::chrono::milliseconds>(interval_, std::chrono::seconds(2))
                                                     : interval_;
            const auto until = std::chrono::steady_clock::now() + every;
            while (!stopping_ && std::chrono::steady_clock::now() < until &&
                   !listener->wait(std::chrono::milliseconds(100))) {
            }
        } else {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, interval_, [this] { return stopping_.load(); });
        }
        if (stopping_) break;
        try {
            poll();
            if (std::chrono::steady_clock::now() >= nextSweep) {
                hub_.closeEnded();
                nextSweep = std::chrono::steady_clock::now() + kSessionSweep;
            }
            if (++rounds % 3000 == 0) {
                auto sql = store_.lease();
                const long long below = lastSeen_ - kKeepEvents;
                *sql << "DELETE FROM push_events WHERE id < :below", soci::use(below);
            }
            failing.reset();
            pause = {};
        } catch (const DatabaseUnavailable&) {
            pause = failing.next();  // the store logs the outage
        } catch (const std::exception& e) {
            logError(std::string("push relay: ") + e.what());
            pause = failing.next();
        }
    }
}

void PushRelay::poll()
{
    deliverStockNotices();
    std::set<std::string> reasons;
    long long newest = lastSeen_;
    {
        auto lease = store_.lease();
        soci::session& sql = *lease;
        try {
        soci::rowset<soci::row> rows =
            (sql.prepare << "SELECT id, reason FROM push_events WHERE id > :last ORDER BY id LIMIT 1000",
             soci::use(lastSeen_));
        for (const auto& r : rows) {
            newest = db::integer(r, 0);
            // 'stok' only wakes the delivery of back-in-stock notices (above): no refresh.
            if (db::text(r, 1) != "stok") reasons.insert(db::text(r, 1));
        }
        } catch (const std::exception&) {
            if (store_.connectionLost(sql)) throw DatabaseUnavailable();
            throw;
        }
    }
    if (newest == lastSeen_) return;
    lastSeen_ = newest;
    if (reasons.empty()) return;
    // Changes that land together make one refresh: the client reloads everything anyway.
    boost::json::array list;
    for (const auto& r : reasons) list.emplace_back(r);
    const auto reached = hub_.notifyAll(boost::json::object{{"yenile", std::move(list)}});
    logInfo("push: content changed, notified " + std::to_string(reached) + " channels");
}

// Items back in stock, to whoever asked and is connected now; the rest wait for their
// customer's next sign-in (registration of the push channel).
void PushRelay::deliverStockNotices()
{
    domain::NoticeListeners listeners;
    {
        std::vector<std::int32_t> carinos, userIds;
        hub_.listSignedIn(carinos, userIds);
        listeners.carinos.insert(carinos.begin(), carinos.end());
        listeners.userIds.insert(userIds.begin(), userIds.end());
    }
    if (listeners.carinos.empty() && listeners.userIds.empty()) return;
    std::vector<domain::DueStockNotice> notices;
    {
        auto lease = store_.lease();
        soci::session& sql = *lease;
        try {
            // Each notice is claimed by a statement of its own: no write lock while none is due.
            notices = domain::claimDueStockNotices(sql, listeners);
        } catch (const std::exception&) {
            if (store_.connectionLost(sql)) throw DatabaseUnavailable();
            throw;
        }
    }
    for (const auto& n : notices) {
        boost::json::object item{{"stokno", n.stokno}, {"kod", n.code}, {"adi", n.name}};
        const auto reached =
            hub_.notifySignedIn(n.carino, n.userId, boost::json::object{{"stokGeldi", boost::json::array{item}}});
        logInfo("push: item " + std::to_string(n.stokno) + " back in stock, told " + std::to_string(reached) +
                " channels of customer " + std::to_string(n.carino));
    }
}

} // namespace durnak::server::web
