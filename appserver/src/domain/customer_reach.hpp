#pragma once

#include <cstdint>

namespace durnak::server {

// The customers a session may act for, taken from the signed-in user and never from what a
// call names: user type 1 every customer, type 2 those of the representative it stands for,
// customer users their own account. kCustomerInReach is the condition over customers c; it
// reads the parameters :scope and :who.
struct CustomerReach {
    enum Kind { OneCustomer = 0, Everyone = 1, Representative = 2 };
    int kind = OneCustomer;
    std::int32_t who = 0;  // the customer or the representative record
};
constexpr const char* kCustomerInReach =
    "(:scope = 1 OR (:scope = 2 AND c.rep_id = :who) OR (:scope = 0 AND c.carino = :who))";

} // namespace durnak::server
