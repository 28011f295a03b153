/*
 * Sends malformed, truncated, oversized, silent, trickling and surplus connections to a running
 * server. Each must get an error frame with an expected text, then either be closed or go on
 * answering calls, while the server keeps serving fresh connections. frame wraps a payload with
 * the protocol's own framing; header writes a bare length, so a test can claim a length that the
 * bytes after it do not match. Cases are table-driven against one server process, and
 * expectServerAnswers checks the server after each case.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <boost/json/serialize.hpp>

#include "durnak/protocol/frame.hpp"
#include "integration.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;

// appendFrame is the protocol's own framing call, so a well-formed frame here matches what the
// server expects.
std::string frame(std::string_view payload)
{
    std::string out;
    protocol::appendFrame(out, payload);
    return out;
}

// The most significant byte comes first, and each cast keeps the low eight bits of its shift. For
// example, 100 gives the bytes 00 00 00 64.
std::string header(std::uint32_t length)
{
    const char bytes[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    return std::string(bytes, 4);
}

// A valid call, used where the call is the wrong message to send first.
const std::string kEchoCall = R"({"op":"call","command":"TServerMethods1.EchoString","params":[{"string":"a"}]})";

TEST(BadInput, EachGetsAnErrorTextAndTheServerServesOthers)
{
    struct Case {
        const char* name;
        bool helloFirst;
        std::string bytes;
        bool halfClose;        // end our side after the bytes, as a peer that gives up would
        std::string expected;  // part of the error text
        bool closes;           // the server ends the connection (else it answers the next call)
    };
    // Cases marked to close are handshake or framing errors. Errors inside one call leave the
    // connection open. One past the default frame limit must already be refused, and so must the
    // largest length. "truncated frame" claims 100 bytes but sends 9, then half-closes, so the
    // server meets end of input mid-frame.
    const std::vector<Case> cases = {
        {"truncated frame", true, header(100) + "{\"op\":\"ca", true, "bir mesajın ortasında kapandı", true},
        {"truncated header", true, std::string("\0\0", 2), true, "bir mesajın ortasında kapandı", true},
        {"length over the limit", true, header(protocol::kDefaultFrameLimit + 1) + "{}", false,
         "Çerçeve boyu sınırı aşıyor", true},
        {"largest length", false, header(0xFFFFFFFFu), false, "Çerçeve boyu sınırı aşıyor", true},
        {"malformed JSON", true, frame("{\"op\":\"call\","), false, "Bozuk JSON", true},
        {"not UTF-8", true, frame("{\"op\":\"\xff\"}"), false, "Bozuk JSON", true},
        {"JSON array", true, frame("[1,2,3]"), false, "JSON nesnesi olmalı", true},
        {"JSON string", false, frame("\"hello\""), false, "JSON nesnesi olmalı", true},
        {"empty frame", true, frame(""), false, "Bozuk JSON", true},
        {"first frame not hello", false, frame(kEchoCall), false, "ilk mesajı 'hello' olmalı", true},
        {"first frame without op", false, frame(R"({"protocol":1})"), false, "ilk mesajı 'hello' olmalı", true},
        {"hello without version", false, frame(R"({"op":"hello"})"), false, "protocol", true},
        {"unsupported version", false, frame(R"({"op":"hello","protocol":2})"), false,
         "Desteklenmeyen protokol sürümü: 2", true},
        {"unknown op", true, frame(R"({"op":"dance"})"), false, "Beklenmeyen mesaj: 'dance'", true},
        {"second hello", true, frame(R"({"op":"hello","protocol":1})"), false, "Beklenmeyen mesaj: 'hello'", true},
        {"register without channel", true, frame(R"({"op":"register"})"), false, "channel", true},
        {"bad attachment count", true, frame(R"({"op":"call","attachments":-1})"), false, "ek çerçeve", true},
        {"unknown method", true, frame(R"({"op":"call","command":"TServerMethods1.Uydurma","params":[]})"), false,
         "Sunucuda böyle bir işlem yok: TServerMethods1.Uydurma", false},
        {"wrong parameter kind", true,
         frame(R"({"op":"call","command":"TServerMethods1.EchoString","params":[{"int32":5}]})"), false,
         "EchoString: Value parametresi string olmalı, int32 geldi", false},
        {"too many parameters", true,
         frame(R"({"op":"call","command":"TServerMethods1.EchoString","params":[{"string":"a"},{"string":"b"}]})"),
         false, "EchoString: 1 parametre bekleniyordu, 2 geldi", false},
        {"too few parameters", true, frame(R"({"op":"call","command":"TServerMethods1.ReverseString","params":[]})"),
         false, "ReverseString: 1 parametre bekleniyordu, 0 geldi", false},
        {"call without command", true, frame(R"({"op":"call","params":[]})"), false, "Geçersiz çağrı", false},
        {"malformed value", true,
         frame(R"({"op":"call","command":"TServerMethods1.EchoString","params":[{"int32":"x"}]})"), false,
         "Geçersiz çağrı", false},
        {"stream longer than its frame", true,
         frame(R"({"op":"call","command":"TServerMethods1.TestEcho","params":[{"stream":{"length":9,"frame":0}}],)"
               R"("attachments":1})") +
             frame("abc"),
         false, "Geçersiz çağrı", false},
        {"stream without its frame", true,
         frame(R"({"op":"call","command":"TServerMethods1.TestEcho","params":[{"stream":{"length":0,"frame":3}}]})"),
         false, "Geçersiz çağrı", false},
    };

    // One server for every case, so a case that broke the server also fails the
    // expectServerAnswers that follows it.
    ServerProcess server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TestClient client(server.port());
            // Cases without a hello first test the handshake itself.
            if (c.helloFirst) client.hello();
            client.sendRaw(c.bytes);
            if (c.halfClose) client.shutdownSend();
            // An empty result means the server closed without sending an error frame.
            auto answer = client.receive();
            ASSERT_TRUE(answer.has_value()) << "closed without an error text";
            ASSERT_EQ(answer->op(), protocol::op::Error);
            EXPECT_NE(errorText(*answer).find(c.expected), std::string::npos) << errorText(*answer);
            if (c.closes) {
                EXPECT_TRUE(client.waitForClose());
            } else {
                // After an error that keeps the connection open, the same connection must still
                // answer a normal call.
                EXPECT_EQ(client.call("TServerMethods1.EchoString", {Value("sonra")}).back(), Value("sonra"));
            }
        }
        // A fresh connection after every case shows the server still serves others.
        expectServerAnswers(server.port());
    }
}

// Anyone may put a PROXY v2 header naming another address before his first frame, to pass
// for someone else; from an address not among trusted_proxies it is not read as one.
TEST(BadInput, AProxyHeaderFromAnUntrustedAddressIsRefused)
{
    // Signature, PROXY over TCP/IPv4, 12 bytes: 203.0.113.7:40000 -> 127.0.0.1:9090.
    const std::string proxyHeader = std::string("\r\n\r\n\0\r\nQUIT\n\x21\x11\x00\x0c", 16) +
                                    std::string("\xcb\x00\x71\x07\x7f\x00\x00\x01\x9c\x40\x23\x82", 12);
    // The only trusted proxy is a different address from the test's own, so the header comes from
    // an untrusted peer.
    ServerOptions options = withArgs({"--trusted-proxies", "192.0.2.1"});
    // Plain transport, so the raw header bytes reach the server's framing directly.
    options.transport = Transport::Plain;
    ServerProcess server(options);
    TestClient client(server.port(), Transport::Plain);
    client.sendRaw(proxyHeader + frame(R"({"op":"hello","protocol":1})"));
    const auto answer = client.receive();
    ASSERT_TRUE(answer.has_value());
    ASSERT_EQ(answer->op(), protocol::op::Error) << boost::json::serialize(answer->json);
    // The header is not read as PROXY data, so its leading bytes are taken as a frame length, and
    // the length check refuses them.
    EXPECT_NE(errorText(*answer).find("Çerçeve boyu sınırı aşıyor"), std::string::npos) << errorText(*answer);
    EXPECT_TRUE(client.waitForClose());
    // The address claimed in the header must never appear in the server's log.
    EXPECT_EQ(server.errorOutput().find("203.0.113.7"), std::string::npos) << server.errorOutput();
    expectServerAnswers(server.port(), Transport::Plain);
}

TEST(BadInput, SilentAndStalledPeersAreTimedOut)
{
    struct Case {
        const char* name;
        bool helloFirst;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"says nothing", false, ""},
        {"silent after hello", true, ""},
        {"stops inside a header", true, std::string("\0\0", 2)},
        {"stops inside a frame", true, header(50) + "{\"op\":"},
    };
    // A one-second idle timeout keeps each case short.
    ConfigFile config("idle_timeout = 1\n");
    ServerProcess server(withArgs({"--config", config.path()}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(server.port());
        if (c.helloFirst) client.hello();
        // Empty byte cases send nothing after the connect or hello.
        if (!c.bytes.empty()) client.sendRaw(c.bytes);
        auto answer = client.receive();
        ASSERT_TRUE(answer.has_value());
        EXPECT_NE(errorText(*answer).find("zaman aşımı"), std::string::npos) << errorText(*answer);
        EXPECT_TRUE(client.waitForClose());
    }
    expectServerAnswers(server.port());
}

// One byte now and then keeps a connection from falling silent, but a frame has its own
// deadline from its first byte: the trickler is cut off while it still trickles.
TEST(BadInput, ATricklingSenderIsCutAtTheFrameDeadline)
{
    // Both timeouts are two seconds. Each single byte resets the idle timer, so only the frame
    // deadline can end the trickle.
    ConfigFile config("idle_timeout = 2\nframe_timeout = 2\n");
    // Bytes on the bare socket: the server without TLS.
    ServerOptions options = withArgs({"--config", config.path()});
    options.transport = Transport::Plain;
    ServerProcess server(options);
    // A bare socket, so the test controls exactly when each byte is sent.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A wait of 0 polls without blocking.
    const auto readable = [fd](int waitMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, waitMs) > 0;
    };
    // Reads until three seconds pass with nothing to read, or until the peer closes or an error
    // occurs.
    const auto readAll = [&] {
        std::string got;
        char buffer[4096];
        while (readable(3000)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    };
    const std::string hello = frame(R"({"op":"hello","protocol":1})");
    ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
    // The welcome frame is read and discarded.
    ASSERT_TRUE(readable(10000));
    char welcome[512];
    ASSERT_GT(::recv(fd, welcome, sizeof welcome, 0), 0);

    // A frame of 50 bytes sent one byte every 300 ms: 15 s if it were let through.
    const std::string frameBytes = header(50) + std::string(50, ' ');
    std::size_t sent = 0;
    // Sending stops once the server has sent anything. With a two-second frame deadline, that is
    // after roughly seven of the 54 bytes.
    while (sent < frameBytes.size() && !readable(0)) {
        if (::send(fd, frameBytes.data() + sent, 1, MSG_NOSIGNAL) != 1) break;
        ++sent;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_LT(sent, frameBytes.size());
    const std::string answer = readAll();
    EXPECT_NE(answer.find("zaman aşımı"), std::string::npos) << answer;
    ::close(fd);
    expectServerAnswers(server.port(), Transport::Plain);
}

// With a limit of two connections, a third is told `refusal` and closed; the others go on,
// and a slot frees up once the server has seen a connection end.
void expectAThirdConnectionRefused(const std::string& limit, const std::string& refusal)
{
    ConfigFile config(limit + "\n");
    ServerProcess server(withArgs({"--config", config.path()}));
    // Held by unique_ptr so this connection can be closed midway through the test.
    auto first = std::make_unique<TestClient>(server.port());
    first->hello();
    TestClient second(server.port());
    second.hello();

    TestClient third(server.port());
    // The hello is sent as a plain message and its answer read directly, so a refusal arrives as
    // an error frame.
    third.send({{"op", "hello"}, {"protocol", 1}});
    auto answer = third.receive();
    ASSERT_TRUE(answer.has_value());
    EXPECT_NE(errorText(*answer).find(refusal), std::string::npos) << errorText(*answer);
    EXPECT_TRUE(third.waitForClose());

    // The slot frees only after the server notices the close, so new connections are tried up to
    // 200 times at 20 ms intervals, about four seconds.
    first.reset();
    bool served = false;
    for (int attempt = 0; attempt < 200 && !served; ++attempt) {
        TestClient next(server.port());
        next.send({{"op", "hello"}, {"protocol", 1}});
        auto reply = next.receive();
        served = reply && reply->op() == protocol::op::Welcome;
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    // The second connection stays usable throughout.
    EXPECT_EQ(second.call("TServerMethods1.EchoString", {Value("b")}).back(), Value("b"));
}

// Connections of one address beyond its cap are told so, as are connections beyond the
// server's limit.
TEST(BadInput, ConnectionsOfOneAddressBeyondItsCapAreRefused)
{
    // All three connections come from the loopback address, so the per-address cap of two is what
    // refuses the third.
    expectAThirdConnectionRefused("max_connections_per_address = 2", "bağlantı sayısı sınırda");
}

TEST(BadInput, ConnectionsBeyondTheLimitAreToldTheServerIsBusy)
{
    // The same path as above, with the server-wide limit set to two instead.
    expectAThirdConnectionRefused("max_connections = 2", "çok yoğun");
}

} // namespace
} // namespace durnak::testing
