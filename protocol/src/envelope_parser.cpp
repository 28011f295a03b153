#include "envelope_parser.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value_stack.hpp>

#include "durnak/protocol/error.hpp"
#include "table_json.hpp"

namespace json = boost::json;

namespace durnak::protocol::detail {

namespace {

using json::error_code;
using json::string_view;

// The parser events of one table value, from its opening brace to its closing one, filling
// the table's columns. Refuses, rather than judging, whatever the document reader would have
// to judge: a refused table sends the whole frame to that reader.
class TableFiller {
public:
    enum class Step : std::uint8_t { More, Done, Refused };

    Step objectBegin()
    {
        switch (at_) {
        case At::Start: at_ = At::Table; return Step::More;
        case At::Columns: ++nested_; return Step::More;
        case At::OtherValue: return skipFrom();
        case At::Skipped: ++nested_; return Step::More;
        default: return Step::Refused;
        }
    }

    Step objectEnd(std::size_t n)
    {
        switch (at_) {
        case At::Table: return haveColumns_ && haveRows_ ? Step::Done : Step::Refused;
        case At::Columns: captured_.push_object(n); --nested_; return Step::More;
        case At::Skipped: return leaveSkipped();
        default: return Step::Refused;
        }
    }

    Step arrayBegin()
    {
        switch (at_) {
        case At::ColumnsValue:
            captured_.reset();
            at_ = At::Columns;
            nested_ = 1;
            return Step::More;
        case At::Columns: ++nested_; return Step::More;
        case At::RowsValue:
            at_ = At::Rows;
            haveRows_ = true;
            return Step::More;
        case At::Rows:
            table_.appendRow();
            cell_ = 0;
            at_ = At::Row;
            return Step::More;
        case At::OtherValue: return skipFrom();
        case At::Skipped: ++nested_; return Step::More;
        default: return Step::Refused;
        }
    }

    Step arrayEnd(std::size_t n)
    {
        switch (at_) {
        case At::Columns:
            captured_.push_array(n);
            return --nested_ == 0 ? takeColumns() : Step::More;
        case At::Rows: at_ = At::Table; return Step::More;
        case At::Row:
            if (cell_ != readers_.size()) return Step::Refused;
            at_ = At::Rows;
            return Step::More;
        case At::Skipped: return leaveSkipped();
        default: return Step::Refused;
        }
    }

    Step keyPart(string_view s)
    {
        if (at_ == At::Table) key_.append(s.data(), s.size());
        else if (at_ == At::Columns) captured_.push_chars(s);
        return Step::More;
    }

    Step key(string_view s)
    {
        if (at_ == At::Columns) {
            captured_.push_key(s);
            return Step::More;
        }
        if (at_ != At::Table) return Step::More;  // inside a skipped value
        key_.append(s.data(), s.size());
        if (key_ == "columns") {
            if (haveColumns_) return Step::Refused;
            at_ = At::ColumnsValue;
        } else if (key_ == "rows") {
            // Rows are read with the columns' types, so the columns must have come first.
            if (haveRows_ || !haveColumns_) return Step::Refused;
            at_ = At::RowsValue;
        } else {
            at_ = At::OtherValue;
        }
        key_.clear();
        return Step::More;
    }

    Step stringPart(string_view s)
    {
        if (at_ == At::Row) text_.append(s.data(), s.size());
        else if (at_ == At::Columns) captured_.push_chars(s);
        else if (at_ != At::OtherValue && at_ != At::Skipped) return Step::Refused;
        return Step::More;
    }

    Step string(string_view s)
    {
        if (at_ == At::Columns) {
            captured_.push_string(s);
            return Step::More;
        }
        if (at_ != At::Row) return scalarElsewhere();
        if (cell_ >= readers_.size()) return Step::Refused;
        std::string_view whole(s.data(), s.size());
        if (!text_.empty()) whole = text_.append(s.data(), s.size());
        bool fits;
        try {
            fits = putStringCell(table_, cell_, readers_[cell_], whole);
        } catch (const ProtocolError&) {
            fits = false;
        }
        text_.clear();
        return cellDone(fits);
    }

    Step int64(std::int64_t n)
    {
        if (at_ == At::Row) return cell_ < readers_.size() ? cellDone(putIntCell(table_, cell_, readers_[cell_], n)) : Step::Refused;
        if (at_ == At::Columns) captured_.push_int64(n);
        return scalarElsewhere();
    }

    Step uint64(std::uint64_t n)
    {
        if (at_ == At::Row) return cell_ < readers_.size() ? cellDone(putUintCell(table_, cell_, readers_[cell_], n)) : Step::Refused;
        if (at_ == At::Columns) captured_.push_uint64(n);
        return scalarElsewhere();
    }

    Step real(double d)
    {
        if (at_ == At::Row) return cell_ < readers_.size() ? cellDone(putDoubleCell(table_, cell_, readers_[cell_], d)) : Step::Refused;
        if (at_ == At::Columns) captured_.push_double(d);
        return scalarElsewhere();
    }

    Step boolean(bool b)
    {
        if (at_ == At::Row) return cell_ < readers_.size() ? cellDone(putBoolCell(table_, cell_, readers_[cell_], b)) : Step::Refused;
        if (at_ == At::Columns) captured_.push_bool(b);
        return scalarElsewhere();
    }

    Step null()
    {
        if (at_ == At::Row) return cellDone(cell_ < readers_.size());  // new cells are null already
        if (at_ == At::Columns) captured_.push_null();
        return scalarElsewhere();
    }

    Table take() { return std::move(table_); }

private:
    enum class At : std::uint8_t {
        Start,         // before the table's opening brace
        Table,         // between the table's members
        ColumnsValue,  // after "columns", before its value
        Columns,       // in the columns, which are small and read as a document
        RowsValue,     // after "rows", before its value
        Rows,          // between rows
        Row,           // between the cells of a row
        OtherValue,    // after a key tables do not use, before its value
        Skipped,       // in the value of such a key
    };

    Step cellDone(bool fits)
    {
        if (!fits) return Step::Refused;
        ++cell_;
        return Step::More;
    }

    // A scalar anywhere but in a row or the columns.
    Step scalarElsewhere()
    {
        switch (at_) {
        case At::Columns:
        case At::Skipped: return Step::More;
        case At::OtherValue: at_ = At::Table; return Step::More;
        default: return Step::Refused;
        }
    }

    Step skipFrom()
    {
        at_ = At::Skipped;
        nested_ = 1;
        return Step::More;
    }

    Step leaveSkipped()
    {
        if (--nested_ == 0) at_ = At::Table;
        return Step::More;
    }

    Step takeColumns()
    {
        try {
            table_ = Table(columnsFromJson(captured_.release().as_array()));
        } catch (const ProtocolError&) {
            return Step::Refused;
        }
        readers_ = cellReadersFor(table_.columns());
        haveColumns_ = true;
        at_ = At::Table;
        return Step::More;
    }

    At at_ = At::Start;
    bool haveColumns_ = false;
    bool haveRows_ = false;
    std::size_t nested_ = 0;  // open containers in the columns or a skipped value
    std::size_t cell_ = 0;    // next cell of the row being read
    std::string key_;         // a key arriving in parts
    std::string text_;        // a cell's text arriving in parts
    json::value_stack captured_;
    Table table_;
    std::vector<CellReader> readers_;
};

// The envelope's events: into a document as the document reader builds it (the same
// value_stack calls), except for the values of "table" and "datapacket" in a value of the
// top level "values" or "params" list, which go to a TableFiller.
class EnvelopeHandler {
public:
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();

    EnvelopeHandler(unsigned char* temp, std::size_t size) : st_(json::storage_ptr(), temp, size) { st_.reset(); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_number_part(string_view, error_code&) { return true; }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

    bool on_object_begin(error_code& ec)
    {
        if (filler_) return step(filler_->objectBegin(), ec);
        if (tableComes()) {
            filler_.emplace();
            return step(filler_->objectBegin(), ec);
        }
        if (depth_ == 2 && inList_) tableKey_ = false;  // a new value of the list
        ++depth_;
        return true;
    }

    bool on_object_end(std::size_t n, error_code& ec)
    {
        if (filler_) return step(filler_->objectEnd(n), ec);
        st_.push_object(n);
        --depth_;
        return true;
    }

    bool on_array_begin(error_code& ec)
    {
        if (filler_) return step(filler_->arrayBegin(), ec);
        if (tableComes()) return refuse(ec);
        if (depth_ == 1 && listKey_) inList_ = true;
        if (depth_ == 2 && inList_) tableKey_ = false;
        ++depth_;
        return true;
    }

    bool on_array_end(std::size_t n, error_code& ec)
    {
        if (filler_) return step(filler_->arrayEnd(n), ec);
        st_.push_array(n);
        if (depth_ == 2) inList_ = false;
        --depth_;
        return true;
    }

    bool on_key_part(string_view s, std::size_t, error_code& ec)
    {
        if (filler_) return step(filler_->keyPart(s), ec);
        st_.push_chars(s);
        key_.append(s.data(), s.size());
        return true;
    }

    bool on_key(string_view s, std::size_t, error_code& ec)
    {
        if (filler_) return step(filler_->key(s), ec);
        st_.push_key(s);
        std::string_view key(s.data(), s.size());
        if (!key_.empty()) key = key_.append(s.data(), s.size());
        if (depth_ == 1) listKey_ = key == "values" || key == "params";
        else if (depth_ == 3 && inList_) tableKey_ = key == "table" || key == "datapacket";
        key_.clear();
        return true;
    }

    bool on_string_part(string_view s, std::size_t, error_code& ec)
    {
        if (filler_) return step(filler_->stringPart(s), ec);
        if (tableComes()) return refuse(ec);
        st_.push_chars(s);
        return true;
    }

    bool on_string(string_view s, std::size_t, error_code& ec)
    {
        if (filler_) return step(filler_->string(s), ec);
        if (tableComes()) return refuse(ec);
        st_.push_string(s);
        return true;
    }

    bool on_int64(std::int64_t i, string_view, error_code& ec)
    {
        if (filler_) return step(filler_->int64(i), ec);
        if (tableComes()) return refuse(ec);
        st_.push_int64(i);
        return true;
    }

    bool on_uint64(std::uint64_t u, string_view, error_code& ec)
    {
        if (filler_) return step(filler_->uint64(u), ec);
        if (tableComes()) return refuse(ec);
        st_.push_uint64(u);
        return true;
    }

    bool on_double(double d, string_view, error_code& ec)
    {
        // A number beyond a double's range ("1e400", or "0e316", which the parser reads as NaN)
        // is the document reader's to refuse, with the same text.
        if (!std::isfinite(d)) return refuse(ec);
        if (filler_) return step(filler_->real(d), ec);
        if (tableComes()) return refuse(ec);
        st_.push_double(d);
        return true;
    }

    bool on_bool(bool b, error_code& ec)
    {
        if (filler_) return step(filler_->boolean(b), ec);
        if (tableComes()) return refuse(ec);
        st_.push_bool(b);
        return true;
    }

    bool on_null(error_code& ec)
    {
        if (filler_) return step(filler_->null(), ec);
        if (tableComes()) return refuse(ec);
        st_.push_null();
        return true;
    }

    json::value release() { return st_.release(); }
    std::vector<Table> takeTables() { return std::move(tables_); }

private:
    // The value about to start is a table's: inside a value object of the list (depth 3)
    // every value follows its key.
    bool tableComes() const { return depth_ == 3 && inList_ && tableKey_; }

    bool step(TableFiller::Step s, error_code& ec)
    {
        switch (s) {
        case TableFiller::Step::More: return true;
        case TableFiller::Step::Done:
            tables_.push_back(filler_->take());
            filler_.reset();
            st_.push_int64(static_cast<std::int64_t>(tables_.size() - 1));
            return true;
        case TableFiller::Step::Refused: break;
        }
        return refuse(ec);
    }

    static bool refuse(error_code& ec)
    {
        ec = json::error::exception;  // stops the parser; the caller falls back to the document
        return false;
    }

    json::value_stack st_;
    int depth_ = 0;          // open containers of the document
    bool listKey_ = false;   // the last key of the top level was "values" or "params"
    bool inList_ = false;    // inside that list
    bool tableKey_ = false;  // the last key of the list's current value was a table's
    std::string key_;        // a key arriving in parts
    std::optional<TableFiller> filler_;
    std::vector<Table> tables_;
};

} // namespace

std::optional<Envelope> parseEnvelopeWithTables(std::string_view payload)
{
    unsigned char temp[BOOST_JSON_STACK_BUFFER_SIZE];
    json::basic_parser<EnvelopeHandler> parser(json::parse_options(), temp, sizeof temp);
    error_code ec;
    const std::size_t used = parser.write_some(false, payload.data(), payload.size(), ec);
    if (ec || used != payload.size()) return std::nullopt;
    json::value document = parser.handler().release();
    if (!document.is_object()) return std::nullopt;
    return Envelope{std::move(document.get_object()), {}, parser.handler().takeTables()};
}

} // namespace durnak::protocol::detail
