#include "api/erp_api.hpp"

#include <charconv>
#include <chrono>
#include <optional>
#include <variant>

#include <boost/json/serialize.hpp>
#include <soci/soci.h>

#include "api/api_keys.hpp"
#include "api/idempotency.hpp"
#include "api/order_progress.hpp"
#include "api/orders_feed.hpp"
#include "methods/domain_support.hpp"
#include "store/store.hpp"
#include "web/http_util.hpp"
#include "web/site.hpp"

namespace durnak::server::api {

namespace {

namespace json = boost::json;
using web::WebResponse;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr int kDefaultLimit = 100;
constexpr int kMaxLimit = 500;

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

WebResponse jsonResponse(unsigned status, const json::value& body)
{
    return {status, kJson, json::serialize(body) + "\n", {{"Cache-Control", "no-store"}}};
}

WebResponse error(unsigned status, const char* code, const std::string& message)
{
    return jsonResponse(status, json::object{{"error", json::object{{"code", code}, {"message", message}}}});
}

// The token of "Authorization: Bearer <token>"; empty without one.
std::string bearerToken(const std::string& header)
{
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size() || web::asciiLower(header.substr(0, scheme.size())) != scheme) return {};
    const auto first = header.find_first_not_of(' ', scheme.size());
    if (first == std::string::npos) return {};
    const auto last = header.find_last_not_of(" \t");
    return header.substr(first, last - first + 1);
}

// A whole non-negative decimal number of at most 18 digits.
std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Failed key checks count on counters of their own, apart from the desktop sign-ins of the
// same address.
std::string throttleAddress(const std::string& peer) { return "api:" + peer; }

} // namespace

WebResponse ErpApi::handle(const web::WebRequest& request, const std::string& path, const std::string& query)
{
    auto lease = store_.lease();
    soci::session& sql = *lease;

    const std::int64_t now = unixNow();
    const std::string address = throttleAddress(request.peer);
    if (const auto wait = throttle_.wait(sql, "", address, now); wait > 0) {
        auto answer = error(429, "too_many_attempts",
                            "Çok fazla hatalı anahtar denemesi yapıldı. Lütfen " + std::to_string(wait) +
                                " saniye sonra tekrar deneyiniz.");
        answer.headers.emplace_back("Retry-After", std::to_string(wait));
        return answer;
    }
    const std::string token = bearerToken(request.authorization);
    const auto caller = token.empty() ? std::nullopt : resolveKey(sql, token);
    if (!caller) {
        throttle_.record(sql, "", address, false, now);
        auto answer = token.empty() ? error(401, "missing_key", "API anahtarı gerekli (Authorization: Bearer ...).")
                                    : error(401, "invalid_key", "API anahtarı geçersiz ya da iptal edilmiş.");
        answer.headers.emplace_back("WWW-Authenticate", "Bearer");
        return answer;
    }
    throttle_.record(sql, "", address, true, now);

    const std::string_view route = std::string_view(path).substr(std::string_view(kApiRoot).size());
    constexpr std::string_view kOrders = "orders/", kProgress = "/progress";
    const bool ordersList = route == "orders";
    const bool progress = route.starts_with(kOrders) && route.ends_with(kProgress) &&
                          route.size() > kOrders.size() + kProgress.size();
    const bool oneOrder = route.starts_with(kOrders) && !progress;
    if (!ordersList && !oneOrder && !progress) return error(404, "not_found", "Böyle bir API adresi yok.");

    if (progress) {
        if (request.method != "POST") {
            auto answer = error(405, "method_not_allowed", "Bu adres yalnızca POST ile kullanılır.");
            answer.headers.emplace_back("Allow", "POST");
            return answer;
        }
        if (!caller->scopes.contains("orders:write"))
            return error(403, "insufficient_scope", "Bu anahtarın siparişleri güncelleme yetkisi (orders:write) yok.");
        const auto id = wholeNumber(route.substr(kOrders.size(), route.size() - kOrders.size() - kProgress.size()));
        if (!id || *id == 0) return error(400, "invalid_id", "Sipariş numarası pozitif bir tam sayı olmalı.");
        return orderProgress(sql, caller->keyId, request, path, *id);
    }

    if (request.method != "GET" && request.method != "HEAD") {
        auto answer = error(405, "method_not_allowed", "Bu adres yalnızca GET ile kullanılır.");
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    if (!caller->scopes.contains("orders:read"))
        return error(403, "insufficient_scope", "Bu anahtarın siparişleri okuma yetkisi (orders:read) yok.");

    if (oneOrder) {
        const auto id = wholeNumber(route.substr(kOrders.size()));
        if (!id || *id == 0) return error(400, "invalid_id", "Sipariş numarası pozitif bir tam sayı olmalı.");
        auto order = orderById(sql, *id);
        if (!order) return error(404, "order_not_found", "Bu numarada sipariş yok.");
        return jsonResponse(200, *order);
    }

    const auto fields = web::parseQuery(query);
    if (!fields) return error(400, "invalid_query", "Sorgu metni çözülemedi.");
    std::int64_t after = 0;
    int limit = kDefaultLimit;
    if (const auto it = fields->find("after"); it != fields->end()) {
        const auto cursor = wholeNumber(it->second);
        if (!cursor) return error(400, "invalid_cursor", "after geçerli bir imleç olmalı (önceki sayfanın cursor değeri).");
        after = *cursor;
    }
    if (const auto it = fields->find("limit"); it != fields->end()) {
        const auto n = wholeNumber(it->second);
        if (!n || *n < 1 || *n > kMaxLimit)
            return error(400, "invalid_limit", "limit 1 ile " + std::to_string(kMaxLimit) + " arasında bir tam sayı olmalı.");
        limit = static_cast<int>(*n);
    }
    auto page = ordersAfter(sql, after, limit);
    return jsonResponse(200, json::object{{"orders", std::move(page.orders)},
                                          {"cursor", std::to_string(page.lastId)},
                                          {"hasMore", page.hasMore}});
}

WebResponse ErpApi::orderProgress(soci::session& sql, long long keyId, const web::WebRequest& request,
                                  const std::string& path, std::int64_t orderId)
{
    const std::string& key = request.idempotencyKey;
    if (key.size() > kMaxIdempotencyKey)
        return error(400, "invalid_idempotency_key",
                     "Idempotency-Key en çok " + std::to_string(kMaxIdempotencyKey) + " karakter olabilir.");
    const std::string asked = request.method + " " + path + "\n" + request.body;
    db::WriteTransaction tx(sql);
    if (!key.empty()) {
        if (const auto stored = storedAnswer(sql, keyId, key, asked)) {
            if (!stored->sameRequest)
                return error(422, "idempotency_key_reused",
                             "Bu Idempotency-Key başka bir istek için kullanılmış; yeni istek için yeni bir anahtar verin.");
            WebResponse replay{stored->status, kJson, stored->body, {{"Cache-Control", "no-store"}}};
            replay.headers.emplace_back("Idempotent-Replayed", "true");
            return replay;
        }
    }
    auto outcome = applyOrderProgress(sql, orderId, request.body);
    WebResponse answer = std::holds_alternative<Refusal>(outcome)
                             ? error(std::get<Refusal>(outcome).status, std::get<Refusal>(outcome).code.c_str(),
                                     std::get<Refusal>(outcome).message)
                             : jsonResponse(200, std::get<json::object>(outcome));
    if (!key.empty()) storeAnswer(sql, keyId, key, asked, answer.status, answer.body);
    tx.commit();
    return answer;
}

} // namespace durnak::server::api
