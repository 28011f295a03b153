#pragma once

// A customer's credit: the limit the dealer set (VAT included, TL), the open balance of the
// account (debits minus credits, as the statement and the console show it) and what an
// order beyond the limit meets.

#include <cstdint>
#include <optional>
#include <string>

namespace soci {
class session;
}

namespace durnak::server {

struct CreditState {
    std::optional<double> limit;  // none: no limit
    bool refuse = false;          // an order beyond the limit is refused, not only warned about
    double balance = 0;

    // limit − balance − `orderTotal`, rounded to kuruş; none without a limit.
    std::optional<double> remaining(double orderTotal) const;
    // The user's text when an order of `orderTotal` goes beyond the limit; empty otherwise.
    std::string overLimitText(double orderTotal) const;
};

// Throws DomainError for an unknown customer.
CreditState creditState(soci::session& sql, std::int32_t carino);

} // namespace durnak::server
