#pragma once

// The adapter address as Windows machines have always reported it, through NetBIOS adapter
// status: the rule of the walk over the adapters, apart from the system calls so that it can
// be checked anywhere. The dealer's server knows such machines by this address, so the walk
// must not change.

#include <array>
#include <functional>
#include <string>

namespace durnak::workstation {

// What the status call of one adapter answered: its return code and the first six bytes
// of the answer (the adapter address).
struct AdapterStatus {
    int code = -1;
    std::array<unsigned char, 6> address{};
};

// `enumeration`: the 4-byte answer of the adapter enumeration (a count, then at most three
// adapter numbers; those not delivered read as 0). `status(lana)`: resets adapter `lana`
// and asks its status. The first adapter is asked even when the count is 0; a code of 0 or 6
// (answer longer than the buffer, address still complete) gives the address; the next adapter
// is asked only while fewer than the count have been asked and the address so far is
// "00-00-00-00-00-00". A failed call keeps the address so far (empty at first).
std::string walkAdapters(const std::array<unsigned char, 4>& enumeration,
                         const std::function<AdapterStatus(unsigned char lana)>& status);

// Six bytes as "AA-BB-CC-DD-EE-FF".
std::string formatAdapterAddress(const std::array<unsigned char, 6>& address);

} // namespace durnak::workstation
