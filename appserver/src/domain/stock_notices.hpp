#pragma once

// "Gelince Haber Ver": a user asks to be told when an unavailable item (DURUM 0, "Yok") is
// available again. The request waits in the store until the item comes back, then until a
// client of the customer (or the user who asked) is connected to hear it, and is delivered
// once.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::domain {

enum class NoticeRequest {
    Stored,       // a new request
    AlreadyOpen,  // the same request waits already: nothing changed
    Available,    // the item can be ordered now
    UnknownItem,  // no such item, or a passive one
};

// Stores the request of `userId`, acting for customer `carino`, for item `stokno`.
NoticeRequest requestStockNotice(soci::session& sql, std::int32_t carino, std::int32_t userId, std::int64_t stokno);

// Every path that changes the stock state of items calls this inside the transaction that
// changed them, with the items that went from unavailable (DURUM 0) to available: their
// open requests become due, and a push event ('stok') wakes the servers that deliver them.
// Answers how many requests became due.
std::size_t stockBecameAvailable(soci::session& sql, const std::vector<std::int64_t>& stoknos);

// A due request, claimed for delivery.
struct DueStockNotice {
    std::int32_t carino = 0;
    std::int32_t userId = 0;
    std::int64_t stokno = 0;
    std::string code;  // the item's code and name, for the text the user sees
    std::string name;
};

// Who is listening: a customer's clients hear their customer's notices, a user's clients
// the ones he asked for.
struct NoticeListeners {
    std::set<std::int32_t> carinos;
    std::set<std::int32_t> userIds;
};

// Marks the due requests that one of `listeners` can hear as delivered and answers them.
// Each is claimed by exactly one caller, also when several servers share the database.
std::vector<DueStockNotice> claimDueStockNotices(soci::session& sql, const NoticeListeners& listeners);

} // namespace durnak::server::domain
