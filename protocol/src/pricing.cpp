#include "durnak/protocol/pricing.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace durnak::protocol {

double roundMoney(double value)
{
    if (!std::isfinite(value) || value == 0) return 0;
    // d.dddddddddddddde±XX: the 15 significant digits the value was written with.
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    const std::string s(text);
    const auto e = s.find('e');
    const std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exponent = std::atoi(s.c_str() + e + 1);
    // Digits down to the kuruş are kept; the next one decides.
    const int keep = exponent + 3;
    if (keep < 0) return 0;
    if (keep >= static_cast<int>(digits.size())) return value;  // no digit below the kuruş
    std::int64_t kurus = 0;
    for (int i = 0; i < keep; ++i) kurus = kurus * 10 + (digits[static_cast<std::size_t>(i)] - '0');
    if (digits[static_cast<std::size_t>(keep)] >= '5') ++kurus;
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
