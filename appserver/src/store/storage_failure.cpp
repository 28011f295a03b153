#include "store/storage_failure.hpp"

// SOCI's header brings sqlite3.h into a namespace of its own; its codes are macros.
#include <soci/postgresql/soci-postgresql.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace durnak::server {

std::optional<std::string> storageFailureText(const std::exception& error)
{
    bool cannotWrite = false;
    if (const auto* sqlite = dynamic_cast<const soci::sqlite3_soci_error*>(&error)) {
        const int primary = sqlite->result() & 0xff;
        cannotWrite = primary == SQLITE_FULL || primary == SQLITE_IOERR;
    } else if (const auto* postgres = dynamic_cast<const soci::postgresql_soci_error*>(&error)) {
        // Class 53: insufficient resources (53100 disk full, 53200 out of memory, ...).
        cannotWrite = postgres->sqlstate().rfind("53", 0) == 0;
    }
    if (!cannotWrite) return std::nullopt;
    return "Sunucu şu anda veritabanına yazamıyor (disk dolu olabilir); işleminiz kaydedilmedi. "
           "Lütfen biraz sonra tekrar deneyin.";
}

} // namespace durnak::server
