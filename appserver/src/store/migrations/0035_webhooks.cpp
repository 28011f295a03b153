#include "store/migrations.hpp"

namespace durnak::server {

// Orders pushed to the dealer's business systems. A key may name a webhook URL; its secret
// signs every body (the server needs it in the clear to sign, so unlike the key it is kept
// as it is). webhook_after is the last order number put into the outbox for that key: the
// delivery thread queues what follows it, in the orders feed's order. webhook_outbox holds
// each order's body as it was queued until the receiver took it.
Migration migration0035Webhooks()
{
    return {35,
            "webhooks",
            {
                "ALTER TABLE api_keys ADD COLUMN webhook_url TEXT",
                "ALTER TABLE api_keys ADD COLUMN webhook_secret TEXT",
                "ALTER TABLE api_keys ADD COLUMN webhook_after INTEGER NOT NULL DEFAULT 0",
                "CREATE TABLE webhook_outbox ("
                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                " key_id INTEGER NOT NULL,"
                " order_id INTEGER NOT NULL,"
                " body TEXT NOT NULL,"
                " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                " attempts INTEGER NOT NULL DEFAULT 0,"
                " next_attempt_at INTEGER NOT NULL DEFAULT 0,"
                " sent_at TEXT,"
                " last_error TEXT NOT NULL DEFAULT '')",
                "CREATE INDEX webhook_outbox_due ON webhook_outbox(next_attempt_at) WHERE sent_at IS NULL",
            }};
}

} // namespace durnak::server
