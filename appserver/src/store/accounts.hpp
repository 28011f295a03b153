#pragma once

// The dealer's user accounts and the computers bound to them, as the admin tool and the
// approval of web requests write them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::store {

struct NewUser {
    std::string username;
    std::string passwordHash;
    int type = 0;    // 1..4
    int carino = 0;  // 0: none
    int rep = 0;     // 0: none
    std::string email;
};

// Returns the new account's id.
std::int64_t addUser(soci::session& sql, const NewUser& user);

// The id of the account; the name matched in its sign-in form (any case, İ and I alike), as
// the sign-in types it in capitals.
std::optional<std::int64_t> userIdNamed(soci::session& sql, const std::string& username);

void setPasswordHash(soci::session& sql, std::int64_t userId, const std::string& hash);

// Switches the account on or off; an account switched off cannot sign in.
void setUserActive(soci::session& sql, std::int64_t userId, bool active);

// Removes the account with its computers and stock notices. One that entered orders is
// kept, switched off, so that its orders still name who entered them: answers false then.
bool removeUser(soci::session& sql, std::int64_t userId);

// Binds the computer to the account, moving it from another account when bound there.
void bindWorkstation(soci::session& sql, const std::string& computerId, std::int64_t userId);
void unbindWorkstation(soci::session& sql, const std::string& computerId);

struct UserRow {
    std::int64_t id = 0, type = 0, carino = 0, rep = 0, active = 0;
    std::string username;
    std::string computerIds;  // the bound computers, joined with ", "
};
std::vector<UserRow> users(soci::session& sql);

} // namespace durnak::server::store
