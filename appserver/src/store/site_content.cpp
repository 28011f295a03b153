#include "store/site_content.hpp"

#include <soci/soci.h>

#include "store/dialect.hpp"
#include "store/store.hpp"

namespace durnak::server::store {

void setMarquee(soci::session& sql, const std::string& text)
{
    sql << "INSERT INTO settings (name, value) VALUES ('kayan_yazi', :v)"
           " ON CONFLICT(name) DO UPDATE SET value = excluded.value, updated_at = CURRENT_TIMESTAMP",
        soci::use(text);
}

void setBanner(soci::session& sql, int slot, const std::string& picture)
{
    const auto d = dialectOf(sql);
    const std::string bytes = dialect::blobValue(d, picture);
    sql << "INSERT INTO banners (slot, picture) VALUES (:s, " + dialect::blobParam(d, ":p") + ")"
           " ON CONFLICT(slot) DO UPDATE SET picture = excluded.picture",
        soci::use(slot), soci::use(bytes);
}

void clearBanner(soci::session& sql, int slot)
{
    sql << "DELETE FROM banners WHERE slot = :s", soci::use(slot);
}

void addScreen(soci::session& sql, ScreenKind kind, const std::string& title, const std::string& picture,
               const std::string& target)
{
    const auto d = dialectOf(sql);
    const std::string bytes = dialect::blobValue(d, picture);
    const int kindValue = static_cast<int>(kind);
    sql << "INSERT INTO screens (kind, title, picture, target, sort)"
           " VALUES (:k, :t, " + dialect::blobParam(d, ":p") + ", :a, (SELECT COALESCE(MAX(sort), 0) + 1 FROM screens))",
        soci::use(kindValue), soci::use(title), soci::use(bytes), soci::use(target);
}

} // namespace durnak::server::store
