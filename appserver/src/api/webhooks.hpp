#pragma once

// Orders pushed to the dealer's business systems instead of polled: a key may name a webhook
// URL, and every order stored after that is POSTed to it as the orders feed shows it, through
// webhook_outbox (api/webhook_sender.hpp delivers). Each body is signed with the key's
// webhook secret, "whsec_" and 64 hexadecimal digits, shown once when it is made:
//   X-Durnak-Timestamp: <unix seconds>
//   X-Durnak-Signature: sha256=<hex HMAC-SHA256(secret, timestamp + "." + body)>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace soci {
class session;
}

namespace durnak::server::api {

// The signature header's value for a body sent at `timestamp`.
std::string webhookSignature(std::string_view secret, std::int64_t timestamp, std::string_view body);

// Sets the URL of key `keyId` (std::invalid_argument, Turkish text, for anything but an
// http(s) URL or a key not in force). A key that had no webhook starts with the orders
// stored after now and gets a new secret, which is returned (the only time it is seen);
// `newSecret` makes a new one for a key that has one. Otherwise only the URL changes and
// the orders waiting go to the new one.
std::optional<std::string> setWebhook(soci::session& sql, long long keyId, const std::string& url, bool newSecret);

// Stops the key's webhook; what waited in its outbox is dropped. False when it had none.
bool clearWebhook(soci::session& sql, long long keyId);

// The webhooks of live keys that go out in clear (http://), as "#key URL".
std::vector<std::string> plainWebhooks(soci::session& sql);

// Puts the orders stored since the last call into the outbox of every key with a webhook,
// up to `limit` per key; the number queued. Safe with several servers on one database.
int queueNewOrders(soci::session& sql, int limit = 100);

} // namespace durnak::server::api
