#pragma once

// User names and passwords as both sides see them. The sign-in window types nothing but
// capitals, so an account is stored, and compared, in the form the window sends: the one
// rule below, used by the window, the server's checks and the admin tool alike. Turkish
// i, ı and İ all become I: whatever the keyboard gives for that key, the same account opens.

#include <string>
#include <string_view>

namespace durnak::protocol {

// `typed` (UTF-8) in capitals: a–z, the Turkish and other Latin-1 small letters up; i, ı, İ
// as I; ß as SS. Other characters stay as they are.
std::string signInText(std::string_view typed);

// `typed` with İ and ı as I, nothing else changed: a Turkish keyboard's capital İ (Shift+i,
// Caps Lock) opens an account whose password was stored with I.
std::string foldTurkishI(std::string_view typed);

// What is wrong with a new user name in its sign-in form (Turkish, for the one who chose
// it), or empty text: 3 to 30 characters, capitals without Turkish letters, digits and . _ -
// (names made before this rule are still compared in their sign-in form).
std::string userNameProblem(std::string_view name);

// What is wrong with a password in its sign-in form, or empty text: at least 4 characters,
// capitals without Turkish letters, digits and . , _ - * + ! ? # $ % & = / @ (keys every
// keyboard layout of the dealer's customers has in the same place).
std::string passwordProblem(std::string_view password);

} // namespace durnak::protocol
