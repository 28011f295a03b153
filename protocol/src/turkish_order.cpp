#include "durnak/protocol/turkish_order.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace durnak::protocol {

namespace {

// The next code point of `s` from `i`; a broken sequence gives its first byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || i + length > s.size()) {
        ++i;
        return b;
    }
    char32_t c = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return c;
}

// The letter's place in the alphabet from 1 (q, w and x where the Latin alphabet has them),
// upper and lower case alike; 0 for no letter of it.
int letterPlace(char32_t c)
{
    static constexpr char32_t kAlphabet[] = U"abcçdefgğhıijklmnoöpqrsştuüvwxyz";
    switch (c) {
    case U'I': c = U'ı'; break;
    case U'İ': c = U'i'; break;
    case U'Ç': c = U'ç'; break;
    case U'Ğ': c = U'ğ'; break;
    case U'Ö': c = U'ö'; break;
    case U'Ş': c = U'ş'; break;
    case U'Ü': c = U'ü'; break;
    default:
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    }
    for (std::size_t k = 0; kAlphabet[k]; ++k)
        if (kAlphabet[k] == c) return static_cast<int>(k) + 1;
    return 0;
}

} // namespace

std::string turkishSortKey(std::string_view utf8)
{
    // Bytes: 0x01 + the character for blanks and ASCII punctuation, 0x10-0x19 for digits,
    // 0x20 + place for letters, 0x7F + three bytes of the code point for anything else.
    std::string key;
    key.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, i);
        if (c >= U'0' && c <= U'9') {
            key += static_cast<char>(0x10 + (c - U'0'));
        } else if (const int place = letterPlace(c)) {
            key += static_cast<char>(0x20 + place);
        } else if (c < 0x80) {
            key += '\x01';
            key += static_cast<char>(c);
        } else {
            key += '\x7F';
            key += static_cast<char>((c >> 16) & 0xFF);
            key += static_cast<char>((c >> 8) & 0xFF);
            key += static_cast<char>(c & 0xFF);
        }
    }
    return key;
}

bool turkishLess(std::string_view a, std::string_view b)
{
    return turkishSortKey(a) < turkishSortKey(b);
}

Table sortedByName(const Table& table, std::string_view column)
{
    const int at = table.columnIndex(column);
    if (at < 0) return table;
    const auto c = static_cast<std::size_t>(at);
    std::vector<std::string> keys(table.rowCount());
    for (std::size_t r = 0; r < table.rowCount(); ++r) keys[r] = turkishSortKey(table.textAt(r, c));
    std::vector<std::size_t> order(table.rowCount());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    Table sorted(table.columns());
    sorted.reserve(table.rowCount());
    for (std::size_t r : order) {
        const std::size_t to = sorted.appendRow();
        for (std::size_t k = 0; k < table.columnCount(); ++k) sorted.setCell(to, k, table.cell(r, k));
    }
    return sorted;
}

} // namespace durnak::protocol
