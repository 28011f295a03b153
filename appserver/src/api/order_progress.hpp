#pragma once

// What the dealer's ERP reports of an order: the state it reached and, line by line, how
// much was delivered and how much cancelled. The open balance of a line (order_lines.
// balance_qty, which the balances, the previous-orders list and the console read) is what
// remains: ordered - delivered - cancelled.
//   {"status": "Hazırlandı" | 0..5,
//    "lines": [{"lineId": 12, "deliveredQty": 1, "cancelledQty": 0}, ...]}
// Both parts are optional, but not both; a line left out, or a quantity left out, stays
// as it is. The same report twice leaves the same state.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <boost/json/object.hpp>

namespace soci {
class session;
}

namespace durnak::server::api {

struct Refusal {
    unsigned status = 400;
    std::string code;
    std::string message;  // Turkish, for the integrator's log
};

// Checks the whole report first and stores it only when every part is sound; the caller
// holds the write transaction. The answer is the order as stored afterwards. A change
// queues a push event, so the running clients refresh.
std::variant<boost::json::object, Refusal> applyOrderProgress(soci::session& sql, std::int64_t orderId,
                                                              std::string_view body);

} // namespace durnak::server::api
