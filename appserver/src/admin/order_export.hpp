#pragma once

// `durnak-admin export orders`: the orders after a cursor, as the orders feed of the HTTP API
// gives them (api/orders_feed.hpp), into a file for a dealer whose accounting program reads
// files. NDJSON holds each order whole, as the feed does; CSV and XLSX hold a row per order
// line, the order's own columns repeated on each, under Turkish headings
// (orderExportHeading); in CSV numbers have a decimal comma, as Turkish Excel reads them.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::records {
enum class FileFormat;
}

namespace durnak::admin {

class ProgressReport;

struct ExportResult {
    std::size_t orders = 0;
    std::size_t rows = 0;
    std::int64_t cursor = 0;  // the cursor to export from next time
};

const std::vector<std::string>& orderExportColumns();
// The Turkish heading of a column in CSV and XLSX files ("customer.code": "Cari Kodu"), for
// the dealer's spreadsheet; the order's totals and the line's amounts are told apart.
const std::string& orderExportHeading(const std::string& column);

// CSV and NDJSON go to `out`; XLSX to `file`.
ExportResult exportOrders(soci::session& sql, std::int64_t after, server::records::FileFormat format,
                          std::ostream& out, const std::filesystem::path& file, ProgressReport* progress);

// The number of orders after `after` (for the progress report).
std::uint64_t ordersAfterCount(soci::session& sql, std::int64_t after);

} // namespace durnak::admin
