#include <soci/soci.h>

#include "domain/catalogue_index.hpp"
#include "store/rows.hpp"
#include "store/migrations.hpp"

namespace durnak::server {

// Faster ordering: equivalent items by their OEM numbers, and basket additions in bulk that a
// client may repeat after a lost answer.
Migration migration0031Ordering()
{
    Migration m{31,
                "ordering",
                {
                    // Every OEM number of an item as a code key (domain/search_text.cpp); items
                    // sharing a key are equivalents. Kept by the catalogue indexer.
                    "CREATE TABLE stock_oem ("
                    " key TEXT NOT NULL,"
                    " stokno INTEGER NOT NULL REFERENCES stock(stokno) ON DELETE CASCADE,"
                    " PRIMARY KEY (key, stokno)) WITHOUT ROWID",
                    "CREATE INDEX stock_oem_stock ON stock_oem(stokno, key)",

                    // The first answer of a bulk addition under the client's key: a repeat of
                    // the call answers it again and adds nothing.
                    "CREATE TABLE basket_bulk_keys ("
                    " carino INTEGER NOT NULL REFERENCES customers(carino),"
                    " key TEXT NOT NULL,"
                    " answer TEXT NOT NULL,"
                    " created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
                    " PRIMARY KEY (carino, key))",
                },
                {}};
    // The catalogue already stored.
    m.fill = [](soci::session& sql) {
        struct Item {
            long long stokno;
            std::string oem[4];
        };
        std::vector<Item> items;
        soci::rowset<soci::row> rows = sql.prepare << "SELECT stokno, oem1, oem2, oem3, oem4 FROM stock"
                                                      " WHERE oem1 <> '' OR oem2 <> '' OR oem3 <> '' OR oem4 <> ''";
        for (const auto& r : rows)
            items.push_back({db::integer(r, 0), {db::text(r, 1), db::text(r, 2), db::text(r, 3), db::text(r, 4)}});
        long long stokno = 0;
        std::string key;
        soci::statement insert = (sql.prepare << "INSERT INTO stock_oem (key, stokno) VALUES (:k, :n)",
                                  soci::use(key), soci::use(stokno));
        for (const auto& item : items) {
            stokno = item.stokno;
            for (const auto& k : domain::oemKeys(item.oem[0], item.oem[1], item.oem[2], item.oem[3])) {
                key = k;
                insert.execute(true);
            }
        }
    };
    return m;
}

} // namespace durnak::server
