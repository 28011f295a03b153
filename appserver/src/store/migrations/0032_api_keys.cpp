#include "store/migrations.hpp"

namespace durnak::server {

// Keys of the dealer's business systems for the HTTP API. Only a hash of the key is kept
// (the key is shown once, at creation); prefix is its first characters, so an operator can
// tell keys apart in a list. scopes is a comma list ("orders:read,catalogue:write").
Migration migration0032ApiKeys()
{
    return {32,
            "api_keys",
            {
                "CREATE TABLE api_keys ("
                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                " name TEXT NOT NULL,"
                " prefix TEXT NOT NULL,"
                " key_hash TEXT NOT NULL UNIQUE,"
                " scopes TEXT NOT NULL,"
                " created_at TEXT NOT NULL,"
                " revoked_at TEXT)",
            }};
}

} // namespace durnak::server
