#include "store/rows.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "store/dialect.hpp"

namespace durnak::server::db {

std::int64_t integer(const soci::row& row, std::size_t i)
{
    if (row.get_indicator(i) == soci::i_null) return 0;
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_integer: return row.get<int>(i);
    case soci::dt_long_long: return row.get<long long>(i);
    case soci::dt_unsigned_long_long: return static_cast<std::int64_t>(row.get<unsigned long long>(i));
    case soci::dt_double: return static_cast<std::int64_t>(std::llround(row.get<double>(i)));
    case soci::dt_string: return std::strtoll(row.get<std::string>(i).c_str(), nullptr, 10);
    default: return 0;
    }
}

double real(const soci::row& row, std::size_t i)
{
    if (row.get_indicator(i) == soci::i_null) return 0;
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_integer: return row.get<int>(i);
    case soci::dt_long_long: return static_cast<double>(row.get<long long>(i));
    case soci::dt_unsigned_long_long: return static_cast<double>(row.get<unsigned long long>(i));
    case soci::dt_double: return row.get<double>(i);
    case soci::dt_string: return std::strtod(row.get<std::string>(i).c_str(), nullptr);
    default: return 0;
    }
}

std::string text(const soci::row& row, std::size_t i)
{
    if (row.get_indicator(i) == soci::i_null) return {};
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_string: return row.get<std::string>(i);
    case soci::dt_integer: return std::to_string(row.get<int>(i));
    case soci::dt_long_long: return std::to_string(row.get<long long>(i));
    case soci::dt_double: return std::to_string(row.get<double>(i));
    default: return {};
    }
}

std::size_t column(const soci::row& row, std::string_view name)
{
    // PostgreSQL folds unquoted names to lower case, SQLite answers them as written.
    const auto same = [&](const std::string& answered) {
        return answered.size() == name.size() &&
               std::equal(answered.begin(), answered.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (std::size_t i = 0; i < row.size(); ++i)
        if (same(row.get_properties(i).get_name())) return i;
    throw std::logic_error("no column " + std::string(name) + " in the row");
}

WriteTransaction::WriteTransaction(soci::session& sql) : sql_(sql)
{
    dialect::beginWrite(sql_);
}

WriteTransaction::WriteTransaction(soci::session& sql, std::int32_t customer) : sql_(sql)
{
    dialect::beginCustomerWrite(sql_, customer);
}

WriteTransaction::~WriteTransaction()
{
    if (!open_) return;
    try {
        sql_ << "ROLLBACK";
    } catch (const std::exception&) {
        // The failed statement may already have ended the transaction.
    }
}

void WriteTransaction::commit()
{
    sql_ << "COMMIT";
    open_ = false;
}

} // namespace durnak::server::db
