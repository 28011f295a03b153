#pragma once

// Helpers shared by the dealer's business methods: building answer tables and the customer
// behind a call. Row readers and the write transaction are in store/rows.hpp.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <soci/soci.h>

#include "domain/customer_reach.hpp"
#include "domain/document_totals.hpp"
#include "domain/domain_error.hpp"
#include "domain/pricing.hpp"
#include "durnak/protocol/records.hpp"
#include "durnak/protocol/table.hpp"
#include "durnak/protocol/value.hpp"
#include "store/rows.hpp"
#include "store/statement_cache.hpp"

namespace durnak::server {

namespace db {

// The four discount rates stored in consecutive columns from `first`.
domain::Discounts discounts(const soci::row& row, std::size_t first);

// The time of day ("hh:mm:ss") of a stored timestamp; empty when it holds none.
std::string timeOfDay(const std::string& stored);

} // namespace db

// Answer columns: wide text of a size, 8-byte float, 32-bit integer.
inline protocol::Column textColumn(const char* name, int size)
{
    return {name, protocol::FieldType::WideString, size};
}
inline protocol::Column realColumn(const char* name) { return {name, protocol::FieldType::Float64}; }
inline protocol::Column intColumn(const char* name) { return {name, protocol::FieldType::Int32}; }

// Appends cells left to right to the row just appended.
class RowWriter {
public:
    RowWriter(protocol::Table& table) : table_(table), row_(table.appendRow()) {}
    RowWriter& integer(std::int64_t v) { table_.setInt(row_, col_++, v); return *this; }
    RowWriter& real(double v) { table_.setReal(row_, col_++, v); return *this; }
    RowWriter& text(std::string_view v) { table_.setText(row_, col_++, v); return *this; }
    RowWriter& flag(bool v) { table_.setFlag(row_, col_++, v); return *this; }
    RowWriter& null() { table_.setNull(row_, col_++); return *this; }

private:
    protocol::Table& table_;
    std::size_t row_;
    std::size_t col_ = 0;
};

// An answer table of `columns` with one row per result row; `fill(writer, row)` writes the
// row's cells left to right. The query goes in as prepared, with its values bound:
//   tableOf(columns, (sql.prepare << "SELECT ...", soci::use(carino)), fill)
template <class Fill>
protocol::Table tableOf(std::vector<protocol::Column> columns, soci::rowset<soci::row> rows, Fill&& fill)
{
    protocol::Table table(std::move(columns));
    for (const auto& row : rows) {
        RowWriter writer(table);
        fill(writer, row);
    }
    return table;
}

// The same over a statement kept with the connection (store/statement_cache.hpp): for the
// calls made many times a minute.
//   tableOf(columns, sql, "SELECT ... WHERE carino = :c", {carino}, fill)
template <class Fill>
protocol::Table tableOf(std::vector<protocol::Column> columns, soci::session& sql, std::string_view query,
                        const std::vector<db::Param>& params, Fill&& fill)
{
    protocol::Table table(std::move(columns));
    db::forEachRow(sql, query, params, [&](const soci::row& row) {
        RowWriter writer(table);
        fill(writer, row);
    });
    return table;
}

// Hands the first result row, if there is one, to `read`; true when there was one.
template <class Read>
bool readFirst(soci::rowset<soci::row> rows, Read&& read)
{
    for (const auto& row : rows) {
        read(row);
        return true;
    }
    return false;
}

// A customer's pricing terms; throws DomainError for an unknown or inactive customer.
struct CustomerTerms {
    std::int32_t carino = 0;
    std::string code;
    std::string name;
    domain::Discounts rates{};
    int paymentDays = 0;
};
CustomerTerms customerTerms(soci::session& sql, std::int32_t carino);
bool customerExists(soci::session& sql, std::int32_t carino);

// The session record of a call parameter (a null gives the defaults).
protocol::TSonucBilgisi sessionRecord(const protocol::Value& value);

// Text parameters are capped so that a huge string cannot fill the database.
std::string boundedText(const protocol::Value& value, std::size_t maxBytes);

// The columns of a stock list (search, new items, campaign items).
std::vector<protocol::Column> stockColumns();
enum class StockList { Search, NewItems, Campaign };
// The SELECT list that stockList reads, over stock s.
extern const char* const kStockSelect;
// A stock list of the rows of `query` ("SELECT " + kStockSelect + " FROM stock s ..."), run
// with `params`, priced for `rates`. RESIM and MUADILVAR are looked up once for the whole
// result after its rows are read, not by a sub-query per row.
protocol::Table stockList(soci::session& sql, std::string_view query, const std::vector<db::Param>& params,
                          const domain::Discounts& rates, StockList list);

} // namespace durnak::server
