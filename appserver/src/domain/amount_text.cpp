#include "domain/amount_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace durnak::server::domain {

namespace {

bool digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// "2", "12", "250.000", "1.250.000": groups of three after a first group of one to three
// digits that does not start with 0.
bool groupedThousands(std::string_view s)
{
    const auto first = s.find('.');
    const std::string_view head = s.substr(0, first);
    if (!digits(head) || head.size() > 3 || (head[0] == '0' && first != std::string_view::npos)) return false;
    for (std::size_t at = first; at != std::string_view::npos;) {
        const auto next = s.find('.', at + 1);
        const std::string_view group = s.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
        if (group.size() != 3 || !digits(group)) return false;
        at = next;
    }
    return true;
}

std::optional<double> plainNumber(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string withoutPoints(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != '.') out += c;
    return out;
}

// A reading with its decimals shown, so the writer sees which one he means: "2.500,00", "2,5".
std::string shownWithDecimals(double value)
{
    const std::string text = turkishNumber(value);
    return text.find(',') == std::string::npos ? text + ",00" : text;
}

} // namespace

std::optional<AmountText> readAmountText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    if (text.empty() || text.size() > 40) return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789.,") != std::string_view::npos) return std::nullopt;

    AmountText out;
    std::string plain;
    const auto comma = text.find(',');
    if (comma != std::string_view::npos) {
        // Turkish decimals: one comma, digits after it, the part before grouped by points or not.
        const std::string_view whole = text.substr(0, comma), fraction = text.substr(comma + 1);
        if (!digits(fraction)) return std::nullopt;  // a second comma, or a point after the comma
        if (whole.find('.') != std::string_view::npos ? !groupedThousands(whole) : !digits(whole)) return std::nullopt;
        plain = withoutPoints(whole) + "." + std::string(fraction);
        out.form = AmountForm::CommaDecimals;
        out.twoWays = fraction.size() == 3 && whole.find('.') == std::string_view::npos;
    } else if (text.find('.') == std::string_view::npos) {
        if (!digits(text)) return std::nullopt;
        plain = std::string(text);
        out.form = AmountForm::Whole;
    } else if (groupedThousands(text)) {
        plain = withoutPoints(text);
        out.form = AmountForm::GroupedWhole;
        out.twoWays = text.find('.') == text.rfind('.');
    } else {
        // One point that cannot group thousands: a decimal point ("12.5", "0.500", "1234.50").
        const auto point = text.find('.');
        if (point != text.rfind('.') || !digits(text.substr(0, point)) || !digits(text.substr(point + 1)))
            return std::nullopt;
        plain = std::string(text);
        out.form = AmountForm::PointDecimals;
    }
    const auto value = plainNumber(plain);
    if (!value) return std::nullopt;
    out.value = negative ? -*value : *value;
    return out;
}

void AmountColumn::note(std::string_view text)
{
    const auto read = readAmountText(text);
    if (!read) return;
    if (read->form == AmountForm::CommaDecimals) commaDecimals = true;
    if (read->form == AmountForm::PointDecimals) pointDecimals = true;
}

AmountReading readAmount(std::string_view text, const AmountColumn& column)
{
    AmountReading reading;
    const auto read = readAmountText(text);
    if (!read) return reading;
    reading.value = read->value;
    reading.verdict = AmountReading::Read;
    if (read->twoWays && read->form == AmountForm::GroupedWhole && (column.commaDecimals || column.pointDecimals)) {
        reading.verdict = AmountReading::TwoWays;
        reading.otherReading = shownWithDecimals(read->value / 1000);
    } else if (read->twoWays && read->form == AmountForm::CommaDecimals && column.pointDecimals) {
        reading.verdict = AmountReading::TwoWays;
        reading.otherReading = shownWithDecimals(read->value * 1000);
    }
    return reading;
}

std::string amountRefusal(const AmountReading& reading, std::string_view where, std::string_view text)
{
    std::string out = std::string(where) + " \"" + std::string(text) + "\" ";
    if (reading.verdict == AmountReading::TwoWays) {
        const std::string turkish = shownWithDecimals(reading.value);
        return out + "iki türlü okunabilir, " + turkish + " ya da " + reading.otherReading +
               " (başka satırlarda ondalıklar başka biçimde yazılmış); kastedileni ondalığıyla yazın: " + turkish +
               " ya da " + reading.otherReading + ".";
    }
    return out + "sayı olarak okunamadı; Türkçe yazın: binlik \".\", ondalık \",\" (örnek 1.234,50).";
}

std::string turkishNumber(double value)
{
    const long long scaled = std::llround(std::fabs(value) * 10000);
    const std::string whole = std::to_string(scaled / 10000);
    std::string out = value < 0 && scaled != 0 ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0) out += '.';
        out += whole[i];
    }
    std::string fraction = std::to_string(10000 + scaled % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? out : out + "," + fraction;
}

} // namespace durnak::server::domain
