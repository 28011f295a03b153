#include "domain/passwords.hpp"

#include <stdexcept>

#include <sodium.h>

#include "durnak/protocol/credentials.hpp"

namespace durnak::server::domain {
namespace {

void initSodium()
{
    static const int ok = sodium_init();
    if (ok < 0) throw std::runtime_error("libsodium could not start");
}

} // namespace

std::string hashPassword(std::string_view password)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

std::string requestedPasswordProblem(std::string& password)
{
    password = protocol::signInText(password);
    return protocol::passwordProblem(password);
}

bool verifyTypedPassword(std::string_view typed, const std::string& stored)
{
    if (verifyPassword(typed, stored)) return true;
    const std::string folded = protocol::foldTurkishI(typed);
    return folded != typed && verifyPassword(folded, stored);
}

bool sameUserName(std::string_view a, std::string_view b)
{
    return protocol::signInText(a) == protocol::signInText(b);
}

bool verifyPassword(std::string_view password, const std::string& stored)
{
    initSodium();
    if (stored.empty()) return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

} // namespace durnak::server::domain
