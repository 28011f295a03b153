#pragma once

// The dealer's data files read record by record, whatever program wrote them:
//   CSV    a header row naming the columns, then one record a line; ";" "," or tab between
//          fields (the header decides), fields in double quotes may hold the separator,
//          doubled quotes and line breaks; UTF-8 (with or without a byte order mark) or
//          Windows-1254, line by line.
//   NDJSON one JSON object a line.
//   XLSX   the first sheet of an Excel workbook; its first row is the header.
// Each record is a JSON object: column name to the cell's text for CSV and XLSX (a number
// cell of a workbook as a JSON number), the line's own values for NDJSON. Empty lines are passed over. A line that cannot be read is handed
// out too, with its error, so a report can name every bad line and the good ones go on.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace durnak::server::records {

struct Record {
    std::size_t line = 0;  // where it starts in the file (a sheet's row number for XLSX)
    boost::json::object fields;
    std::string error;  // Turkish text when the line could not be read; fields are then empty
};

// A file that cannot be read at all (missing, no header, a broken workbook); Turkish text.
struct RecordFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class FileFormat { Csv, Ndjson, Xlsx };

class RecordReader {
public:
    virtual ~RecordReader() = default;
    // The next record; nullopt after the last.
    virtual std::optional<Record> next() = 0;
    // How much of the input is behind it, and how much there is, in bytes (for progress).
    virtual std::uint64_t bytesRead() const = 0;
    virtual std::uint64_t bytesTotal() const = 0;
    // The header's column names in their order (CSV, XLSX); empty for NDJSON.
    virtual std::vector<std::string> columns() const { return {}; }
};

// By the name's ending (.csv .txt, .ndjson .jsonl, .xlsx), else by the first bytes.
FileFormat formatOf(const std::filesystem::path& file);

std::unique_ptr<RecordReader> openRecords(const std::filesystem::path& file);
std::unique_ptr<RecordReader> openRecords(const std::filesystem::path& file, FileFormat format);

// Over a stream already open; `total` is its size in bytes when known (0 otherwise).
std::unique_ptr<RecordReader> csvRecords(std::unique_ptr<std::istream> in, std::uint64_t total = 0);
std::unique_ptr<RecordReader> ndjsonRecords(std::unique_ptr<std::istream> in, std::uint64_t total = 0);
std::unique_ptr<RecordReader> xlsxRecords(const std::filesystem::path& file);

} // namespace durnak::server::records
