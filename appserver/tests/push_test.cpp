#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include <functional>
#include <thread>

#include "demo_database.hpp"
#include "durnak/protocol/error.hpp"
#include "durnak/protocol/marshal.hpp"
#include "durnak/protocol/records.hpp"
#include "integration.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

const boost::json::object kRegister{
    {"op", "register"}, {"channel", "DurnakOto"}, {"managerId", "DurnakOtoId"}, {"callback", "DurnakOto"}};

// The demo customer user's sign-in, as its workstation sends it.
boost::json::object demoSignIn()
{
    return {{"computerId", kDemoComputerId}, {"user", "DEMO"}, {"password", kDemoPassword}};
}

// Sign-out as the client sends it, with the user's session record.
void signOut(TestClient& client)
{
    protocol::TSonucBilgisi session;
    session.FBILGISAYARID = kDemoComputerId;
    session.FSirano = 3;
    session.FCARINO = kDemoCustomer;
    client.call("TServerMethods1.CikisGonder", {protocol::toValue(session)});
}

ServerOptions onDemoDatabase(std::vector<std::string> args = {})
{
    auto options = withArgs(std::move(args));
    options.dbPath = seededDatabaseCopy();
    return options;
}

std::unique_ptr<TestClient> subscribe(std::uint16_t port, boost::json::object hello = demoSignIn())
{
    auto client = std::make_unique<TestClient>(port);
    client->hello(std::move(hello));
    client->send(kRegister);
    const auto ack = client->expect(protocol::op::Ack);
    EXPECT_EQ(ack.json.at("value"), boost::json::value(true));
    return client;
}

std::int32_t notifyAll(std::uint16_t port, Value payload)
{
    TestClient caller(port);
    caller.hello();
    return caller.call("TServerMethods1.TestNotify", {std::move(payload)}).back().asInt32();
}

TEST(Push, EverySubscriberGetsTheNotificationAndAcknowledges)
{
    ServerProcess server(onDemoDatabase());
    auto first = subscribe(server.port());
    auto second = subscribe(server.port());

    EXPECT_EQ(notifyAll(server.port(), Value("yenile")), 2);
    for (auto* subscriber : {first.get(), second.get()}) {
        const auto notify = subscriber->expect(protocol::op::Notify);
        EXPECT_EQ(notify.stringField("channel"), "DurnakOto");
        EXPECT_EQ(notify.stringField("callback"), "DurnakOto");
        EXPECT_EQ(notify.json.at("payload"), boost::json::value("yenile"));
        subscriber->send({{"op", "ack"}, {"value", true}});
    }

    // The acks were taken in stride: both channels still answer.
    for (auto* subscriber : {first.get(), second.get()}) {
        subscriber->send({{"op", "ping"}});
        subscriber->expect(protocol::op::Pong);
    }

    // Any payload, and several in a row, arrive in order.
    EXPECT_EQ(notifyAll(server.port(), Value(boost::json::array{1, "iki"})), 2);
    EXPECT_EQ(notifyAll(server.port(), Value()), 2);
    for (auto* subscriber : {first.get(), second.get()}) {
        EXPECT_EQ(subscriber->expect(protocol::op::Notify).json.at("payload"), (boost::json::array{1, "iki"}));
        EXPECT_TRUE(subscriber->expect(protocol::op::Notify).json.at("payload").is_null());
    }
}

TEST(Push, ADisconnectedSubscriberIsForgotten)
{
    ServerProcess server(onDemoDatabase());
    auto staying = subscribe(server.port());
    auto leaving = subscribe(server.port());
    leaving.reset();

    // The server notices the end of the connection asynchronously.
    std::int32_t reached = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        reached = notifyAll(server.port(), Value("x"));
        if (reached == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(staying->expect(protocol::op::Notify).json.at("payload"), boost::json::value("x"));
}

TEST(Push, PingsKeepTheChannelOpenPastTheIdleTimeOut)
{
    ConfigFile config("push_idle_timeout = 1\n");
    ServerProcess server(onDemoDatabase({"--config", config.path()}));
    auto subscriber = subscribe(server.port());
    // Three idle time-outs' worth of pings.
    for (int i = 0; i < 12; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        subscriber->send({{"op", "ping"}});
        subscriber->expect(protocol::op::Pong);
    }
    EXPECT_EQ(notifyAll(server.port(), Value("hâlâ açık")), 1);
    subscriber->expect(protocol::op::Notify);

    // Without pings the server ends it.
    auto answer = subscriber->receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(errorText(*answer).find("zaman aşımı"), std::string::npos) << errorText(*answer);
    EXPECT_TRUE(subscriber->waitForClose());
}

TEST(Push, CallsAreRefusedOnThePushChannel)
{
    ServerProcess server(onDemoDatabase());
    auto subscriber = subscribe(server.port());
    EXPECT_THROW(subscriber->call("TServerMethods1.EchoString", {Value("a")}), protocol::ServerError);
    subscriber->send({{"op", "ping"}});
    subscriber->expect(protocol::op::Pong);
}

// The channel's registration is refused with the session text, and the connection closed.
void expectRefusedChannel(TestClient& client, const char* what)
{
    client.send(kRegister);
    const auto answer = client.receive();
    ASSERT_TRUE(answer.has_value()) << what;
    ASSERT_EQ(answer->op(), protocol::op::Error) << what << ": " << boost::json::serialize(answer->json);
    EXPECT_NE(errorText(*answer).find("Oturum açılmamış"), std::string::npos) << what << ": " << errorText(*answer);
    EXPECT_TRUE(client.waitForClose()) << what;
}

TEST(PushSession, AChannelWithoutAValidSessionHearsNothing)
{
    ServerProcess server(onDemoDatabase());
    // A session that ended by sign-out.
    TestClient signedOut(server.port());
    const std::string ended(signedOut.hello(demoSignIn()).stringField("token"));
    signOut(signedOut);

    struct Case {
        const char* name;
        boost::json::object hello;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"computer ID alone", {{"computerId", kDemoComputerId}}},
        {"wrong password", {{"computerId", kDemoComputerId}, {"user", "DEMO"}, {"password", "YANLIS"}}},
        {"made-up token", {{"computerId", kDemoComputerId}, {"token", std::string(64, 'a')}}},
        {"ended session's token", {{"computerId", kDemoComputerId}, {"token", ended}}},
        {"token on another workstation", {{"computerId", kRepComputerId}, {"token", ended}}},
    };
    for (const auto& c : cases) {
        TestClient client(server.port());
        client.hello(c.hello);
        expectRefusedChannel(client, c.name);
    }
    EXPECT_EQ(notifyAll(server.port(), Value("kimse")), 0);
}

// A session ending elsewhere (sign-out on the call connection, the dealer switching the user
// off) ends its channel before the next notification: nothing reaches it, it is closed.
TEST(PushSession, AChannelWhoseSessionEndsGetsNothingMoreAndIsClosed)
{
    ServerProcess server(onDemoDatabase());
    const auto& db = server.databasePath();
    struct Case {
        const char* name;
        std::function<void(const std::string& token)> endSession;
        const char* undo;  // admin command that lets the user sign in again
    };
    const Case cases[] = {
        {"signed out on the call connection",
         [&](const std::string& token) {
             TestClient calls(server.port());
             calls.hello({{"computerId", kDemoComputerId}, {"token", token}});
             signOut(calls);
         },
         nullptr},
        {"user switched off by the dealer", [&](const std::string&) { runAdmin(db, "user disable --username DEMO"); },
         "user enable --username DEMO"},
    };
    for (const auto& c : cases) {
        TestClient channel(server.port());
        const std::string token(channel.hello(demoSignIn()).stringField("token"));
        channel.send(kRegister);
        channel.expect(protocol::op::Ack);
        auto bystander = subscribe(server.port(), {{"computerId", kRepComputerId}, {"user", "TEMSILCI"},
                                                   {"password", kDemoPassword}});

        c.endSession(token);
        EXPECT_EQ(notifyAll(server.port(), Value("gizli")), 1) << c.name;
        EXPECT_EQ(bystander->expect(protocol::op::Notify).json.at("payload"), boost::json::value("gizli")) << c.name;
        const auto last = channel.receive();
        ASSERT_TRUE(last.has_value()) << c.name;
        EXPECT_EQ(last->op(), protocol::op::Error) << c.name << ": " << boost::json::serialize(last->json);
        EXPECT_TRUE(channel.waitForClose()) << c.name;
        if (c.undo) runAdmin(db, c.undo);
    }
}

} // namespace
} // namespace durnak::testing
