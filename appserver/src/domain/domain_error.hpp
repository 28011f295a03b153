#pragma once

#include <stdexcept>

namespace durnak::server {

// A user-facing failure: the text reaches the client's error dialog as it is.
struct DomainError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace durnak::server
