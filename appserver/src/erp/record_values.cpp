#include "erp/record_values.hpp"

#include <cmath>
#include <cstdio>

#include "domain/search_text.hpp"
#include "text.hpp"

namespace durnak::server::erp {

namespace json = boost::json;

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool validDay(int y, int m, int d)
{
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 2999 || m < 1 || m > 12 || d < 1 || d > days[m - 1]) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m != 2 || d <= 28 || leap;
}

} // namespace

FieldTable::FieldTable(std::vector<FieldNames> fields) : fields_(std::move(fields))
{
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        byFolded_[domain::foldText(fields_[i].json)] = i;
        for (const char* alias : fields_[i].aliases) byFolded_[domain::foldText(alias)] = i;
    }
}

std::size_t FieldTable::find(std::string_view name)
{
    if (const auto it = seen_.find(std::string(name)); it != seen_.end()) return it->second;
    std::string folded = domain::foldText(name);
    std::erase_if(folded, [](char c) { return c == ' ' || c == '_' || c == '-'; });
    const auto it = byFolded_.find(folded);
    const std::size_t field = it == byFolded_.end() ? npos : it->second;
    if (seen_.size() < 1000) seen_.emplace(std::string(name), field);
    return field;
}

void AmountColumns::note(const json::object& record)
{
    for (const auto& [key, value] : record) {
        if (value.is_string()) {
            // A hostile request may name any number of fields; the known ones come first.
            auto it = columns_.find(std::string(key));
            if (it == columns_.end() && columns_.size() < 500) it = columns_.emplace(std::string(key), domain::AmountColumn{}).first;
            if (it != columns_.end()) it->second.note(value.get_string());
        } else if (value.is_array()) {
            for (const auto& item : value.get_array())
                if (item.is_object()) note(item.get_object());
        }
    }
}

const domain::AmountColumn& AmountColumns::of(std::string_view name) const
{
    static const domain::AmountColumn none;
    const auto it = columns_.find(std::string(name));
    return it == columns_.end() ? none : it->second;
}

Record::Record(const json::object& object, FieldTable& table, const RecordRules& rules)
    : table_(table), rules_(rules), values_(table.size(), nullptr), names_(table.size())
{
    for (const auto& [key, value] : object) {
        const std::size_t field = table.find(key);
        if (field == FieldTable::npos) {
            if (rules.refuseUnknown)
                throw RecordRefused("unknown_field", "Bilinmeyen alan: " + std::string(key) + ".");
            continue;
        }
        if (!names_[field].empty())
            throw RecordRefused("duplicate_field", called(field) + " satırda iki kez var.");
        names_[field] = key;
        if (!value.is_null()) values_[field] = &value;
    }
}

std::string_view Record::nameOf(std::size_t field) const
{
    if (!names_[field].empty()) return names_[field];
    return rules_.fileColumns ? table_.columnName(field) : table_.jsonName(field);
}

std::string Record::called(std::size_t field) const
{
    return std::string(nameOf(field)) + (rules_.fileColumns ? " sütunu" : " alanı");
}

void Record::missing(std::size_t field) const
{
    throw RecordRefused("missing_field", called(field) + " gerekli.");
}

void Record::wrongType(std::size_t field, const char* expected) const
{
    throw RecordRefused("invalid_value", called(field) + " " + expected + " olmalı.");
}

std::optional<std::string> Record::text(std::size_t field, std::size_t maxChars) const
{
    const json::value* v = values_[field];
    if (!v) return std::nullopt;
    std::string out;
    if (v->is_string()) out = std::string(trimmed(v->get_string()));
    else if (v->is_int64()) out = std::to_string(v->get_int64());
    else if (v->is_uint64()) out = std::to_string(v->get_uint64());
    else if (v->is_double()) out = domain::turkishNumber(v->get_double());  // a spreadsheet's number cell
    else wrongType(field, "metin");
    if (!validUtf8(out)) wrongType(field, "UTF-8 metin");
    for (unsigned char c : out)
        if (c < 0x20) wrongType(field, "kontrol karakteri içermeyen metin");
    if (codePointCount(out) > maxChars)
        throw RecordRefused("too_long", called(field) + " en çok " + std::to_string(maxChars) + " karakter olabilir.");
    return out;
}

std::optional<double> Record::number(std::size_t field, double min, double max) const
{
    const json::value* v = values_[field];
    if (!v) return std::nullopt;
    std::optional<double> value;
    if (v->is_double()) value = v->get_double();
    else if (v->is_int64()) value = static_cast<double>(v->get_int64());
    else if (v->is_uint64()) value = static_cast<double>(v->get_uint64());
    else if (v->is_string()) {
        const std::string_view text = trimmed(v->get_string());
        if (text.empty()) return std::nullopt;  // an empty cell of a file
        static const domain::AmountColumn unknown;
        const auto reading = domain::readAmount(text, rules_.amounts ? rules_.amounts->of(nameOf(field)) : unknown);
        if (reading.verdict != domain::AmountReading::Read)
            throw RecordRefused(reading.verdict == domain::AmountReading::TwoWays ? "ambiguous_amount" : "invalid_value",
                                domain::amountRefusal(reading,
                                                      std::string(nameOf(field)) +
                                                          (rules_.fileColumns ? " sütunundaki" : " alanındaki"),
                                                      text));
        value = reading.value;
    }
    if (!value || !std::isfinite(*value)) wrongType(field, "sayı");
    if (*value < min || *value > max) {
        char range[80];
        std::snprintf(range, sizeof range, "%g ile %g arasında", min, max);
        throw RecordRefused("out_of_range", called(field) + " " + range + " olmalı.");
    }
    return value;
}

std::optional<long long> Record::integer(std::size_t field, long long min, long long max) const
{
    const auto value = number(field, static_cast<double>(min), static_cast<double>(max));
    if (!value) return std::nullopt;
    if (*value != std::floor(*value)) wrongType(field, "tam sayı");
    return static_cast<long long>(*value);
}

std::optional<bool> Record::flag(std::size_t field) const
{
    const json::value* v = values_[field];
    if (!v) return std::nullopt;
    if (v->is_bool()) return v->get_bool();
    if (v->is_int64() && (v->get_int64() == 0 || v->get_int64() == 1)) return v->get_int64() == 1;
    if (v->is_string()) {
        const std::string f = domain::foldText(trimmed(v->get_string()));
        if (f.empty()) return std::nullopt;
        if (f == "1" || f == "TRUE" || f == "E" || f == "EVET") return true;
        if (f == "0" || f == "FALSE" || f == "H" || f == "HAYIR") return false;
    }
    wrongType(field, "true/false (ya da 1/0, Evet/Hayır)");
}

std::optional<std::string> Record::date(std::size_t field) const
{
    const json::value* v = values_[field];
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(field, "tarih (YYYY-AA-GG ya da GG.AA.YYYY)");
    const std::string_view s = trimmed(v->get_string());
    if (s.empty()) return std::nullopt;
    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
    char sep = 0;
    const std::string copy(s);
    bool read = false;
    if (copy.size() == 10 && std::sscanf(copy.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3) read = true;
    else if (copy.size() == 10 && std::sscanf(copy.c_str(), "%2d.%2d.%4d", &d, &m, &y) == 3) read = true;
    else if (copy.size() == 19 && std::sscanf(copy.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &m, &d, &sep, &hh, &mm, &ss) == 7 &&
             (sep == ' ' || sep == 'T'))
        read = true;
    if (!read || !validDay(y, m, d) || hh > 23 || mm > 59 || ss > 59 || hh < 0 || mm < 0 || ss < 0)
        wrongType(field, "geçerli bir tarih (YYYY-AA-GG ya da GG.AA.YYYY)");
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, hh, mm, ss);
    return std::string(out);
}

std::optional<std::string> decodeBase64(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        if (c == '\n' || c == '\r' || c == ' ') continue;
        const int d = digit(c);
        if (d < 0 || padding) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    if (padding > 2 || bits >= 6) return std::nullopt;
    return out;
}

std::optional<std::string> Record::bytes(std::size_t field, std::size_t maxBytes) const
{
    const json::value* v = values_[field];
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(field, "base64 metin");
    if (v->get_string().size() > maxBytes / 3 * 4 + 8)
        throw RecordRefused("too_large", called(field) + " en çok " + std::to_string(maxBytes / 1024) + " KB olabilir.");
    auto decoded = decodeBase64(v->get_string());
    if (!decoded) wrongType(field, "base64 metin");
    return decoded;
}

} // namespace durnak::server::erp
