#include "store/migrations.hpp"

namespace durnak::server {

// The key a client chose for an order before its first try: a repeat after a lost answer
// finds the order it already stored. Keys belong to one customer.
Migration migration0023OrderRetryKeys()
{
    return {23,
            "order_retry_keys",
            {
                "ALTER TABLE orders ADD COLUMN retry_key TEXT",
                "CREATE UNIQUE INDEX orders_retry_key ON orders(carino, retry_key) WHERE retry_key IS NOT NULL",
            }};
}

} // namespace durnak::server
