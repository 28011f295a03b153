#pragma once

// Amounts written as text: by the dealer in a spreadsheet, by an ERP in a JSON string, on the
// admin tool's command line. One rule for all of them, so that a price cannot be read a
// thousand times too low or too high without a word:
//   - Turkish form: "." groups thousands, "," marks the decimals ("1.234,50", "2.500", "12,5");
//   - a point can only be a decimal point where it cannot group thousands ("12.5", "1234.50");
//   - anything else ("1,234.50", "1.2.3", "12 500", "1e3") is no amount.
// A text that reads two ways ("2.500": two thousand five hundred, or two and a half from a
// program that writes points) is taken in the Turkish way unless the column it comes from
// shows decimals elsewhere; then it is refused, and the one who wrote it says which it is.

#include <optional>
#include <string>
#include <string_view>

namespace durnak::server::domain {

enum class AmountForm {
    Whole,          // "1250", "-7"
    GroupedWhole,   // "2.500", "1.250.000": thousands grouped, no decimals
    CommaDecimals,  // "12,5", "1.234,50"
    PointDecimals,  // "12.5", "0.500", "1234.50": the point cannot be grouping
};

struct AmountText {
    double value = 0;
    AmountForm form = AmountForm::Whole;
    // One separator followed by exactly three digits ("2.500", "1,234"): the shape that another
    // program's convention reads the other way.
    bool twoWays = false;
};

// The form and value of a text, or nullopt when it is no amount. Blanks around it are ignored.
std::optional<AmountText> readAmountText(std::string_view text);

// What the other values of one column (or field) look like.
struct AmountColumn {
    bool commaDecimals = false;  // some value had "," decimals
    bool pointDecimals = false;  // some value had a point that can only be a decimal point

    void note(std::string_view text);
};

struct AmountReading {
    enum Verdict { Read, NoAmount, TwoWays } verdict = NoAmount;
    double value = 0;
    std::string otherReading;  // TwoWays: the value in the other convention, written the Turkish way
};

// Reads `text` by the rule above among the values of `column`.
AmountReading readAmount(std::string_view text, const AmountColumn& column);

// The Turkish text for a refusal: `where` names the place ("FIYAT sütunundaki",
// "listPrice alanındaki", "--limit için").
std::string amountRefusal(const AmountReading& reading, std::string_view where, std::string_view text);

// "1.234,5", "2.500", "0,125": as many decimals as the value has (up to four), thousands grouped.
std::string turkishNumber(double value);

} // namespace durnak::server::domain
