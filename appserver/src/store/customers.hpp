#pragma once

// The dealer's customers (cari) and sales representatives as the admin tool writes them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::store {

using DiscountRates = std::array<double, 4>;

struct NewCustomer {
    int carino = 0;
    std::string code, name, city;
    int rep = 0;  // 0: none
    DiscountRates discounts{};
};
void addCustomer(soci::session& sql, const NewCustomer& customer);

// False when there is no such customer.
bool setDiscounts(soci::session& sql, int carino, const DiscountRates& discounts);

// What an order beyond the credit limit meets, as stored.
inline constexpr const char* kWarnOverLimit = "warn";
inline constexpr const char* kRefuseOverLimit = "refuse";

// The limit (none without one) and, when given, the policy; returns the policy stored after
// it, nothing when there is no such customer.
std::optional<std::string> setCredit(soci::session& sql, int carino, std::optional<double> limit,
                                     const std::optional<std::string>& policy);

struct CustomerRow {
    std::int64_t carino = 0, rep = 0;
    std::string code, name;
    DiscountRates discounts{};
    std::optional<double> creditLimit;
    std::string overLimitPolicy;
};
std::vector<CustomerRow> customers(soci::session& sql);

struct NewRep {
    int id = 0;
    std::string name, email, phone;
};
void addRep(soci::session& sql, const NewRep& rep);

} // namespace durnak::server::store
