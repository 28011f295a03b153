#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

namespace durnak::server {

// PROXY protocol version 2: the binary header a load balancer (HAProxy's send-proxy-v2) puts
// before a connection's first byte to say whose connection it carries. Taken from the
// configured proxies only; anyone else could name any address with it.

inline constexpr std::size_t kProxyHeaderFixedSize = 16;

// The length of what follows the fixed part, or nothing when the fixed part is not a
// version 2 header.
std::optional<std::size_t> proxyHeaderRest(std::span<const unsigned char, kProxyHeaderFixedSize> fixed);

// The client's address the header names; `own` (the proxy's address) for the proxy's own
// connections (LOCAL, its health checks) and for families without an address; nothing when
// the header is malformed.
std::optional<std::string> proxyClientAddress(std::span<const unsigned char, kProxyHeaderFixedSize> fixed,
                                              std::span<const unsigned char> rest, const std::string& own);

// Reads the header from a proxy's connection, within timeout. Nothing when it is missing,
// malformed or late: the connection is then to be closed.
boost::asio::awaitable<std::optional<std::string>> readProxyHeader(boost::beast::tcp_stream& stream,
                                                                   std::chrono::seconds timeout);

// The address of the socket's peer (an IPv4-mapped one as IPv4); empty when unknown.
std::string peerAddress(const boost::asio::ip::tcp::socket& socket);

} // namespace durnak::server
