#include "api/api_keys.hpp"

#include <stdexcept>

#include <soci/soci.h>

#include "auth/authenticator.hpp"
#include "domain/dates.hpp"
#include "store/rows.hpp"

namespace durnak::server::api {

namespace {

constexpr std::string_view kKeyLead = "drk_";
// "drk_" and the first 8 digits: enough to tell keys apart, far too little to guess one.
constexpr std::size_t kPrefixLength = 12;

std::string joined(const std::set<std::string>& scopes)
{
    std::string out;
    for (const auto& s : scopes) out += (out.empty() ? "" : ",") + s;
    return out;
}

// The non-empty parts of a comma list.
std::vector<std::string> commaParts(std::string_view list)
{
    std::vector<std::string> parts;
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (comma != 0) parts.emplace_back(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return parts;
}

} // namespace

const std::vector<std::string>& knownScopes()
{
    static const std::vector<std::string> all = {"orders:read", "orders:write", "catalogue:write", "customers:write",
                                                 "accounts:write"};
    return all;
}

std::set<std::string> parseScopes(std::string_view list)
{
    std::set<std::string> scopes;
    for (const auto& scope : commaParts(list)) {
        bool known = false;
        for (const auto& k : knownScopes()) known = known || k == scope;
        if (!known) throw std::invalid_argument("bilinmeyen yetki: " + scope);
        scopes.insert(scope);
    }
    if (scopes.empty()) throw std::invalid_argument("en az bir yetki gerekli (--scope orders:read,...)");
    return scopes;
}

NewKey createKey(soci::session& sql, const std::string& name, const std::set<std::string>& scopes)
{
    if (name.empty()) throw std::invalid_argument("anahtarın adı gerekli (--name)");
    NewKey made;
    made.key = std::string(kKeyLead) + auth::Authenticator::newToken();
    const std::string hash = auth::Authenticator::hashToken(made.key);
    const std::string prefix = made.key.substr(0, kPrefixLength);
    const std::string scopeList = joined(scopes);
    const std::string now = domain::storedNow();
    db::WriteTransaction tx(sql);
    sql << "INSERT INTO api_keys (name, prefix, key_hash, scopes, created_at) VALUES (:n, :p, :h, :s, :t)",
        soci::use(name), soci::use(prefix), soci::use(hash), soci::use(scopeList), soci::use(now);
    sql << "SELECT id FROM api_keys WHERE key_hash = :h", soci::into(made.id), soci::use(hash);
    tx.commit();
    return made;
}

std::vector<KeyInfo> listKeys(soci::session& sql)
{
    std::vector<KeyInfo> keys;
    soci::rowset<soci::row> rows = sql.prepare << "SELECT id, name, prefix, scopes, created_at,"
                                                  " COALESCE(revoked_at, ''), COALESCE(webhook_url, '')"
                                                  " FROM api_keys ORDER BY id";
    for (const auto& r : rows)
        keys.push_back({db::integer(r, 0), db::text(r, 1), db::text(r, 2), db::text(r, 3), db::text(r, 4),
                        db::text(r, 5), db::text(r, 6)});
    return keys;
}

bool revokeKey(soci::session& sql, long long id)
{
    const std::string now = domain::storedNow();
    soci::statement st = (sql.prepare << "UPDATE api_keys SET revoked_at = :t WHERE id = :i AND revoked_at IS NULL",
                           soci::use(now), soci::use(id));
    st.execute(true);
    return st.get_affected_rows() > 0;
}

std::optional<ApiCaller> resolveKey(soci::session& sql, std::string_view token)
{
    // Anything but the shape of a key is not worth a query.
    if (token.size() != kKeyLead.size() + 64 || token.substr(0, kKeyLead.size()) != kKeyLead) return std::nullopt;
    const std::string hash = auth::Authenticator::hashToken(token);
    long long id = 0;
    std::string scopes;
    soci::indicator found = soci::i_null;
    sql << "SELECT id, scopes FROM api_keys WHERE key_hash = :h AND revoked_at IS NULL", soci::into(id, found),
        soci::into(scopes), soci::use(hash);
    if (!sql.got_data() || found == soci::i_null) return std::nullopt;
    ApiCaller caller;
    caller.keyId = id;
    for (auto& scope : commaParts(scopes)) caller.scopes.insert(std::move(scope));
    return caller;
}

} // namespace durnak::server::api
