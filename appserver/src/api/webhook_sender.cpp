#include "api/webhook_sender.hpp"

#include <chrono>

#include "api/webhooks.hpp"
#include "net/curl_easy.hpp"

namespace durnak::server::api {

namespace {

// The fields of a due row, in the order the query names them.
enum Field { kKeyId, kOrderId, kBody, kUrl, kSecret };

std::size_t discard(char*, std::size_t size, std::size_t count, void*)
{
    return size * count;
}

} // namespace

WebhookSender::WebhookSender(Store& store, OutboxTiming timing, std::chrono::seconds timeout, bool allowPlain)
    : OutboxDelivery(store, "webhook_outbox", [&] {
          timing.lease = 2 * timeout;
          return timing;
      }()),
      timeout_(timeout),
      allowPlain_(allowPlain)
{
}

WebhookSender::~WebhookSender()
{
    stop();
}

void WebhookSender::beforeRound(soci::session& sql)
{
    queueNewOrders(sql);
}

std::string WebhookSender::dueQuery() const
{
    return "SELECT w.id, w.attempts, w.next_attempt_at, w.key_id, w.order_id, w.body, k.webhook_url,"
           " k.webhook_secret FROM webhook_outbox w JOIN api_keys k ON k.id = w.key_id"
           " WHERE w.sent_at IS NULL AND w.next_attempt_at <= :now AND k.webhook_url IS NOT NULL"
           " AND k.revoked_at IS NULL ORDER BY w.id LIMIT :n";
}

std::string WebhookSender::deliver(const OutboxItem& item, const std::atomic<bool>& cancel)
{
    const auto curl = net::newCurlHandle(cancel);
    if (!curl) return "curl_easy_init failed";
    const std::string& body = item.fields[kBody];
    const auto timestamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    curl_slist* list = nullptr;
    for (const std::string& header :
         {std::string("Content-Type: application/json; charset=utf-8"), std::string("X-Durnak-Event: order.created"),
          "X-Durnak-Delivery: " + std::to_string(item.id), "X-Durnak-Timestamp: " + std::to_string(timestamp),
          "X-Durnak-Signature: " + webhookSignature(item.fields[kSecret], timestamp, body), std::string("Expect:")})
        list = curl_slist_append(list, header.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);
    char error[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, item.fields[kUrl].c_str());
    // An http:// receiver added while the server runs is refused like one found at start.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, allowPlain_ ? "http,https" : "https");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout_.count()));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) return net::curlFailure(rc, error);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return "HTTP " + std::to_string(status);
    return {};
}

std::string WebhookSender::describe(const OutboxItem& item) const
{
    return "webhook: sipariş " + item.fields[kOrderId] + ", API anahtarı #" + item.fields[kKeyId] + " (teslimat " +
           std::to_string(item.id) + ")";
}

std::string WebhookSender::receiverOf(const OutboxItem& item) const
{
    return item.fields[kKeyId];
}

} // namespace durnak::server::api
