#include "api/idempotency.hpp"

#include <soci/soci.h>

#include "auth/authenticator.hpp"
#include "domain/dates.hpp"

namespace durnak::server::api {

std::optional<StoredAnswer> storedAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                                         const std::string& request)
{
    return storedAnswerForHash(sql, keyId, idempotencyKey, auth::Authenticator::hashToken(request));
}

void storeAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey, const std::string& request,
                 unsigned status, const std::string& body)
{
    storeAnswerForHash(sql, keyId, idempotencyKey, auth::Authenticator::hashToken(request), status, body);
}

std::optional<StoredAnswer> storedAnswerForHash(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                                                const std::string& requestHash)
{
    std::string hash, body;
    int status = 0;
    sql << "SELECT request_hash, status, body FROM api_idempotency WHERE key_id = :k AND idempotency_key = :i",
        soci::into(hash), soci::into(status), soci::into(body), soci::use(keyId), soci::use(idempotencyKey);
    if (!sql.got_data()) return std::nullopt;
    return StoredAnswer{hash == requestHash, static_cast<unsigned>(status), body};
}

void storeAnswerForHash(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                        const std::string& requestHash, unsigned status, const std::string& body)
{
    const int code = static_cast<int>(status);
    const std::string now = domain::storedNow();
    sql << "INSERT INTO api_idempotency (key_id, idempotency_key, request_hash, status, body, created_at)"
           " VALUES (:k, :i, :h, :s, :b, :t)",
        soci::use(keyId), soci::use(idempotencyKey), soci::use(requestHash), soci::use(code), soci::use(body),
        soci::use(now);
}

} // namespace durnak::server::api
