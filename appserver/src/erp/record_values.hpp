#pragma once

// Reading the fields of one record of the dealer's ERP. A record is a JSON object; the same
// importer also takes rows of CSV and spreadsheet files, so a number may arrive as text,
// read by the one rule of domain/amount_text.hpp ("1.234,50", "2.500"), and a field may be
// named as in the JSON API ("listPrice") or as the file column ("FIYAT"). Names match case-
// and Turkish-letter-blind; messages name the field as the record names it. A value that
// cannot be read refuses the line (RecordRefused).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/object.hpp>

#include "domain/amount_text.hpp"

namespace durnak::server::erp {

// Why a line was not stored: a stable machine code and the Turkish text for the integrator.
struct RecordRefused : std::runtime_error {
    RecordRefused(std::string code, const std::string& message) : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

// The fields one kind of record knows: each with its JSON name first, then its other names.
struct FieldNames {
    const char* json;
    std::vector<const char*> aliases;
};

// Finds the fields of records by any of their names; the lookups of the names seen are kept,
// so a long import folds each distinct name once.
class FieldTable {
public:
    explicit FieldTable(std::vector<FieldNames> fields);
    std::size_t size() const { return fields_.size(); }
    const char* jsonName(std::size_t field) const { return fields_[field].json; }
    // The name of a file's column: the first other name, where there is one.
    const char* columnName(std::size_t field) const
    {
        return fields_[field].aliases.empty() ? fields_[field].json : fields_[field].aliases.front();
    }
    // The field a name stands for, or npos.
    std::size_t find(std::string_view name);
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::vector<FieldNames> fields_;
    std::unordered_map<std::string, std::size_t> byFolded_;
    std::unordered_map<std::string, std::size_t> seen_;
};

// How the text amounts of each column (file) or field (API request) are written, so a value
// that reads two ways is judged among its neighbours.
class AmountColumns {
public:
    // Every text value of a record, and of the objects in its arrays (an invoice's lines).
    void note(const boost::json::object& record);
    const domain::AmountColumn& of(std::string_view name) const;

private:
    std::unordered_map<std::string, domain::AmountColumn> columns_;
};

// How the records of one import are read.
struct RecordRules {
    bool refuseUnknown = true;     // the API refuses a field it does not know; files have columns of their own
    bool fileColumns = false;      // messages speak of the file's columns ("FIYAT sütunu")
    const AmountColumns* amounts = nullptr;
};

// One record with its fields found; values are read on demand.
class Record {
public:
    // Refuses a field named twice; an unknown name is refused when `rules.refuseUnknown`.
    Record(const boost::json::object& object, FieldTable& table, const RecordRules& rules);

    // Present and not null (for text: not null; "" counts as given).
    bool has(std::size_t field) const { return values_[field] != nullptr; }

    std::optional<std::string> text(std::size_t field, std::size_t maxChars) const;
    std::optional<double> number(std::size_t field, double min, double max) const;
    std::optional<long long> integer(std::size_t field, long long min, long long max) const;
    std::optional<bool> flag(std::size_t field) const;
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SS" or "DD.MM.YYYY" as stored text
    // ("YYYY-MM-DD HH:MM:SS").
    std::optional<std::string> date(std::size_t field) const;
    // Bytes sent as base64 text.
    std::optional<std::string> bytes(std::size_t field, std::size_t maxBytes) const;
    const boost::json::value* raw(std::size_t field) const { return values_[field]; }

    // A required field's refusal.
    [[noreturn]] void missing(std::size_t field) const;
    // The field as the record names it, with its kind: "FIYAT sütunu", "listPrice alanı".
    std::string called(std::size_t field) const;

private:
    [[noreturn]] void wrongType(std::size_t field, const char* expected) const;
    std::string_view nameOf(std::size_t field) const;
    FieldTable& table_;
    RecordRules rules_;
    std::vector<const boost::json::value*> values_;
    std::vector<std::string_view> names_;
};
std::optional<std::string> decodeBase64(std::string_view text);

} // namespace durnak::server::erp
