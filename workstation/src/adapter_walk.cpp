#include "durnak/workstation/adapter_walk.hpp"

#include <cstdio>

namespace durnak::workstation {

std::string formatAdapterAddress(const std::array<unsigned char, 6>& address)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

std::string walkAdapters(const std::array<unsigned char, 4>& enumeration,
                         const std::function<AdapterStatus(unsigned char lana)>& status)
{
    const unsigned count = enumeration[0];
    std::string address;
    for (unsigned asked = 0;;) {
        // Only three numbers fit the answer; the rest of the table reads as adapter 0.
        const unsigned char lana = asked < 3 ? enumeration[asked + 1] : 0;
        const AdapterStatus answer = status(lana);
        if (answer.code == 0 || answer.code == 6) address = formatAdapterAddress(answer.address);
        ++asked;
        if (asked >= count || address != "00-00-00-00-00-00") break;
    }
    return address;
}

} // namespace durnak::workstation
