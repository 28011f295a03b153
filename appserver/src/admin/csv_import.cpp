#include "admin/csv_import.hpp"

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <soci/soci.h>

#include "domain/amount_text.hpp"
#include "domain/catalogue_index.hpp"
#include "domain/pricing.hpp"
#include "domain/search_text.hpp"
#include "domain/stock_notices.hpp"
#include "erp/erp_import.hpp"
#include "records/record_reader.hpp"
#include "store/dialect.hpp"

namespace durnak::admin {
namespace {

// The column's amounts by the one rule of the importer; an empty cell is 0.
double number(const std::string& text, std::size_t line, const char* column,
              const server::domain::AmountColumn& others)
{
    if (text.empty()) return 0;
    const auto reading = server::domain::readAmount(text, others);
    if (reading.verdict != server::domain::AmountReading::Read)
        throw std::runtime_error("satır " + std::to_string(line) + ": " +
                                 server::domain::amountRefusal(reading, std::string(column) + " sütunundaki", text));
    if (reading.value < 0)
        throw std::runtime_error("satır " + std::to_string(line) + ": " + column + " negatif olamaz: " + text);
    return reading.value;
}

// The stored price against the file's: more than the dealer's factor stops the import.
void checkPriceJump(double stored, double next, double factor, std::size_t line, const char* column)
{
    if (factor <= 0 || stored <= 0 || next <= 0) return;
    const double ratio = next > stored ? next / stored : stored / next;
    if (ratio <= factor) return;
    throw std::runtime_error("satır " + std::to_string(line) + ": " + column + " " +
                             server::domain::formatMoney(stored) + " TL'den " + server::domain::formatMoney(next) +
                             " TL'ye değişiyor (sınır " + server::domain::turkishNumber(factor) +
                             " kat); doğruysa --confirm ile yeniden aktarın");
}

} // namespace

ImportResult importCatalogueCsv(soci::session& sql, std::istream& in, bool confirmPriceJumps)
{
    // Read twice: first how each column writes its amounts, then the items.
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<std::string, server::domain::AmountColumn> amounts;
    {
        auto scan = server::records::csvRecords(std::make_unique<std::istringstream>(data));
        while (const auto record = scan->next())
            for (const auto& [name, value] : record->fields)
                if (value.is_string()) amounts[durnak::server::domain::foldText(name)].note(value.get_string());
    }
    auto records = server::records::csvRecords(std::make_unique<std::istringstream>(data));
    // The file's own spelling of each column, by its folded name.
    std::map<std::string, std::string> columns;
    for (const auto& name : records->columns()) columns[durnak::server::domain::foldText(name)] = name;
    if (!columns.count("KOD") || !columns.count("ADI")) throw std::runtime_error("başlık satırında KOD ve ADI olmalı");
    const double priceJumpFactor = confirmPriceJumps ? 0 : server::erp::storedPriceJumpFactor(sql);
    const auto amount = [&](const std::string& text, std::size_t line, const char* column) {
        return number(text, line, column, amounts[column]);
    };

    ImportResult result;
    server::dialect::beginWrite(sql);
    try {
        durnak::server::domain::StockIndexer indexer(sql);
        std::vector<std::int64_t> backInStock;
        while (const auto record = records->next()) {
            const std::size_t recordLine = record->line;
            if (!record->error.empty())
                throw std::runtime_error("satır " + std::to_string(recordLine) + ": " + record->error);
            auto get = [&](const char* name) -> std::string {
                const auto it = columns.find(name);
                const auto* value = it == columns.end() ? nullptr : record->fields.if_contains(it->second);
                return value ? std::string(value->as_string()) : std::string();
            };
            std::string code = get("KOD"), name = get("ADI");
            if (code.empty() || name.empty())
                throw std::runtime_error("satır " + std::to_string(recordLine) + ": KOD ve ADI boş olamaz");
            std::string oem1 = get("OEM1"), oem2 = get("OEM2"), oem3 = get("OEM3"), oem4 = get("OEM4");
            std::string barcode = get("BARKOD"), make = get("MARKA"), model = get("MODEL"), group = get("ANAGRUP");
            std::string unit = get("BIRIM").empty() ? "ADET" : get("BIRIM");
            double vat = get("KDV").empty() ? 20 : amount(get("KDV"), recordLine, "KDV");
            double price = amount(get("FIYAT"), recordLine, "FIYAT");
            double campaign = amount(get("KAMPFIYAT"), recordLine, "KAMPFIYAT");
            int durum = get("DURUM").empty() ? 1 : static_cast<int>(amount(get("DURUM"), recordLine, "DURUM"));
            int isNew = get("YENI") == "1" ? 1 : 0;
            int isCampaign = get("KAMPANYA") == "1" || campaign > 0 ? 1 : 0;
            // A passive item stays for the orders that name it but is no longer sold.
            int active = get("AKTIF") == "0" ? 0 : 1;
            if (vat > 100 || durum > 5)
                throw std::runtime_error("satır " + std::to_string(recordLine) + ": KDV 0-100, DURUM 0-5 olmalı");

            long long stokno = 0;
            int wasDurum = 0, wasActive = 0;
            double wasPrice = 0, wasCampaign = 0;
            sql << "SELECT stokno, durum, active, list_price, campaign_price FROM stock WHERE code = :c",
                soci::into(stokno), soci::into(wasDurum), soci::into(wasActive), soci::into(wasPrice),
                soci::into(wasCampaign), soci::use(code);
            if (sql.got_data()) {
                checkPriceJump(wasPrice, price, priceJumpFactor, recordLine, "FIYAT");
                checkPriceJump(wasCampaign, campaign, priceJumpFactor, recordLine, "KAMPFIYAT");
                if (wasDurum == 0 && wasActive != 0 && durum != 0 && active != 0) backInStock.push_back(stokno);
                sql << "UPDATE stock SET name = :n, oem1 = :o1, oem2 = :o2, oem3 = :o3, oem4 = :o4, barcode = :b,"
                       " make = :m, model = :mo, main_group = :g, unit = :u, vat = :v, list_price = :p,"
                       " campaign_price = :cp, durum = :d, is_new = :y, is_campaign = :k, active = :a WHERE stokno = :s",
                    soci::use(name), soci::use(oem1), soci::use(oem2), soci::use(oem3), soci::use(oem4),
                    soci::use(barcode), soci::use(make), soci::use(model), soci::use(group), soci::use(unit),
                    soci::use(vat), soci::use(price), soci::use(campaign), soci::use(durum), soci::use(isNew),
                    soci::use(isCampaign), soci::use(active), soci::use(stokno);
                ++result.updated;
            } else {
                sql << "INSERT INTO stock (code, name, oem1, oem2, oem3, oem4, pkod, barcode, make, model,"
                       " main_group, unit, vat, list_price, campaign_price, durum, is_new, is_campaign, active)"
                       " VALUES (:c, :n, :o1, :o2, :o3, :o4, :o1b, :b, :m, :mo, :g, :u, :v, :p, :cp, :d, :y, :k, :a)",
                    soci::use(code), soci::use(name), soci::use(oem1), soci::use(oem2), soci::use(oem3),
                    soci::use(oem4), soci::use(oem1), soci::use(barcode), soci::use(make), soci::use(model),
                    soci::use(group), soci::use(unit), soci::use(vat), soci::use(price), soci::use(campaign),
                    soci::use(durum), soci::use(isNew), soci::use(isCampaign), soci::use(active);
                stokno = server::dialect::lastInsertId(sql);
                ++result.inserted;
            }
            indexer.reindex(stokno);
        }
        server::dialect::syncKeySequences(sql);
        result.noticesDue = durnak::server::domain::stockBecameAvailable(sql, backInStock);
        sql << "COMMIT";
    } catch (...) {
        sql << "ROLLBACK";
        throw;
    }
    return result;
}

} // namespace durnak::admin
