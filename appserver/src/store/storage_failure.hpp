#pragma once

#include <exception>
#include <optional>
#include <string>

namespace durnak::server {

// The user's text when a database error means the server could not write its files (the
// disk is full, a file-size limit, an I/O error); nullopt for any other failure. The
// transaction of such a call was rolled back, so nothing of it is stored.
std::optional<std::string> storageFailureText(const std::exception& error);

} // namespace durnak::server
