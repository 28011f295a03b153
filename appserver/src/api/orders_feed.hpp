#pragma once

// Orders as the dealer's business systems read them: header, customer, delivery and cargo
// choices, note and lines, as JSON.
//
// The feed runs in order-number order and its cursor is the number of the last order
// handed out. Orders are stored under the database's one-writer transaction, so numbers
// become visible in the order they were given: a poller that asks for what follows its
// cursor never skips an order that commits later, and never sees one twice.

#include <cstdint>
#include <optional>

#include <boost/json/object.hpp>

namespace soci {
class session;
}

namespace durnak::server::api {

struct OrdersPage {
    boost::json::array orders;
    std::int64_t lastId = 0;  // the cursor to ask with next; the asked one when the page is empty
    bool hasMore = false;
};

// Up to `limit` orders numbered above `after`.
OrdersPage ordersAfter(soci::session& sql, std::int64_t after, int limit);

// One order; nullopt when there is none by that number.
std::optional<boost::json::object> orderById(soci::session& sql, std::int64_t id);

} // namespace durnak::server::api
