#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/network_v4.hpp>
#include <boost/asio/ip/network_v6.hpp>

namespace durnak::server::ops {

// The peers an operator's endpoint answers: addresses and networks such as
// "127.0.0.1, ::1, 10.0.0.0/8". IPv4 peers that arrive as IPv6-mapped addresses match
// their IPv4 entries.
class AddressFilter {
public:
    // Throws std::invalid_argument naming the entry that is not an address or network.
    explicit AddressFilter(std::string_view list);

    bool allows(std::string_view peer) const;

private:
    std::vector<boost::asio::ip::network_v4> v4_;
    std::vector<boost::asio::ip::network_v6> v6_;
};

} // namespace durnak::server::ops
