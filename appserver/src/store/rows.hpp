#pragma once

// Reading stored rows whatever type the database gave a column (SQLite keeps what was
// written, PostgreSQL answers its own types), and the write transaction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <soci/soci.h>

namespace durnak::server::db {

std::int64_t integer(const soci::row& row, std::size_t i);  // 0 for null
double real(const soci::row& row, std::size_t i);           // 0 for null
std::string text(const soci::row& row, std::size_t i);      // empty for null

// The same by column name (an expression needs an alias: COALESCE(x, 0) AS x), so that a
// column added to a query moves no reader. A name the query does not answer is a fault of
// the code and throws std::logic_error.
std::size_t column(const soci::row& row, std::string_view name);
inline std::int64_t integer(const soci::row& row, std::string_view name) { return integer(row, column(row, name)); }
inline double real(const soci::row& row, std::string_view name) { return real(row, column(row, name)); }
inline std::string text(const soci::row& row, std::string_view name) { return text(row, column(row, name)); }

// BEGIN IMMEDIATE, so a writer queues for the lock up front instead of failing half-way
// when it upgrades a read transaction; rolled back unless committed. A transaction that
// changes one customer's basket and orders only names the customer, so that on PostgreSQL it
// waits for writers of that customer alone (store/dialect.hpp).
class WriteTransaction {
public:
    explicit WriteTransaction(soci::session& sql);
    WriteTransaction(soci::session& sql, std::int32_t customer);
    ~WriteTransaction();
    void commit();

    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

private:
    soci::session& sql_;
    bool open_ = true;
};

} // namespace durnak::server::db
