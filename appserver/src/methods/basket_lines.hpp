#pragma once

// Adding to a customer's basket, shared by the single addition, the bulk addition of the
// quick order and the reorder. Callers hold the write transaction.

#include <cstdint>
#include <optional>

#include <soci/soci.h>

#include "methods/domain_support.hpp"

namespace durnak::server {

// The quantity as stored; DomainError with the user's text when it is out of range.
double checkedQuantity(double qty);

// A user number from the client, kept only when it names a user (the row refers to it).
std::optional<std::int32_t> knownUser(soci::session& sql, std::int32_t id);

// Adds a line priced from the catalogue and the customer's terms, or adds to the quantity of
// the line the item already has; `typedPrice`, a representative's checked price, replaces the
// unit price. DomainError for an item that is unknown or passive.
void addBasketLine(soci::session& sql, const CustomerTerms& customer, std::int32_t stokno, double qty,
                   std::optional<std::int32_t> enteredBy, std::optional<double> typedPrice = std::nullopt);

} // namespace durnak::server
