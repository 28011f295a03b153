#include "durnak/protocol/credentials.hpp"

#include <cstdint>

namespace durnak::protocol {

namespace {

// One code point of UTF-8 at `at`; a broken sequence is taken byte by byte.
char32_t next(std::string_view s, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    // Sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
    // 3 and 11110xxx gives 4. For example, 0xC3 >> 5 == 6 gives 2. A continuation byte, or 0xF8
    // and up, gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text also counts as broken. Only one byte is consumed,
    // so the bytes after it are read again.
    if (n == 0 || at + n > s.size()) {
        ++at;
        return 0xFFFD;
    }
    // Keeps the payload bits of the lead byte. For n = 2 the mask is 0xFF >> 3 = 0x1F.
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        // A byte that is not a continuation ends the sequence early. Only the lead is skipped, so
        // that byte starts its own code point.
        if ((byte(at + k) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        // For C3 A7, this gives (0x03 << 6) | 0x27 = 0xE7.
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    at += n;
    return cp;
}

// Writes the shortest UTF-8 form. The replacement U+FFFD comes out as three bytes.
void put(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t capital(char32_t c)
{
    if (c >= U'a' && c <= U'z') return c - 0x20;
    // Dotless ı and dotted İ both become plain I, the same as ASCII i on the line above.
    if (c == U'ı' || c == U'İ') return U'I';
    if (c == U'ğ') return U'Ğ';
    if (c == U'ş') return U'Ş';
    if (c == U'ÿ') return U'Ÿ';
    // 0xF7 is the division sign, which sits among these letters. ÿ is handled above because its
    // capital lies outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;  // à … þ, the Latin-1 small letters
    return c;
}

} // namespace

std::string signInText(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size());
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t start = at;
        const char32_t c = next(typed, at);
        // A real U+FFFD in the input takes three bytes and is re-encoded normally. Only a single
        // broken byte is copied raw here.
        if (c == 0xFFFD && at == start + 1 && static_cast<unsigned char>(typed[start]) >= 0x80) {
            out += typed[start];  // not UTF-8: left to the checks that refuse it
            continue;
        }
        // ß becomes two letters, so the output can be longer than the input; the reserve is only a
        // hint.
        if (c == U'ß') out += "SS";
        else put(out, capital(c));
    }
    return out;
}

std::string foldTurkishI(std::string_view typed)
{
    std::string out;
    out.reserve(typed.size());
    for (std::size_t at = 0; at < typed.size();) {
        const std::size_t start = at;
        const char32_t c = next(typed, at);
        // Every other code point, including a broken byte, is copied as its original bytes.
        if (c == U'İ' || c == U'ı') out += 'I';
        else out.append(typed.substr(start, at - start));
    }
    return out;
}

std::string userNameProblem(std::string_view name)
{
    // Sizes count bytes, not code points.
    if (name.size() < 3 || name.size() > 30 ||
        name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") != std::string_view::npos)
        return "Kullanıcı adı 3 ile 30 karakter arası olmalı; harf (Türkçe karakter olmadan), rakam, . _ - "
               "kullanılabilir.";
    return {};
}

std::string passwordProblem(std::string_view password)
{
    // At least 4 bytes, with no upper limit.
    if (password.size() < 4 ||
        password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,_-*+!?#$%&=/@") != std::string_view::npos)
        return "Şifre en az 4 karakter olmalı; harf (Türkçe karakter olmadan), rakam ve "
               ". , _ - * + ! ? # $ % & = / @ kullanılabilir.";
    return {};
}

} // namespace durnak::protocol
