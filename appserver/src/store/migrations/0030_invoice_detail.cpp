#include "store/migrations.hpp"

namespace durnak::server {

// What the invoice detail shows beyond prices: the dispatch note and the order an invoice
// was made from, and per line a second discount, line expenses and a note. A line's net
// includes its expenses.
Migration migration0030InvoiceDetail()
{
    return {30,
            "invoice_detail",
            {
                "ALTER TABLE invoices ADD COLUMN dispatch_no TEXT NOT NULL DEFAULT ''",
                "ALTER TABLE invoices ADD COLUMN dispatch_on TEXT NOT NULL DEFAULT ''",
                "ALTER TABLE invoices ADD COLUMN dispatch_kind TEXT NOT NULL DEFAULT ''",
                "ALTER TABLE invoices ADD COLUMN order_id INTEGER REFERENCES orders(id)",
                "ALTER TABLE invoice_lines ADD COLUMN disc2 REAL NOT NULL DEFAULT 0"
                " CHECK (disc2 >= 0 AND disc2 <= 100)",
                "ALTER TABLE invoice_lines ADD COLUMN expense REAL NOT NULL DEFAULT 0",
                "ALTER TABLE invoice_lines ADD COLUMN note TEXT NOT NULL DEFAULT ''",
            }};
}

} // namespace durnak::server
