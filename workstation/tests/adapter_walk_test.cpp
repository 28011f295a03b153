// The NetBIOS adapter walk: which adapters are asked, and which address comes out.

#include "durnak/workstation/adapter_walk.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace durnak::workstation {
namespace {

using Address = std::array<unsigned char, 6>;
const Address kZero{};
const Address kFirst{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
const Address kSecond{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};

struct Case {
    const char* name;
    std::array<unsigned char, 4> enumeration;
    std::map<unsigned char, AdapterStatus> answers;  // adapters not listed fail (code 35)
    std::string address;
    std::vector<unsigned char> asked;
};

TEST(AdapterWalk, AsksAdaptersInOrderUntilOneIsNotAllZero)
{
    const std::vector<Case> cases = {
        {"first adapter answers", {2, 3, 5, 0}, {{3, {0, kFirst}}, {5, {0, kSecond}}}, "00-1A-2B-3C-4D-5E", {3}},
        {"all-zero first adapter gives way to the next", {2, 3, 5, 0}, {{3, {0, kZero}}, {5, {0, kSecond}}},
         "DE-AD-BE-EF-00-01", {3, 5}},
        {"answer longer than the buffer still counts", {1, 4, 0, 0}, {{4, {6, kFirst}}}, "00-1A-2B-3C-4D-5E", {4}},
        {"count 0 still asks the first", {0, 0, 0, 0}, {{0, {0, kFirst}}}, "00-1A-2B-3C-4D-5E", {0}},
        {"failed first adapter stops the walk", {2, 3, 5, 0}, {{5, {0, kSecond}}}, "", {3}},
        {"failed call after all-zero keeps it and goes on", {3, 1, 2, 3}, {{1, {0, kZero}}, {3, {0, kSecond}}},
         "DE-AD-BE-EF-00-01", {1, 2, 3}},
        {"all zero to the end", {2, 1, 2, 0}, {{1, {0, kZero}}, {2, {0, kZero}}}, "00-00-00-00-00-00", {1, 2}},
        {"count past the three numbers reads adapter 0", {5, 1, 2, 3}, {{1, {0, kZero}}, {2, {0, kZero}},
         {3, {0, kZero}}, {0, {0, kFirst}}}, "00-1A-2B-3C-4D-5E", {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> asked;
        const std::string address = walkAdapters(c.enumeration, [&](unsigned char lana) {
            asked.push_back(lana);
            auto it = c.answers.find(lana);
            return it != c.answers.end() ? it->second : AdapterStatus{35, kFirst};
        });
        EXPECT_EQ(address, c.address) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

} // namespace
} // namespace durnak::workstation
