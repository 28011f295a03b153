#pragma once

// Idempotency-Key: the first answer to a key (per API key) is kept, and a repeat of the
// same request gets it again without doing anything; another request under a used key is
// refused. Calls run inside the caller's write transaction, so two repeats racing each
// other cannot both do the write.

#include <optional>
#include <string>

namespace soci {
class session;
}

namespace durnak::server::api {

inline constexpr std::size_t kMaxIdempotencyKey = 200;

struct StoredAnswer {
    bool sameRequest = true;  // false: the key was used for another request
    unsigned status = 0;
    std::string body;
};

// `request` identifies what was asked (method, path, body); only its hash is kept.
std::optional<StoredAnswer> storedAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                                         const std::string& request);
void storeAnswer(soci::session& sql, long long keyId, const std::string& idempotencyKey, const std::string& request,
                 unsigned status, const std::string& body);

// The same with the request's hash made by the caller (a streamed body is hashed as it
// arrives, with auth::Authenticator's token hash).
std::optional<StoredAnswer> storedAnswerForHash(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                                                const std::string& requestHash);
void storeAnswerForHash(soci::session& sql, long long keyId, const std::string& idempotencyKey,
                        const std::string& requestHash, unsigned status, const std::string& body);

} // namespace durnak::server::api
