#include "api/erp_api.hpp"

#include <charconv>
#include <chrono>
#include <optional>
#include <variant>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <soci/soci.h>

#include "api/api_keys.hpp"
#include "api/idempotency.hpp"
#include "api/order_progress.hpp"
#include "api/orders_feed.hpp"
#include "store/rows.hpp"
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

std::variant<long long, WebResponse> ErpApi::authenticate(soci::session& sql, const web::WebRequest& request,
                                                          std::set<std::string>& scopes)
{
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
    scopes = caller->scopes;
    return caller->keyId;
}

std::optional<erp::RecordKind> ErpApi::importRoute(const std::string& method, const std::string& target)
{
    if (method != "POST" || !target.starts_with(kApiRoot)) return std::nullopt;
    std::string_view route = std::string_view(target).substr(std::string_view(kApiRoot).size());
    route = route.substr(0, route.find('?'));
    return erp::recordKindNamed(route);
}

namespace {

const char* scopeOf(erp::RecordKind kind)
{
    switch (kind) {
    case erp::RecordKind::Stock: return "catalogue:write";
    case erp::RecordKind::Customers: return "customers:write";
    default: return "accounts:write";
    }
}

} // namespace

std::variant<WebResponse, std::unique_ptr<ImportUpload>> ErpApi::startImport(const web::WebRequest& head,
                                                                            std::optional<std::uint64_t> contentLength)
{
    const auto kind = importRoute(head.method, head.target);
    if (!kind) return error(404, "not_found", "Böyle bir API adresi yok.");
    auto lease = store_.lease();
    std::set<std::string> scopes;
    auto who = authenticate(*lease, head, scopes);
    if (auto* refusal = std::get_if<WebResponse>(&who)) return std::move(*refusal);
    const long long keyId = std::get<long long>(who);
    const char* scope = scopeOf(*kind);
    if (!scopes.contains(scope))
        return error(403, "insufficient_scope", std::string("Bu anahtarın bu verileri yazma yetkisi (") + scope + ") yok.");
    if (head.idempotencyKey.size() > kMaxIdempotencyKey)
        return error(400, "invalid_idempotency_key",
                     "Idempotency-Key en çok " + std::to_string(kMaxIdempotencyKey) + " karakter olabilir.");

    const auto query = head.target.find('?') == std::string::npos ? std::string()
                                                                  : head.target.substr(head.target.find('?') + 1);
    const auto fields = web::parseQuery(query);
    if (!fields) return error(400, "invalid_query", "Sorgu metni çözülemedi.");
    bool atomic = false;
    if (const auto it = fields->find("atomic"); it != fields->end()) {
        if (it->second != "true" && it->second != "false")
            return error(400, "invalid_query", "atomic true ya da false olmalı.");
        atomic = it->second == "true";
    }
    erp::ImportOptions options;
    if (const auto it = fields->find("allowPriceJump"); it != fields->end()) {
        if (it->second != "true" && it->second != "false")
            return error(400, "invalid_query", "allowPriceJump true ya da false olmalı.");
        options.allowPriceJumps = it->second == "true";
    }
    options.priceJumpFactor = erp::storedPriceJumpFactor(*lease);
    options.priceJumpHint = "Fiyat doğruysa isteği allowPriceJump=true ile (yeni bir Idempotency-Key ile) gönderin.";
    const std::uint64_t limit = atomic ? importLimits_.maxAtomicBody : importLimits_.maxBody;
    if (contentLength && *contentLength > limit)
        return error(413, "body_too_large",
                     atomic ? "atomic=true ile gövde en çok " + std::to_string(limit / (1024 * 1024)) +
                                  " MB olabilir; daha büyük aktarımları atomic olmadan gönderin."
                            : "İstek gövdesi çok büyük (en çok " + std::to_string(limit / (1024 * 1024)) + " MB).");
    const std::string type = web::asciiLower(head.contentType.substr(0, head.contentType.find(';')));
    const bool ndjson = type.find("ndjson") != std::string::npos || type == "application/jsonl" ||
                        type == "application/json-seq";
    if (!ndjson && !type.empty() && type != "application/json")
        return error(415, "unsupported_media_type",
                     "Gövde application/json (bir dizi) ya da application/x-ndjson (satır başına bir nesne) olmalı.");
    std::string route = head.target.substr(0, head.target.find('?'));
    lease.reset();
    return std::make_unique<ImportUpload>(store_, *kind, keyId, head.idempotencyKey, std::move(route),
                                          ndjson, atomic, importLimits_, std::move(options));
}

WebResponse ErpApi::importStatus(soci::session& sql, long long keyId, const std::string& idempotencyKey)
{
    std::string route, counts;
    long long done = 0;
    sql << "SELECT route, lines_done, counts FROM api_import_progress WHERE key_id = :k AND idempotency_key = :i",
        soci::into(route), soci::into(done), soci::into(counts), soci::use(keyId), soci::use(idempotencyKey);
    if (sql.got_data()) {
        boost::system::error_code ec;
        auto result = json::parse(counts, ec);
        return jsonResponse(200, json::object{{"state", "interrupted"},
                                              {"path", route},
                                              {"committedThroughLine", done},
                                              {"result", ec ? json::value() : result}});
    }
    std::string body;
    int status = 0;
    sql << "SELECT status, body FROM api_idempotency WHERE key_id = :k AND idempotency_key = :i", soci::into(status),
        soci::into(body), soci::use(keyId), soci::use(idempotencyKey);
    if (sql.got_data()) {
        boost::system::error_code ec;
        auto answer = json::parse(body, ec);
        return jsonResponse(200, json::object{{"state", "finished"}, {"status", status},
                                              {"answer", ec ? json::value() : answer}});
    }
    return error(404, "import_not_found", "Bu Idempotency-Key ile başlamış bir aktarım yok.");
}

WebResponse ErpApi::handle(const web::WebRequest& request, const std::string& path, const std::string& query)
{
    auto lease = store_.lease();
    soci::session& sql = *lease;
    std::set<std::string> scopes;
    auto who = authenticate(sql, request, scopes);
    if (auto* refusal = std::get_if<WebResponse>(&who)) return std::move(*refusal);
    const long long keyId = std::get<long long>(who);

    const std::string_view route0 = std::string_view(path).substr(std::string_view(kApiRoot).size());
    constexpr std::string_view kImports = "imports/";
    if (route0.starts_with(kImports) && route0.size() > kImports.size()) {
        if (request.method != "GET" && request.method != "HEAD") {
            auto answer = error(405, "method_not_allowed", "Bu adres yalnızca GET ile kullanılır.");
            answer.headers.emplace_back("Allow", "GET, HEAD");
            return answer;
        }
        return importStatus(sql, keyId, std::string(route0.substr(kImports.size())));
    }
    if (erp::recordKindNamed(route0)) {
        // Imports arrive through startImport(); only other methods end up here.
        auto answer = error(405, "method_not_allowed", "Bu adres yalnızca POST ile kullanılır.");
        answer.headers.emplace_back("Allow", "POST");
        return answer;
    }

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
        if (!scopes.contains("orders:write"))
            return error(403, "insufficient_scope", "Bu anahtarın siparişleri güncelleme yetkisi (orders:write) yok.");
        const auto id = wholeNumber(route.substr(kOrders.size(), route.size() - kOrders.size() - kProgress.size()));
        if (!id || *id == 0) return error(400, "invalid_id", "Sipariş numarası pozitif bir tam sayı olmalı.");
        return orderProgress(sql, keyId, request, path, *id);
    }

    if (request.method != "GET" && request.method != "HEAD") {
        auto answer = error(405, "method_not_allowed", "Bu adres yalnızca GET ile kullanılır.");
        answer.headers.emplace_back("Allow", "GET, HEAD");
        return answer;
    }
    if (!scopes.contains("orders:read"))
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
