#pragma once

// The dealer's ERP data coming in: catalogue items, customer cards, invoices with their
// lines, collections and other account movements. Records are applied one by one, each
// checked first and either stored whole or refused with a code and a Turkish message; the
// others go on. Every kind has a key from the ERP (the stock code, the customer code, the
// document number), and a record is stored by its key, so the same records twice leave the
// same state and a later record with the key of an earlier one wins. Fields left out of a
// record keep their stored values (a price-only update needs just code and price).
//
// Where the data lands (the tables the desktop client reads):
//   stock        stock (+ search entries, OEM keys, stock_pictures); "passive": true marks
//                the item passive, it stays for the orders that name it
//   customers    customers (+ sales_reps, found or made by name)
//   invoices     invoices + invoice_lines + the invoice's account movement (kind 1)
//   collections  account_movements (kind 2, credit) + collections
//   movements    account_movements of any kind (the statement's rows)
// Document numbers are the ERP's keys: invoices.number, account_movements.erp_key.
//
// The caller holds the write transaction (db::WriteTransaction or dialect::beginWrite):
// it decides how many records go into one commit.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/object.hpp>

namespace soci {
class session;
}

namespace durnak::server::erp {

enum class RecordKind { Stock, Customers, Invoices, Collections, Movements };

// "stock", "customers", "invoices", "collections", "movements".
std::optional<RecordKind> recordKindNamed(std::string_view name);
const char* recordKindName(RecordKind kind);

class AmountColumns;

// A stored price that changes by more than this factor (up or down) is taken only when the
// import says so: a price read or typed a thousand times off is stopped, not sold.
constexpr double kDefaultPriceJumpFactor = 5;

struct ImportOptions {
    // The API refuses a field it does not know (a typo would go unnoticed); files may carry
    // columns of their own and set this false.
    bool refuseUnknownFields = true;
    // Messages speak of a file's columns ("FIYAT sütunu") instead of the API's fields.
    bool fileColumns = false;
    // How the amounts of each column are written, gathered over the whole file first; without
    // it, the records seen so far in this import tell.
    const AmountColumns* amountColumns = nullptr;
    double priceJumpFactor = kDefaultPriceJumpFactor;  // 0: any change is taken
    bool allowPriceJumps = false;
    // What the refused line's sender does when the jump is right ("--confirm ile ...").
    std::string priceJumpHint;
};

// The factor the dealer set (`durnak-admin set-price-jump`), or the default.
double storedPriceJumpFactor(soci::session& sql);
void storePriceJumpFactor(soci::session& sql, double factor);

enum class LineOutcome { Inserted, Updated, Passive, Refused };

struct LineResult {
    LineOutcome outcome = LineOutcome::Refused;
    std::string key;      // the record's ERP key as read ("" when it could not be read)
    std::string code;     // refused: stable machine code ("missing_field", "out_of_range" ...)
    std::string message;  // refused: Turkish text
    // Stock only: the item was unavailable (DURUM 0 "Yok", or passive) and is available now.
    bool becameAvailable = false;
    long long stokno = 0;  // stock: the item's number once stored
};

class ErpImporter {
public:
    ErpImporter(soci::session& sql, RecordKind kind, ImportOptions options = {});
    ~ErpImporter();
    ErpImporter(const ErpImporter&) = delete;
    ErpImporter& operator=(const ErpImporter&) = delete;

    RecordKind kind() const { return kind_; }

    // Goes on with `sql` (another connection, for the next transaction): an import that
    // spans network waits holds no connection between its batches.
    void rebind(soci::session& sql);

    // Checks and stores one record inside the caller's transaction. A refusal changes
    // nothing; a database failure throws (the caller rolls its transaction back).
    LineResult apply(const boost::json::object& record);

private:
    struct Stock;
    struct Customers;
    struct Accounts;
    soci::session* sql_;
    RecordKind kind_;
    ImportOptions options_;
    std::unique_ptr<Stock> stock_;
    std::unique_ptr<Customers> customers_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<AmountColumns> seenAmounts_;  // without amountColumns: this import's records so far
};

} // namespace durnak::server::erp
