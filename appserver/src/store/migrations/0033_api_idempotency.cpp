#include "store/migrations.hpp"

namespace durnak::server {

// The first answer to each Idempotency-Key of an API key, so that a repeat (a retry after a
// lost answer) gets that answer again instead of doing the write twice. request_hash tells a
// repeat from another request that reuses the key.
Migration migration0033ApiIdempotency()
{
    return {33,
            "api_idempotency",
            {
                "CREATE TABLE api_idempotency ("
                " key_id INTEGER NOT NULL,"
                " idempotency_key TEXT NOT NULL,"
                " request_hash TEXT NOT NULL,"
                " status INTEGER NOT NULL,"
                " body TEXT NOT NULL,"
                " created_at TEXT NOT NULL,"
                " PRIMARY KEY (key_id, idempotency_key))",
            }};
}

} // namespace durnak::server
