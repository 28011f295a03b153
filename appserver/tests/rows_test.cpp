// Reading stored rows by column name.

#include <gtest/gtest.h>

#include <stdexcept>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "store/rows.hpp"

namespace durnak::server {
namespace {

TEST(RowsByName, ReadsColumnsByNameInAnyCaseAndRefusesOthers)
{
    soci::session sql(*soci::factory_sqlite3(), ":memory:");
    soci::rowset<soci::row> rows = sql.prepare << "SELECT 7 AS Id, 'x' AS name, 2.5 AS rate, NULL AS absent";
    int seen = 0;
    for (const auto& r : rows) {
        ++seen;
        EXPECT_EQ(db::integer(r, "id"), 7);  // PostgreSQL answers names in lower case
        EXPECT_EQ(db::text(r, "NAME"), "x");
        EXPECT_DOUBLE_EQ(db::real(r, "rate"), 2.5);
        EXPECT_EQ(db::text(r, "absent"), "");
        EXPECT_EQ(db::integer(r, "absent"), 0);
        for (const char* other : {"missing", "i", "ids", ""}) {
            EXPECT_THROW(db::integer(r, other), std::logic_error) << other;
        }
    }
    EXPECT_EQ(seen, 1);
}

} // namespace
} // namespace durnak::server
