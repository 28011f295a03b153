#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace soci {
class session;
}

namespace durnak::server::domain {

// The text of one item that searches look at.
struct StockSearchFields {
    std::string code, name, otherName, oem1, oem2, oem3, oem4, pkod, makerCode, barcode, make, model, group;
};

// The normalised OEM numbers of an item (blanks, dots, dashes and slashes dropped, Turkish
// letters folded, as the search compares codes). Items sharing one are equivalents.
std::set<std::string> oemKeys(std::string_view oem1, std::string_view oem2, std::string_view oem3,
                              std::string_view oem4);

// Writes the search entries (stock_codes, stock_search) and OEM keys (stock_oem) of items, with its statements
// prepared once, so bulk loads stay fast. Use inside the transaction that wrote the rows.
class StockIndexer {
public:
    explicit StockIndexer(soci::session& sql);
    ~StockIndexer();
    // `fresh`: the item was just added and has no entries yet, so none are looked for.
    void index(long long stokno, const StockSearchFields& item, bool fresh = false);
    // Reads the item's stock row and indexes it; an item that no longer exists loses its entries.
    void reindex(long long stokno);

private:
    struct Statements;
    soci::session& sql_;
    std::unique_ptr<Statements> st_;
};

} // namespace durnak::server::domain
