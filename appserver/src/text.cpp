/*
 * Reverses UTF-8 text one code point at a time, keeping malformed bytes as single units, and
 * counts code points by counting the bytes that are not continuation bytes.
 */
#include "text.hpp"

#include <vector>

namespace durnak::server {
namespace {

// Length of the well-formed UTF-8 sequence at the start of s, or 1 for a stray byte.
std::size_t sequenceLength(std::string_view s)
{
    // Needs a non-empty s. Leads 0xC2–0xDF start two bytes, 0xE0–0xEF three, 0xF0–0xF4 four;
    // ASCII, continuation bytes, 0xC0, 0xC1 and 0xF5 and above count as one.
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // A sequence cut off at the end, such as a lone 0xC4, falls back to a single stray byte.
    if (length > s.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        // For example, 0xC4 0x41 gives 1, because 0x41 & 0xC0 is 0x40.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

} // namespace

std::string reverseCodePoints(std::string_view text)
{
    const std::size_t size = text.size();
    std::vector<std::string_view> units;
    // Each unit is at least one byte, so the byte count is an upper bound on the number of units.
    units.reserve(size);
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        units.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    std::string reversed;
    reversed.reserve(size);
    for (auto it = units.rbegin(); it != units.rend(); ++it) reversed.append(*it);
    return reversed;
}

std::size_t codePointCount(std::string_view text)
{
    std::size_t n = 0;
    // "İ" (0xC4 0xB0) adds 1 for 0xC4 and 0 for 0xB0.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace durnak::server
