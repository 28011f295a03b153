#pragma once

#include <string>
#include <string_view>

namespace durnak::server::domain {

// Every stored password goes through these two: argon2id (libsodium) in its own encoded
// form, so the parameters can be raised later without a schema change.
std::string hashPassword(std::string_view password);
bool verifyPassword(std::string_view password, const std::string& stored);

// A password as typed at sign-in against the stored hash: exactly, or with a Turkish
// keyboard's İ read as the I the window's capitals store (protocol/credentials.hpp).
// Passwords stay case-sensitive: one set in small letters before the capitals rule still
// opens for a program that sends it so.
bool verifyTypedPassword(std::string_view typed, const std::string& stored);
// The same account name, whatever the case and the İ/I the keyboard gave: a name stored in
// small letters opens with the window's capitals.
bool sameUserName(std::string_view a, std::string_view b);

// A password a user asks for (request form, password-change request) in the form it will
// be stored: letters in capitals, as the sign-in box types nothing else. Answers what is
// wrong with it for the user, or empty text when it will do.
std::string requestedPasswordProblem(std::string& password);

} // namespace durnak::server::domain
