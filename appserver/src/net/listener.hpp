#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <boost/beast/core/tcp_stream.hpp>

#include "net/session.hpp"
#include "ops/address_filter.hpp"

namespace durnak::server {

// Accepts connections and keeps count of them, in all and per client address. Past either
// limit a newcomer is told that the server is busy and closed, so a storm of connections
// cannot exhaust descriptors or memory, and a few hosts cannot take every slot.
class Listener {
public:
    // Connections from trustedProxies start with a PROXY header naming the client, whose
    // address then counts instead of the proxy's.
    Listener(boost::asio::io_context& io, SessionEnvironment env, std::size_t maxConnections,
             std::size_t maxPerAddress = std::numeric_limits<std::size_t>::max(),
             std::string_view trustedProxies = {});

    // Binds and listens; returns the port (useful with port 0).
    std::uint16_t open(const std::string& address, std::uint16_t port);
    void start();
    // Stops accepting and asks every connection to stop; onDrained runs once the last has gone.
    void stop(std::function<void()> onDrained);

    std::size_t connectionCount() const { return sessions_.size(); }

private:
    boost::asio::awaitable<void> acceptLoop();
    void checkDrained();
    // Counts the connection against its client address and starts its session.
    void admit(boost::asio::ip::tcp::socket socket, std::string address);
    boost::asio::awaitable<void> admitProxied(boost::asio::ip::tcp::socket socket);
    // Encrypted with the certificate current now, when the server has one.
    CallStream stream(boost::asio::ip::tcp::socket socket) const;

    boost::asio::io_context& io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    SessionEnvironment env_;
    void reject(boost::asio::ip::tcp::socket socket, const std::string& address, const char* text);

    std::size_t maxConnections_;
    std::size_t maxPerAddress_;
    std::unordered_set<Session*> sessions_;
    std::unordered_map<std::string, std::size_t> perAddress_;  // open sessions by client address
    std::size_t rejecting_ = 0;
    ops::AddressFilter trustedProxies_;
    std::unordered_set<boost::beast::tcp_stream*> awaitingHeader_;  // proxies' connections before their header
    bool stopping_ = false;
    std::function<void()> onDrained_;
};

} // namespace durnak::server
