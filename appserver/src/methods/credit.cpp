#include "methods/credit.hpp"

#include <soci/soci.h>

#include "domain/pricing.hpp"
#include "methods/domain_support.hpp"

namespace durnak::server {

std::optional<double> CreditState::remaining(double orderTotal) const
{
    if (!limit) return std::nullopt;
    return domain::roundMoney(*limit - balance - orderTotal);
}

std::string CreditState::overLimitText(double orderTotal) const
{
    const auto left = remaining(orderTotal);
    if (!left || *left >= 0) return {};
    using domain::formatMoney;
    return "Bu sipariş kredi limitinizi " + formatMoney(-*left) + " TL aşıyor (kredi limiti " + formatMoney(*limit) +
           " TL, açık bakiye " + formatMoney(balance) + " TL, sipariş tutarı " + formatMoney(orderTotal) + " TL).";
}

CreditState creditState(soci::session& sql, std::int32_t carino)
{
    CreditState state;
    double limit = 0, balance = 0;
    soci::indicator limitInd = soci::i_null;
    std::string policy;
    sql << "SELECT c.credit_limit, c.over_limit_policy,"
           " (SELECT COALESCE(SUM(debit - credit), 0) FROM account_movements m WHERE m.carino = c.carino)"
           " FROM customers c WHERE c.carino = :c",
        soci::into(limit, limitInd), soci::into(policy), soci::into(balance), soci::use(carino);
    if (!sql.got_data()) throw DomainError("Cari bulunamadı: " + std::to_string(carino));
    if (limitInd == soci::i_ok) state.limit = limit;
    state.refuse = policy == "refuse";
    state.balance = domain::roundMoney(balance);
    return state;
}

} // namespace durnak::server
