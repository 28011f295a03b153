#include "table_json.hpp"

#include <limits>

#include "durnak/protocol/error.hpp"
#include "json_writer.hpp"

namespace json = boost::json;

namespace durnak::protocol::detail {

namespace {

constexpr std::string_view kHex = "0123456789abcdef";

// Two hex digits per byte, written at `p` (room for bytes.size() * 2); returns the end.
char* writeHex(char* p, std::string_view bytes)
{
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 15];
    }
    return p;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string fromHex(std::string_view hex, std::string_view column)
{
    if (hex.size() % 2 != 0) throw ProtocolError("Kolon " + std::string(column) + ": geçersiz onaltılık veri");
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]);
        const int lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) throw ProtocolError("Kolon " + std::string(column) + ": geçersiz onaltılık veri");
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// The most bytes writeCell may write for a cell.
std::size_t cellTextMax(CellReader kind, const Table::ColumnView& v, std::size_t row)
{
    if (v.isNull(row)) return 4;
    switch (kind) {
    case CellReader::Int16:
    case CellReader::Int32:
    case CellReader::Int64: return kJsonIntMax;
    case CellReader::Decimal: return kDecimalTextMax + 2;
    case CellReader::Real: return kJsonDoubleMax;
    case CellReader::Flag: return 5;
    case CellReader::Text: return jsonStringMax(v.text(row).size());
    case CellReader::Blob: return v.text(row).size() * 2 + 2;
    }
    return 0;
}

char* writeChars(char* p, std::string_view s)
{
    for (const char c : s) *p++ = c;
    return p;
}

char* writeCell(char* p, CellReader kind, const Table::ColumnView& v, std::size_t row)
{
    if (v.isNull(row)) return writeChars(p, "null");
    switch (kind) {
    case CellReader::Int16:
    case CellReader::Int32:
    case CellReader::Int64: return writeJsonInt(p, v.ints[row]);
    case CellReader::Decimal:
        *p++ = '"';
        p = writeDecimal(p, v.ints[row]);
        *p++ = '"';
        return p;
    case CellReader::Real: return writeJsonDouble(p, v.reals[row]);
    case CellReader::Flag: return writeChars(p, v.flags[row] ? "true" : "false");
    case CellReader::Text: return writeJsonString(p, v.text(row));
    case CellReader::Blob:
        *p++ = '"';
        p = writeHex(p, v.text(row));
        *p++ = '"';
        return p;
    }
    return p;
}

[[noreturn]] void badCell(const Column& c, std::size_t row)
{
    throw ProtocolError("Tablo kolonu " + c.name + " (" + std::string(fieldTypeName(c.type)) + "), satır " +
                        std::to_string(row + 1) + ": uygun olmayan değer");
}

void cellFromJson(Table& t, std::size_t row, std::size_t col, CellReader reader, const json::value& v)
{
    bool fits = false;
    switch (v.kind()) {
    case json::kind::null: return;  // rows start as nulls
    case json::kind::int64: fits = putIntCell(t, col, reader, v.get_int64()); break;
    case json::kind::uint64: fits = putUintCell(t, col, reader, v.get_uint64()); break;
    case json::kind::double_: fits = putDoubleCell(t, col, reader, v.get_double()); break;
    case json::kind::bool_: fits = putBoolCell(t, col, reader, v.get_bool()); break;
    case json::kind::string: fits = putStringCell(t, col, reader, v.get_string()); break;
    case json::kind::array:
    case json::kind::object: break;
    }
    if (!fits) badCell(t.columns()[col], row);
}

} // namespace

CellReader cellReaderFor(FieldType type)
{
    switch (type) {
    case FieldType::Int16: return CellReader::Int16;
    case FieldType::Int32: return CellReader::Int32;
    case FieldType::Int64: return CellReader::Int64;
    case FieldType::Currency:
    case FieldType::Bcd: return CellReader::Decimal;
    case FieldType::Blob: return CellReader::Blob;
    case FieldType::Boolean: return CellReader::Flag;
    case FieldType::String:
    case FieldType::WideString: return CellReader::Text;
    default: return CellReader::Real;
    }
}

std::vector<CellReader> cellReadersFor(const std::vector<Column>& columns)
{
    std::vector<CellReader> readers;
    readers.reserve(columns.size());
    for (const auto& c : columns) readers.push_back(cellReaderFor(c.type));
    return readers;
}

bool putIntCell(Table& t, std::size_t col, CellReader reader, std::int64_t n)
{
    switch (reader) {
    case CellReader::Int16:
        if (n < -32768 || n > 32767) return false;
        break;
    case CellReader::Int32:
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return false;
        break;
    case CellReader::Int64: break;
    case CellReader::Real: t.putReal(col, static_cast<double>(n)); return true;
    default: return false;
    }
    t.putInt(col, n);
    return true;
}

bool putUintCell(Table& t, std::size_t col, CellReader reader, std::uint64_t n)
{
    if (reader == CellReader::Real) {
        t.putReal(col, static_cast<double>(n));
        return true;
    }
    if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return false;
    return putIntCell(t, col, reader, static_cast<std::int64_t>(n));
}

bool putDoubleCell(Table& t, std::size_t col, CellReader reader, double d)
{
    if (reader != CellReader::Real) return false;
    t.putReal(col, d);
    return true;
}

bool putBoolCell(Table& t, std::size_t col, CellReader reader, bool b)
{
    if (reader != CellReader::Flag) return false;
    t.putFlag(col, b);
    return true;
}

bool putStringCell(Table& t, std::size_t col, CellReader reader, std::string_view s)
{
    switch (reader) {
    case CellReader::Text: t.putText(col, s); return true;
    case CellReader::Decimal: t.putInt(col, parseDecimal(s)); return true;
    case CellReader::Blob: t.putText(col, fromHex(s, t.columns()[col].name)); return true;
    default: return false;
    }
}

void writeTable(std::string& out, const Table& t)
{
    out.append("{\"columns\":[");
    for (std::size_t c = 0; c < t.columnCount(); ++c) {
        const Column& col = t.columns()[c];
        if (c) out.push_back(',');
        out.append("{\"name\":");
        writeJsonString(out, col.name);
        out.append(",\"type\":\"");
        out.append(fieldTypeName(col.type));
        out.append("\",\"size\":");
        writeJsonInt(out, col.size);
        out.push_back('}');
    }
    out.append("],\"rows\":[");
    std::vector<Table::ColumnView> views;
    for (std::size_t c = 0; c < t.columnCount(); ++c) views.push_back(t.columnView(c));
    const std::vector<CellReader> kinds = cellReadersFor(t.columns());
    // Each row gets room for its worst case once; the cells are then written unchecked.
    StringRoom room(out);
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        std::size_t bound = views.size() + 3;  // separators and brackets
        for (std::size_t c = 0; c < views.size(); ++c) bound += cellTextMax(kinds[c], views[c], r);
        char* p = room.room(bound);
        if (r) *p++ = ',';
        *p++ = '[';
        for (std::size_t c = 0; c < views.size(); ++c) {
            if (c) *p++ = ',';
            p = writeCell(p, kinds[c], views[c], r);
        }
        *p++ = ']';
        room.commit(p);
    }
    char* p = room.room(2);
    *p++ = ']';
    *p++ = '}';
    room.commit(p);
}

std::vector<Column> columnsFromJson(const json::array& columns)
{
    std::vector<Column> defs;
    defs.reserve(columns.size());
    for (const auto& cv : columns) {
        const auto* co = cv.if_object();
        const json::value* name = co ? co->if_contains("name") : nullptr;
        const json::value* type = co ? co->if_contains("type") : nullptr;
        if (!name || !name->is_string() || !type || !type->is_string())
            throw ProtocolError("Tablo kolonu name ve type taşımalı");
        const auto ft = fieldTypeFromName(type->get_string());
        if (!ft) throw ProtocolError("Bilinmeyen kolon türü: " + std::string(type->get_string()));
        int size = 0;
        if (const auto* s = co->if_contains("size")) {
            if (!s->is_int64() || s->get_int64() < 0 || s->get_int64() > std::numeric_limits<int>::max())
                throw ProtocolError("Kolon boyu geçersiz: " + std::string(name->get_string()));
            size = static_cast<int>(s->get_int64());
        }
        defs.push_back(Column{std::string(name->get_string()), *ft, size});
    }
    return defs;
}

Table tableFromJson(const json::value& v)
{
    if (!v.is_object()) throw ProtocolError("Tablo nesne olmalı");
    const auto& o = v.get_object();
    const auto* columns = o.if_contains("columns");
    const auto* rows = o.if_contains("rows");
    if (!columns || !columns->is_array() || !rows || !rows->is_array())
        throw ProtocolError("Tablo columns ve rows dizilerini taşımalı");
    Table t(columnsFromJson(columns->get_array()));
    const std::vector<CellReader> readers = cellReadersFor(t.columns());
    const auto& rowArray = rows->get_array();
    t.reserve(rowArray.size());
    // Size each text column's buffer once instead of growing it row by row.
    std::vector<std::size_t> textBytes(t.columnCount(), 0);
    for (const auto& rv : rowArray)
        if (const auto* row = rv.if_array(); row && row->size() == t.columnCount())
            for (std::size_t c = 0; c < row->size(); ++c)
                if (readers[c] == CellReader::Text && (*row)[c].is_string())
                    textBytes[c] += (*row)[c].get_string().size();
    t.reserveText(textBytes);
    for (const auto& rv : rowArray) {
        const auto* row = rv.if_array();
        if (!row || row->size() != t.columnCount())
            throw ProtocolError("Tablo satırı " + std::to_string(t.rowCount() + 1) + " kolon sayısına uymuyor");
        const std::size_t r = t.appendRow();
        for (std::size_t c = 0; c < row->size(); ++c) cellFromJson(t, r, c, readers[c], (*row)[c]);
    }
    return t;
}

} // namespace durnak::protocol::detail
