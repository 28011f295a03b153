#include "api/idempotency.hpp"

#include <soci/soci.h>

#include "auth/authenticator.hpp"
#include "domain/dates.hpp"

namespace durnak::server::api {

std::optional<StoredAnswer> storedAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                                         const std::string& request)
{
    std::string hash, body;
    int status = 0;
    sql << "SELECT request_hash, status, body FROM api_idempotency WHERE key_id = :k AND idempotency_key = :i",
        soci::into(hash), soci::into(status), soci::into(body), soci::use(keyId), soci::use(idempotencyKey);
    if (!sql.got_data()) return std::nullopt;
    return StoredAnswer{hash == auth::Authenticator::hashToken(request), static_cast<unsigned>(status), body};
}

void storeAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey, const std::string& request,
                 unsigned status, const std::string& body)
{
    const std::string hash = auth::Authenticator::hashToken(request);
    const int code = static_cast<int>(status);
    const std::string now = domain::storedNow();
    sql << "INSERT INTO api_idempotency (key_id, idempotency_key, request_hash, status, body, created_at)"
           " VALUES (:k, :i, :h, :s, :b, :t)",
        soci::use(keyId), soci::use(idempotencyKey), soci::use(hash), soci::use(code), soci::use(body),
        soci::use(now);
}

} // namespace durnak::server::api
