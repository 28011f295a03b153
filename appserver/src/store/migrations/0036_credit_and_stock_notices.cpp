#include "store/migrations.hpp"

namespace durnak::server {

// A credit limit per customer with what happens to an order beyond it, and the requests to be
// told when an unavailable item comes back.
Migration migration0036CreditAndStockNotices()
{
    return {36,
            "credit_and_stock_notices",
            {
                // TL, VAT included, as the basket's "Genel Toplam"; NULL is no limit. Set by
                // `durnak-admin customer credit` and by the dealer's systems.
                "ALTER TABLE customers ADD COLUMN credit_limit REAL CHECK (credit_limit IS NULL OR credit_limit >= 0)",
                // 'warn': the user confirms an order beyond the limit; 'refuse': it is not stored.
                "ALTER TABLE customers ADD COLUMN over_limit_policy TEXT NOT NULL DEFAULT 'warn'"
                " CHECK (over_limit_policy IN ('warn', 'refuse'))",

                // One open request per user, customer and item ("Gelince Haber Ver"). available_at
                // is set when the item comes back; delivered_at once a running client of the
                // customer was sent the notice. Delivered rows stay as history.
                "CREATE TABLE stock_notices ("
                " id INTEGER PRIMARY KEY,"
                " carino INTEGER NOT NULL REFERENCES customers(carino),"
                " user_id INTEGER NOT NULL REFERENCES users(id),"
                " stokno INTEGER NOT NULL REFERENCES stock(stokno) ON DELETE CASCADE,"
                " requested_at TEXT NOT NULL,"
                " available_at TEXT,"
                " delivered_at TEXT)",
                "CREATE UNIQUE INDEX stock_notices_open ON stock_notices(carino, user_id, stokno)"
                " WHERE delivered_at IS NULL",
                "CREATE INDEX stock_notices_waiting ON stock_notices(stokno) WHERE available_at IS NULL",
                "CREATE INDEX stock_notices_due ON stock_notices(carino)"
                " WHERE available_at IS NOT NULL AND delivered_at IS NULL",
            }};
}

} // namespace durnak::server
