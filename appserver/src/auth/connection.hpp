#pragma once

// What the server knows of a connection from its hello, before and after sign-in.

#include <memory>
#include <string>

namespace durnak::server {

namespace auth {
struct Identity;
} // namespace auth

// What the credentials of a hello came to (auth/authenticator.hpp decides).
enum class HelloCredentials {
    None,        // none were sent
    Matched,     // user and password fit the account of the hello's computer ID
    Mismatched,  // they do not (or the computer ID is unknown)
    Throttled,   // not checked: too many failed attempts; see throttleSeconds
    Unchecked,   // a valid token came with them; checked when a call needs it
    Unavailable, // neither they nor the token were checked: the database could not be reached
};

// Who is on the other end of a connection, as its hello said.
struct ConnectionInfo {
    std::string peer;     // "address:port"
    std::string address;  // the peer's address alone, for sign-in throttling
    std::string token;
    std::string user;
    std::string password;
    std::string computerId;

    // The signed-in session the connection acts in; null before sign-in.
    std::shared_ptr<auth::Identity> identity;
    HelloCredentials credentials = HelloCredentials::None;
    long long throttleSeconds = 0;
};

} // namespace durnak::server
