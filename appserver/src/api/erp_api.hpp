#pragma once

// The HTTP API of the dealer's business systems, under /api/v1/ on the web port: JSON in
// and out, every request with a key as a bearer token (api/api_keys.hpp). Errors are JSON
// too: {"error":{"code":"<stable machine code>","message":"<Turkish text>"}}. Failed key
// checks are throttled per address with the sign-in rules, on counters of their own.
//   GET /api/v1/orders?after=CURSOR&limit=N   orders after the cursor (orders:read)
//   GET /api/v1/orders/{id}                   one order (orders:read)
//   POST /api/v1/orders/{id}/progress         the ERP's state and quantities (orders:write,
//                                             api/order_progress.hpp; Idempotency-Key honoured)
// docs/api.yaml is the contract.

#include <cstdint>
#include <string>

#include "auth/throttle.hpp"

namespace durnak::server {
class Store;
}

namespace soci {
class session;
}

namespace durnak::server::web {
struct WebRequest;
struct WebResponse;
} // namespace durnak::server::web

namespace durnak::server::api {

inline constexpr const char* kApiRoot = "/api/v1/";

class ErpApi {
public:
    explicit ErpApi(Store& store) : store_(store) {}

    // `path` as sent (decoded, case kept) and starting with kApiRoot; `query` raw.
    web::WebResponse handle(const web::WebRequest& request, const std::string& path, const std::string& query);

private:
    web::WebResponse orderProgress(soci::session& sql, long long keyId, const web::WebRequest& request,
                                   const std::string& path, std::int64_t orderId);

    Store& store_;
    auth::SignInThrottle throttle_;
};

} // namespace durnak::server::api
