/*
 * Brings an admin-given name or password into its sign-in form with signInText and refuses it with
 * the problem text the protocol check returns. A note goes to `notes` only when the text changed,
 * and callers must keep the returned value, not the input.
 */
#include "admin/account_input.hpp"

#include <stdexcept>

#include "durnak/protocol/credentials.hpp"

namespace durnak::admin {

std::string accountName(const std::string& given, std::ostream& notes)
{
    const std::string name = protocol::signInText(given);
    if (const auto problem = protocol::userNameProblem(name); !problem.empty())
        throw std::runtime_error(problem + " Verilen: " + given);
    if (name != given)
        notes << "kullanıcı adı büyük harfle saklanır (giriş penceresi yalnızca büyük harf yazar): " << name << "\n";
    return name;
}

std::string accountPassword(const std::string& given, std::ostream& notes)
{
    const std::string password = protocol::signInText(given);
    // The password error carries only the reason, while the name error also appends the given
    // text, so a refused password is not echoed back.
    if (const auto problem = protocol::passwordProblem(password); !problem.empty()) throw std::runtime_error(problem);
    if (password != given)
        notes << "şifre büyük harfle saklanır (giriş penceresi yalnızca büyük harf yazar); kullanıcı girişte "
              << password << " yazacak\n";
    return password;
}

} // namespace durnak::admin
