#include "net/proxy_header.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace durnak::server {

namespace asio = boost::asio;
namespace ip = asio::ip;

namespace {

constexpr std::array<unsigned char, 12> kSignature{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                                   0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr unsigned char kLocal = 0x20;
constexpr unsigned char kProxy = 0x21;
constexpr unsigned char kTcpOverIpv4 = 0x11;
constexpr unsigned char kTcpOverIpv6 = 0x21;

std::string normalised(ip::address address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address.to_string();
}

} // namespace

std::optional<std::size_t> proxyHeaderRest(std::span<const unsigned char, kProxyHeaderFixedSize> fixed)
{
    if (!std::equal(kSignature.begin(), kSignature.end(), fixed.begin())) return std::nullopt;
    if (fixed[12] != kLocal && fixed[12] != kProxy) return std::nullopt;
    return std::size_t{fixed[14]} << 8 | fixed[15];
}

std::optional<std::string> proxyClientAddress(std::span<const unsigned char, kProxyHeaderFixedSize> fixed,
                                              std::span<const unsigned char> rest, const std::string& own)
{
    if (!proxyHeaderRest(fixed) || *proxyHeaderRest(fixed) != rest.size()) return std::nullopt;
    if (fixed[12] == kLocal) return own;
    if (fixed[13] == kTcpOverIpv4) {
        if (rest.size() < 12) return std::nullopt;
        ip::address_v4::bytes_type bytes;
        std::copy_n(rest.begin(), bytes.size(), bytes.begin());
        return normalised(ip::address_v4(bytes));
    }
    if (fixed[13] == kTcpOverIpv6) {
        if (rest.size() < 36) return std::nullopt;
        ip::address_v6::bytes_type bytes;
        std::copy_n(rest.begin(), bytes.size(), bytes.begin());
        return normalised(ip::address_v6(bytes));
    }
    // UNSPEC, UDP, UNIX: nothing that names a client of ours. Other families and transports
    // do not exist in version 2: such a header comes from something broken.
    const unsigned family = fixed[13] >> 4, transport = fixed[13] & 0x0F;
    if (family > 3 || transport > 2) return std::nullopt;
    return own;
}

asio::awaitable<std::optional<std::string>> readProxyHeader(boost::beast::tcp_stream& stream,
                                                            std::chrono::seconds timeout)
{
    constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
    const std::string own = peerAddress(stream.socket());
    stream.expires_after(timeout);
    std::array<unsigned char, kProxyHeaderFixedSize> fixed{};
    auto [fixedError, fixedBytes] = co_await asio::async_read(stream, asio::buffer(fixed), kNoThrow);
    (void)fixedBytes;
    if (fixedError) co_return std::nullopt;
    const auto restSize = proxyHeaderRest(fixed);
    if (!restSize) co_return std::nullopt;
    std::vector<unsigned char> rest(*restSize);
    auto [restError, restBytes] = co_await asio::async_read(stream, asio::buffer(rest), kNoThrow);
    (void)restBytes;
    stream.expires_never();
    if (restError) co_return std::nullopt;
    co_return proxyClientAddress(fixed, rest, own);
}

std::string peerAddress(const ip::tcp::socket& socket)
{
    boost::system::error_code ec;
    const auto endpoint = socket.remote_endpoint(ec);
    return ec ? std::string() : normalised(endpoint.address());
}

} // namespace durnak::server
