#pragma once

#include "domain/pricing.hpp"

namespace soci {
class session;
}

namespace durnak::server {

// The money totals of a document (order or invoice) from its lines, each rounded to cents
// as the lines add up; the total is net plus VAT.
struct DocumentTotals {
    double gross = 0, discount = 0, net = 0, vat = 0;

    void add(double lineGross, double lineDiscount, double lineNet, double lineVat);
    void add(const domain::LineAmounts& line) { add(line.gross, line.discount, line.net, line.vat); }
    double total() const;
    // Writes the totals onto row `id` of `table` ("orders" or "invoices").
    void store(soci::session& sql, const char* table, long long id) const;
};

} // namespace durnak::server
