#include "durnak/protocol/pricing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace durnak::protocol {

double roundMoney(double value)
{
    if (!std::isfinite(value) || value == 0) return 0;
    // d.dddddddddddddde±XX: the 15 significant digits the value was written with.
    char text[40];
    const char* const end =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14).ptr;
    const char* const e = std::find(static_cast<const char*>(text), end, 'e');
    char digits[16];  // the leading digit and the 14 after the point
    int digitCount = 0;
    for (const char* c = text; c != e; ++c)
        if (*c != '.') digits[digitCount++] = *c;
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // Digits down to the kuruş are kept; the next one decides.
    const int keep = exponent + 3;
    if (keep < 0) return 0;
    if (keep >= digitCount) return value;  // no digit below the kuruş
    std::int64_t kurus = 0;
    for (int i = 0; i < keep; ++i) kurus = kurus * 10 + (digits[i] - '0');
    if (digits[keep] >= '5') ++kurus;
    if (kurus == 0) return 0;
    const double rounded = static_cast<double>(kurus) / 100;
    return value < 0 ? -rounded : rounded;
}

double discounted(double price, const Discounts& rates)
{
    double net = price;
    for (double r : rates)
        if (r > 0) net -= net * r / 100;
    return net;
}

double cascadedNet(double price, const Discounts& rates) { return roundMoney(discounted(price, rates)); }

LineAmounts lineAmounts(double qty, double unitPrice, const Discounts& rates, double vatRate)
{
    LineAmounts a;
    a.gross = roundMoney(qty * unitPrice);
    a.netUnit = cascadedNet(unitPrice, rates);
    a.net = roundMoney(qty * a.netUnit);
    a.discount = roundMoney(a.gross - a.net);
    a.vat = roundMoney(a.net * vatRate / 100);
    a.total = roundMoney(a.net + a.vat);
    return a;
}

double grossUnitPrice(double netUnit, double vatRate) { return roundMoney(netUnit * (1 + vatRate / 100)); }

} // namespace durnak::protocol
