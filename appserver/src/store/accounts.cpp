#include "store/accounts.hpp"

#include <soci/soci.h>

#include "durnak/protocol/credentials.hpp"
#include "store/dialect.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"

namespace durnak::server::store {

std::int64_t addUser(soci::session& sql, const NewUser& user)
{
    soci::indicator carino = user.carino ? soci::i_ok : soci::i_null;
    soci::indicator rep = user.rep ? soci::i_ok : soci::i_null;
    sql << "INSERT INTO users (username, password_hash, user_type, carino, rep_id, email)"
           " VALUES (:u, :h, :t, :c, :r, :e)",
        soci::use(user.username), soci::use(user.passwordHash), soci::use(user.type), soci::use(user.carino, carino),
        soci::use(user.rep, rep), soci::use(user.email);
    long long id = 0;
    sql << "SELECT id FROM users WHERE username = :u", soci::into(id), soci::use(user.username);
    return id;
}

std::optional<std::int64_t> userIdNamed(soci::session& sql, const std::string& username)
{
    // In the sign-in form (capitals, İ/I alike): SQL's upper() knows no Turkish letters.
    const std::string wanted = protocol::signInText(username);
    soci::rowset<soci::row> rows = sql.prepare << "SELECT id, username FROM users ORDER BY id";
    for (const auto& row : rows)
        if (protocol::signInText(db::text(row, "username")) == wanted) return db::integer(row, "id");
    return std::nullopt;
}

void setPasswordHash(soci::session& sql, std::int64_t userId, const std::string& hash)
{
    const long long id = userId;
    sql << "UPDATE users SET password_hash = :h WHERE id = :i", soci::use(hash), soci::use(id);
}

void setUserActive(soci::session& sql, std::int64_t userId, bool active)
{
    const long long id = userId;
    const int flag = active ? 1 : 0;
    sql << "UPDATE users SET active = :a WHERE id = :i", soci::use(flag), soci::use(id);
}

bool removeUser(soci::session& sql, std::int64_t userId)
{
    const long long id = userId;
    long long orders = 0;
    sql << "SELECT COUNT(*) FROM orders WHERE entered_by = :i", soci::into(orders), soci::use(id);
    if (orders > 0) {
        setUserActive(sql, userId, false);
        return false;
    }
    // A basket line stays the customer's; a request stays in the list, without its account.
    sql << "UPDATE basket SET entered_by = NULL WHERE entered_by = :i", soci::use(id);
    sql << "UPDATE user_requests SET user_id = NULL WHERE user_id = :i", soci::use(id);
    sql << "DELETE FROM stock_notices WHERE user_id = :i", soci::use(id);
    sql << "DELETE FROM users WHERE id = :i", soci::use(id);  // computers and sessions go with it
    return true;
}

void bindWorkstation(soci::session& sql, const std::string& computerId, std::int64_t userId)
{
    const long long id = userId;
    sql << "INSERT INTO workstations (computer_id, user_id) VALUES (:c, :u)"
           " ON CONFLICT(computer_id) DO UPDATE SET user_id = excluded.user_id, bound_at = CURRENT_TIMESTAMP",
        soci::use(computerId), soci::use(id);
}

void unbindWorkstation(soci::session& sql, const std::string& computerId)
{
    sql << "DELETE FROM workstations WHERE computer_id = :c", soci::use(computerId);
}

std::vector<UserRow> users(soci::session& sql)
{
    soci::rowset<soci::row> rows =
        sql.prepare << "SELECT u.id, u.username, u.user_type, COALESCE(u.carino, 0) AS carino,"
                       " COALESCE(u.rep_id, 0) AS rep_id, u.active,"
                       " COALESCE(" + dialect::joinTexts(dialectOf(sql), "w.computer_id") + ", '') AS computers"
                       " FROM users u LEFT JOIN workstations w ON w.user_id = u.id GROUP BY u.id ORDER BY u.id";
    std::vector<UserRow> out;
    for (const auto& r : rows)
        out.push_back({.id = db::integer(r, "id"), .type = db::integer(r, "user_type"), .carino = db::integer(r, "carino"),
                       .rep = db::integer(r, "rep_id"), .active = db::integer(r, "active"),
                       .username = db::text(r, "username"), .computerIds = db::text(r, "computers")});
    return out;
}

} // namespace durnak::server::store
