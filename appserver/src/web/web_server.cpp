#include "web/web_server.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/http.hpp>

#include "api/erp_api.hpp"
#include "log.hpp"
#include "net/proxy_header.hpp"
#include "net/tls_context.hpp"

namespace durnak::server::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

constexpr std::uint32_t kHeaderLimit = 8 * 1024;
constexpr std::uint64_t kBodyLimit = 64 * 1024;
// A keep-alive connection may wait this long for its next request, and a request must
// arrive whole within it.
constexpr auto kReadTimeout = std::chrono::seconds(30);
// Long enough for the setup program over a slow line.
constexpr auto kWriteTimeout = std::chrono::minutes(10);
constexpr auto kHandshakeTimeout = std::chrono::seconds(30);

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

http::response<http::string_body> toBeast(WebResponse&& answer, unsigned version, bool keepAlive, bool head)
{
    http::response<http::string_body> res{static_cast<http::status>(answer.status), version};
    res.set(http::field::server, "durnak-server");
    if (!answer.contentType.empty()) res.set(http::field::content_type, answer.contentType);
    res.set("X-Content-Type-Options", "nosniff");
    for (auto& [name, value] : answer.headers) res.set(name, value);
    res.keep_alive(keepAlive);
    const auto length = answer.body.size();
    if (!head) res.body() = std::move(answer.body);
    res.content_length(length);
    return res;
}

// Answers a request that is not taken and closes: the rest of what the peer sends is read
// and dropped first, since closing with unread input resets the connection and the peer may
// lose the answer.
template <class Stream>
asio::awaitable<void> refuse(Stream& stream, WebResponse answer)
{
    auto& lowest = beast::get_lowest_layer(stream);
    auto res = toBeast(std::move(answer), 11, false, false);
    lowest.expires_after(std::chrono::seconds(5));
    co_await http::async_write(stream, res, kNoThrow);
    boost::system::error_code ignored;
    lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
    std::array<char, 16 * 1024> sink;
    std::size_t drained = 0;
    lowest.expires_after(std::chrono::seconds(2));
    while (drained < 4 * 1024 * 1024) {
        auto [e, n] = co_await stream.async_read_some(asio::buffer(sink), kNoThrow);
        if (e) break;
        drained += n;
    }
}

} // namespace

WebServer::WebServer(Store& store, WebServerOptions options)
    : site_(store, options.metrics, options.sessionless),
      options_(options),
      trustedProxies_(options.trustedProxies),
      io_(static_cast<int>(options.threads)),
      acceptor_(io_)
{
}

WebServer::~WebServer()
{
    stop();
}

std::uint16_t WebServer::open(const std::string& address, std::uint16_t port)
{
    tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    return acceptor_.local_endpoint().port();
}

void WebServer::start()
{
    started_ = true;
    asio::co_spawn(io_, acceptLoop(), asio::detached);
    for (std::size_t i = 0; i < options_.threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

void WebServer::stop()
{
    if (!started_) return;
    started_ = false;
    asio::post(io_, [this] {
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    });
    // Open connections are cut: the clients retry their downloads, nothing is half-stored.
    io_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

asio::awaitable<void> WebServer::acceptLoop()
{
    while (acceptor_.is_open()) {
        // Each connection on its own strand, so its handlers never run on two threads at once.
        auto [ec, socket] = co_await acceptor_.async_accept(asio::make_strand(io_), kNoThrow);
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
            // Out of descriptors and the like: wait a little instead of spinning.
            logWarning("web accept failed: " + ec.message());
            asio::steady_timer pause(io_, std::chrono::milliseconds(100));
            co_await pause.async_wait(kNoThrow);
            continue;
        }
        if (connections_.load() >= options_.maxConnections) {
            boost::system::error_code ignored;
            socket.close(ignored);
            continue;
        }
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve(std::move(socket)), asio::detached);
    }
}

template <class Stream>
asio::awaitable<bool> WebServer::importRequest(Stream& stream, beast::flat_buffer& buffer,
                                               http::request_parser<http::empty_body>& head, const std::string& peer)
{
    auto& lowest = beast::get_lowest_layer(stream);
    const auto& h = head.get();
    WebRequest request;
    request.method = std::string(h.method_string());
    request.target = std::string(h.target());
    request.contentType = std::string(h[http::field::content_type]);
    request.peer = peer;
    request.authorization = std::string(h[http::field::authorization]);
    request.idempotencyKey = std::string(h["Idempotency-Key"]);
    const bool keepAlive = h.keep_alive();
    const unsigned version = h.version();
    std::optional<std::uint64_t> length;
    if (head.content_length()) length = *head.content_length();

    // A failure of the database ends the request with a 500 in JSON; the batches committed
    // before it stay, and an import under an Idempotency-Key can be sent again to resume.
    const auto failed = [&request](const std::exception& e) {
        return apiFailure(request, e, "kaydedilen satırları GET /api/v1/imports/{Idempotency-Key} gösterir.");
    };
    std::variant<WebResponse, std::unique_ptr<api::ImportUpload>> started;
    try {
        started = site_.api().startImport(request, length);
    } catch (const std::exception& e) {
        started = failed(e);
    }
    if (auto* refusal = std::get_if<WebResponse>(&started)) {
        co_await refuse(stream, std::move(*refusal));
        co_return false;
    }
    auto upload = std::move(std::get<std::unique_ptr<api::ImportUpload>>(started));
    if (beast::iequals(h[http::field::expect], "100-continue")) {
        http::response<http::empty_body> go{http::status::continue_, version};
        lowest.expires_after(kReadTimeout);
        auto [e, n] = co_await http::async_write(stream, go, kNoThrow);
        (void)n;
        if (e) co_return false;
    }
    // The body in pieces as it arrives; the upload stores it batch by batch.
    http::request_parser<http::buffer_body> body(std::move(head));
    body.body_limit(boost::none);
    std::vector<char> piece(64 * 1024);
    while (!body.is_done()) {
        body.get().body().data = piece.data();
        body.get().body().size = piece.size();
        lowest.expires_after(kReadTimeout);
        auto [e, n] = co_await http::async_read(stream, buffer, body, kNoThrow);
        (void)n;
        if (e && e != http::error::need_buffer) co_return false;  // cut: the committed batches stay
        const std::size_t got = piece.size() - body.get().body().size;
        std::optional<WebResponse> stop;
        try {
            if (!upload->feed(std::string_view(piece.data(), got))) stop = upload->stopped();
        } catch (const std::exception& e) {
            stop = failed(e);
        }
        if (stop) {
            upload.reset();
            co_await refuse(stream, std::move(*stop));
            co_return false;
        }
    }
    WebResponse answer;
    try {
        answer = upload->finish();
    } catch (const std::exception& e) {
        answer = failed(e);
    }
    auto res = toBeast(std::move(answer), version, keepAlive, false);
    upload.reset();
    lowest.expires_after(kWriteTimeout);
    auto [writeError, written] = co_await http::async_write(stream, res, kNoThrow);
    (void)written;
    co_return !writeError && keepAlive;
}

// A request in clear on the TLS port: the answer web servers give, then the connection ends.
static asio::awaitable<void> refusePlainHttp(beast::tcp_stream& stream)
{
    static const std::string body =
        "Bu port yalnızca HTTPS ile konuşur: adresi http:// yerine https:// ile yazın.\n"
        "The plain HTTP request was sent to an HTTPS port: use https://.\n";
    const std::string answer = "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
                               "Connection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    stream.expires_after(kWriteTimeout);
    co_await asio::async_write(stream, asio::buffer(answer), kNoThrow);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> WebServer::serve(tcp::socket socket)
{
    ++connections_;
    struct Count {
        std::atomic<std::size_t>& n;
        ~Count() { --n; }
    } count{connections_};

    std::string peer = peerAddress(socket);
    if (trustedProxies_.allows(peer)) {
        beast::tcp_stream proxied(std::move(socket));
        auto client = co_await readProxyHeader(proxied, kHandshakeTimeout);
        if (!client) co_return;  // not the proxy we know: nothing to answer
        peer = std::move(*client);
        socket = proxied.release_socket();
    }
    // One address may hold only so many connections: a single caller cannot take the port
    // from everyone else. Closed at once, before a byte is read.
    {
        std::lock_guard guard(perAddressLock_);
        if (perAddress_[peer] >= options_.maxConnectionsPerAddress) {
            if (perAddress_[peer] == 0) perAddress_.erase(peer);
            boost::system::error_code ignored;
            socket.close(ignored);
            co_return;
        }
        ++perAddress_[peer];
    }
    struct AddressCount {
        WebServer& server;
        const std::string& peer;
        ~AddressCount()
        {
            std::lock_guard guard(server.perAddressLock_);
            if (auto it = server.perAddress_.find(peer); it != server.perAddress_.end() && --it->second == 0)
                server.perAddress_.erase(it);
        }
    } addressCount{*this, peer};
    if (!options_.tls) {
        beast::tcp_stream stream(std::move(socket));
        co_await serveRequests(stream, peer);
        co_return;
    }
    // The first bytes tell a TLS hello (a handshake record, 0x16) from a request in clear,
    // which gets the answer web servers give: a 400 that says to use https.
    beast::tcp_stream tcp(std::move(socket));
    tcp.expires_after(kHandshakeTimeout);
    std::array<char, 16> first{};
    auto [firstError, firstBytes] = co_await tcp.async_read_some(asio::buffer(first), kNoThrow);
    if (firstError || firstBytes == 0) co_return;
    if (first[0] != 0x16) {
        if (first[0] >= 'A' && first[0] <= 'Z') co_await refusePlainHttp(tcp);
        co_return;
    }
    // The connection keeps the context it started with, whatever a reload brings.
    const auto context = options_.tls->current();
    beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp), *context);
    auto [handshakeError, used] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                                  asio::buffer(first.data(), firstBytes), kNoThrow);
    (void)used;
    if (handshakeError) co_return;  // old TLS versions and scanners end here
    co_await serveRequests(stream, peer);
    // Its session stays resumable (HTTP bodies carry their length, a missing close_notify cuts
    // nothing unnoticed).
    SSL_set_shutdown(stream.native_handle(), SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
}

template <class Stream>
asio::awaitable<void> WebServer::serveRequests(Stream& stream, const std::string& peer)
{
    auto& lowest = beast::get_lowest_layer(stream);
    beast::flat_buffer buffer;
    while (true) {
        // The head first: an import's body is read as a stream, every other body whole.
        http::request_parser<http::empty_body> head;
        head.header_limit(kHeaderLimit);
        head.body_limit(boost::none);
        lowest.expires_after(kReadTimeout);
        auto [headError, headBytes] = co_await http::async_read_header(stream, buffer, head, kNoThrow);
        (void)headBytes;
        std::optional<http::request_parser<http::string_body>> whole;
        boost::system::error_code readError = headError;
        bool streamed = false;
        if (!readError) {
            const auto length = head.content_length();
            streamed = api::ErpApi::importRoute(std::string(head.get().method_string()), std::string(head.get().target()))
                           .has_value();
            if (!streamed && length && *length > kBodyLimit) {
                readError = http::error::body_limit;
            } else if (!streamed) {
                whole.emplace(std::move(head));
                whole->body_limit(kBodyLimit);
                auto [e, n] = co_await http::async_read(stream, buffer, *whole, kNoThrow);
                (void)n;
                readError = e;
            }
        }
        if (readError) {
            // A request we cannot take gets a short answer; a vanished peer none.
            unsigned status = 0;
            if (readError == http::error::header_limit) status = 400;
            else if (readError == http::error::body_limit) status = 413;
            else if (readError.category() == http::make_error_code(http::error::bad_target).category() &&
                     readError != http::error::end_of_stream && readError != http::error::partial_message)
                status = 400;
            if (status) {
                WebResponse answer{status, "text/plain; charset=utf-8",
                                   status == 413 ? "İstek gövdesi çok büyük.\n" : "Geçersiz istek.\n", {}};
                // The API's callers read errors as JSON, whatever the error.
                const std::string_view target = whole ? whole->get().target() : head.get().target();
                if (status == 413 && target.starts_with(api::kApiRoot))
                    answer = {413, "application/json; charset=utf-8",
                              "{\"error\":{\"code\":\"body_too_large\",\"message\":\"İstek gövdesi çok büyük.\"}}\n",
                              {}};
                co_await refuse(stream, std::move(answer));
            }
            break;
        }
        if (streamed) {
            if (!co_await importRequest(stream, buffer, head, peer)) break;
            continue;
        }

        auto& req = whole->get();
        WebRequest request;
        request.method = std::string(req.method_string());
        request.target = std::string(req.target());
        request.contentType = std::string(req[http::field::content_type]);
        request.body = std::move(req.body());
        request.peer = peer;
        request.authorization = std::string(req[http::field::authorization]);
        request.idempotencyKey = std::string(req["Idempotency-Key"]);
        const bool headOnly = req.method() == http::verb::head;
        const bool keepAlive = req.keep_alive();
        const unsigned version = req.version();

        auto res = toBeast(site_.handle(request), version, keepAlive, headOnly);
        lowest.expires_after(kWriteTimeout);
        auto [writeError, written] = co_await http::async_write(stream, res, kNoThrow);
        (void)written;
        if (writeError || !keepAlive) break;
    }
    boost::system::error_code ignored;
    lowest.socket().shutdown(tcp::socket::shutdown_send, ignored);
    lowest.close();
}

} // namespace durnak::server::web
