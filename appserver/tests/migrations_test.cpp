#include <gtest/gtest.h>

#include <filesystem>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "methods/domain_support.hpp"
#include "store/migrations.hpp"
#include "store/statement_cache.hpp"
#include "store/store.hpp"

namespace durnak::server {
namespace {

const Migration kCustomers{1, "customers", {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"}};
const Migration kOrders{2,
                        "orders",
                        {"CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER REFERENCES customers(id))",
                         "CREATE INDEX orders_customer ON orders(customer)"}};

bool tableExists(soci::session& sql, const std::string& name)
{
    int count = 0;
    sql << "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :name", soci::use(name),
        soci::into(count);
    return count == 1;
}

int versionRows(soci::session& sql)
{
    int count = 0;
    sql << "SELECT COUNT(*) FROM schema_version", soci::into(count);
    return count;
}

class MigrationsTest : public ::testing::Test {
protected:
    soci::session sql{*soci::factory_sqlite3(), ":memory:"};
};

TEST_F(MigrationsTest, AppliesEachStepOnceAndPicksUpNewOnes)
{
    EXPECT_EQ(applyMigrations(sql, {kCustomers}), 1);
    EXPECT_EQ(applyMigrations(sql, {kCustomers}), 0);
    EXPECT_EQ(applyMigrations(sql, {kCustomers, kOrders}), 1);
    EXPECT_EQ(applyMigrations(sql, {kCustomers, kOrders}), 0);

    EXPECT_EQ(schemaVersion(sql), 2);
    EXPECT_EQ(versionRows(sql), 2);
    EXPECT_TRUE(tableExists(sql, "customers"));
    EXPECT_TRUE(tableExists(sql, "orders"));
}

TEST_F(MigrationsTest, FailedStepLeavesNoTraceAndRunsAgainOnceFixed)
{
    const Migration broken{2, "orders", {"CREATE TABLE orders (id INTEGER PRIMARY KEY)", "CREATE TABLE oops ("}};
    try {
        applyMigrations(sql, {kCustomers, broken});
        FAIL() << "a broken step was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("migration 2 (orders)"), std::string::npos) << e.what();
    }
    // The first step stays; of the second, not even its first statement survives.
    EXPECT_EQ(schemaVersion(sql), 1);
    EXPECT_TRUE(tableExists(sql, "customers"));
    EXPECT_FALSE(tableExists(sql, "orders"));

    EXPECT_EQ(applyMigrations(sql, {kCustomers, kOrders}), 1);
    EXPECT_EQ(schemaVersion(sql), 2);
}

TEST_F(MigrationsTest, RefusesADatabaseNewerThanTheServer)
{
    applyMigrations(sql, {kCustomers, kOrders});
    EXPECT_THROW(applyMigrations(sql, {kCustomers}), std::runtime_error);
}

TEST_F(MigrationsTest, RefusesStepsOutOfOrder)
{
    EXPECT_THROW(applyMigrations(sql, {kOrders, kCustomers}), std::logic_error);
    EXPECT_THROW(applyMigrations(sql, {kCustomers, kCustomers}), std::logic_error);
}

TEST_F(MigrationsTest, ServerSchemaAppliesToAnEmptyDatabase)
{
    const auto& steps = schemaMigrations();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(applyMigrations(sql, steps), static_cast<int>(steps.size()));
    EXPECT_EQ(schemaVersion(sql), steps.back().version);
    EXPECT_TRUE(tableExists(sql, "settings"));
}

// A database file of a test's own in the temporary folder, removed with its log before and after.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const char* name) : path_((std::filesystem::path(::testing::TempDir()) / name).string())
    {
        remove();
    }
    ~ScratchDatabase() { remove(); }
    const std::string& path() const { return path_; }

private:
    void remove() const
    {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
    }
    std::string path_;
};

TEST(Store, OpensTheFileInWalModeWithEveryPooledConnectionUsable)
{
    const ScratchDatabase scratch("durnak-store-test.db");
    Store store({scratch.path(), 3});
    // Lease all three at once: each must be open and see the same database.
    soci::session a(store.pool());
    soci::session b(store.pool());
    soci::session c(store.pool());
    std::string mode;
    a << "PRAGMA journal_mode", soci::into(mode);
    EXPECT_EQ(mode, "wal");
    a << "CREATE TABLE t (v INTEGER)";
    a << "INSERT INTO t (v) VALUES (:v)", soci::use(7);
    int seen = 0;
    c << "SELECT v FROM t", soci::into(seen);
    EXPECT_EQ(seen, 7);
    int busyTimeout = 0;
    b << "PRAGMA busy_timeout", soci::into(busyTimeout);
    EXPECT_GT(busyTimeout, 0);
}

// A statement kept with its connection runs again with new values, sees what another
// connection committed since, and holds no read transaction between runs (a checkpoint that
// must wait for every reader completes).
TEST(Store, KeptStatementsTakeNewValuesAndHoldNoReadTransaction)
{
    const ScratchDatabase scratch("durnak-kept-statements-test.db");
    Store store({scratch.path(), 2});
    soci::session reader(store.pool());
    soci::session writer(store.pool());
    writer << "CREATE TABLE t (v INTEGER)";
    writer << "INSERT INTO t (v) VALUES (1), (2), (3)";
    const auto atLeast = [&](long long least) {
        std::vector<long long> seen;
        db::forEachRow(reader, "SELECT v FROM t WHERE v >= :m ORDER BY v", {least},
                       [&](const soci::row& row) { seen.push_back(db::integer(row, 0)); });
        return seen;
    };
    EXPECT_EQ(atLeast(2), (std::vector<long long>{2, 3}));
    writer << "INSERT INTO t (v) VALUES (4)";
    EXPECT_EQ(atLeast(3), (std::vector<long long>{3, 4}));
    int busy = -1, logFrames = -1, copied = -1;
    writer << "PRAGMA wal_checkpoint(TRUNCATE)", soci::into(busy), soci::into(logFrames), soci::into(copied);
    EXPECT_EQ(busy, 0) << "a reader still holds the log";
    EXPECT_EQ(atLeast(1), (std::vector<long long>{1, 2, 3, 4}));
}

// Writes run on kept statements too: each run answers the rows it changed, and a placeholder
// takes NULL where it had a value before and a value where it had NULL.
TEST(Store, KeptWritesCountTheirRowsAndTakeNullOrAValueInAnyOrder)
{
    const ScratchDatabase scratch("durnak-kept-writes-test.db");
    Store store({scratch.path(), 1});
    soci::session sql(store.pool());
    sql << "CREATE TABLE t (k INTEGER, v TEXT)";
    const std::vector<db::Param> values{db::Null{}, std::string("a"), db::Null{}, std::string("b"),
                                        db::valueOrNull(std::optional<std::string>{})};
    long long key = 0;
    for (const auto& v : values)
        EXPECT_EQ(db::execute(sql, "INSERT INTO t (k, v) VALUES (:k, :v)", {++key, v}), 1);
    std::vector<std::string> seen;
    db::forEachRow(sql, "SELECT COALESCE(v, '-') FROM t ORDER BY k", {},
                   [&](const soci::row& row) { seen.push_back(db::text(row, 0)); });
    EXPECT_EQ(seen, (std::vector<std::string>{"-", "a", "-", "b", "-"}));
    EXPECT_EQ(db::execute(sql, "UPDATE t SET v = :v WHERE v IS NULL", {std::string("c")}), 3);
    EXPECT_EQ(db::execute(sql, "DELETE FROM t WHERE k > :k", {2LL}), 3);
    EXPECT_EQ(db::execute(sql, "DELETE FROM t WHERE k > :k", {2LL}), 0);
}

// Texts of many forms (a search's words) do not pile up statements on a connection: the
// oldest-used make room, and what is run often stays kept.
TEST(Store, KeptStatementsStayBoundedAsTextsVary)
{
    const ScratchDatabase scratch("durnak-kept-bound-test.db");
    Store store({scratch.path(), 1});
    soci::session sql(store.pool());
    auto* native = static_cast<soci::sqlite3_session_backend*>(sql.get_backend())->conn_;
    const auto openStatements = [&] {
        int n = 0;
        for (auto* st = sqlite_api::sqlite3_next_stmt(native, nullptr); st; st = sqlite_api::sqlite3_next_stmt(native, st)) ++n;
        return n;
    };
    const auto kept = [&](const std::string& text) {
        for (auto* st = sqlite_api::sqlite3_next_stmt(native, nullptr); st; st = sqlite_api::sqlite3_next_stmt(native, st))
            if (text == sqlite_api::sqlite3_sql(st)) return true;
        return false;
    };
    long long sum = 0;
    const auto add = [&](const soci::row& row) { sum += db::integer(row, 0); };
    // The often-run text comes only once the connection keeps as many as it may.
    for (int i = 0; i < 400; ++i) {
        if (i >= 100) db::forEachRow(sql, "SELECT :a + 1", {1LL}, add);
        db::forEachRow(sql, "SELECT :a + " + std::to_string(1000 + i), {1LL}, add);
    }
    EXPECT_EQ(sum, 300 * 2 + 400 * 1001 + 399 * 400 / 2);
    EXPECT_TRUE(kept("SELECT :a + 1"));
    EXPECT_LE(openStatements(), 70);
}

} // namespace
} // namespace durnak::server
