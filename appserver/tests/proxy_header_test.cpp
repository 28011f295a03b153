// The PROXY v2 header as a load balancer sends it, and as a broken or hostile one might.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/proxy_header.hpp"

namespace durnak::server {
namespace {

using Bytes = std::vector<unsigned char>;

const Bytes kSignature{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D, 0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};

// A header: signature, version/command, family/transport, the length of `rest` unless
// `claimed` says otherwise, then `rest`.
Bytes header(unsigned char command, unsigned char family, const Bytes& rest, std::optional<std::size_t> claimed = {})
{
    Bytes out = kSignature;
    const std::size_t length = claimed.value_or(rest.size());
    out.push_back(command);
    out.push_back(family);
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length & 0xFF));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Source 203.0.113.7:40000 to destination 192.0.2.1:9090, optionally followed by TLVs.
Bytes ipv4Addresses(const Bytes& tlvs = {})
{
    Bytes rest{203, 0, 113, 7, 192, 0, 2, 1, 0x9C, 0x40, 0x23, 0x82};
    rest.insert(rest.end(), tlvs.begin(), tlvs.end());
    return rest;
}

Bytes ipv6Addresses(const Bytes& source)
{
    Bytes rest = source;
    const Bytes destination(16, 0);
    rest.insert(rest.end(), destination.begin(), destination.end());
    rest.insert(rest.end(), {0x9C, 0x40, 0x23, 0x82});
    return rest;
}

// What the parser makes of a whole header: the address, or nothing when it is refused.
// Split as the listener reads it: the fixed part, then as much as the fixed part announces.
std::optional<std::string> parse(const Bytes& bytes)
{
    if (bytes.size() < kProxyHeaderFixedSize) return std::nullopt;
    std::span<const unsigned char, kProxyHeaderFixedSize> fixed(bytes.data(), kProxyHeaderFixedSize);
    const auto restSize = proxyHeaderRest(fixed);
    if (!restSize) return std::nullopt;
    const std::size_t available = bytes.size() - kProxyHeaderFixedSize;
    // A header cut short never arrives whole: the listener's read of the rest fails.
    if (available < *restSize) return std::nullopt;
    return proxyClientAddress(fixed, std::span<const unsigned char>(bytes.data() + kProxyHeaderFixedSize, *restSize),
                              "10.0.0.5");
}

TEST(ProxyHeader, AddressesOfWellFormedHeaders)
{
    Bytes mappedSource(16, 0);
    mappedSource[10] = mappedSource[11] = 0xFF;
    mappedSource[12] = 198, mappedSource[13] = 51, mappedSource[14] = 100, mappedSource[15] = 9;
    Bytes v6Source(16, 0);
    v6Source[0] = 0x20, v6Source[1] = 0x01, v6Source[2] = 0x0D, v6Source[3] = 0xB8, v6Source[15] = 0x01;
    const Bytes tlv{0x04, 0x00, 0x03, 'a', 'b', 'c'};  // a NOOP TLV, as HAProxy may add
    const struct {
        const char* name;
        Bytes bytes;
        const char* address;
    } cases[] = {
        {"TCP over IPv4", header(0x21, 0x11, ipv4Addresses()), "203.0.113.7"},
        {"TCP over IPv4 with TLVs", header(0x21, 0x11, ipv4Addresses(tlv)), "203.0.113.7"},
        {"TCP over IPv6", header(0x21, 0x21, ipv6Addresses(v6Source)), "2001:db8::1"},
        {"IPv4-mapped IPv6", header(0x21, 0x21, ipv6Addresses(mappedSource)), "198.51.100.9"},
        // The proxy's own connection (its health check): the proxy is the client.
        {"LOCAL", header(0x20, 0x00, {}), "10.0.0.5"},
        {"LOCAL with addresses", header(0x20, 0x11, ipv4Addresses()), "10.0.0.5"},
        {"UNSPEC", header(0x21, 0x00, {}), "10.0.0.5"},
        {"UNIX stream", header(0x21, 0x31, Bytes(216, 0)), "10.0.0.5"},
    };
    for (const auto& c : cases) {
        const auto address = parse(c.bytes);
        ASSERT_TRUE(address.has_value()) << c.name;
        EXPECT_EQ(*address, c.address) << c.name;
    }
}

TEST(ProxyHeader, MalformedTruncatedAndUnknownHeadersAreRefused)
{
    Bytes badSignature = header(0x21, 0x11, ipv4Addresses());
    badSignature[4] = 0x01;
    // A frame of our own protocol, as a client that is no proxy sends it first.
    const Bytes ourFrame{0x00, 0x00, 0x00, 0x20, '{', '"', 'o', 'p', '"', ':', '"', 'h', 'e', 'l', 'l', 'o', '"'};
    const std::string textV1 = "PROXY TCP4 203.0.113.7 192.0.2.1 40000 9090\r\n";
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"signature only", kSignature},
        {"wrong signature", badSignature},
        {"our protocol's hello", ourFrame},
        {"version 1 text header", Bytes(textV1.begin(), textV1.end())},
        {"version 1 in the binary form", header(0x11, 0x11, ipv4Addresses())},
        {"version 3", header(0x31, 0x11, ipv4Addresses())},
        {"unknown command", header(0x22, 0x11, ipv4Addresses())},
        {"IPv4 addresses cut short", header(0x21, 0x11, Bytes(8, 1))},
        {"IPv6 addresses cut short", header(0x21, 0x21, Bytes(20, 1))},
        {"rest shorter than announced", header(0x21, 0x11, ipv4Addresses(), 12 + 40)},
        {"announces the most, sends a little", header(0x21, 0x11, ipv4Addresses(), 0xFFFF)},
        {"unknown address family", header(0x21, 0x41, ipv4Addresses())},
        {"unknown transport", header(0x21, 0x13, ipv4Addresses())},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse(c.bytes).has_value()) << c.name;
}

TEST(ProxyHeader, TheRestMustBeExactlyWhatTheFixedPartAnnounced)
{
    const Bytes whole = header(0x21, 0x11, ipv4Addresses());
    std::span<const unsigned char, kProxyHeaderFixedSize> fixed(whole.data(), kProxyHeaderFixedSize);
    const Bytes longer = [&] {
        Bytes b(whole.begin() + kProxyHeaderFixedSize, whole.end());
        b.push_back(0);
        return b;
    }();
    EXPECT_FALSE(proxyClientAddress(fixed, longer, "10.0.0.5").has_value());
    EXPECT_FALSE(proxyClientAddress(fixed, std::span<const unsigned char>(longer.data(), 11), "10.0.0.5").has_value());
}

} // namespace
} // namespace durnak::server
