#pragma once

// The dealer's data files written record by record, in the formats record_reader.hpp reads:
// CSV (";" between fields, UTF-8 with a byte order mark so Excel shows Turkish letters, a
// header row), NDJSON (one JSON object a line) and XLSX (one sheet, a header row, numbers as
// numbers).

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace durnak::server::records {

enum class FileFormat;

struct Cell {
    std::string text;
    bool number = false;  // XLSX stores it as a number, CSV writes it with a decimal comma
};

class RecordWriter {
public:
    virtual ~RecordWriter() = default;
    // A record as cells under `columns` (CSV, XLSX) and as the object it came from (NDJSON).
    virtual void write(const std::vector<Cell>& cells, const boost::json::object& whole) = 0;
    // Writes what is left; the file is complete only after it. Throws when it cannot.
    virtual void close() = 0;
};

// CSV and NDJSON go to `out`; XLSX needs a file (`file`), which it creates.
std::unique_ptr<RecordWriter> recordWriter(FileFormat format, std::vector<std::string> columns, std::ostream& out,
                                           const std::filesystem::path& file, const std::string& sheetName);

// A number as the shortest text that reads back as the same number ("3.6", "18").
std::string numberText(double value);

} // namespace durnak::server::records
