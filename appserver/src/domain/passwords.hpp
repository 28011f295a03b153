#pragma once

#include <string>
#include <string_view>

namespace durnak::server::domain {

// Every stored password goes through these two: argon2id (libsodium) in its own encoded
// form, so the parameters can be raised later without a schema change.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const std::string& stored);

// A password a user asks for (request form, password-change request) in the form it will
// be stored: letters in capitals, as the sign-in box types nothing else. Answers what is
// wrong with it for the user, or empty text when it will do.
std::string requestedPasswordProblem(std::string& password);

} // namespace durnak::server::domain
