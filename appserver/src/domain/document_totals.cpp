#include "domain/document_totals.hpp"

#include <string>

#include "store/statement_cache.hpp"

namespace durnak::server {

void DocumentTotals::add(double lineGross, double lineDiscount, double lineNet, double lineVat)
{
    gross = domain::roundMoney(gross + lineGross);
    discount = domain::roundMoney(discount + lineDiscount);
    net = domain::roundMoney(net + lineNet);
    vat = domain::roundMoney(vat + lineVat);
}

double DocumentTotals::total() const { return domain::roundMoney(net + vat); }

void DocumentTotals::store(soci::session& sql, const char* table, long long id) const
{
    const double sum = total();
    db::execute(sql,
                std::string("UPDATE ") + table +
                    " SET gross = :g, discount = :d, net = :n, vat_amount = :v, total = :t WHERE id = :i",
                {gross, discount, net, vat, sum, id});
}

} // namespace durnak::server
