#include <gtest/gtest.h>

#include "ops/address_filter.hpp"

namespace durnak::server::ops {
namespace {

TEST(AddressFilter, MatchesAddressesAndNetworksOfEitherFamily)
{
    const AddressFilter filter("127.0.0.1, ::1,10.1.0.0/16 , fd00::/8");
    const struct {
        const char* peer;
        bool allowed;
    } cases[] = {
        {"127.0.0.1", true},   {"127.0.0.2", false},        {"::1", true},
        {"10.1.200.3", true},  {"10.2.0.1", false},         {"::ffff:10.1.0.9", true},
        {"fd12::5", true},     {"fe80::1", false},          {"", false},
        {"not-an-ip", false},
    };
    for (const auto& c : cases) EXPECT_EQ(filter.allows(c.peer), c.allowed) << c.peer;
    EXPECT_FALSE(AddressFilter("").allows("127.0.0.1"));
}

TEST(AddressFilter, RefusesWhatIsNoAddress)
{
    for (const char* bad : {"localhost", "10.0.0.0/33", "10.0.0.0/", "::1/129", "1.2.3.4/x"})
        EXPECT_THROW(AddressFilter{bad}, std::invalid_argument) << bad;
}

} // namespace
} // namespace durnak::server::ops
