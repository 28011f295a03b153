#pragma once

// The money rule both sides share: how an amount is rounded to kuruş and how a line's
// amounts follow from its quantity, unit price, discounts and VAT. The server stores what
// these give and the client previews with the same functions, so a preview never differs
// from the stored line by a kuruş.

#include <array>

namespace durnak::protocol {

// Rounds to two decimals, halves away from zero, on the value's decimal form of 15
// significant digits: 2.345 (held just below the half) goes up, as it is written. Never
// "-0"; a value that is no number gives 0.
double roundMoney(double value);

// Up to four discount rates in percent, applied one after the other.
using Discounts = std::array<double, 4>;

// price × (1 − d1/100)(1 − d2/100)… over the rates above 0 (a rate of 0 or below is no
// discount, never a surcharge), each rate on what the previous ones left; unrounded.
double discounted(double price, const Discounts& rates);

// The discounted price rounded to kuruş.
double cascadedNet(double price, const Discounts& rates);

// The amounts of one basket or order line.
struct LineAmounts {
    double gross = 0;     // TUTAR = qty × unit price
    double netUnit = 0;   // NETBIRIMFIYAT: the discounted unit price
    double net = 0;       // NETTUTAR = qty × net unit price
    double discount = 0;  // INDIRIMTUTAR = gross − net
    double vat = 0;       // VERGITUTARI = net × rate
    double total = 0;     // net + vat: what the line costs
};
LineAmounts lineAmounts(double qty, double unitPrice, const Discounts& rates, double vatRate);

// The VAT-inclusive price of one unit at a net unit price, rounded to kuruş.
double grossUnitPrice(double netUnit, double vatRate);

} // namespace durnak::protocol
