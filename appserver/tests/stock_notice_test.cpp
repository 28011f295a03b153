// "Gelince Haber Ver" through the real server: the request, the item coming back through the
// stock import, and the notice on the push channel of the customer who asked, now or at the
// next sign-in, once.

#include <gtest/gtest.h>

#include <fstream>

#include <boost/json/serialize.hpp>
#include <unistd.h>

#include "domain_fixture.hpp"
#include "durnak/protocol/error.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

constexpr int kDemoUser = 3;     // customer 1001
constexpr int kLimitedUser = 4;  // customer 1002
constexpr std::int32_t kLimitedCustomer = 1002;

const boost::json::object kRegister{
    {"op", "register"}, {"channel", "DurnakOto"}, {"managerId", "DurnakOtoId"}, {"callback", "DurnakOto"}};

// Imports the two test items with the given availability (DURUM).
void importItems(const std::string& db, int durum1, int durum2)
{
    const std::string csv = ::testing::TempDir() + "stock_notice_" + std::to_string(::getpid()) + ".csv";
    std::ofstream(csv) << "KOD;ADI;FIYAT;DURUM\n"
                       << "HABER-1;Haber Deneme Balatası;100;" << durum1 << "\n"
                       << "HABER-2;Haber Deneme Diski;50;" << durum2 << "\n";
    runAdmin(db, "import-csv '" + csv + "'");
}

std::int32_t item(const std::string& db, const char* code)
{
    return static_cast<std::int32_t>(queryInt(db, std::string("SELECT stokno FROM stock WHERE code = '") + code + "'"));
}

Value sessionOf(int user, std::int32_t carino)
{
    auto s = demoSession();
    s.FSirano = user;
    s.FCARINO = carino;
    return protocol::toValue(s);
}

// StokHaberIste as `user`, acting for `carino`.
Value ask(std::uint16_t port, int user, std::int32_t carino, std::int32_t stokno)
{
    return callMethod(port, "StokHaberIste", {sessionOf(user, carino), Value(carino), Value(stokno), Value(user)})
        .back();
}

// A push channel signed in as `user`.
std::unique_ptr<TestClient> channel(std::uint16_t port, int user, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    auto client = std::make_unique<TestClient>(port, timeout);
    rememberToken(port, user, client->hello(signedInHello(port, user)));
    client->send(kRegister);
    client->expect(protocol::op::Ack);
    return client;
}

std::string payloadOf(const protocol::Envelope& notify)
{
    return boost::json::serialize(notify.json.at("payload"));
}

// Nothing is waiting on the channel: a ping is answered first.
void expectNothingWaiting(TestClient& client, const char* what)
{
    client.send({{"op", "ping"}});
    const auto next = client.receive();
    ASSERT_TRUE(next.has_value()) << what;
    EXPECT_EQ(next->op(), protocol::op::Pong) << what << ": " << boost::json::serialize(next->json);
}

class StockNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<DemoServer>();
        importItems(server->db, 0, 0);
        first = item(server->db, "HABER-1");
        second = item(server->db, "HABER-2");
    }
    long long notices(const std::string& where)
    {
        return queryInt(server->db, "SELECT COUNT(*) FROM stock_notices WHERE " + where);
    }

    std::unique_ptr<DemoServer> server;
    std::int32_t first = 0, second = 0;
};

TEST_F(StockNoticeTest, ARequestIsStoredOnceAndOnlyForAnUnavailableItem)
{
    EXPECT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, first), Value(1));
    EXPECT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, first), Value(0));
    EXPECT_EQ(notices("stokno = " + std::to_string(first)), 1);

    const auto available = static_cast<std::int32_t>(
        queryInt(server->db, "SELECT MIN(stokno) FROM stock WHERE active = 1 AND durum <> 0"));
    struct Case {
        const char* name;
        std::int32_t stokno;
        const char* text;
    };
    for (const Case c : {Case{"available", available, "stokta var"}, Case{"unknown", 99999999, "Stok bulunamadı"}}) {
        try {
            ask(server->port(), kDemoUser, kDemoCustomer, c.stokno);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const protocol::ServerError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // Another customer's number is out of the customer user's reach.
    EXPECT_THROW(ask(server->port(), kDemoUser, kLimitedCustomer, second), protocol::ServerError);
    EXPECT_EQ(notices("1 = 1"), 1);
}

// A running client of the customer hears it at once; another customer's client hears
// nothing, and nobody is told to refresh for it.
TEST_F(StockNoticeTest, ARunningClientOfTheCustomerIsToldWhenTheItemComesBack)
{
    ASSERT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, first), Value(1));
    auto mine = channel(server->port(), kDemoUser);
    auto other = channel(server->port(), kLimitedUser);

    importItems(server->db, 1, 0);
    const auto notify = mine->expect(protocol::op::Notify);
    const auto payload = payloadOf(notify);
    EXPECT_NE(payload.find("\"stokGeldi\""), std::string::npos) << payload;
    EXPECT_NE(payload.find("\"stokno\":" + std::to_string(first)), std::string::npos) << payload;
    EXPECT_NE(payload.find("HABER-1"), std::string::npos) << payload;
    EXPECT_NE(payload.find("Haber Deneme Balatası"), std::string::npos) << payload;
    mine->send({{"op", "ack"}, {"value", true}});
    EXPECT_EQ(notices("delivered_at IS NOT NULL"), 1);

    expectNothingWaiting(*other, "another customer");
    expectNothingWaiting(*mine, "the same client again");
}

// No client running: the notice waits, comes with the next sign-in, and only once.
TEST_F(StockNoticeTest, AnOfflineCustomerIsToldAtTheNextSignInOnce)
{
    ASSERT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, first), Value(1));
    ASSERT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, second), Value(1));
    importItems(server->db, 1, 0);  // only the first comes back
    EXPECT_EQ(notices("available_at IS NOT NULL AND delivered_at IS NULL"), 1);

    {
        auto signedIn = channel(server->port(), kDemoUser);
        const auto payload = payloadOf(signedIn->expect(protocol::op::Notify));
        EXPECT_NE(payload.find("HABER-1"), std::string::npos) << payload;
        EXPECT_EQ(payload.find("HABER-2"), std::string::npos) << payload;
        signedIn->send({{"op", "ack"}, {"value", true}});
        expectNothingWaiting(*signedIn, "after the notice");
    }
    auto again = channel(server->port(), kDemoUser);
    expectNothingWaiting(*again, "the next sign-in");
    EXPECT_EQ(notices("delivered_at IS NOT NULL"), 1);
    EXPECT_EQ(notices("available_at IS NULL"), 1);  // the second still waits for its item

    // Delivered, the request may be made again when the item runs out once more.
    importItems(server->db, 0, 0);
    EXPECT_EQ(ask(server->port(), kDemoUser, kDemoCustomer, first), Value(1));
}

} // namespace
} // namespace durnak::testing
