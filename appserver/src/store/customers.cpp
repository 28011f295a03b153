#include "store/customers.hpp"

#include <soci/soci.h>

#include "store/rows.hpp"

namespace durnak::server::store {

void addCustomer(soci::session& sql, const NewCustomer& c)
{
    soci::indicator rep = c.rep ? soci::i_ok : soci::i_null;
    sql << "INSERT INTO customers (carino, code, name, city, rep_id, disc1, disc2, disc3, disc4)"
           " VALUES (:n, :c, :a, :s, :r, :d1, :d2, :d3, :d4)",
        soci::use(c.carino), soci::use(c.code), soci::use(c.name), soci::use(c.city), soci::use(c.rep, rep),
        soci::use(c.discounts[0]), soci::use(c.discounts[1]), soci::use(c.discounts[2]), soci::use(c.discounts[3]);
}

bool setDiscounts(soci::session& sql, int carino, const DiscountRates& d)
{
    soci::statement st = (sql.prepare << "UPDATE customers SET disc1 = :d1, disc2 = :d2, disc3 = :d3, disc4 = :d4"
                                         " WHERE carino = :c",
                          soci::use(d[0]), soci::use(d[1]), soci::use(d[2]), soci::use(d[3]), soci::use(carino));
    st.execute(true);
    return st.get_affected_rows() > 0;
}

std::optional<std::string> setCredit(soci::session& sql, int carino, std::optional<double> limit,
                                     const std::optional<std::string>& policy)
{
    double limitValue = limit.value_or(0);
    soci::indicator limitInd = limit ? soci::i_ok : soci::i_null;
    std::string policyValue = policy.value_or("");
    soci::indicator policyInd = policy ? soci::i_ok : soci::i_null;
    soci::statement st = (sql.prepare << "UPDATE customers SET credit_limit = :l,"
                                         " over_limit_policy = COALESCE(:p, over_limit_policy) WHERE carino = :c",
                          soci::use(limitValue, limitInd), soci::use(policyValue, policyInd), soci::use(carino));
    st.execute(true);
    if (st.get_affected_rows() == 0) return std::nullopt;
    std::string stored;
    sql << "SELECT over_limit_policy FROM customers WHERE carino = :c", soci::into(stored), soci::use(carino);
    return stored;
}

std::vector<CustomerRow> customers(soci::session& sql)
{
    soci::rowset<soci::row> rows =
        sql.prepare << "SELECT carino, code, name, disc1, disc2, disc3, disc4, COALESCE(rep_id, 0) AS rep_id,"
                       " CASE WHEN credit_limit IS NULL THEN 0 ELSE 1 END AS has_limit, credit_limit, over_limit_policy"
                       " FROM customers ORDER BY carino";
    std::vector<CustomerRow> out;
    for (const auto& r : rows) {
        CustomerRow c;
        c.carino = db::integer(r, "carino");
        c.code = db::text(r, "code");
        c.name = db::text(r, "name");
        c.discounts = {db::real(r, "disc1"), db::real(r, "disc2"), db::real(r, "disc3"), db::real(r, "disc4")};
        c.rep = db::integer(r, "rep_id");
        c.overLimitPolicy = db::text(r, "over_limit_policy");
        if (db::integer(r, "has_limit") != 0) c.creditLimit = db::real(r, "credit_limit");
        out.push_back(std::move(c));
    }
    return out;
}

void addRep(soci::session& sql, const NewRep& rep)
{
    sql << "INSERT INTO sales_reps (id, name, email, phone) VALUES (:i, :n, :e, :p)", soci::use(rep.id),
        soci::use(rep.name), soci::use(rep.email), soci::use(rep.phone);
}

} // namespace durnak::server::store
