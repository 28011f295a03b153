#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "durnak/protocol/pricing.hpp"

namespace durnak::protocol {
namespace {

TEST(Pricing, RoundMoneyHalvesAwayFromZeroOnTheDecimalForm)
{
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {2.345, 2.35},      {2.344999, 2.34}, {1234.567, 1234.57}, {0.005, 0.01},  {-2.345, -2.35},
        {0.004, 0},         {1.005, 1.01},    {100, 100},          {-0.001, 0},    {0.0004, 0},
        {1.0049999999, 1},  // a hair below the half stays down: no nudge pushes it over
        {999999.995, 1000000}, {25.67565, 25.68}, {8.55855, 8.56}, {5.136, 5.14},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundMoney(c.in), c.out) << c.in;
    EXPECT_FALSE(std::signbit(roundMoney(-0.001)));  // never "-0,00"
    EXPECT_EQ(roundMoney(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(roundMoney(std::numeric_limits<double>::infinity()), 0);
}

TEST(Pricing, DiscountsCascadeNotAdd)
{
    // 10 + 5 is 14.5 % off, not 15 %.
    EXPECT_DOUBLE_EQ(cascadedNet(100, {10, 5, 0, 0}), 85.5);
    EXPECT_DOUBLE_EQ(cascadedNet(1000, {20, 5, 2, 1}), 737.35);  // 1000 × .8 × .95 × .98 × .99 = 737.352
    EXPECT_DOUBLE_EQ(cascadedNet(59.99, {0, 0, 0, 0}), 59.99);
    EXPECT_DOUBLE_EQ(cascadedNet(59.99, {100, 0, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(cascadedNet(100, {-10, 0, 0, 0}), 100);  // no surcharge
}

// The amounts the server stores for a line and the quantity dialog previews.
TEST(Pricing, LineAmountsTable)
{
    struct Case {
        const char* name;
        double qty, unit;
        Discounts rates;
        double vat;
        double gross, discount, netUnit, net, tax, total, grossUnit;
    };
    const Case cases[] = {
        {"10,01 x 3 with 10+5 and 20 % VAT", 3, 10.01, {10, 5, 0, 0}, 20, 30.03, 4.35, 8.56, 25.68, 5.14, 30.82, 10.27},
        {"100 x 3 with 10+5 and 20 % VAT", 3, 100, {10, 5, 0, 0}, 20, 300, 43.5, 85.5, 256.5, 51.3, 307.8, 102.6},
        {"10 x 3 without discounts, 18 % VAT", 3, 10, {0, 0, 0, 0}, 18, 30, 0, 10, 30, 5.4, 35.4, 11.8},
        {"33,33 x 3 with 10+5", 3, 33.33, {10, 5, 0, 0}, 20, 99.99, 14.49, 28.5, 85.5, 17.1, 102.6, 34.2},
        {"10,03 x 3 with 10: the unit is rounded before the quantity", 3, 10.03, {10, 0, 0, 0}, 20, 30.09, 3,
         9.03, 27.09, 5.42, 32.51, 10.84},
        {"four rates", 1, 1000, {20, 5, 2, 1}, 20, 1000, 262.65, 737.35, 737.35, 147.47, 884.82, 884.82},
        {"a whole discount", 2, 59.99, {100, 0, 0, 0}, 20, 119.98, 119.98, 0, 0, 0, 0, 0},
        {"a negative rate is no surcharge", 1, 50, {-10, 0, 0, 0}, 0, 50, 0, 50, 50, 0, 50, 50},
        {"quantity 0", 0, 10, {10, 0, 0, 0}, 20, 0, 0, 9, 0, 0, 0, 10.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineAmounts a = lineAmounts(c.qty, c.unit, c.rates, c.vat);
        EXPECT_DOUBLE_EQ(a.gross, c.gross);
        EXPECT_DOUBLE_EQ(a.discount, c.discount);
        EXPECT_DOUBLE_EQ(a.netUnit, c.netUnit);
        EXPECT_DOUBLE_EQ(a.net, c.net);
        EXPECT_DOUBLE_EQ(a.vat, c.tax);
        EXPECT_DOUBLE_EQ(a.total, c.total);
        EXPECT_DOUBLE_EQ(grossUnitPrice(a.netUnit, c.vat), c.grossUnit);
        // Toplam − İndirim = Ara Toplam equals the net amount, and net + VAT the total.
        EXPECT_DOUBLE_EQ(roundMoney(a.gross - a.discount), a.net);
        EXPECT_DOUBLE_EQ(roundMoney(a.net + a.vat), a.total);
    }
}

} // namespace
} // namespace durnak::protocol
