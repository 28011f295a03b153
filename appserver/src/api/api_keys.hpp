#pragma once

// Keys of the dealer's business systems (an ERP, an accounting program) for the HTTP API.
// A key is "drk_" and 64 random hexadecimal digits, shown once when it is made; the
// database keeps only its hash, so a copy of the database opens nothing. Each key holds a
// set of scopes ("orders:read" ...) and works until it is revoked.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::api {

// Every scope a key may hold.
const std::vector<std::string>& knownScopes();

// "orders:read,orders:write" as a set; std::invalid_argument (Turkish text) for an empty
// list or an unknown scope.
std::set<std::string> parseScopes(std::string_view list);

struct NewKey {
    long long id = 0;
    std::string key;  // the only time it is seen in full
};
NewKey createKey(soci::session& sql, const std::string& name, const std::set<std::string>& scopes);

struct KeyInfo {
    long long id = 0;
    std::string name, prefix, scopes, createdAt, revokedAt;  // revokedAt empty: in force
    std::string webhookUrl;                                   // empty: none
};
std::vector<KeyInfo> listKeys(soci::session& sql);

// False when there is no such key in force.
bool revokeKey(soci::session& sql, long long id);

// The key a bearer token presents, while it is in force.
struct ApiCaller {
    long long keyId = 0;
    std::set<std::string> scopes;
};
std::optional<ApiCaller> resolveKey(soci::session& sql, std::string_view token);

} // namespace durnak::server::api
