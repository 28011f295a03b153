#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>

#include "../src/json_writer.hpp"

using namespace durnak::protocol;

namespace {

std::string written(double v)
{
    char buf[detail::kJsonDoubleMax];
    return std::string(buf, detail::writeJsonDouble(buf, v));
}

std::string shortest(double v)
{
    char buf[64];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

} // namespace

// The quick path for prices and dates must give exactly the bytes of std::to_chars, or the
// text on the wire would change.
TEST(JsonWriter, DoublesAreWrittenAsTheirShortestRoundTripText)
{
    const double edges[] = {0.0, -0.0, 0.5, 0.0001, 1.0, 1.5, -1.5, 12.34, 46123.5, 100000.0, 100000.1, 0.1 + 0.2,
                            1.0 / 3.0, 1234.5678, 1234.56789, 8589934591.9999, 8589934592.5, 1e15 + 0.5,
                            9999.9999, 1.00005, 2.675, 1e-5, 123456789.0001, -46000.25, 1e300};
    for (const double v : edges) EXPECT_EQ(written(v), shortest(v)) << shortest(v);

    std::mt19937_64 random(25);
    for (int i = 0; i < 200000; ++i) {
        const double scale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
        const auto n = static_cast<std::int64_t>(random() % 20000000000ull) - 10000000000ll;
        const double v = static_cast<double>(n) / scale[i % 6];
        ASSERT_EQ(written(v), shortest(v)) << shortest(v);
        const double bits = std::bit_cast<double>(random());  // any double, NaN and infinities aside
        if (std::isfinite(bits)) {
            ASSERT_EQ(written(bits), shortest(bits)) << shortest(bits);
        }
    }
}
