#pragma once

// The computer ID of a workstation, the key the server binds accounts to. The desktop
// client sends it with every call and durnak-admin binds "this machine" with it, so both
// compute it here, by one rule. Plain C++; `root` prefixes every system path (tests).

#include <string>

namespace durnak::workstation {

// The first physical, fixed disk's serial number in upper case; empty when that disk's
// serial is not readable (no other disk is tried: the ID must not change with it).
std::string diskSerial(const std::string& root = "");

// The first non-zero adapter address as "AA-BB-CC-DD-EE-FF", adapters with a device behind
// them first; empty when there is none.
std::string adapterAddress(const std::string& root = "");

// The disk serial, else the adapter address; blanks removed.
std::string computerId(const std::string& root = "");

} // namespace durnak::workstation
