#include "ops/address_filter.hpp"
#include "text.hpp"

#include <stdexcept>

#include <boost/asio/ip/address.hpp>

namespace durnak::server::ops {
namespace {

namespace ip = boost::asio::ip;


} // namespace

AddressFilter::AddressFilter(std::string_view list)
{
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string entry(trimmed(list.substr(0, comma), " \t"));
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        if (entry.empty()) continue;
        boost::system::error_code ec;
        const auto slash = entry.find('/');
        const auto address = ip::make_address(entry.substr(0, slash), ec);
        unsigned prefix = address.is_v4() ? 32 : 128;
        if (!ec && slash != std::string::npos) {
            const std::string bits = entry.substr(slash + 1);
            if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(bits) > prefix)
                ec = make_error_code(boost::system::errc::invalid_argument);
            else prefix = static_cast<unsigned>(std::stoul(bits));
        }
        if (ec) throw std::invalid_argument("not an address or network: '" + entry + "'");
        if (address.is_v4()) v4_.push_back(ip::make_network_v4(address.to_v4(), prefix).canonical());
        else v6_.push_back(ip::make_network_v6(address.to_v6(), prefix).canonical());
    }
}

bool AddressFilter::allows(std::string_view peer) const
{
    boost::system::error_code ec;
    auto address = ip::make_address(std::string(peer), ec);
    if (ec) return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = ip::make_address_v4(ip::v4_mapped, address.to_v6());
    if (address.is_v4()) {
        const ip::network_v4 host(address.to_v4(), 32);
        for (const auto& n : v4_)
            if (host == n || host.is_subnet_of(n)) return true;
    } else {
        const ip::network_v6 host(address.to_v6(), 128);
        for (const auto& n : v6_)
            if (host == n || host.is_subnet_of(n)) return true;
    }
    return false;
}

} // namespace durnak::server::ops
