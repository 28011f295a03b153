#include "auth/throttle.hpp"

#include <algorithm>
#include <optional>

#include <soci/soci.h>

#include "log.hpp"
#include "store/rows.hpp"


namespace durnak::server::auth {
namespace {

// A workstation's failures count per address: a stranger elsewhere who knows the computer ID
// pauses only his own attempts, never the workstation's.
std::string computerKey(const std::string& id, const std::string& address) { return "id:" + id + "@" + address; }
std::string addressKey(const std::string& address) { return "ip:" + address; }

std::optional<ThrottleEntry> load(soci::session& sql, const std::string& key)
{
    ThrottleEntry e;
    soci::indicator found = soci::i_null;
    sql << "SELECT failures, last_failure, blocked_until FROM signin_throttle WHERE key = :k",
        soci::into(e.failures, found), soci::into(e.lastFailure), soci::into(e.blockedUntil), soci::use(key);
    if (!sql.got_data() || found == soci::i_null) return std::nullopt;
    return e;
}

// `room`: whether a new key may be added; a known one is always counted. Answers the
// counter when this failure began a pause, nothing otherwise.
std::optional<ThrottleEntry> fail(soci::session& sql, const std::string& key, int freeFailures,
                                  const ThrottleRules& rules, std::int64_t now, bool room)
{
    const auto known = load(sql, key);
    if (!known && !room) return std::nullopt;
    const ThrottleEntry e = afterFailure(known.value_or(ThrottleEntry{}), freeFailures, rules, now);
    sql << "INSERT INTO signin_throttle (key, failures, last_failure, blocked_until) VALUES (:k, :f, :l, :b)"
           " ON CONFLICT (key) DO UPDATE SET failures = excluded.failures, last_failure = excluded.last_failure,"
           " blocked_until = excluded.blocked_until",
        soci::use(key), soci::use(e.failures), soci::use(e.lastFailure), soci::use(e.blockedUntil);
    if (e.blockedUntil > now && (!known || known->blockedUntil <= now)) return e;
    return std::nullopt;
}

// Forgotten counters go; a flood of fresh keys beyond the cap costs the counters that pause
// nobody, and keeps the pausing ones, which matter most. Answers whether there is room for
// new keys: a table full of pausing counters takes none until some expire.
bool prune(soci::session& sql, const ThrottleRules& rules, std::int64_t now)
{
    const std::int64_t forgotten = now - rules.forgetAfter.count();
    sql << "DELETE FROM signin_throttle WHERE blocked_until <= :n AND last_failure < :f", soci::use(now),
        soci::use(forgotten);
    long long count = 0;
    sql << "SELECT COUNT(*) FROM signin_throttle", soci::into(count);
    if (count < static_cast<long long>(rules.maxEntries) - 1) return true;
    sql << "DELETE FROM signin_throttle WHERE blocked_until <= :n", soci::use(now);
    sql << "SELECT COUNT(*) FROM signin_throttle", soci::into(count);
    return count < static_cast<long long>(rules.maxEntries) - 1;
}

} // namespace

ThrottleEntry afterFailure(ThrottleEntry e, int freeFailures, const ThrottleRules& rules, std::int64_t now)
{
    if (e.failures > 0 && now - e.lastFailure > rules.forgetAfter.count()) e = ThrottleEntry{};
    ++e.failures;
    e.lastFailure = now;
    const int over = e.failures - freeFailures;
    if (over <= 0) return e;
    std::int64_t pause = rules.firstPause.count();
    for (int i = 1; i < over && pause < rules.longestPause.count(); ++i) pause *= 2;
    e.blockedUntil = now + std::min<std::int64_t>(pause, rules.longestPause.count());
    return e;
}

std::int64_t SignInThrottle::wait(soci::session& sql, const std::string& computerId, const std::string& address,
                                  std::int64_t now) const
{
    std::int64_t seconds = 0;
    for (const std::string& key : {computerId.empty() ? std::string() : computerKey(computerId, address),
                                   address.empty() ? std::string() : addressKey(address)}) {
        if (key.empty()) continue;
        if (const auto e = load(sql, key)) seconds = std::max(seconds, e->blockedUntil - now);
    }
    return seconds;
}

void SignInThrottle::record(soci::session& sql, const std::string& computerId, const std::string& address,
                            bool success, std::int64_t now) const
{
    if (success) {
        // Bound by reference until the statement runs: named, not temporaries.
        const std::string idKey = computerKey(computerId, address), ipKey = addressKey(address);
        sql << "DELETE FROM signin_throttle WHERE key = :i OR key = :a", soci::use(idKey), soci::use(ipKey);
        return;
    }
    // Counting reads and writes back: one writer at a time on the database, so two servers
    // counting failures at once do not lose one.
    db::WriteTransaction tx(sql);
    const bool room = prune(sql, rules_, now);
    if (!computerId.empty()) fail(sql, computerKey(computerId, address), rules_.freePerComputer, rules_, now, room);
    std::optional<ThrottleEntry> paused;
    if (!address.empty()) paused = fail(sql, addressKey(address), rules_.freePerAddress, rules_, now, room);
    tx.commit();
    // One line when an address starts a pause, not one per attempt it then makes.
    if (paused)
        logWarning("adres " + address + ": art arda " + std::to_string(paused->failures) +
                   " hatalı giriş; bu adresten giriş denemeleri " + std::to_string(paused->blockedUntil - now) +
                   " sn bekletiliyor");
}

} // namespace durnak::server::auth
