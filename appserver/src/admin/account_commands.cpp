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
#include "admin/secret_input.hpp"
#include "domain/passwords.hpp"
#include "durnak/workstation/computer_id.hpp"
#include "store/accounts.hpp"
#include "store/rows.hpp"

namespace durnak::admin {

namespace {

// Turns a name with no account into an error that names it, so every command here that acts on an
// existing user stops before it writes anything.
std::int64_t userNamed(soci::session& sql, const std::string& username)
{
    const auto id = server::store::userIdNamed(sql, username);
    if (!id) throw std::runtime_error("kullanıcı yok: " + username);
    return *id;
}

// Runs a COUNT(*) query with the single int key bound to :n, so the query text must use that one
// placeholder; any count above zero counts as existing.
bool rowExists(soci::session& sql, const char* query, int key)
{
    int count = 0;
    sql << query, soci::into(count), soci::use(key);
    return count > 0;
}

int users(const Invocation& call)
{
    printUsers(call.sql());
    return 0;
}

// The new password: DURNAK_ADMIN_PASSWORD, --password-stdin, --password (visible to other
// users) or asked for on the terminal.
std::string givenPassword(const Arguments& args)
{
    return secretOption(args, "password", "DURNAK_ADMIN_PASSWORD", "Şifre", processSources());
}

// The name and password are brought into sign-in form first, so the duplicate check, the hash and
// the stored row all use the converted values, not what was typed; the row is added only after
// every check below has passed.
int addUser(const Invocation& call)
{
    const Arguments& args = call.args;
    server::store::NewUser user;
    user.username = accountName(args.need("username"), std::cout);
    const std::string password = accountPassword(givenPassword(args), std::cout);
    if (server::store::userIdNamed(call.sql(), user.username))
        throw std::runtime_error("bu kullanıcı adı zaten var: " + user.username);
    user.passwordHash = server::domain::hashPassword(password);
    user.email = args.get("email");
    // Only types 1 to 4 are accepted; --type 5, for example, stops here before any customer or
    // representative lookup.
    user.type = intNumber(args.need("type"), "--type");
    if (user.type < 1 || user.type > 4) throw std::runtime_error("--type 1..4 olmalı");
    // Zero stands for no customer or representative, which is why 0 is the default when the option
    // is absent and why the existence checks below skip it.
    user.carino = args.has("carino") ? intNumber(args.need("carino"), "--carino") : 0;
    user.rep = args.has("rep") ? intNumber(args.need("rep"), "--rep") : 0;
    // Staff of a customer (3, 4) act for that customer only; a regional representative (2)
    // for his own customers: without them every call of the user would fail.
    if ((user.type == 3 || user.type == 4) && user.carino == 0)
        throw std::runtime_error("--type " + std::to_string(user.type) + " bir carinin kullanıcısıdır: --carino gerekli");
    if (user.type == 2 && user.rep == 0)
        throw std::runtime_error("--type 2 bölge temsilcisidir: --rep (temsilci numarası) gerekli");
    // A given customer number or representative id must already exist; both checks run for every
    // type, so --carino given with --type 1 still has to name a real customer.
    if (user.carino != 0 && !rowExists(call.sql(), "SELECT COUNT(*) FROM customers WHERE carino = :n", user.carino))
        throw std::runtime_error("cari yok: " + std::to_string(user.carino) + " (önce add-customer)");
    if (user.rep != 0 && !rowExists(call.sql(), "SELECT COUNT(*) FROM sales_reps WHERE id = :n", user.rep))
        throw std::runtime_error("temsilci yok: " + std::to_string(user.rep) + " (önce add-rep)");
    server::store::addUser(call.sql(), user);
    // The password is printed in its converted form, because that is what the user has to type at
    // sign-in.
    std::cout << "kullanıcı eklendi: " << user.username << " (girişte kullanıcı adı " << user.username << ", şifre "
              << password << ")\n";
    return 0;
}

// The user is resolved before the password is read, so an unknown name fails without asking for a
// password; the new hash is stored before any session is ended.
int setPassword(const Invocation& call)
{
    const std::int64_t id = userNamed(call.sql(), call.args.need("username"));
    const std::string password = accountPassword(givenPassword(call.args), std::cout);
    server::store::setPasswordHash(call.sql(), id, server::domain::hashPassword(password));
    // Whoever signed in with the old password is out.
    const int ended = server::auth::Authenticator::endUserSessions(call.sql(), static_cast<std::int32_t>(id));
    std::cout << "şifre değiştirildi (girişte " << password << "); kapatılan oturum: " << ended << "\n";
    return 0;
}

// user disable|enable|remove: the account's sessions end at once, calls of connections
// already open included.
int user(const Invocation& call)
{
    const auto& words = call.args.positional;
    // With no positional word the action is empty and falls to the usage error.
    const std::string action = words.empty() ? std::string() : words[0];
    if (action != "disable" && action != "enable" && action != "remove")
        throw std::runtime_error("kullanım: user disable|enable|remove --username U");
    // --username wins over the second positional word; with neither, need() is asked for
    // --username so a missing name is handled like any missing option.
    const std::string name = call.args.has("username") ? call.args.need("username")
                             : words.size() > 1        ? words[1]
                                                       : call.args.need("username");
    soci::session& sql = call.sql();
    // The lookup, the ending of sessions and the change of the account share one write
    // transaction, committed at the end of each branch.
    server::db::WriteTransaction tx(sql);
    const std::int64_t id = userNamed(sql, name);
    const long long key = id;
    std::string username;
    // The name used in the messages is read back from users by id, so it is printed as stored.
    sql << "SELECT username FROM users WHERE id = :i", soci::into(username), soci::use(key);
    // Enable returns before any session is ended, so only disable and remove close open sessions.
    if (action == "enable") {
        server::store::setUserActive(sql, id, true);
        tx.commit();
        std::cout << "kullanıcı etkin: " << username << " (giriş yapabilir)\n";
        return 0;
    }
    // Sessions end before the account is disabled or removed, so the printed count also applies
    // when removeUser keeps the account.
    const int ended = server::auth::Authenticator::endUserSessions(sql, static_cast<std::int32_t>(id));
    if (action == "disable") {
        server::store::setUserActive(sql, id, false);
        tx.commit();
        std::cout << "kullanıcı devre dışı: " << username << " (giriş yapamaz); kapatılan oturum: " << ended << "\n";
        return 0;
    }
    // removeUser returns false when it kept the account; the else branch then reports it as kept
    // and unable to sign in, as the usage text says for users with orders.
    const bool removed = server::store::removeUser(sql, id);
    tx.commit();
    if (removed)
        std::cout << "kullanıcı silindi: " << username << "; kapatılan oturum: " << ended << "\n";
    else
        std::cout << "kullanıcının siparişleri var, silinmedi: " << username
                  << " devre dışı bırakıldı (giriş yapamaz); kapatılan oturum: " << ended << "\n";
    return 0;
}

int bindWorkstation(const Invocation& call)
{
    const std::int64_t id = userNamed(call.sql(), call.args.need("user"));
    // --this-machine takes precedence: the id of the machine running the tool is used and
    // --computer-id is not read at all.
    const std::string computerId =
        call.args.has("this-machine") ? workstation::computerId() : call.args.need("computer-id");
    // computerId() can come back empty, and an empty id is refused before anything is bound.
    if (computerId.empty()) throw std::runtime_error("bu makinenin bilgisayar kimliği bulunamadı");
    server::store::bindWorkstation(call.sql(), computerId, id);
    // The message shows the --user option as given, not the stored username.
    std::cout << computerId << " -> " << call.args.need("user") << "\n";
    return 0;
}

int unbindWorkstation(const Invocation& call)
{
    // The id is passed straight to the store without first checking that any user is bound to it.
    server::store::unbindWorkstation(call.sql(), call.args.need("computer-id"));
    std::cout << call.args.need("computer-id") << ": bağlı kullanıcı kaldırıldı\n";
    return 0;
}

// Prints the same id that bind-workstation --this-machine would bind, so it can be run on a
// desktop machine and its output passed as --computer-id elsewhere.
int thisMachineId(const Invocation&)
{
    std::cout << workstation::computerId() << "\n";
    return 0;
}

} // namespace

// Each row is formatted into a fixed buffer with left-aligned columns, every number widened to
// long long for the %lld conversions; the computer ids follow unpadded because their length
// varies.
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
    // Only where the demo accounts still open with them: a dealer's own database shows none.
    std::string demo;
    // For each demo account the stored hash is fetched by name; got_data() is false when no such
    // row exists, and only a hash that still verifies against the demo password adds a line, so
    // changing that password hides it.
    for (const auto& u : kDemoUsers) {
        const std::string name = u.username;
        std::string hash;
        sql << "SELECT password_hash FROM users WHERE username = :u", soci::into(hash), soci::use(name);
        if (sql.got_data() && server::domain::verifyPassword(u.password, hash))
            demo += std::string("  ") + u.username + " / " + u.password + "  (tip " + std::to_string(u.type) + ", " +
                    u.what + ")\n";
    }
    // The heading is printed only when at least one demo password still works.
    if (!demo.empty()) std::cout << "\nDemo şifreleri:\n" << demo;
}

Commands accountCommands()
{
    // Each entry pairs a command name with its usage text and handler; flags lists options the
    // usage shows without a value, and this-machine-id, whose handler never opens a session, is
    // the only entry marked Needs::Nothing.
    return {
        {.name = "users",
         .usage = "  users                                 kullanıcıları ve bağlı bilgisayarları listeler\n",
         .run = users},
        {.name = "add-user",
         .usage = "  add-user --username U [--password P] --type 1..4 [--carino C] [--rep R] [--email E]\n"
                  "                                        ad ve şifre giriş penceresindeki gibi büyük harfle saklanır;\n"
                  "                                        şifre DURNAK_ADMIN_PASSWORD'den, --password-stdin ile standart\n"
                  "                                        girdiden ya da sorularak (--password öteki kullanıcılara görünür)\n",
         .run = addUser,
         .flags = {"password-stdin"}},
        {.name = "set-password",
         .usage = "  set-password --username U [--password P]\n"
                  "                                        şifreyi değiştirir (add-user gibi alınır), kullanıcının\n"
                  "                                        açık oturumlarını kapatır\n",
         .run = setPassword,
         .flags = {"password-stdin"}},
        {.name = "user",
         .usage = "  user disable|enable|remove --username U\n"
                  "                                        girişi kapatır/açar ya da kullanıcıyı siler (siparişi olan\n"
                  "                                        silinmez, devre dışı kalır); açık oturumları hemen kapanır\n",
         .run = user},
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
