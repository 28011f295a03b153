#pragma once

// Direct JSON text writing for the bulky parts of a message (tables), so encoding does
// not build a document first. The pointer forms write into room the caller has made
// (see the k...Max bounds) and return the end; the string forms append.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "durnak/protocol/error.hpp"

namespace durnak::protocol::detail {

// Worst cases: every byte escaped as \u00XX plus the quotes; a 64-bit integer with sign;
// the shortest round-trip form of a double ("-2.2250738585072014e-308" is 24).
constexpr std::size_t jsonStringMax(std::size_t bytes) { return bytes * 6 + 2; }
constexpr std::size_t kJsonIntMax = 20;
constexpr std::size_t kJsonDoubleMax = 32;

inline char* writeJsonString(char* p, std::string_view s)
{
    static constexpr char hex[] = "0123456789abcdef";
    *p++ = '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = ch;
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    *p++ = '"';
    return p;
}

inline char* writeJsonInt(char* p, std::int64_t v)
{
    return std::to_chars(p, p + kJsonIntMax, v).ptr;
}

// Prices, rates and dates are mostly of the form 1234.5 or 12.34; std::to_chars' general
// shortest search costs more than the rest of the cell. For 1 <= |v| < 2^33 at most one
// multiple of 10^-k (k <= 4) reads back to v, so the first k where the nearest one does
// is the shortest form, and with decimals fixed notation is shorter than scientific:
// the text is exactly what std::to_chars gives. Anything else goes to std::to_chars.
inline char* writeShortDecimalDouble(char* p, double v)
{
    static constexpr double kScale[] = {10.0, 100.0, 1000.0, 10000.0};
    static constexpr std::int64_t kIntScale[] = {10, 100, 1000, 10000};
    const double a = std::fabs(v);
    if (!(a >= 1.0 && a < 8589934592.0) || a == std::trunc(a)) return nullptr;
    for (int k = 0; k < 4; ++k) {
        const auto n = static_cast<std::int64_t>(std::nearbyint(a * kScale[k]));
        if (static_cast<double>(n) / kScale[k] != a) continue;
        if (v < 0) *p++ = '-';
        p = std::to_chars(p, p + kJsonIntMax, n / kIntScale[k]).ptr;
        *p++ = '.';
        std::int64_t fraction = n % kIntScale[k];
        for (std::int64_t unit = kIntScale[k] / 10; unit != 0; unit /= 10) {
            *p++ = static_cast<char>('0' + fraction / unit);
            fraction %= unit;
        }
        return p;
    }
    return nullptr;
}

// Shortest text that reads back to the same double.
inline char* writeJsonDouble(char* p, double v)
{
    if (!std::isfinite(v)) throw ProtocolError("Sayı değeri sonlu olmalı");
    if (char* end = writeShortDecimalDouble(p, v)) return end;
    return std::to_chars(p, p + kJsonDoubleMax, v).ptr;
}

inline void writeJsonString(std::string& out, std::string_view s)
{
    const std::size_t used = out.size();
    out.resize(used + jsonStringMax(s.size()));
    out.resize(static_cast<std::size_t>(writeJsonString(out.data() + used, s) - out.data()));
}

inline void writeJsonInt(std::string& out, std::int64_t v)
{
    char buf[kJsonIntMax];
    out.append(buf, writeJsonInt(buf, v));
}

// Room in a string that is written through a pointer: room(n) makes n bytes writable at
// the end of what is written so far, commit() records where writing stopped, and the
// destructor trims the string to what was written.
class StringRoom {
public:
    explicit StringRoom(std::string& out) : out_(out), used_(out.size()) {}
    StringRoom(const StringRoom&) = delete;
    StringRoom& operator=(const StringRoom&) = delete;
    ~StringRoom() { out_.resize(used_); }

    char* room(std::size_t n)
    {
        if (used_ + n > out_.size()) {
            std::size_t size = out_.capacity() > used_ + n ? out_.capacity() : used_ + n;
            if (size < out_.size() * 2) size = out_.size() * 2;
            out_.resize(size);
        }
        return out_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - out_.data()); }

private:
    std::string& out_;
    std::size_t used_;
};

} // namespace durnak::protocol::detail
