/*
 * Builds a database the way a dealer would, using only the admin tool, and drives both the admin
 * commands and a signed-in customer's server calls against it. The first test shows that a fresh
 * install refuses orders until shipping choices exist, and that choices the dealer adds while the
 * server runs reach the order window at once. The second test feeds shipping commands that must
 * each be refused, then checks that no refused command left a partial change. Row ids in both
 * tests follow the order in which rows were added.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "domain_fixture.hpp"
#include "durnak/protocol/error.hpp"
#include "test_client.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

constexpr const char* kComputerId = "TEST-YENI-0001";
constexpr std::int32_t kCustomer = 5001;

// A database as a dealer makes it for real: `init`, then the admin tool only, no demo data.
std::string dealerDatabase()
{
    const std::string db = freshDatabase();
    runAdmin(db, "init");
    runAdmin(db, "add-customer --carino 5001 --code 120.01.001 --name 'Deneme Oto' --disc 10");
    runAdmin(db, "add-user --username MUSTERI --password Deneme123 --type 3 --carino 5001");
    runAdmin(db, std::string("bind-workstation --user MUSTERI --computer-id ") + kComputerId);
    // The process id in the file name keeps test processes that run at the same time from
    // overwriting each other's CSV.
    const std::string csv = ::testing::TempDir() + "shipping_test_" + std::to_string(::getpid()) + ".csv";
    std::ofstream(csv) << "KOD;ADI;OEM1;OEM2;OEM3;OEM4;BARKOD;KDV;FIYAT;KAMPFIYAT;DURUM\n"
                          "FRN-1;Fren Balatası;;;;;8695555509001;20;400;0;1\n";
    // The one imported item, FRN-1, is the only stock the order test can put in the basket.
    runAdmin(db, "import-csv '" + csv + "'");
    return db;
}

// The failure text of an admin command that must fail (and fail it must).
std::string adminRefusal(const std::string& db, const std::string& arguments)
{
    // runAdmin reports a failing command by throwing runtime_error, and its message is what the
    // caller searches.
    try {
        runAdmin(db, arguments);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // A command that succeeds returns an empty string here, so the caller's text check fails as
    // well as this one.
    ADD_FAILURE() << "durnak-admin " << arguments << " succeeded";
    return {};
}

// The id of the row whose second column (the name) is `name`; -1 when there is none.
std::int32_t idByName(const protocol::Table& t, const std::string& name)
{
    // Column 0 holds the id and column 1 the name; the first matching row wins.
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        if (t.textAt(r, 1) == name) return static_cast<std::int32_t>(t.intAt(r, 0));
    return -1;
}

// The customer's user signed in as the client signs in, calling the order window's methods.
class CustomerUser {
public:
    CustomerUser(std::uint16_t port, const std::string& db) : client_(port)
    {
        client_.hello({{"computerId", kComputerId}, {"user", "MUSTERI"}, {"password", "DENEME123"}});
        session_.FBILGISAYARID = kComputerId;
        // The session record is built by hand rather than read from the server, so the user id
        // comes straight from the users table.
        session_.FSirano = static_cast<std::int32_t>(queryInt(db, "SELECT id FROM users WHERE username = 'MUSTERI'"));
        session_.FCARINO = kCustomer;
        session_.FADI = "MUSTERI";
        session_.FMusteriTipi = 3;
        session_.FVersion = 2;
    }
    std::vector<Value> call(const std::string& method, const std::vector<Value>& params)
    {
        return client_.call("TServerMethods1." + method, params);
    }
    protocol::Table table(const std::string& method, const std::vector<Value>& params = {})
    {
        // The table is the last value the call returns.
        return call(method, params).back().takeTable();
    }
    Value session() const { return protocol::toValue(session_); }
    std::int32_t userId() const { return session_.FSirano; }

private:
    TestClient client_;
    protocol::TSonucBilgisi session_;
};

TEST(FreshInstallation, TakesAnOrderOnceTheDealerHasAddedTheShippingChoices)
{
    const std::string db = dealerDatabase();
    ServerProcess server(withDatabase(db));
    CustomerUser user(server.port(), db);
    // Import assigns stokno, so it is looked up by the item's code.
    const auto stokno = static_cast<std::int32_t>(queryInt(db, "SELECT stokno FROM stock WHERE code = 'FRN-1'"));
    // Putting FRN-1 in the basket first gives the later order a line to send.
    user.call("SepetEkle2", {user.session(), Value(kCustomer), Value(stokno), Value(""), Value(""), Value(2.0),
                             Value(20.0), Value(400.0), Value(10.0), Value(user.userId()), Value(0), Value(0.0),
                             Value(0.0), Value(0.0)});

    // Nothing to choose from yet: no order can be sent, as the server says when it starts.
    EXPECT_NE(server.errorOutput().find("müşteriler sipariş gönderemez"), std::string::npos) << server.errorOutput();
    // TeslimVer lists delivery modes and KargoVer cargo kinds, as the names the dealer adds below
    // show; both start empty.
    EXPECT_EQ(user.table("TeslimVer").rowCount(), 0u);
    EXPECT_EQ(user.table("KargoVer").rowCount(), 0u);
    // Ids 1 do not exist yet, so saving the order must fail with a server error.
    EXPECT_THROW(user.call("SiparisKaydet", {user.session(), Value(kCustomer), Value(1), Value(1), Value(""),
                                             Value(user.userId()), Value(1)}),
                 protocol::ServerError);
    EXPECT_NE(runAdmin(db, "shipping list").find("Müşteriler sipariş gönderemez"), std::string::npos);

    // The dealer adds them while the server runs.
    runAdmin(db, "shipping add-mode --name 'Gel Al'");
    runAdmin(db, "shipping add-mode --name 'Kargo ile'");
    runAdmin(db, "shipping add-kind --name 'Anlaşmalı Kargo'");
    const std::string added = runAdmin(db, "shipping add-firm --kind 1 --name 'Hızlı Kargo' --warning "
                                           "\"Saat 16:00'dan sonraki siparişler ertesi gün çıkar.\"");
    EXPECT_NE(added.find("kargo firması #1 eklendi: Hızlı Kargo"), std::string::npos) << added;

    // The order window's next look: the lists in the dealer's order, the firm with its warning.
    const auto modes = user.table("TeslimVer");
    // Only the two added modes are listed, and "Gel Al" comes first because it was added first.
    ASSERT_EQ(modes.rowCount(), 2u);
    EXPECT_EQ(modes.textAt(0, 1), "Gel Al");
    const std::int32_t mode = idByName(modes, "Kargo ile");
    const std::int32_t kind = idByName(user.table("KargoVer"), "Anlaşmalı Kargo");
    // idByName returns -1 for a missing name, so a kind id greater than 0 shows the kind was
    // found.
    ASSERT_GT(kind, 0);
    const auto firms = user.table("KargolarVer", {Value(kind)});
    ASSERT_EQ(firms.rowCount(), 1u);
    EXPECT_EQ(firms.textAt(0, firms.columnIndex("UYARI")), "Saat 16:00'dan sonraki siparişler ertesi gün çıkar.");
    const std::int32_t firm = idByName(firms, "Hızlı Kargo");

    // The arguments are session, customer, mode, kind, note, user id and firm; a final true means
    // the order was saved.
    ASSERT_EQ(user.call("SiparisKaydet", {user.session(), Value(kCustomer), Value(mode), Value(kind),
                                          Value("ilk sipariş"), Value(user.userId()), Value(firm)})
                  .back(),
              Value(true));
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM orders WHERE carino = 5001 AND delivery_id = " +
                               std::to_string(mode) + " AND cargo_kind_id = " + std::to_string(kind) +
                               " AND cargo_firm_id = " + std::to_string(firm)),
              1);
    const std::string listed = runAdmin(db, "shipping list");
    // "Kargo ile" has id 2 and sort 2 because it was the second mode added, and it now counts the
    // one order.
    EXPECT_NE(listed.find("#2  Kargo ile  (sıra 2, 1 sipariş)"), std::string::npos) << listed;
    // Once there is a choice, the warning that orders cannot be sent is no longer listed.
    EXPECT_EQ(listed.find("sipariş gönderemez"), std::string::npos) << listed;
}

TEST(ShippingCommands, RefuseWhatWouldConfuseTheOrderWindowOrLeaveAnOrderWithoutItsChoice)
{
    const std::string db = dealerDatabase();
    runAdmin(db, "shipping add-mode --name 'Kargo ile'");          // #1, used by an order
    runAdmin(db, "shipping add-mode --name 'Gel Al'");             // #2
    runAdmin(db, "shipping add-kind --name 'Anlaşmalı Kargo'");    // #1, used by an order
    runAdmin(db, "shipping add-kind --name 'Ambar'");              // #2, with an unused firm
    runAdmin(db, "shipping add-firm --kind 1 --name 'Hızlı Kargo'");  // #1, used by an order
    runAdmin(db, "shipping add-firm --kind 2 --name 'Ege Ambarı'");   // #2
    // This order is inserted directly so that the #1 rows are in use, which the removal cases
    // depend on.
    executeSql(db, "INSERT INTO orders (carino, created_at, delivery_id, cargo_kind_id, cargo_firm_id)"
                   " VALUES (5001, '2026-12-01 10:00:00', 1, 1, 1)");
    // 51 characters is one more than the 50 allowed.
    const std::string tooLong(51, 'x');

    const struct {
        const char* name;
        std::string arguments;
        const char* says;
    } cases[] = {
        {"no name", "shipping add-mode", "--name boş olamaz"},
        {"a blank name", "shipping add-kind --name '   '", "--name boş olamaz"},
        {"a name of two lines", "shipping add-mode --name 'Gel\nAl'", "tek satırlık"},
        {"a name wider than the list", "shipping add-mode --name " + tooLong, "en çok 50 karakter"},
        {"a mode named like another", "shipping add-mode --name 'KARGO İLE'", "\"Kargo ile\" adlı bir teslim şekli zaten var (#1)"},
        {"a firm named like another of its kind", "shipping add-firm --kind 1 --name 'hızlı kargo'",
         "bu kargo türünde \"Hızlı Kargo\" adlı bir kargo firması zaten var"},
        {"a firm of an unknown kind", "shipping add-firm --kind 9 --name 'Yeni Kargo'", "kargo türü yok: 9"},
        {"a kind that is no number", "shipping add-firm --kind Ambar --name 'Yeni Kargo'", "--kind sayı olmalı"},
        {"a sort that is no number", "shipping add-mode --name 'Kurye' --sort ilk", "--sort sayı olmalı"},
        {"a warning for a mode", "shipping add-mode --name 'Kurye' --warning 'dikkat'", "yalnızca firmalar için"},
        {"a change of nothing", "shipping change firm 1", "--name, --sort ya da --warning gerekli"},
        {"a kind renamed like another", "shipping change kind 2 --name 'anlaşmalı kargo'", "zaten var (#1)"},
        {"a change of an unknown row", "shipping change mode 7 --name 'Kurye'", "teslim şekli yok: 7"},
        {"an unknown list", "shipping remove carrier 1", "mode, kind ya da firm olmalı"},
        {"a mode an order uses", "shipping remove mode 1", "teslim şekli #1 silinemez: 1 sipariş"},
        {"a kind an order uses", "shipping remove kind 1", "kargo türü #1 silinemez: 1 sipariş"},
        {"a kind with firms", "shipping remove kind 2", "kargo türü #2 silinemez: 1 firması var"},
        {"a firm an order uses", "shipping remove firm 1", "kargo firması #1 silinemez: 1 sipariş"},
        {"an unknown firm", "shipping remove firm 99", "kargo firması yok: 99"},
        {"an unknown action", "shipping rename mode 1", "kullanım:"},
    };
    // Every case runs against the same database, so a command that partly applied would show in
    // the counts below.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = adminRefusal(db, c.arguments);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    }

    // Nothing was half-done, and what nothing refers to goes.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM delivery_modes"), 2);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM cargo_kinds"), 2);
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM cargo_firms"), 2);
    // The firm is removed before kind 2, since a kind that still has a firm is refused.
    runAdmin(db, "shipping remove firm 2");
    runAdmin(db, "shipping remove kind 2");
    runAdmin(db, "shipping remove mode 2");
    // A rename keeps every order on its row; an empty warning clears it.
    runAdmin(db, "shipping change firm 1 --name 'Hızlı Kargo A.Ş.' --warning 'Pazar kapalı' --sort 4");
    // An empty --warning clears the warning, while the name and sort set by the previous command
    // stay.
    runAdmin(db, "shipping change firm 1 --warning ''");
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM cargo_firms WHERE id = 1 AND name = 'Hızlı Kargo A.Ş.'"
                           " AND warning = '' AND sort = 4"),
              1);
    // Each count is one digit, so 111 means exactly one mode, one kind and one firm are left: the
    // #1 rows the order uses.
    EXPECT_EQ(queryInt(db, "SELECT (SELECT COUNT(*) FROM delivery_modes) * 100 + (SELECT COUNT(*) FROM cargo_kinds)"
                           " * 10 + (SELECT COUNT(*) FROM cargo_firms)"),
              111);
}

} // namespace
} // namespace durnak::testing
