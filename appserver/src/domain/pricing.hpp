#pragma once

#include <string>

#include "durnak/protocol/pricing.hpp"

namespace durnak::server::domain {

// Rounding and line amounts are the rule the client previews with (protocol/pricing).
using protocol::cascadedNet;
using protocol::Discounts;
using protocol::grossUnitPrice;
using protocol::LineAmounts;
using protocol::lineAmounts;
using protocol::roundMoney;

// True when every rate is a finite number from 0 to 100.
bool validDiscounts(const Discounts& rates);

// "10+5": the rates joined by "+", trailing zero rates left out, empty without any discount
// (a line without one shows no discount text).
// Whole rates are written without decimals, others with up to two ("12,5" as the client's
// Turkish texts write them).
std::string discountText(const Discounts& rates);

// The price of one catalogue item for one customer, as the stock lists show it.
struct ItemPrice {
    double unitPrice = 0;  // FIYAT: the price the line is entered at, before VAT
    double listPrice = 0;  // LISTEFIYAT1: list price before VAT
    double campaignPrice = 0;  // KAMPFIYAT: 0 when the item has none
    Discounts rates{};     // IND1..IND4 that apply to unitPrice
    double netPrice = 0;   // NETFIYAT
    double grossPrice = 0; // KDVDAHIL: net including VAT
    std::string discountText;  // INDIRIMYAZI
    int campaign = 0;      // K
};

// A campaign item is sold at its campaign price without the customer's discounts; any
// other item at its list price with them.
ItemPrice priceItem(double listPrice, double campaignPrice, bool campaignItem, double vatRate,
                    const Discounts& customerRates);

// Quantities a line may hold: positive, finite, at most this many.
constexpr double kMaxQuantity = 100000;
bool validQuantity(double qty);

} // namespace durnak::server::domain

namespace durnak::server::domain {

// "1.234,56": an amount as Turkish texts write it, two decimals.
std::string formatMoney(double amount);

} // namespace durnak::server::domain
