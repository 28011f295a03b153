#include "api/orders_feed.hpp"

#include <map>

#include <boost/json/array.hpp>
#include <soci/soci.h>

#include "domain/order_status.hpp"
#include "store/rows.hpp"

namespace durnak::server::api {

namespace {

namespace json = boost::json;
using db::integer;
using db::real;
using db::text;

// The orders numbered in (after, last]: headers in one query, lines in one more.
const char* const kHeaderColumns =
    "SELECT o.id, o.created_at, o.status, o.carino, c.code, c.name, c.city, c.tax_office, c.tax_no,"
    " COALESCE(o.delivery_id, 0), COALESCE(d.name, ''), COALESCE(o.cargo_kind_id, 0), COALESCE(k.name, ''),"
    " COALESCE(o.cargo_firm_id, 0), COALESCE(f.name, ''), o.customer_note, o.gross, o.discount, o.net,"
    " o.vat_amount, o.total"
    " FROM orders o JOIN customers c ON c.carino = o.carino"
    " LEFT JOIN delivery_modes d ON d.id = o.delivery_id"
    " LEFT JOIN cargo_kinds k ON k.id = o.cargo_kind_id"
    " LEFT JOIN cargo_firms f ON f.id = o.cargo_firm_id";

// A named choice, or null when the order made none.
json::value choice(long long id, const std::string& name)
{
    if (id == 0) return nullptr;
    return json::object{{"id", id}, {"name", name}};
}

json::object header(const soci::row& r)
{
    json::object order;
    order["id"] = integer(r, 0);
    order["cursor"] = std::to_string(integer(r, 0));
    order["createdAt"] = text(r, 1);
    order["status"] = integer(r, 2);
    order["statusName"] = domain::orderStatusName(integer(r, 2));
    order["customer"] = json::object{{"carino", integer(r, 3)}, {"code", text(r, 4)},     {"name", text(r, 5)},
                                     {"city", text(r, 6)},      {"taxOffice", text(r, 7)}, {"taxNo", text(r, 8)}};
    order["delivery"] = choice(integer(r, 9), text(r, 10));
    order["cargoKind"] = choice(integer(r, 11), text(r, 12));
    order["cargoFirm"] = choice(integer(r, 13), text(r, 14));
    order["note"] = text(r, 15);
    order["totals"] = json::object{{"gross", real(r, 16)}, {"discount", real(r, 17)}, {"net", real(r, 18)},
                                   {"vat", real(r, 19)},   {"total", real(r, 20)}};
    order["lines"] = json::array();
    return order;
}

json::object line(const soci::row& r)
{
    return json::object{
        {"lineId", integer(r, 1)},
        {"stokno", integer(r, 2)},
        {"code", text(r, 3)},
        {"name", text(r, 4)},
        {"qty", real(r, 5)},
        {"deliveredQty", real(r, 6)},
        {"balanceQty", real(r, 7)},
        {"unitPrice", real(r, 8)},
        {"discounts", json::array{real(r, 9), real(r, 10), real(r, 11), real(r, 12)}},
        {"vatRate", real(r, 13)},
        {"campaign", integer(r, 14) != 0},
        {"netUnitPrice", real(r, 15)},
        {"gross", real(r, 16)},
        {"discount", real(r, 17)},
        {"net", real(r, 18)},
        {"vatAmount", real(r, 19)},
    };
}

// Fills in the lines of the orders numbered in (after, last], which `orders` holds by number.
void attachLines(soci::session& sql, std::int64_t after, std::int64_t last, std::map<long long, json::object*>& orders)
{
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT l.order_id, l.id, l.stokno, s.code, s.name, l.qty, l.delivered_qty, l.balance_qty,"
                        " l.unit_price, l.disc1, l.disc2, l.disc3, l.disc4, l.vat, l.campaign, l.net_unit_price,"
                        " l.gross, l.discount, l.net, l.vat_amount"
                        " FROM order_lines l JOIN stock s ON s.stokno = l.stokno"
                        " WHERE l.order_id > :a AND l.order_id <= :z ORDER BY l.order_id, l.id",
         soci::use(after), soci::use(last));
    for (const auto& r : rows) {
        const auto it = orders.find(integer(r, 0));
        if (it != orders.end()) (*it->second)["lines"].as_array().push_back(line(r));
    }
}

} // namespace

OrdersPage ordersAfter(soci::session& sql, std::int64_t after, int limit)
{
    OrdersPage page;
    page.lastId = after;
    // One more than asked tells whether another page follows.
    const int fetch = limit + 1;
    std::vector<json::object> headers;
    {
        soci::rowset<soci::row> rows =
            (sql.prepare << std::string(kHeaderColumns) + " WHERE o.id > :a ORDER BY o.id LIMIT :n", soci::use(after),
             soci::use(fetch));
        for (const auto& r : rows) headers.push_back(header(r));
    }
    if (static_cast<int>(headers.size()) > limit) {
        page.hasMore = true;
        headers.pop_back();
    }
    if (headers.empty()) return page;
    page.lastId = headers.back()["id"].as_int64();
    std::map<long long, json::object*> byId;
    for (auto& h : headers) byId[h["id"].as_int64()] = &h;
    attachLines(sql, after, page.lastId, byId);
    for (auto& h : headers) page.orders.push_back(std::move(h));
    return page;
}

std::optional<json::object> orderById(soci::session& sql, std::int64_t id)
{
    std::optional<json::object> order;
    {
        soci::rowset<soci::row> rows =
            (sql.prepare << std::string(kHeaderColumns) + " WHERE o.id = :i", soci::use(id));
        for (const auto& r : rows) order = header(r);
    }
    if (!order) return order;
    std::map<long long, json::object*> byId{{id, &*order}};
    attachLines(sql, id - 1, id, byId);
    return order;
}

} // namespace durnak::server::api
