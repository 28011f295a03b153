#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace durnak::server {

// Reverses a UTF-8 text by code points, so "İstanbul" becomes "lubnatsİ". A byte that does
// not start a well-formed sequence is kept as a unit of its own rather than dropped.
std::string reverseCodePoints(std::string_view text);

// Characters, not bytes, of UTF-8 text: the lengths the dealer's columns declare count these.
std::size_t codePointCount(std::string_view text);

// The text without any of `blanks` at either end (a view into it).
inline std::string_view trimmed(std::string_view text, std::string_view blanks = " \t\r\n")
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace durnak::server
