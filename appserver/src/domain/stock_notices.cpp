#include "domain/stock_notices.hpp"

#include <soci/soci.h>

#include "domain/dates.hpp"

namespace durnak::server::domain {

NoticeRequest requestStockNotice(soci::session& sql, std::int32_t carino, std::int32_t userId, std::int64_t stokno)
{
    long long id = stokno;
    int durum = 0, active = 0;
    sql << "SELECT durum, active FROM stock WHERE stokno = :n", soci::into(durum), soci::into(active), soci::use(id);
    if (!sql.got_data() || active == 0) return NoticeRequest::UnknownItem;
    if (durum != 0) return NoticeRequest::Available;
    long long open = 0;
    sql << "SELECT COUNT(*) FROM stock_notices WHERE carino = :c AND user_id = :u AND stokno = :n"
           " AND delivered_at IS NULL",
        soci::into(open), soci::use(carino), soci::use(userId), soci::use(id);
    if (open > 0) return NoticeRequest::AlreadyOpen;
    const std::string now = storedNow();
    sql << "INSERT INTO stock_notices (carino, user_id, stokno, requested_at) VALUES (:c, :u, :n, :t)",
        soci::use(carino), soci::use(userId), soci::use(id), soci::use(now);
    return NoticeRequest::Stored;
}

std::size_t stockBecameAvailable(soci::session& sql, const std::vector<std::int64_t>& stoknos)
{
    if (stoknos.empty()) return 0;
    const std::string now = storedNow();
    long long stokno = 0;
    soci::statement due = (sql.prepare << "UPDATE stock_notices SET available_at = :t"
                                          " WHERE stokno = :n AND available_at IS NULL",
                           soci::use(now), soci::use(stokno));
    std::size_t released = 0;
    for (const auto n : stoknos) {
        stokno = n;
        due.execute(true);
        released += static_cast<std::size_t>(due.get_affected_rows());
    }
    if (released > 0) sql << "INSERT INTO push_events (reason) VALUES ('stok')";
    return released;
}

std::vector<DueStockNotice> claimDueStockNotices(soci::session& sql, const NoticeListeners& listeners)
{
    std::vector<DueStockNotice> claimed;
    if (listeners.carinos.empty() && listeners.userIds.empty()) return claimed;
    struct Due {
        long long id;
        DueStockNotice notice;
    };
    std::vector<Due> due;
    {
        long long id = 0, carino = 0, userId = 0, stokno = 0;
        std::string code, name;
        soci::statement rows =
            (sql.prepare << "SELECT n.id, n.carino, n.user_id, n.stokno, s.code, s.name FROM stock_notices n"
                            " JOIN stock s ON s.stokno = n.stokno"
                            " WHERE n.available_at IS NOT NULL AND n.delivered_at IS NULL ORDER BY n.id",
             soci::into(id), soci::into(carino), soci::into(userId), soci::into(stokno), soci::into(code),
             soci::into(name));
        rows.execute(false);
        while (rows.fetch()) {
            DueStockNotice n{static_cast<std::int32_t>(carino), static_cast<std::int32_t>(userId), stokno, code, name};
            if (listeners.carinos.count(n.carino) || listeners.userIds.count(n.userId))
                due.push_back({id, std::move(n)});
        }
    }
    if (due.empty()) return claimed;
    const std::string now = storedNow();
    long long id = 0;
    soci::statement claim = (sql.prepare << "UPDATE stock_notices SET delivered_at = :t"
                                            " WHERE id = :i AND delivered_at IS NULL",
                             soci::use(now), soci::use(id));
    for (auto& d : due) {
        id = d.id;
        claim.execute(true);
        // Another server sharing the database may have delivered it meanwhile.
        if (claim.get_affected_rows() == 1) claimed.push_back(std::move(d.notice));
    }
    return claimed;
}

} // namespace durnak::server::domain
