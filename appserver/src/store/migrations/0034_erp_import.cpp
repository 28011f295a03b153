#include "store/migrations.hpp"

namespace durnak::server {

// Data from the dealer's ERP: account movements carry the ERP's key ("invoice:NO",
// "collection:NO", "movement:NO"), so a document sent again replaces its row instead of
// adding one; invoices are found by their number. api_import_progress keeps how far a
// streamed import under an Idempotency-Key got: its batches are committed one by one, and
// after a cut connection or a restart the same request resumes after the last one.
Migration migration0034ErpImport()
{
    return {34,
            "erp_import",
            {
                "ALTER TABLE account_movements ADD COLUMN erp_key TEXT",
                "CREATE UNIQUE INDEX account_movements_erp ON account_movements(erp_key) WHERE erp_key IS NOT NULL",
                "CREATE INDEX invoices_number ON invoices(number)",
                "CREATE TABLE api_import_progress ("
                " key_id INTEGER NOT NULL,"
                " idempotency_key TEXT NOT NULL,"
                " route TEXT NOT NULL,"
                " lines_done INTEGER NOT NULL,"
                " counts TEXT NOT NULL,"
                " updated_at TEXT NOT NULL,"
                " PRIMARY KEY (key_id, idempotency_key))",
            }};
}

} // namespace durnak::server
