// The dealer's user accounts and the computers bound to them.

#include "admin/account_commands.hpp"

#include <cstdio>
#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/account_input.hpp"
#include "admin/command.hpp"
#include "admin/seed.hpp"
#include "auth/authenticator.hpp"
#include "domain/passwords.hpp"
#include "durnak/workstation/computer_id.hpp"
#include "store/accounts.hpp"

namespace durnak::admin {

namespace {

std::int64_t userNamed(soci::session& sql, const std::string& username)
{
    const auto id = server::store::userIdNamed(sql, username);
    if (!id) throw std::runtime_error("kullanıcı yok: " + username);
    return *id;
}

int users(const Invocation& call)
{
    printUsers(call.sql());
    return 0;
}

int addUser(const Invocation& call)
{
    const Arguments& args = call.args;
    server::store::NewUser user;
    user.username = accountName(args.need("username"), std::cout);
    const std::string password = accountPassword(args.need("password"), std::cout);
    if (server::store::userIdNamed(call.sql(), user.username))
        throw std::runtime_error("bu kullanıcı adı zaten var: " + user.username);
    user.passwordHash = server::domain::hashPassword(password);
    user.email = args.get("email");
    user.type = intNumber(args.need("type"), "--type");
    if (user.type < 1 || user.type > 4) throw std::runtime_error("--type 1..4 olmalı");
    user.carino = args.has("carino") ? intNumber(args.need("carino"), "--carino") : 0;
    user.rep = args.has("rep") ? intNumber(args.need("rep"), "--rep") : 0;
    server::store::addUser(call.sql(), user);
    std::cout << "kullanıcı eklendi: " << user.username << " (girişte kullanıcı adı " << user.username << ", şifre "
              << password << ")\n";
    return 0;
}

int setPassword(const Invocation& call)
{
    const std::int64_t id = userNamed(call.sql(), call.args.need("username"));
    const std::string password = accountPassword(call.args.need("password"), std::cout);
    server::store::setPasswordHash(call.sql(), id, server::domain::hashPassword(password));
    // Whoever signed in with the old password is out.
    const int ended = server::auth::Authenticator::endUserSessions(call.sql(), static_cast<std::int32_t>(id));
    std::cout << "şifre değiştirildi (girişte " << password << "); kapatılan oturum: " << ended << "\n";
    return 0;
}

int bindWorkstation(const Invocation& call)
{
    const std::int64_t id = userNamed(call.sql(), call.args.need("user"));
    const std::string computerId =
        call.args.has("this-machine") ? workstation::computerId() : call.args.need("computer-id");
    if (computerId.empty()) throw std::runtime_error("bu makinenin bilgisayar kimliği bulunamadı");
    server::store::bindWorkstation(call.sql(), computerId, id);
    std::cout << computerId << " -> " << call.args.need("user") << "\n";
    return 0;
}

int unbindWorkstation(const Invocation& call)
{
    server::store::unbindWorkstation(call.sql(), call.args.need("computer-id"));
    return 0;
}

int thisMachineId(const Invocation&)
{
    std::cout << workstation::computerId() << "\n";
    return 0;
}

} // namespace

void printUsers(soci::session& sql)
{
    std::cout << "no  kullanıcı        tip  cari   temsilci  aktif  bilgisayarlar\n";
    for (const auto& u : server::store::users(sql)) {
        char line[160];
        std::snprintf(line, sizeof line, "%-3lld %-16s %-4lld %-6lld %-9lld %-6lld ", static_cast<long long>(u.id),
                      u.username.c_str(), static_cast<long long>(u.type), static_cast<long long>(u.carino),
                      static_cast<long long>(u.rep), static_cast<long long>(u.active));
        std::cout << line << u.computerIds << "\n";
    }
    std::cout << "\nDemo şifreleri:\n";
    for (const auto& u : kDemoUsers)
        std::cout << "  " << u.username << " / " << u.password << "  (tip " << u.type << ", " << u.what << ")\n";
}

Commands accountCommands()
{
    return {
        {.name = "users",
         .usage = "  users                                 kullanıcıları ve bağlı bilgisayarları listeler\n",
         .run = users},
        {.name = "add-user",
         .usage = "  add-user --username U --password P --type 1..4 [--carino C] [--rep R] [--email E]\n"
                  "                                        ad ve şifre giriş penceresindeki gibi büyük harfle saklanır\n",
         .run = addUser},
        {.name = "set-password",
         .usage = "  set-password --username U --password P  şifreyi değiştirir, kullanıcının açık oturumlarını "
                  "kapatır\n",
         .run = setPassword},
        {.name = "bind-workstation",
         .usage = "  bind-workstation --user U (--computer-id ID | --this-machine)\n",
         .run = bindWorkstation,
         .flags = {"this-machine"}},
        {.name = "unbind-workstation",
         .usage = "  unbind-workstation --computer-id ID\n",
         .run = unbindWorkstation},
        {.name = "this-machine-id",
         .needs = Needs::Nothing,
         .usage = "  this-machine-id                       bu makinenin bilgisayar kimliğini yazar\n",
         .run = thisMachineId},
    };
}

} // namespace durnak::admin
