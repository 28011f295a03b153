#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "ops/address_filter.hpp"
#include "web/site.hpp"

namespace durnak::server {
class Store;
class TlsContext;
}

namespace durnak::server::auth {
class SessionlessWrites;
}

namespace durnak::server::web {

struct WebServerOptions {
    std::size_t threads = 2;
    std::size_t maxConnections = 1024;
    std::size_t maxConnectionsPerAddress = 256;
    MetricsPage* metrics = nullptr;  // serves /metrics when set
    TlsContext* tls = nullptr;       // HTTPS when set
    // Caps on the request form's writes, shared with the call port.
    auth::SessionlessWrites* sessionless = nullptr;
    // Load balancers whose connections start with a PROXY header naming the client.
    std::string trustedProxies;
};

// HTTP/1.1 (over TLS when given a context) front of the Site on threads of its own, with
// keep-alive and hard limits: a request head over 8 KiB or a body over 64 KiB is refused and
// the connection closed; the ERP imports are read as streams with limits of their own
// (api/import_upload.hpp).
class WebServer {
public:
    WebServer(Store& store, WebServerOptions options);
    ~WebServer();

    // Binds and listens; returns the port (useful with port 0).
    std::uint16_t open(const std::string& address, std::uint16_t port);
    void start();
    // Stops accepting, cuts the open connections and joins the threads.
    void stop();

private:
    boost::asio::awaitable<void> acceptLoop();
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);
    template <class Stream>
    boost::asio::awaitable<void> serveRequests(Stream& stream, const std::string& peer);
    // An import: its body goes to the API as a stream. False: close the connection.
    template <class Stream>
    boost::asio::awaitable<bool> importRequest(Stream& stream, boost::beast::flat_buffer& buffer,
                                               boost::beast::http::request_parser<boost::beast::http::empty_body>& head,
                                               const std::string& peer);

    Site site_;
    WebServerOptions options_;
    ops::AddressFilter trustedProxies_;
    // Before io_: connections still pending when io_ goes away count themselves down.
    std::atomic<std::size_t> connections_{0};
    std::mutex perAddressLock_;
    std::unordered_map<std::string, std::size_t> perAddress_;  // open connections by client address
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::thread> threads_;
    bool started_ = false;
};

} // namespace durnak::server::web
