#include "domain/pricing.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace durnak::server::domain {

bool validDiscounts(const Discounts& rates)
{
    for (double r : rates)
        if (!std::isfinite(r) || r < 0 || r > 100) return false;
    return true;
}

namespace {

std::string rateText(double rate)
{
    const double whole = std::round(rate);
    char text[32];
    if (std::fabs(rate - whole) < 1e-9) {
        const auto end = std::to_chars(text, text + sizeof text, static_cast<long long>(whole)).ptr;
        return std::string(text, end);
    }
    std::string s(text, std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 2).ptr);
    while (s.back() == '0') s.pop_back();
    for (auto& c : s)
        if (c == '.') c = ',';
    return s;
}

} // namespace

std::string discountText(const Discounts& rates)
{
    std::size_t last = rates.size();
    while (last > 0 && rates[last - 1] == 0) --last;
    if (last == 0) return {};
    std::string text;
    for (std::size_t i = 0; i < last; ++i) {
        if (i) text += '+';
        text += rateText(rates[i]);
    }
    return text;
}

ItemPrice priceItem(double listPrice, double campaignPrice, bool campaignItem, double vatRate,
                    const Discounts& customerRates)
{
    ItemPrice p;
    p.listPrice = roundMoney(listPrice);
    const bool onCampaign = campaignItem && campaignPrice > 0;
    p.campaignPrice = onCampaign ? roundMoney(campaignPrice) : 0;
    p.campaign = onCampaign ? 1 : 0;
    p.unitPrice = onCampaign ? p.campaignPrice : p.listPrice;
    p.rates = onCampaign ? Discounts{} : customerRates;
    p.netPrice = cascadedNet(p.unitPrice, p.rates);
    p.grossPrice = grossUnitPrice(p.netPrice, vatRate);
    p.discountText = discountText(p.rates);
    return p;
}

bool validQuantity(double qty)
{
    return std::isfinite(qty) && qty > 0 && qty <= kMaxQuantity;
}

} // namespace durnak::server::domain

namespace durnak::server::domain {

std::string formatMoney(double amount)
{
    const double rounded = roundMoney(amount);
    const long long kurus = std::llround(std::fabs(rounded) * 100);
    std::string whole = std::to_string(kurus / 100);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, ",%02lld", kurus % 100);
    return (rounded < 0 ? "-" : "") + grouped + cents;
}

} // namespace durnak::server::domain
