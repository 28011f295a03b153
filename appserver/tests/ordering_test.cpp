/*
 * Integration tests for finding equivalent items through a shared OEM number, the MUADILVAR flag,
 * matching quick-order lines, bulk basket additions keyed against repeats, and reordering a past
 * order. The suite copies the seeded database, imports kItemsCsv into it and only then starts one
 * server process on the copy. Tests reach the server through call() and read the same database
 * file directly through q() and item(). The basket is emptied before each test, but imports stay
 * for the rest of the suite, so the tests that change the MDL group end by importing its loaded
 * state again.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "domain_fixture.hpp"
#include "test_client.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

// Equivalents written the ways makers write one OEM number, items that only share a code
// with an OEM number, and items for the reorder, added through the admin tool's import.
constexpr const char* kItemsCsv =
    "KOD;ADI;OEM1;OEM2;OEM3;OEM4;BARKOD;KDV;FIYAT;KAMPFIYAT;DURUM\n"
    "MDL-1;Muadil Balata A;04E 115-561.H;;;;8695555501001;20;300;0;0\n"
    "MDL-2;Muadil Balata B;;;04e/115/561 h;;8695555501002;20;250;0;1\n"
    "MDL-3;Muadil Balata C;XQ-1;04E.115.561.H;;;8695555501003;20;200;0;1\n"
    "MDL-4;Muadil Balata D;;;;04E115561H;8695555501004;20;100;0;3\n"
    "MDL-5;Başka Parça;ŞKX-1;;;;8695555501005;20;50;0;1\n"
    "MDL-6;Başka Parça İki;skx1;;;;8695555501006;20;60;0;1\n"
    "XQ 1;Kodu OEM Gibi;;;;;8695555501007;20;70;0;1\n"
    "RTK-1;Tekrar Bir;;;;;8695555502001;20;10;0;1\n"
    "RTK-2;Tekrar İki;RTK 99;;;;8695555502002;20;20;0;1\n"
    "RTK-3;Tekrar Üç;rtk-99;;;;8695555502003;20;30;0;1\n"
    "RTK-4;Tekrar Dört;QQ 5;;;;8695555502004;20;40;0;1\n"
    "RTK-5;Tekrar Beş;qq.5;;;;8695555502005;20;50;0;1\n";

// Every helper and member is static because SetUpTestSuite and TearDownTestSuite are static and
// share one database and one server across all tests.
class OrderingTest : public ::testing::Test {
protected:
    // The import runs before the server starts, so the server opens a database that already holds
    // the extra items.
    static void SetUpTestSuite()
    {
        db = new std::string(seededDatabaseCopy());
        import(kItemsCsv);
        server = new ServerProcess(withDatabase(*db));
    }
    static void TearDownTestSuite()
    {
        // The server process is deleted before the path string, so it stops while its database
        // path is still held.
        delete server;
        delete db;
    }
    // Empties the basket before each test, so inBasket counts start at zero even after a bulk
    // addition or reorder in an earlier test.
    void SetUp() override { call("SepetHepsiniSil", {session()}); }

    static void import(const std::string& csvText)
    {
        // The process id in the name keeps parallel runs apart; within one run every import
        // overwrites the same file.
        const std::string csv = ::testing::TempDir() + "ordering_test_" + std::to_string(::getpid()) + ".csv";
        std::ofstream(csv) << csvText;
        // The admin tool imports while the server runs, so later imports change what the running
        // server answers.
        runAdmin(*db, "import-csv '" + csv + "'");
    }
    static Value session() { return protocol::toValue(demoSession()); }
    // One integer read straight from the database file, bypassing the server.
    static long long q(const std::string& sql) { return queryInt(*db, sql); }
    static std::vector<Value> call(const std::string& method, const std::vector<Value>& params)
    {
        return callMethod(server->port(), method, params);
    }
    static long long item(const std::string& code)
    {
        // Maps an item code from the CSV to its stock number, which is what the server methods
        // take.
        return queryInt(*db, "SELECT stokno FROM stock WHERE code = '" + code + "'");
    }
    static protocol::Table search(const std::string& text)
    {
        // Every table-returning call here takes its table from the last value of the reply.
        return call("StokAraGetir", {Value(text), session()}).back().takeTable();
    }
    static protocol::Table equivalents(long long stokno)
    {
        // The stock number is narrowed to 32 bits for the call; 999999 still fits.
        return call("MuadilVer", {Value(static_cast<std::int32_t>(stokno)), session()}).back().takeTable();
    }
    static boost::json::array lines(const std::vector<std::pair<long long, double>>& items)
    {
        boost::json::array a;
        // Each pair becomes an object with "stokno" and "miktar", the line shape the bulk addition
        // reads.
        for (const auto& [stokno, qty] : items) a.push_back(boost::json::object{{"stokno", stokno}, {"miktar", qty}});
        return a;
    }
    static std::vector<Value> bulkParams(boost::json::array items, const std::string& key)
    {
        // Shared by bulkAdd and the raw call in the cut-connection test, so both send
        // byte-for-byte the same parameters apart from the lines and key.
        return {session(), Value(kDemoCustomer), Value(std::move(items)), Value(key), Value(3)};
    }
    static protocol::Table bulkAdd(boost::json::array items, const std::string& key)
    {
        return call("SepetTopluEkle", bulkParams(std::move(items), key)).back().takeTable();
    }
    // Quantity of the item's basket line, 0 without one.
    static double inBasket(long long stokno)
    {
        // Reads the basket through the server, so it shows what the server stored, not what the
        // call answered.
        const auto t = call("SepetVer2", {Value(kDemoCustomer)}).back().takeTable();
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            if (t.intAt(r, t.columnIndex("STOKNO")) == stokno) return t.realAt(r, t.columnIndex("MIKTAR"));
        return 0;
    }

    // Set in SetUpTestSuite and freed in TearDownTestSuite; null outside the suite's lifetime.
    static inline std::string* db = nullptr;
    static inline ServerProcess* server = nullptr;
};

std::int64_t intOf(const protocol::Table& t, std::size_t row, const char* column)
{
    // The column is found by name, so tests do not depend on the column order of the server's
    // tables.
    return t.intAt(row, static_cast<std::size_t>(t.columnIndex(column)));
}
std::string textOf(const protocol::Table& t, std::size_t row, const char* column)
{
    return std::string(t.textAt(row, static_cast<std::size_t>(t.columnIndex(column))));
}

std::vector<long long> stocknos(const protocol::Table& t, const char* column = "STOK_STOKNO")
{
    std::vector<long long> out;
    // One stock number per row in row order, so comparisons with a vector check both membership
    // and order.
    for (std::size_t r = 0; r < t.rowCount(); ++r) out.push_back(intOf(t, r, column));
    return out;
}

// Every price column of `row` in `t` equals the stock list's for the same item.
void expectPricedAsTheStockList(const protocol::Table& t, std::size_t row, const protocol::Table& list)
{
    // The item's row in the list is found by stock number; only the first match is compared.
    const auto stokno = intOf(t, row, "STOK_STOKNO");
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        if (intOf(list, r, "STOK_STOKNO") != stokno) continue;
        // Cells are compared whole, so a price must match in value and in the type the table
        // holds.
        for (const char* c : {"FIYAT", "LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL", "IND1", "IND2", "K"})
            EXPECT_EQ(t.cell(row, t.columnIndex(c)), list.cell(r, list.columnIndex(c))) << c << " of " << stokno;
        EXPECT_EQ(textOf(t, row, "INDIRIMYAZI"), textOf(list, r, "INDIRIMYAZI"));
        return;
    }
    // Reached only when no row of the list has the item.
    ADD_FAILURE() << stokno << " not in the stock list";
}

TEST_F(OrderingTest, EquivalentsShareAnOemNumberHoweverItIsWritten)
{
    // The four OEM spellings "04E 115-561.H", "04e/115/561 h", "04E.115.561.H" and "04E115561H"
    // agree once case and separators are dropped, so MDL-1 through MDL-4 form one group from
    // different OEM columns.
    const auto t = equivalents(item("MDL-1"));
    // Available first (C is cheaper than B), then the one on its way; never the item itself.
    EXPECT_EQ(stocknos(t), (std::vector<long long>{item("MDL-3"), item("MDL-2"), item("MDL-4")}));
    // The stock search supplies the reference prices that every equivalent row must repeat.
    const auto list = search("MUADIL BALATA");
    for (std::size_t r = 0; r < t.rowCount(); ++r) expectPricedAsTheStockList(t, r, list);

    // Turkish letters fold: ŞKX-1 and skx1 are one number.
    EXPECT_EQ(stocknos(equivalents(item("MDL-5"))), std::vector<long long>{item("MDL-6")});
    // RTK-1 has no OEM number at all, so it has no group and no equivalents.
    EXPECT_EQ(equivalents(item("RTK-1")).rowCount(), 0u);
    // An unknown stock number gives an empty table, not a server error.
    EXPECT_EQ(equivalents(999999).rowCount(), 0u);
}

TEST_F(OrderingTest, AnItemOutOfStockTellsWhetherAnEquivalentIsAvailable)
{
    // In the loaded data only MDL-1 has DURUM 0, while MDL-2 and MDL-3 have DURUM 1 and are
    // active.
    const auto t = search("MUADIL BALATA");
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        // MDL-4 with DURUM 3 is not flagged either, even though its group has items with DURUM 1.
        const bool outWithAlternative = intOf(t, r, "STOK_STOKNO") == item("MDL-1");
        EXPECT_EQ(intOf(t, r, "MUADILVAR"), outWithAlternative ? 1 : 0) << textOf(t, r, "FINISHKOD");
    }
}

TEST_F(OrderingTest, MuadilvarFollowsTheStockOfTheEquivalents)
{
    // MDL-1..4 share one OEM number. Each step imports new states; every list that shows the
    // group flags exactly the items out of stock that have an active equivalent in stock.
    const std::string header = "KOD;ADI;OEM1;OEM2;OEM3;OEM4;BARKOD;KDV;FIYAT;KAMPFIYAT;DURUM;AKTIF\n";
    // Each line stops just before DURUM;AKTIF, so a step appends only its own state.
    const std::map<std::string, std::string> withoutState{
        {"MDL-1", "MDL-1;Muadil Balata A;04E 115-561.H;;;;8695555501001;20;300;0;"},
        {"MDL-2", "MDL-2;Muadil Balata B;;;04e/115/561 h;;8695555501002;20;250;0;"},
        {"MDL-3", "MDL-3;Muadil Balata C;XQ-1;04E.115.561.H;;;8695555501003;20;200;0;"},
        {"MDL-4", "MDL-4;Muadil Balata D;;;;04E115561H;8695555501004;20;100;0;"},
    };
    struct Step {
        const char* what;
        std::map<std::string, const char*> state;  // DURUM;AKTIF per item
        std::set<std::string> flagged;              // MUADILVAR 1
    };
    // Trace: MDL-2 and MDL-3 set to 0 leave nothing in stock and no flag; MDL-4 set to 1 lets
    // MDL-1, MDL-2 and MDL-3 be flagged; AKTIF 0 on MDL-4 removes that again; the last step
    // restores the loaded states.
    const std::vector<Step> steps{
        {"as loaded", {}, {"MDL-1"}},
        {"the available ones run out", {{"MDL-2", "0;1"}, {"MDL-3", "0;1"}}, {}},
        {"one comes in", {{"MDL-4", "1;1"}}, {"MDL-1", "MDL-2", "MDL-3"}},
        {"it is made passive", {{"MDL-4", "1;0"}}, {}},
        {"back as loaded", {{"MDL-2", "1;1"}, {"MDL-3", "1;1"}, {"MDL-4", "3;1"}}, {"MDL-1"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::string csv = header;
        for (const auto& [code, state] : step.state) csv += withoutState.at(code) + state + "\n";
        // The first step imports nothing and checks the state left by SetUpTestSuite.
        if (!step.state.empty()) import(csv);

        // Every row not named in the step's flagged set must show 0, so a flag on any wrong item
        // fails.
        auto expectFlags = [&](const protocol::Table& t, const char* list) {
            for (std::size_t r = 0; r < t.rowCount(); ++r) {
                const auto code = textOf(t, r, "FINISHKOD");
                EXPECT_EQ(intOf(t, r, "MUADILVAR"), step.flagged.count(code) ? 1 : 0) << list << ": " << code;
            }
        };
        const auto found = search("MUADIL BALATA");
        // The group must still appear in the search whatever state the step set.
        EXPECT_GE(found.rowCount(), 3u);
        expectFlags(found, "search");
        // The flag is checked in two equivalents lists as well as in the search, so all of them
        // agree.
        for (const char* code : {"MDL-1", "MDL-2"}) expectFlags(equivalents(item(code)), "equivalents");
    }
}

// The header leaves out OEM1, OEM2 and KDV; the test relies on the import changing only the
// columns it names.
TEST_F(OrderingTest, TheIndexFollowsTheCatalogue)
{
    // A changed OEM number leaves the group; a passive item is no equivalent any more.
    const std::string header = "KOD;ADI;OEM3;OEM4;BARKOD;FIYAT;DURUM;AKTIF\n";
    import(header + "MDL-2;Muadil Balata B;ZZZ 1;;8695555501002;250;1;1\n");
    import(header + "MDL-4;Muadil Balata D;;04E115561H;8695555501004;100;3;0\n");
    // With MDL-2 moved to another number and MDL-4 passive, only MDL-3 is left in MDL-1's group.
    EXPECT_EQ(stocknos(equivalents(item("MDL-1"))), std::vector<long long>{item("MDL-3")});
    import(header + "MDL-2;Muadil Balata B;04e/115/561 h;;8695555501002;250;1;1\n");
    import(header + "MDL-4;Muadil Balata D;;04E115561H;8695555501004;100;3;1\n");
    // Restoring both lines brings back all three equivalents.
    EXPECT_EQ(equivalents(item("MDL-1")).rowCount(), 3u);
}

TEST_F(OrderingTest, LinesMatchByCodeThenBarcodeThenOem)
{
    // codes lists the candidates of one input line in the order the server returns them.
    struct Case {
        const char* text;
        const char* how;
        std::vector<std::string> codes;
    };
    // "XQ-1" is MDL-3's OEM1 but also, with separators dropped, the code of "XQ 1", and the code
    // match wins; "şkx 1" folds onto both ŞKX-1 and skx1.
    const std::vector<Case> cases{
        {"MDL-3", "KOD", {"MDL-3"}},
        {"mdl 3", "KOD", {"MDL-3"}},                                   // separators and case do not count
        {"8695555501002", "BARKOD", {"MDL-2"}},
        {"04E-115-561-H", "OEM", {"MDL-1", "MDL-2", "MDL-3", "MDL-4"}},  // several: the user picks
        {"şkx 1", "OEM", {"MDL-5", "MDL-6"}},
        {"XQ-1", "KOD", {"XQ 1"}},                                     // a code beats another item's OEM
        {"YOK-BOYLE-BIR-KOD", "", {}},
        {"", "", {}},
    };
    boost::json::array texts;
    for (const auto& c : cases) texts.emplace_back(c.text);
    // All lines go in one call; SATIR in each result row gives the index of its input line.
    const auto t = call("HizliSiparisEslestir", {Value(texts), session()}).back().takeTable();
    const auto list = search("MUADIL BALATA");

    std::size_t row = 0;
    for (std::size_t line = 0; line < cases.size(); ++line) {
        const auto& c = cases[line];
        SCOPED_TRACE(c.text);
        // A line with no match still takes one row, with an empty ESLESME, ADAY 0 and a null stock
        // number.
        const std::size_t rows = std::max<std::size_t>(c.codes.size(), 1);
        // Stops the test before reading rows the table does not have.
        ASSERT_LE(row + rows, t.rowCount());
        for (std::size_t k = 0; k < rows; ++k, ++row) {
            EXPECT_EQ(intOf(t, row, "SATIR"), static_cast<std::int64_t>(line));
            EXPECT_EQ(textOf(t, row, "ESLESME"), c.how);
            EXPECT_EQ(intOf(t, row, "ADAY"), static_cast<std::int64_t>(c.codes.size()));
            if (c.codes.empty()) {
                EXPECT_TRUE(t.isNull(row, t.columnIndex("STOK_STOKNO")));
            } else {
                EXPECT_EQ(intOf(t, row, "STOK_STOKNO"), item(c.codes[k]));
                // Price checks only for MDL-1 to MDL-4, the rows the "MUADIL BALATA" search holds;
                // the string comparison with "MDL-5" excludes MDL-5 and MDL-6.
                if (c.codes[k].starts_with("MDL-") && c.codes[k] < "MDL-5") expectPricedAsTheStockList(t, row, list);
            }
        }
    }
    // The rows of all cases account for the whole table, so no extra candidates slipped in.
    EXPECT_EQ(row, t.rowCount());
}

TEST_F(OrderingTest, BulkAdditionAnswersPerLineAndAddsOnceUnderOneKey)
{
    const auto b = item("MDL-2"), c = item("MDL-3");
    // Lines: MDL-2 ×2, MDL-3 ×1, an unknown stock number, MDL-2 ×0, and a line whose stokno is
    // text.
    auto request = lines({{b, 2}, {c, 1}, {999999, 1}, {b, 0}});
    request.push_back(boost::json::object{{"stokno", "x"}});
    const auto first = bulkAdd(request, "anahtar-1");
    // One answer row per request line, in request order, including the failed ones.
    ASSERT_EQ(first.rowCount(), 5u);
    const std::vector<std::int64_t> added{1, 1, 0, 0, 0};
    for (std::size_t r = 0; r < added.size(); ++r) EXPECT_EQ(intOf(first, r, "SONUC"), added[r]) << r;
    EXPECT_NE(textOf(first, 2, "ACIKLAMA").find("Stok bulunamadı"), std::string::npos);
    EXPECT_NE(textOf(first, 3, "ACIKLAMA").find("Geçersiz miktar"), std::string::npos);
    EXPECT_EQ(inBasket(b), 2);
    EXPECT_EQ(inBasket(c), 1);

    // A repeat answers the first outcome and adds nothing.
    EXPECT_EQ(bulkAdd(request, "anahtar-1"), first);
    EXPECT_EQ(inBasket(b), 2);
    // A new key adds again, to the lines the items already have.
    bulkAdd(lines({{b, 1}}), "anahtar-2");
    EXPECT_EQ(inBasket(b), 3);

    // An empty key is refused outright.
    EXPECT_THROW(bulkAdd(lines({{b, 1}}), ""), protocol::ServerError);
}

TEST_F(OrderingTest, BulkAdditionRepeatedAfterACutConnectionAddsNothingTwice)
{
    const auto c = item("MDL-3");
    {
        // The call goes out and the connection is cut before the answer is read.
        TestClient client(server->port());
        client.hello(signedInHello(server->port(), 3));
        // The call is written straight to the socket and the client is destroyed without reading,
        // so the server may or may not have finished it.
        client.sendRaw(protocol::encodeCall("TServerMethods1.SepetTopluEkle", bulkParams(lines({{c, 5}}), "kesik")));
    }
    // Whether or not the server got to it, the client tries again with the same key.
    for (int i = 0; i < 50 && q("SELECT COUNT(*) FROM basket_bulk_keys WHERE key = 'kesik'") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // If the first call went through, its key is stored and this returns its outcome; if not, this
    // adds; either way MDL-3 ends at 5, not 10.
    const auto again = bulkAdd(lines({{c, 5}}), "kesik");
    EXPECT_EQ(intOf(again, 0, "SONUC"), 1);
    EXPECT_EQ(inBasket(c), 5);
    // A third call with the same key returns an equal answer.
    EXPECT_EQ(bulkAdd(lines({{c, 5}}), "kesik"), again);
    EXPECT_EQ(inBasket(c), 5);
}

TEST_F(OrderingTest, ReorderPutsTheLinesInAtTodaysPricesAndListsWhatCannotBeHad)
{
    // Orders RTK-1 ×2, RTK-2 ×1 and RTK-4 ×3 through the basket, which SiparisKaydet turns into an
    // order.
    bulkAdd(lines({{item("RTK-1"), 2}, {item("RTK-2"), 1}, {item("RTK-4"), 3}}), "tekrar-siparis");
    ASSERT_EQ(call("SiparisKaydet", {session(), Value(kDemoCustomer), Value(1), Value(1), Value(""), Value(3),
                                     Value(1)})
                  .back(),
              Value(true));
    // The newest order of customer 1001 is the one just saved.
    const auto order = static_cast<std::int32_t>(q("SELECT MAX(id) FROM orders WHERE carino = 1001"));
    // Since then: a new price, one item passive, one out of stock.
    import("KOD;ADI;OEM1;FIYAT;DURUM;AKTIF\n"
           "RTK-1;Tekrar Bir;;12;1;1\nRTK-2;Tekrar İki;RTK 99;20;1;0\nRTK-4;Tekrar Dört;QQ 5;40;0;1\n");

    // The key is the fifth parameter; answer[5] is the value this test expects to be 1.
    auto reorder = [&](const std::string& key) {
        return call("SiparisTekrarla", {session(), Value(kDemoCustomer), Value(order), Value(3), Value(key), Value()});
    };
    auto answer = reorder("tekrar-1");
    EXPECT_EQ(answer[5], Value(std::int32_t{1}));
    const auto left = answer.back().takeTable();
    // Trace: RTK-2 is passive and RTK-4 has DURUM 0, so both are listed, each followed by the
    // equivalent that shares its OEM number ("RTK 99" with "rtk-99", "QQ 5" with "qq.5").
    ASSERT_EQ(left.rowCount(), 4u);
    const std::vector<std::tuple<const char*, const char*, long long>> expected{
        {"RTK-2", "Pasif", 0}, {"RTK-3", "", item("RTK-2")}, {"RTK-4", "Yok", 0}, {"RTK-5", "", item("RTK-4")}};
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const auto& [code, why, of] = expected[r];
        EXPECT_EQ(intOf(left, r, "STOK_STOKNO"), item(code)) << r;
        EXPECT_EQ(textOf(left, r, "NEDEN"), why) << r;
        EXPECT_EQ(intOf(left, r, "MUADILNO"), of) << r;
    }
    // Only RTK-1 goes into the basket, at the quantity of the order.
    EXPECT_EQ(inBasket(item("RTK-1")), 2);
    EXPECT_EQ(inBasket(item("RTK-2")), 0);
    EXPECT_EQ(inBasket(item("RTK-4")), 0);
    const auto basket = call("SepetVer2", {Value(kDemoCustomer)}).back().takeTable();
    // RTK-1's only line carries the imported price of 12, not the 10 it had when ordered.
    EXPECT_EQ(basket.realAt(0, basket.columnIndex("BIRIMFIYAT")), 12);

    // The same key again adds nothing; another customer's order is not reachable.
    EXPECT_EQ(reorder("tekrar-1")[5], Value(std::int32_t{1}));
    EXPECT_EQ(inBasket(item("RTK-1")), 2);
    // A key a bulk addition used before is no answer of a reorder: it reorders.
    EXPECT_EQ(reorder("tekrar-siparis")[5], Value(std::int32_t{1}));
    EXPECT_EQ(inBasket(item("RTK-1")), 4);
    // An order of customer 1002 is refused for the demo customer's session.
    const auto other = static_cast<std::int32_t>(q("SELECT MIN(id) FROM orders WHERE carino = 1002"));
    EXPECT_THROW(call("SiparisTekrarla", {session(), Value(kDemoCustomer), Value(other), Value(3), Value(""), Value()}),
                 protocol::ServerError);
}

// A database from before the index: the server's upgrade fills it from the stored catalogue.
TEST(OrderingUpgrade, TheStoredCatalogueIsIndexed)
{
    // Skipped on PostgreSQL because the schema is edited through the SQLite library.
    if (testingOnPostgres()) GTEST_SKIP() << "the upgrade is the same SQL; the test edits a SQLite file";
    const std::string db = seededDatabaseCopy();
    // The number of index rows in the seeded copy, to compare after the upgrade.
    const long long indexed = queryInt(db, "SELECT COUNT(*) FROM stock_oem");
    ASSERT_GT(indexed, 0);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // Removes the OEM index and every later schema step, and the version rows from 31 on, so the
    // server runs those steps again on start.
    ASSERT_EQ(sqlite3_exec(handle,
                           // Back to the schema before the index: its tables and those of every
                           // later step go (the steps run again above the newest version stored).
                           "DROP TABLE stock_oem; DROP TABLE basket_bulk_keys; DROP TABLE api_keys; DROP TABLE api_idempotency;"
                           " DROP TABLE api_import_progress; DROP TABLE webhook_outbox; DROP INDEX account_movements_erp; DROP INDEX invoices_number;"
                           " ALTER TABLE account_movements DROP COLUMN erp_key;"
                           " DROP TABLE stock_notices; ALTER TABLE customers DROP COLUMN credit_limit;"
                           " ALTER TABLE customers DROP COLUMN over_limit_policy;"
                           " DELETE FROM schema_version WHERE version >= 31;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    // Starting the server runs the upgrade before the assertions read the file.
    ServerProcess server(withDatabase(db));
    // The rebuilt index has as many rows as the one the seed made.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM stock_oem"), indexed);
    // Stock number 1 is looked up through the rebuilt index.
    const auto t = callMethod(server.port(), "MuadilVer", {Value(std::int32_t{1}), protocol::toValue(demoSession())})
                       .back()
                       .takeTable();
    EXPECT_GE(t.rowCount(), 2u);  // the demo's first item has two equivalents
}

} // namespace
} // namespace durnak::testing
