/*
 * Drives one connection to the server synchronously on top of Boost.Asio. Every connect,
 * handshake, write and read is started as an asynchronous operation on the client's own io_context
 * and run by runWithTimeout until it completes or timeout_ passes. Bytes travel over the plain TCP
 * socket or an optional TLS stream wrapped around it, and socket() picks whichever TCP socket lies
 * underneath. readSome() feeds received bytes into the MessageReader, receive() takes whole
 * messages from it, and expect(), call() and hello() are built on receive() and send(). closed_
 * records that the server ended the connection, so later reads return at once.
 */
#include "test_client.hpp"

#include <poll.h>

#include <stdexcept>

#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/serialize.hpp>

#include "durnak/protocol/error.hpp"

namespace durnak::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// One for all connections, as a real client keeps one: making a context per connection
// would cost more than the handshake being measured.
asio::ssl::context& clientContext()
{
    // Function-local static, built once on first use and shared by every TestClient in the
    // process; nothing here turns certificate verification on.
    static asio::ssl::context context(asio::ssl::context::tls_client);
    return context;
}

} // namespace

TestClient::TestClient(std::uint16_t port, std::chrono::milliseconds timeout)
    : TestClient(port, defaultTransport(), {}, timeout)
{
}

TestClient::TestClient(std::uint16_t port, Transport transport, TlsSession resume, std::chrono::milliseconds timeout,
                       const char* fromAddress)
    : socket_(io_), timeout_(timeout)
{
    // Emplaced before connect() so that socket() already returns the stream's inner socket.
    if (transport == Transport::Tls) tls_.emplace(io_, clientContext());
    connect(port, resume, fromAddress);
}

TestClient::~TestClient()
{
    // Closed in order as far as TLS is concerned, so the session stays resumable (as a client
    // that sends close_notify keeps it), without a round trip for the server's answer.
    if (tls_) SSL_set_shutdown(tls_->native_handle(), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
}

void TestClient::connect(std::uint16_t port, const TlsSession& resume, const char* fromAddress)
{
    // Binding to an explicit loopback address with port 0 before connecting makes the connection
    // come from that address on a kernel-chosen port.
    if (fromAddress) {
        socket().open(tcp::v4());
        socket().bind(tcp::endpoint(asio::ip::make_address_v4(fromAddress), 0));
    }
    // would_block marks a handler that has not run yet; the handler overwrites it with the real
    // outcome.
    boost::system::error_code result = asio::error::would_block;
    runWithTimeout([&] {
        socket().async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                               [&](const boost::system::error_code& ec) { result = ec; });
    });
    if (result) throw std::runtime_error("cannot connect to port " + std::to_string(port) + ": " + result.message());
    if (!tls_) return;
    // The SNI name "localhost" is sent in the handshake, and a session set before the handshake is
    // offered for resumption; resumed() later shows whether the server accepted it.
    SSL_set_tlsext_host_name(tls_->native_handle(), "localhost");
    if (resume) SSL_set_session(tls_->native_handle(), resume.get());
    result = asio::error::would_block;
    runWithTimeout([&] {
        tls_->async_handshake(asio::ssl::stream_base::client, [&](const boost::system::error_code& ec) { result = ec; });
    });
    if (result) throw std::runtime_error("TLS handshake failed: " + result.message());
}

std::string TestClient::peerCertificatePem()
{
    if (!tls_) throw std::logic_error("not a TLS connection");
    // The get1 call takes a reference, hence the X509_free; no certificate gives an empty string.
    X509* certificate = SSL_get1_peer_certificate(tls_->native_handle());
    if (!certificate) return {};
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, certificate);
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the PEM is copied into a string before
    // BIO_free.
    const long size = BIO_get_mem_data(out, &data);
    std::string pem(data, static_cast<std::size_t>(size));
    BIO_free(out);
    X509_free(certificate);
    return pem;
}

bool TestClient::resumed()
{
    return tls_ && SSL_session_reused(tls_->native_handle()) == 1;
}

TlsSession TestClient::tlsSession()
{
    if (!tls_) return {};
    // SSL_get1_session adds a reference, which the shared_ptr releases with SSL_SESSION_free when
    // its last copy goes.
    return TlsSession(SSL_get1_session(tls_->native_handle()), SSL_SESSION_free);
}

template <class Operation>
void TestClient::runWithTimeout(Operation&& start)
{
    // run_for leaves the context stopped once it runs out of work, and a stopped context runs
    // nothing until it is restarted.
    io_.restart();
    start();
    io_.run_for(timeout_);
    // stopped() means all work finished, that is, the handler ran before the time limit.
    if (!io_.stopped()) {
        // Still pending: cancel and let the handler see it, then report the time-out.
        boost::system::error_code ignored;
        // The handlers capture the caller's locals by reference, so the cancelled operation is
        // drained with run() before the exception unwinds that frame; cancelling the TCP socket
        // also aborts a TLS operation waiting on it.
        socket().cancel(ignored);
        io_.restart();
        io_.run();
        throw std::runtime_error("timed out waiting for the server");
    }
}

void TestClient::sendRaw(std::string_view bytes)
{
    boost::system::error_code result = asio::error::would_block;
    runWithTimeout([&] {
        auto done = [&](const boost::system::error_code& ec, std::size_t) { result = ec; };
        // async_write completes only when every byte is written or an error occurs.
        if (tls_) asio::async_write(*tls_, asio::buffer(bytes.data(), bytes.size()), done);
        else asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), done);
    });
    if (result) throw std::runtime_error("send failed: " + result.message());
}

void TestClient::send(const boost::json::object& envelope, const std::vector<std::string>& attachments)
{
    sendRaw(protocol::encodeEnvelope(envelope, attachments));
}

void TestClient::shutdownSend()
{
    // With TLS too: the server takes a TCP end without close_notify as the end of input.
    socket().shutdown(tcp::socket::shutdown_send);
}

std::size_t TestClient::readSome(bool keep)
{
    if (closed_) return 0;
    // The read completes inside runWithTimeout, so this stack buffer outlives it.
    char buffer[64 * 1024];
    boost::system::error_code result = asio::error::would_block;
    std::size_t size = 0;
    runWithTimeout([&] {
        auto done = [&](const boost::system::error_code& ec, std::size_t n) {
            result = ec;
            size = n;
        };
        if (tls_) tls_->async_read_some(asio::buffer(buffer), done);
        else socket_.async_read_some(asio::buffer(buffer), done);
    });
    // A clean end, a reset and a TLS stream cut without close_notify all count as the server
    // closing: closed_ is set and later calls return 0 without reading.
    if (result == asio::error::eof || result == asio::error::connection_reset ||
        result == asio::ssl::error::stream_truncated) {
        closed_ = true;
        return 0;
    }
    if (result) throw std::runtime_error("receive failed: " + result.message());
    // With keep false the bytes are dropped, as waitForClose() needs.
    if (keep) reader_.feed(std::string_view(buffer, size));
    return size;
}

std::optional<protocol::Envelope> TestClient::receive()
{
    while (true) {
        // Buffered messages come first, so a read that carried two messages serves two calls
        // without reading again.
        if (auto message = reader_.next()) return message;
        if (readSome() == 0) {
            // An end of input with a partly read message counts as a broken frame, not a clean
            // close.
            if (!reader_.idle()) throw std::runtime_error("connection closed in the middle of a message");
            return std::nullopt;
        }
    }
}

protocol::Envelope TestClient::expect(std::string_view op)
{
    auto message = receive();
    if (!message) throw std::runtime_error("connection closed while waiting for '" + std::string(op) + "'");
    // The op must match exactly; otherwise the error quotes the whole message serialized as JSON.
    if (message->op() != op)
        throw std::runtime_error("expected '" + std::string(op) + "', got " + boost::json::serialize(message->json));
    return std::move(*message);
}

bool TestClient::waitForClose()
{
    try {
        // Bytes are read and discarded until the end; a time-out or any other receive error is a
        // runtime_error and gives false.
        while (readSome(false) != 0) {
        }
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool TestClient::sound()
{
    if (closed_ || !reader_.idle() || !socket().is_open()) return false;
    // Readable means data nobody asked for or the end of the connection; over TLS it may also
    // be a session ticket, which a new connection costs no more than judging it would.
    pollfd p{socket().native_handle(), POLLIN, 0};
    // With a 0 ms timeout poll returns at once, and 0 means nothing is readable.
    return ::poll(&p, 1, 0) == 0;
}

protocol::Envelope TestClient::hello(boost::json::object extra)
{
    // op and protocol are written after the caller's fields, so they replace any same-named
    // entries in extra.
    extra["op"] = protocol::op::Hello;
    extra["protocol"] = protocol::kProtocolVersion;
    send(extra);
    return expect(protocol::op::Welcome);
}

std::vector<protocol::Value> TestClient::call(std::string_view command, const std::vector<protocol::Value>& params)
{
    // Sent as one frame; the very next message is taken as the answer and turned into values by
    // decodeResult.
    sendRaw(protocol::encodeCall(command, params));
    auto message = receive();
    if (!message) throw std::runtime_error("connection closed while waiting for the answer to " + std::string(command));
    return protocol::decodeResult(std::move(*message));
}

} // namespace durnak::testing
