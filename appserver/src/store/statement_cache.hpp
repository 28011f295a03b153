#pragma once

// Statements of the hot calls parsed once per database connection and run again with new
// values: SQLite skips parsing and planning, PostgreSQL a round trip, on every later call.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace soci {
class session;
class row;
} // namespace soci

namespace durnak::server::db {

// SQL NULL for a placeholder.
struct Null {};

// A value bound to a statement's next placeholder.
using Param = std::variant<long long, double, std::string, Null>;

// The value, or NULL when there is none.
template <class T>
Param valueOrNull(const std::optional<T>& v)
{
    if (!v) return Null{};
    return Param(*v);
}

// Runs `query` with `params` bound in order and calls onRow for every result row, to the
// last one. On a connection of a Store the statement is kept with the connection and reused
// by the next call with the same text (the same kinds of values in the same order); on any
// other connection it runs once. Every row is read, so a kept statement never holds a read
// transaction open between calls.
void forEachRow(soci::session& sql, std::string_view query, const std::vector<Param>& params,
                const std::function<void(const soci::row&)>& onRow);

// Runs a statement that answers no rows (INSERT, UPDATE, DELETE) as forEachRow runs a query,
// kept the same way; answers the number of rows it changed.
long long execute(soci::session& sql, std::string_view query, const std::vector<Param>& params);

// The connections whose statements are kept. Store attaches each pooled connection once it
// is open and detaches it before closing or reopening it (the statements belong to it).
// Detaching, through the pool's session or a lease of it, answers the pool's session (null
// when it was not attached), so that it can be attached again once reopened.
void attachStatementCache(soci::session& pooled);
soci::session* detachStatementCache(soci::session& sql);

} // namespace durnak::server::db
