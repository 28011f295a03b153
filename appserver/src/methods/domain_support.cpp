#include "methods/domain_support.hpp"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "durnak/protocol/marshal.hpp"
#include "store/dialect.hpp"
#include "store/store.hpp"
#include "store/statement_cache.hpp"

namespace durnak::server {

namespace db {

domain::Discounts discounts(const soci::row& row, std::size_t first)
{
    return {real(row, first), real(row, first + 1), real(row, first + 2), real(row, first + 3)};
}

std::string timeOfDay(const std::string& stored)
{
    return stored.size() >= 19 ? stored.substr(11, 8) : std::string();
}

} // namespace db

bool customerExists(soci::session& sql, std::int32_t carino)
{
    long long n = 0;
    db::forEachRow(sql, "SELECT COUNT(*) FROM customers WHERE carino = :c AND active = 1", {carino},
                   [&](const soci::row& row) { n = db::integer(row, 0); });
    return n > 0;
}

CustomerTerms customerTerms(soci::session& sql, std::int32_t carino)
{
    CustomerTerms t;
    t.carino = carino;
    bool found = false;
    db::forEachRow(sql,
                   "SELECT code, name, disc1, disc2, disc3, disc4, payment_days FROM customers"
                   " WHERE carino = :c AND active = 1",
                   {carino}, [&](const soci::row& row) {
                       found = true;
                       t.code = db::text(row, 0);
                       t.name = db::text(row, 1);
                       t.rates = db::discounts(row, 2);
                       t.paymentDays = static_cast<int>(db::integer(row, 6));
                   });
    if (!found) throw DomainError("Cari bulunamadı: " + std::to_string(carino));
    return t;
}

protocol::TSonucBilgisi sessionRecord(const protocol::Value& value)
{
    if (value.isNull()) return {};
    return protocol::fromValue<protocol::TSonucBilgisi>(value);
}

std::string boundedText(const protocol::Value& value, std::size_t maxBytes)
{
    if (value.isNull()) return {};
    const std::string& s = value.asString();
    if (s.size() > maxBytes) throw DomainError("Metin çok uzun (en çok " + std::to_string(maxBytes) + " bayt).");
    return s;
}

const char* const kStockSelect =
    "s.stokno, s.barcode, s.name, s.other_name, s.make, s.model, s.code, s.special_code1, s.special_code,"
    " s.oem1, s.oem2, s.oem3, s.oem4, s.pkod, s.dpkod, s.maker_code, s.unit, s.main_group, s.vat,"
    " s.list_price, s.campaign_price, s.is_campaign, s.is_new, s.durum,"
    " s.remaining, s.customer_ordered, s.supplier_ordered";

std::vector<protocol::Column> stockColumns()
{
    using protocol::Column;
    using protocol::FieldType;
    auto text = [](const char* name, int size) { return Column{name, FieldType::WideString, size}; };
    auto number = [](const char* name) { return Column{name, FieldType::Float64}; };
    auto integer = [](const char* name) { return Column{name, FieldType::Int32}; };
    return {
        integer("STOK_STOKNO"), text("BARKOD", 30), integer("BARKOD_BARKODNO"), text("ADI", 100),
        text("DIGERADI", 100), text("MARKA", 50), text("MODEL", 50), text("FINISHKOD", 40),
        text("OZELKOD1", 40), text("OZELKOD", 40), text("OEM1", 40), text("OEM2", 40),
        text("OEM3", 40), text("OEM4", 40), text("OEMNO", 40), text("PKOD", 40),
        text("DPKOD", 40), text("URETICIKODU", 40), text("BIRIM", 10), text("ANAGRUP", 50),
        number("KDV"), number("FIYAT"), number("LISTEFIYAT1"), number("KAMPFIYAT"),
        number("ESKIFIYAT"), number("NETFIYAT"), number("KDVDAHIL"), text("INDIRIMYAZI", 30),
        number("INDIRIM"), number("IND1"), number("IND2"), number("IND3"),
        number("IND4"), integer("K"), integer("Y"), integer("DURUM"),
        integer("RESIM"), number("KALAN"), number("ALINANSIPARIS"), number("VERILENSIPARIS"),
        integer("MUADILVAR"),
    };
}

namespace {

void appendStockRow(protocol::Table& table, const soci::row& row, const domain::Discounts& rates, StockList list)
{
    using namespace db;
    const double vat = real(row, 18);
    const auto price = domain::priceItem(real(row, 19), real(row, 20), integer(row, 21) != 0, vat, rates);
    const double effective =
        price.unitPrice > 0 ? domain::roundMoney(100 * (1 - price.netPrice / price.unitPrice)) : 0;
    // Every tab shows an item's list price with VAT: the stock list adds it to LISTEFIYAT1
    // itself, the new-items list shows LISTEFIYAT1 and the campaign list ESKIFIYAT as they come.
    const double listWithVat = domain::grossUnitPrice(price.listPrice, vat);
    const double listShown = list == StockList::NewItems ? listWithVat : price.listPrice;
    const double formerShown = list == StockList::Campaign ? listWithVat : price.listPrice;

    RowWriter w(table);
    w.integer(integer(row, 0)).text(text(row, 1)).integer(integer(row, 0)).text(text(row, 2)).text(text(row, 3));
    w.text(text(row, 4)).text(text(row, 5)).text(text(row, 6)).text(text(row, 7)).text(text(row, 8));
    w.text(text(row, 9)).text(text(row, 10)).text(text(row, 11)).text(text(row, 12)).text(text(row, 9));
    w.text(text(row, 13)).text(text(row, 14)).text(text(row, 15)).text(text(row, 16)).text(text(row, 17));
    w.real(vat).real(price.unitPrice).real(listShown).real(price.campaignPrice);
    w.real(formerShown).real(price.netPrice).real(price.grossPrice).text(price.discountText);
    w.real(effective).real(price.rates[0]).real(price.rates[1]).real(price.rates[2]);
    w.real(price.rates[3]).integer(price.campaign).integer(integer(row, 22) != 0 ? 1 : 0).integer(integer(row, 23));
    w.integer(0).real(real(row, 24)).real(real(row, 25)).real(real(row, 26));
    w.integer(0);  // RESIM and MUADILVAR: markPicturesAndEquivalents
}


// Stock numbers of a list's rows as the JSON array dialect::numberedIds reads, and the rows
// each number is on (a number may come twice).
struct ItemRows {
    std::string json = "[";
    std::unordered_map<long long, std::vector<std::size_t>> rows;

    void add(long long stokno, std::size_t row)
    {
        auto& at = rows[stokno];
        if (at.empty()) {
            if (json.size() > 1) json += ',';
            json += std::to_string(stokno);
        }
        at.push_back(row);
    }
    std::string array() const { return json + "]"; }
};

// RESIM (the item has a picture) and MUADILVAR (an item out of stock has an active
// equivalent in stock: another item sharing one of its OEM keys) of every row, in one
// statement for the whole list: its first column says which of the two a row answers.
void markPicturesAndEquivalents(soci::session& sql, protocol::Table& table)
{
    if (table.rowCount() == 0) return;
    const auto column = [&](const char* name) { return static_cast<std::size_t>(table.columnIndex(name)); };
    const std::size_t stokno = column("STOK_STOKNO"), durum = column("DURUM"), resim = column("RESIM"),
                      muadil = column("MUADILVAR");
    ItemRows all, outOfStock;
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        const long long item = table.intAt(r, stokno);
        all.add(item, r);
        if (table.intAt(r, durum) == 0) outOfStock.add(item, r);
    }
    const auto d = dialectOf(sql);
    const std::string query = "SELECT 1, p.stokno FROM " + dialect::numberedIds(d, ":ids") +
                              " JOIN stock_pictures p ON p.stokno = j.value"
                              " UNION ALL SELECT DISTINCT 2, a.stokno FROM " +
                              dialect::numberedIds(d, ":out") +
                              " JOIN stock_oem a ON a.stokno = j.value"
                              " JOIN stock_oem b ON b.key = a.key AND b.stokno <> a.stokno"
                              " JOIN stock e ON e.stokno = b.stokno WHERE e.active = 1 AND e.durum = 1";
    db::forEachRow(sql, query, {all.array(), outOfStock.array()}, [&](const soci::row& row) {
        const bool picture = db::integer(row, 0) == 1;
        const auto& items = picture ? all : outOfStock;
        const auto found = items.rows.find(db::integer(row, 1));
        if (found == items.rows.end()) return;
        for (auto r : found->second) table.setInt(r, picture ? resim : muadil, 1);
    });
}

} // namespace

protocol::Table stockList(soci::session& sql, std::string_view query, const std::vector<db::Param>& params,
                          const domain::Discounts& rates, StockList list)
{
    protocol::Table table(stockColumns());
    db::forEachRow(sql, query, params, [&](const soci::row& row) { appendStockRow(table, row, rates, list); });
    markPicturesAndEquivalents(sql, table);
    return table;
}

} // namespace durnak::server
