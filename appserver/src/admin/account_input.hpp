#pragma once

// User names and passwords given to the admin tool, brought into the form the sign-in window
// types (protocol/credentials.hpp): what was changed is said, what cannot be typed there is
// refused, so every account made here can sign in from the desktop program.

#include <ostream>
#include <string>

namespace durnak::admin {

// The name in its sign-in form; a conversion is reported on `notes`. Throws with the Turkish
// reason when no user could type it.
std::string accountName(const std::string& given, std::ostream& notes);
std::string accountPassword(const std::string& given, std::ostream& notes);

} // namespace durnak::admin
