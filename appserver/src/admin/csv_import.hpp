#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace soci {
class session;
}

namespace durnak::admin {

struct ImportResult {
    std::size_t inserted = 0;
    std::size_t updated = 0;
    std::size_t noticesDue = 0;  // "Gelince Haber Ver" requests of items that became available
};

// Reads a catalogue in CSV (records/record_reader.hpp: ";" or "," separated, UTF-8 or
// Windows-1254, header row with column names such as
// KOD;ADI;OEM1;OEM2;OEM3;OEM4;BARKOD;MARKA;MODEL;ANAGRUP;BIRIM;KDV;FIYAT;KAMPFIYAT;DURUM;
// YENI;KAMPANYA; KOD and ADI are required) and adds or updates items by their code, in one
// transaction: a bad row stops the import with its line number and changes nothing. Amounts
// are read as `import stock` reads them; a price that moves by more than the dealer's factor
// stops the import too, unless `confirmPriceJumps`. Items that become available release their
// waiting back-in-stock requests.
ImportResult importCatalogueCsv(soci::session& sql, std::istream& in, bool confirmPriceJumps = false);

} // namespace durnak::admin
