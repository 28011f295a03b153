#pragma once

// Tables in their JSON form, {"columns":[{"name","type","size"},...],"rows":[[cell,...],...]}.
// What a cell accepts is decided here once, for both readers: the document reader
// (tableFromJson) and the one that fills the columns while a frame is parsed
// (envelope_parser.hpp).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "durnak/protocol/table.hpp"

namespace durnak::protocol::detail {

// How a column's cells are written and read; decided once per column.
enum class CellReader : std::uint8_t { Int16, Int32, Int64, Decimal, Real, Flag, Text, Blob };
CellReader cellReaderFor(FieldType type);
std::vector<CellReader> cellReadersFor(const std::vector<Column>& columns);

void writeTable(std::string& out, const Table& t);

// The column list of a table; throws ProtocolError naming what is wrong.
std::vector<Column> columnsFromJson(const boost::json::array& columns);
// A whole table from its document; throws ProtocolError.
Table tableFromJson(const boost::json::value& v);

// One cell of the row just appended (Table::appendRow) from one JSON scalar. False when the
// scalar does not fit the column; a malformed decimal or blob text throws its own
// ProtocolError. A null needs no call: a new row's cells are null.
bool putIntCell(Table& t, std::size_t col, CellReader reader, std::int64_t n);
bool putUintCell(Table& t, std::size_t col, CellReader reader, std::uint64_t n);
bool putDoubleCell(Table& t, std::size_t col, CellReader reader, double d);
bool putBoolCell(Table& t, std::size_t col, CellReader reader, bool b);
bool putStringCell(Table& t, std::size_t col, CellReader reader, std::string_view s);

} // namespace durnak::protocol::detail
