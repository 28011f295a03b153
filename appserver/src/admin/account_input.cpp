#include "admin/account_input.hpp"

#include <stdexcept>

#include <soci/soci.h>

#include "domain/passwords.hpp"
#include "durnak/protocol/credentials.hpp"
#include "methods/domain_support.hpp"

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
    if (const auto problem = protocol::passwordProblem(password); !problem.empty()) throw std::runtime_error(problem);
    if (password != given)
        notes << "şifre büyük harfle saklanır (giriş penceresi yalnızca büyük harf yazar); kullanıcı girişte "
              << password << " yazacak\n";
    return password;
}

std::optional<int> findUser(soci::session& sql, const std::string& name)
{
    soci::rowset<soci::row> rows = sql.prepare << "SELECT id, username FROM users ORDER BY id";
    for (const auto& row : rows)
        if (server::domain::sameUserName(server::db::text(row, 1), name))
            return static_cast<int>(server::db::integer(row, 0));
    return std::nullopt;
}

} // namespace durnak::admin
