#pragma once

// Adding to a customer's basket, shared by the single addition, the bulk addition of the
// quick order and the reorder. Callers hold the write transaction.

#include <cstdint>
#include <optional>
#include <string>

#include <soci/soci.h>

#include "methods/domain_support.hpp"

namespace durnak::server {

// The quantity as stored; DomainError with the user's text when it is out of range.
double checkedQuantity(double qty);

// A user number from the client, kept only when it names a user (the row refers to it).
std::optional<std::int32_t> knownUser(soci::session& sql, std::int32_t id);

// Adds lines to one customer's basket, each priced from the catalogue and the customer's
// terms, or added to the quantity of the line the item already has; the statements are kept
// with the connection, so a list of hundreds of lines costs little more than its rows.
class BasketAdder {
public:
    BasketAdder(soci::session& sql, const CustomerTerms& customer, std::optional<std::int32_t> enteredBy);
    // `typedPrice`, a representative's checked price, replaces the unit price. DomainError for
    // an item that is unknown or passive, or a total quantity out of range; nothing is
    // written then.
    void add(std::int32_t stokno, double qty, std::optional<double> typedPrice = std::nullopt);

    BasketAdder(const BasketAdder&) = delete;
    BasketAdder& operator=(const BasketAdder&) = delete;

private:
    soci::session& sql_;
    const CustomerTerms& customer_;
    std::optional<std::int32_t> enteredBy_;
    std::string now_;
};

} // namespace durnak::server
