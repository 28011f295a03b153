// The server's TLS through the real binary: a certificate renewed under load, clients that
// speak plain text or an old TLS version, HTTPS on the web port, resumption, and the start-up
// errors a dealer sees when the certificate files are wrong.

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>

#include "demo_database.hpp"
#include "integration.hpp"

namespace durnak::testing {
namespace {

using protocol::Value;
using Clock = std::chrono::steady_clock;

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void echo(TestClient& client, const std::string& text)
{
    const auto values = client.call("TServerMethods1.EchoString", {Value(text)});
    if (values.size() != 2 || values[1] != Value(text)) throw std::runtime_error("wrong echo");
}

// The certificate a new connection is shown, in PEM.
std::string presented(std::uint16_t port)
{
    TestClient client(port, Transport::Tls);
    return client.peerCertificatePem();
}

// Waits (bounded) for text in the server's log.
bool logSays(const ServerProcess& server, const std::string& text)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (server.errorOutput().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// 50 clients call, each with a connection per call, while the certificate is renewed and
// SIGHUP sent: no call fails, new handshakes present the new certificate, and connections
// opened before the renewal go on with the old one.
TEST(Tls, RenewalUnderLoadDropsNoCallAndNewHandshakesSeeTheNewCertificate)
{
    ServerProcess server;
    ASSERT_EQ(server.transport(), Transport::Tls);
    const std::string before = readText(server.certificate().certificate);
    ASSERT_EQ(presented(server.port()), before);

    std::vector<std::unique_ptr<TestClient>> kept;
    for (int i = 0; i < 5; ++i) {
        kept.push_back(std::make_unique<TestClient>(server.port(), Transport::Tls));
        kept.back()->hello();
    }

    constexpr int kClients = 50;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            while (!stop) {
                try {
                    TestClient client(server.port(), Transport::Tls);
                    client.hello();
                    echo(client, "çağrı " + std::to_string(i));
                    ++calls;
                } catch (const std::exception& e) {
                    std::lock_guard lock(failuresMutex);
                    failures.push_back(e.what());
                }
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int callsBefore = calls;

    const CertificateFiles renewed = makeCertificate(
        std::filesystem::path(server.certificate().certificate).parent_path().string());
    const std::string after = readText(renewed.certificate);
    ASSERT_NE(after, before);
    server.signal(SIGHUP);
    EXPECT_TRUE(logSays(server, "TLS sertifikası yeniden okundu")) << server.errorOutput();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& t : clients) t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failed calls, first: " << failures.front();
    EXPECT_GT(callsBefore, 0);
    EXPECT_GT(calls - callsBefore, kClients) << "calls went on after the renewal";
    EXPECT_EQ(presented(server.port()), after);
    for (auto& client : kept) {
        EXPECT_NO_THROW(echo(*client, "eski bağlantı"));
        EXPECT_EQ(client->peerCertificatePem(), before);
    }
}

// A pair that does not load is logged and the current one stays: the server goes on
// presenting the certificate it had.
TEST(Tls, ABadNewPairIsLoggedAndTheOldOneKept)
{
    ServerProcess server;
    const std::string certificate = server.certificate().certificate;
    const std::string before = readText(certificate);
    const std::string otherFolder = std::filesystem::path(certificate).parent_path().string() + "/baska";
    const CertificateFiles other = makeCertificate(otherFolder);

    const struct {
        const char* name;
        std::string certificateText;
    } cases[] = {
        {"not a certificate", "-----BEGIN CERTIFICATE-----\nbozuk\n-----END CERTIFICATE-----\n"},
        {"a certificate for another key", readText(other.certificate)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto logged = server.errorOutput().size();
        std::ofstream(certificate, std::ios::binary | std::ios::trunc) << c.certificateText;
        server.signal(SIGHUP);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (server.errorOutput().find("yeniden okunamadı", logged) == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(server.errorOutput().find("TLS sertifikası yeniden okunamadı, kullanılan sertifika devam ediyor",
                                            logged), std::string::npos)
            << server.errorOutput();
        EXPECT_EQ(presented(server.port()), before);
        expectServerAnswers(server.port(), Transport::Tls);
    }
}

std::string handshakeWithMaximum(std::uint16_t port, int version)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    // Security level 0: OpenSSL itself would not even offer TLS 1.1 otherwise, and the test
    // must show the server refusing it.
    SSL_CTX_set_security_level(context.native_handle(), 0);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_VERSION);
    SSL_CTX_set_max_proto_version(context.native_handle(), version);
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
    stream.next_layer().connect({asio::ip::address_v4::loopback(), port});
    boost::system::error_code ec;
    stream.handshake(asio::ssl::stream_base::client, ec);
    return ec ? ec.message() : std::string();
}

// Plain text and TLS below 1.2 get nothing: no welcome, no web page, and a line in the log.
TEST(Tls, PlainTextAndOldTlsClientsAreRefused)
{
    ServerProcess server;
    {
        TestClient plain(server.port(), Transport::Plain);
        plain.send({{"op", "hello"}, {"protocol", 1}});
        std::optional<protocol::Envelope> answer;
        try {
            answer = plain.receive();
        } catch (const std::runtime_error&) {
            // Bytes of a TLS alert, not a frame: refused all the same.
        }
        EXPECT_FALSE(answer && answer->op() == protocol::op::Welcome);
    }
    for (const int version : {TLS1_VERSION, TLS1_1_VERSION}) {
        SCOPED_TRACE(version);
        EXPECT_NE(handshakeWithMaximum(server.port(), version), "");
    }
    EXPECT_TRUE(logSays(server, "unsupported protocol")) << server.errorOutput();
    EXPECT_EQ(handshakeWithMaximum(server.port(), TLS1_2_VERSION), "");
    EXPECT_EQ(handshakeWithMaximum(server.port(), TLS1_3_VERSION), "");
    expectServerAnswers(server.port(), Transport::Tls);
}

struct Fetched {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

Fetched fetch(const std::string& url, const std::string& caCertificate)
{
    Fetched result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CAINFO, caCertificate.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t n, void* body) {
        static_cast<std::string*>(body)->append(data, size * n);
        return size * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    return result;
}

// The web endpoints speak HTTPS with the same certificate (checked against it), and plain
// HTTP gets no page: a 400 that says to use https, as web servers answer.
TEST(Tls, WebEndpointsAnswerOverHttpsOnly)
{
    ServerProcess server;
    const std::string port = std::to_string(server.webPort());
    const auto https = fetch("https://localhost:" + port + "/ip", server.certificate().certificate);
    EXPECT_EQ(https.code, CURLE_OK) << curl_easy_strerror(https.code);
    EXPECT_EQ(https.status, 200);
    EXPECT_EQ(https.body, "127.0.0.1");
    const auto plain = fetch("http://localhost:" + port + "/ip", server.certificate().certificate);
    EXPECT_EQ(plain.code, CURLE_OK) << curl_easy_strerror(plain.code);
    EXPECT_EQ(plain.status, 400);
    EXPECT_NE(plain.body.find("https://"), std::string::npos) << plain.body;
    EXPECT_EQ(plain.body.find("127.0.0.1"), std::string::npos) << plain.body;
    // HTTPS goes on working after it.
    EXPECT_EQ(fetch("https://localhost:" + port + "/ip", server.certificate().certificate).status, 200);
}

// A client that keeps the session of its last connection resumes it: no full handshake per
// call.
TEST(Tls, AConnectionResumesTheSessionOfAnEarlierOne)
{
    ServerProcess server;
    TlsSession session;
    {
        TestClient first(server.port(), Transport::Tls);
        first.hello();
        EXPECT_FALSE(first.resumed());
        session = first.tlsSession();
    }
    for (int i = 0; i < 3; ++i) {
        TestClient next(server.port(), Transport::Tls, session);
        next.hello();
        EXPECT_TRUE(next.resumed()) << i;
        echo(next, "yeniden");
        session = next.tlsSession();
    }
}

// The server run as a dealer runs it, without the fixture: exit code and what it logged.
std::pair<int, std::string> startServer(const std::vector<std::string>& args)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("durnak-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string command = "'" + serverBinaryPath() + "' --address 127.0.0.1 --port 0 --web-port 0 --db '" +
                          (folder / "durnak.db").string() + "'";
    for (const auto& a : args) command += " '" + a + "'";
    // A server that starts for good by mistake is stopped (exit code 124) so the test ends.
    command = "timeout 5 " + command + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    std::filesystem::remove_all(folder);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// `durnak-admin tls-cert ...` with its exit code and what it said.
std::pair<int, std::string> tlsTool(const std::string& arguments)
{
    const std::string command = "'" + adminBinaryPath() + "' tls-cert " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(Tls, TheToolReplacesAKeyOnlyWhenForcedAndSaysWhatThatMeans)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("durnak-tls-force-" + std::to_string(::getpid()));
    const std::string create = "create --out '" + folder.string() + "' --host localhost";
    ASSERT_EQ(tlsTool(create).first, 0);
    const std::string key = readText((folder / "sunucu.key").string());

    // A second run would change the pin every client is built with: refused, the key kept.
    const auto again = tlsTool(create);
    EXPECT_EQ(again.first, 1) << again.second;
    EXPECT_NE(again.second.find("zaten bir sertifika ya da anahtar var"), std::string::npos) << again.second;
    EXPECT_NE(again.second.find("--force"), std::string::npos) << again.second;
    EXPECT_EQ(readText((folder / "sunucu.key").string()), key);

    const auto forced = tlsTool(create + " --force");
    EXPECT_EQ(forced.first, 0) << forced.second;
    EXPECT_NE(forced.second.find("eski anahtar değiştirildi"), std::string::npos) << forced.second;
    EXPECT_NE(readText((folder / "sunucu.key").string()), key);
    std::filesystem::remove_all(folder);
}

TEST(Tls, AServerWithoutAUsableCertificateDoesNotStartAndSaysWhy)
{
    const auto folder = std::filesystem::path(::testing::TempDir()) / ("durnak-tls-pairs-" + std::to_string(::getpid()));
    const CertificateFiles pair = makeCertificate((folder / "bir").string());
    const CertificateFiles other = makeCertificate((folder / "iki").string());
    const std::string garbage = (folder / "bozuk.crt").string();
    std::ofstream(garbage) << "sertifika değil\n";

    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"neither a certificate nor allow-plain", {},
         "ayar hatası: TLS sertifikası yok: --tls-cert DOSYA --tls-key DOSYA"},
        {"a certificate without its key", {"--tls-cert", pair.certificate}, "tls_cert ve tls_key birlikte verilir"},
        {"a missing certificate file", {"--tls-cert", (folder / "yok.crt").string(), "--tls-key", pair.key},
         "sunucu başlatılamadı: TLS sertifikası " + (folder / "yok.crt").string() + ": böyle bir dosya yok"},
        {"a missing key file", {"--tls-cert", pair.certificate, "--tls-key", (folder / "yok.key").string()},
         "sunucu başlatılamadı: TLS anahtarı " + (folder / "yok.key").string() + ": böyle bir dosya yok"},
        {"a file that is no certificate", {"--tls-cert", garbage, "--tls-key", pair.key},
         "sunucu başlatılamadı: TLS sertifikası " + garbage + " kullanılamıyor"},
        {"the key of another certificate", {"--tls-cert", pair.certificate, "--tls-key", other.key},
         "sunucu başlatılamadı: TLS anahtarı " + other.key + " sertifika " + pair.certificate + " ile eşleşmiyor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [code, output] = startServer(c.args);
        EXPECT_NE(code, 0) << output;
        EXPECT_NE(code, 124) << "started: " << output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace durnak::testing
