#pragma once

// The HTTP API of the dealer's business systems, under /api/v1/ on the web port: JSON in
// and out, every request with a key as a bearer token (api/api_keys.hpp). Errors are JSON
// too: {"error":{"code":"<stable machine code>","message":"<Turkish text>"}}. Failed key
// checks are throttled per address with the sign-in rules, on counters of their own.
//   GET /api/v1/orders?after=CURSOR&limit=N   orders after the cursor (orders:read)
//   GET /api/v1/orders/{id}                   one order (orders:read)
//   POST /api/v1/orders/{id}/progress         the ERP's state and quantities (orders:write,
//                                             api/order_progress.hpp; Idempotency-Key honoured)
//   POST /api/v1/stock | customers | invoices | collections | movements
//                                             the ERP's data in, streamed (api/import_upload.hpp;
//                                             catalogue:write, customers:write, accounts:write)
//   GET /api/v1/imports/{Idempotency-Key}     how far an import under that key got
// docs/api.yaml is the contract.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <set>
#include <variant>

#include "api/import_upload.hpp"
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

    // An import route ("stock" ...) of a POST, read as a stream instead of a whole body.
    static std::optional<erp::RecordKind> importRoute(const std::string& method, const std::string& target);

    // The head of an import request (no body yet): its refusal, or the upload to feed.
    // `contentLength` when the head declares one.
    std::variant<web::WebResponse, std::unique_ptr<ImportUpload>> startImport(const web::WebRequest& head,
                                                                              std::optional<std::uint64_t> contentLength);

    void setImportLimits(const ImportLimits& limits) { importLimits_ = limits; }

private:
    // The key of the request, or the answer that refuses it (401, 429).
    std::variant<long long, web::WebResponse> authenticate(soci::session& sql, const web::WebRequest& request,
                                                           std::set<std::string>& scopes);
    web::WebResponse importStatus(soci::session& sql, long long keyId, const std::string& idempotencyKey);
    web::WebResponse orderProgress(soci::session& sql, long long keyId, const web::WebRequest& request,
                                   const std::string& path, std::int64_t orderId);

    Store& store_;
    auth::SignInThrottle throttle_;
    ImportLimits importLimits_;
};

} // namespace durnak::server::api
