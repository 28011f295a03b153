// A customer's credit limit through the real server: what the basket tab reads, and the
// order that goes beyond it, warned about or refused by the customer's policy.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "domain_fixture.hpp"
#include "durnak/protocol/error.hpp"
#include "durnak/protocol/pricing.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

constexpr std::int32_t kOtherCustomer = 1002;

class CreditTest : public DemoServerTest {
protected:
    void SetUp() override
    {
        for (const auto carino : {kDemoCustomer, kOtherCustomer}) {
            call("SepetHepsiniSil", {session(carino, 1)});  // as the representative: 1002 is not the user's
            runAdmin(server->db, "set-credit --carino " + std::to_string(carino) + " --limit yok --policy uyar");
        }
    }

    // The session record of `user` (3 the demo customer's own user, 1 a representative of
    // every customer) acting for `carino`.
    static Value session(std::int32_t carino, std::int32_t user = 3)
    {
        auto s = demoSession();
        s.FCARINO = carino;
        s.FSirano = user;
        return protocol::toValue(s);
    }
    static std::int32_t availableItem()
    {
        return static_cast<std::int32_t>(q("SELECT MIN(stokno) FROM stock WHERE active = 1 AND durum <> 0"));
    }
    static void fillBasket(std::int32_t carino, std::int32_t user = 3)
    {
        call("SepetEkle2", {session(carino, user), Value(carino), Value(availableItem()), Value(""), Value(""),
                            Value(4.0), Value(20.0), Value(0.0), Value(0.0), Value(user), Value(0), Value(0.0),
                            Value(0.0), Value(0.0)});
    }
    static protocol::Table credit(std::int32_t carino) { return table("CariKrediDurumu", {Value(carino)}); }
    static double real(const protocol::Table& t, const char* column)
    {
        return t.realAt(0, static_cast<std::size_t>(t.columnIndex(column)));
    }
    static std::string text(const protocol::Table& t, const char* column)
    {
        return std::string(t.textAt(0, static_cast<std::size_t>(t.columnIndex(column))));
    }
    static bool isNull(const protocol::Table& t, const char* column)
    {
        return t.isNull(0, static_cast<std::size_t>(t.columnIndex(column)));
    }
    // A limit `margin` TL above what the customer's balance and ticked basket use.
    static void setLimit(std::int32_t carino, double margin, const char* policy)
    {
        const auto t = credit(carino);
        const double limit = protocol::roundMoney(real(t, "BAKIYE") + real(t, "SEPETTUTARI") + margin);
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", limit);
        runAdmin(server->db, "set-credit --carino " + std::to_string(carino) + " --limit " + text + " --policy " + policy);
    }
    // SiparisKaydet as `user`; the error text when refused.
    static std::optional<std::string> send(std::int32_t carino, std::int32_t user = 3)
    {
        try {
            call("SiparisKaydet", {session(carino, user), Value(carino), Value(2), Value(1), Value("kredi"), Value(user),
                                   Value(1)});
            return std::nullopt;
        } catch (const protocol::ServerError& e) {
            return std::string(e.what());
        }
    }
    static long long orders(std::int32_t carino) { return q("SELECT COUNT(*) FROM orders WHERE carino = " + std::to_string(carino)); }
    static long long basketLines(std::int32_t carino)
    {
        return q("SELECT COUNT(*) FROM basket WHERE sec = 1 AND carino = " + std::to_string(carino));
    }
};

TEST_F(CreditTest, WithoutALimitNothingChanges)
{
    fillBasket(kDemoCustomer);
    const auto t = credit(kDemoCustomer);
    EXPECT_TRUE(isNull(t, "KREDILIMITI"));
    EXPECT_TRUE(isNull(t, "KALANKREDI"));
    EXPECT_GT(real(t, "SEPETTUTARI"), 0);
    EXPECT_EQ(text(t, "UYARI"), "");
    const auto before = orders(kDemoCustomer);
    EXPECT_EQ(send(kDemoCustomer), std::nullopt);
    EXPECT_EQ(orders(kDemoCustomer), before + 1);
}

// The remaining credit is limit − open balance − ticked basket total, and the text appears
// exactly when it goes below zero.
TEST_F(CreditTest, RemainingCreditAndItsWarning)
{
    fillBasket(kDemoCustomer);
    struct Case {
        const char* name;
        double margin;
        bool warned;
    };
    for (const Case c : {Case{"room left", 100.0, false}, Case{"exactly used", 0.0, false},
                         Case{"one kuruş over", -0.01, true}, Case{"far over", -5000.0, true}}) {
        setLimit(kDemoCustomer, c.margin, "uyar");
        const auto t = credit(kDemoCustomer);
        EXPECT_NEAR(real(t, "KALANKREDI"), c.margin, 0.001) << c.name;
        EXPECT_NEAR(real(t, "KALANKREDI"),
                    real(t, "KREDILIMITI") - real(t, "BAKIYE") - real(t, "SEPETTUTARI"), 0.001) << c.name;
        EXPECT_EQ(text(t, "ASIM"), "UYAR") << c.name;
        EXPECT_EQ(!text(t, "UYARI").empty(), c.warned) << c.name << ": " << text(t, "UYARI");
        if (c.warned) {
            EXPECT_NE(text(t, "UYARI").find("kredi limitinizi"), std::string::npos) << text(t, "UYARI");
        }
    }
}

// "warn": the user has confirmed on the client; the server stores the order.
TEST_F(CreditTest, AWarnedOrderBeyondTheLimitIsStored)
{
    fillBasket(kDemoCustomer);
    setLimit(kDemoCustomer, -10, "uyar");
    const auto before = orders(kDemoCustomer);
    EXPECT_EQ(send(kDemoCustomer), std::nullopt);
    EXPECT_EQ(orders(kDemoCustomer), before + 1);
    EXPECT_EQ(basketLines(kDemoCustomer), 0);
}

// "refuse": the order is not stored, the basket stays as it was, and the text says why.
// Within the limit the same customer orders as usual.
TEST_F(CreditTest, ARefusedOrderStoresNothingAndKeepsTheBasket)
{
    fillBasket(kDemoCustomer);
    setLimit(kDemoCustomer, -10, "reddet");
    EXPECT_EQ(text(credit(kDemoCustomer), "ASIM"), "REDDET");
    const auto before = orders(kDemoCustomer);
    const auto lines = q("SELECT COUNT(*) FROM order_lines");
    const auto refused = send(kDemoCustomer);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("kredi limitinizi 10,00 TL aşıyor"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("Sipariş gönderilmedi"), std::string::npos) << *refused;
    EXPECT_EQ(orders(kDemoCustomer), before);
    EXPECT_EQ(q("SELECT COUNT(*) FROM order_lines"), lines);
    EXPECT_EQ(basketLines(kDemoCustomer), 1);

    setLimit(kDemoCustomer, 10, "reddet");
    EXPECT_EQ(send(kDemoCustomer), std::nullopt);
    EXPECT_EQ(orders(kDemoCustomer), before + 1);
}

// A representative sending for a customer meets that customer's limit, not another's.
TEST_F(CreditTest, ARepresentativeMeetsTheLimitOfTheCustomerHeActsFor)
{
    constexpr std::int32_t kRepresentative = 1;
    fillBasket(kDemoCustomer, kRepresentative);
    fillBasket(kOtherCustomer, kRepresentative);
    setLimit(kDemoCustomer, -1, "reddet");
    setLimit(kOtherCustomer, 1000, "reddet");
    const auto demoBefore = orders(kDemoCustomer), otherBefore = orders(kOtherCustomer);
    EXPECT_TRUE(send(kDemoCustomer, kRepresentative).has_value());
    EXPECT_EQ(send(kOtherCustomer, kRepresentative), std::nullopt);
    EXPECT_EQ(orders(kDemoCustomer), demoBefore);
    EXPECT_EQ(orders(kOtherCustomer), otherBefore + 1);
}

TEST_F(CreditTest, TheAdminToolChecksWhatItIsGiven)
{
    for (const char* bad : {"--carino 1001 --limit -5", "--carino 1001 --limit abc", "--carino 1001 --limit 5 --policy sor",
                            "--carino 999999 --limit 5", "--carino 1001 --limit 1,234.50", "--carino 1001 --limit 10.000.5"})
        EXPECT_THROW(runAdmin(server->db, std::string("set-credit ") + bad), std::runtime_error) << bad;
    runAdmin(server->db, "set-credit --carino 1001 --limit 1234,5 --policy reddet");
    const auto t = credit(kDemoCustomer);
    EXPECT_DOUBLE_EQ(real(t, "KREDILIMITI"), 1234.5);
    EXPECT_EQ(text(t, "ASIM"), "REDDET");
    // The form the tool prints is the form it takes.
    struct Case {
        const char* text;
        double limit;
        const char* said;
    };
    for (const Case& c : {Case{"10.000,50", 10000.5, "10.000,50 TL"}, Case{"10.000", 10000, "10.000,00 TL"},
                          Case{"2500", 2500, "2.500,00 TL"}, Case{"99.95", 99.95, "99,95 TL"}}) {
        const std::string said = runAdmin(server->db, std::string("set-credit --carino 1001 --limit ") + c.text);
        EXPECT_DOUBLE_EQ(real(credit(kDemoCustomer), "KREDILIMITI"), c.limit) << c.text;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // The policy stays when only the limit changes.
    runAdmin(server->db, "set-credit --carino 1001 --limit 50");
    EXPECT_EQ(text(credit(kDemoCustomer), "ASIM"), "REDDET");
    EXPECT_NE(runAdmin(server->db, "customers").find("kredi 50,00 TL (reddet)"), std::string::npos);
}

} // namespace
} // namespace durnak::testing
