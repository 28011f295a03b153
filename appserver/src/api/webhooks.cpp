#include "api/webhooks.hpp"

#include <stdexcept>
#include <vector>

#include <boost/json/serialize.hpp>
#include <soci/soci.h>
#include <sodium.h>

#include "api/orders_feed.hpp"
#include "auth/authenticator.hpp"
#include "store/rows.hpp"
#include "web/http_util.hpp"

namespace durnak::server::api {

namespace {

constexpr std::size_t kMaxUrl = 2000;

void checkUrl(const std::string& url)
{
    const std::string lower = web::asciiLower(url);
    const bool scheme = lower.starts_with("http://") || lower.starts_with("https://");
    bool plain = url.size() <= kMaxUrl;
    for (const unsigned char c : url) plain = plain && c > ' ' && c < 0x7f;
    if (!scheme || !plain || lower.find("://") + 3 >= url.size())
        throw std::invalid_argument("webhook adresi http:// ya da https:// ile başlayan, boşluksuz bir URL olmalı: " +
                                    url);
}

} // namespace

std::string webhookSignature(std::string_view secret, std::int64_t timestamp, std::string_view body)
{
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    const std::string signedPrefix = std::to_string(timestamp) + ".";
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signedPrefix.data()),
                                  signedPrefix.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&state, mac);
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return std::string("sha256=") + hex;
}

std::vector<std::string> plainWebhooks(soci::session& sql)
{
    std::vector<std::string> found;
    soci::rowset<soci::row> rows = sql.prepare << "SELECT id, webhook_url FROM api_keys WHERE revoked_at IS NULL"
                                                  " AND webhook_url IS NOT NULL ORDER BY id";
    for (const auto& row : rows) {
        const std::string url = db::text(row, 1);
        if (web::asciiLower(url).starts_with("http://")) found.push_back("#" + std::to_string(db::integer(row, 0)) + " " + url);
    }
    return found;
}

std::optional<std::string> setWebhook(soci::session& sql, long long keyId, const std::string& url, bool newSecret)
{
    checkUrl(url);
    db::WriteTransaction tx(sql);
    std::string oldUrl;
    soci::indicator urlSet = soci::i_null, found = soci::i_null;
    long long id = 0;
    sql << "SELECT id, webhook_url FROM api_keys WHERE id = :i AND revoked_at IS NULL", soci::into(id, found),
        soci::into(oldUrl, urlSet), soci::use(keyId);
    if (!sql.got_data() || found == soci::i_null)
        throw std::invalid_argument("geçerli bir #" + std::to_string(keyId) + " anahtarı yok");
    std::optional<std::string> secret;
    if (urlSet == soci::i_null || newSecret) secret = "whsec_" + auth::Authenticator::newToken();
    if (urlSet == soci::i_null) {
        sql << "UPDATE api_keys SET webhook_url = :u, webhook_secret = :s,"
               " webhook_after = (SELECT COALESCE(MAX(id), 0) FROM orders) WHERE id = :i",
            soci::use(url), soci::use(*secret), soci::use(keyId);
    } else if (secret) {
        sql << "UPDATE api_keys SET webhook_url = :u, webhook_secret = :s WHERE id = :i", soci::use(url),
            soci::use(*secret), soci::use(keyId);
    } else {
        sql << "UPDATE api_keys SET webhook_url = :u WHERE id = :i", soci::use(url), soci::use(keyId);
    }
    tx.commit();
    return secret;
}

bool clearWebhook(soci::session& sql, long long keyId)
{
    db::WriteTransaction tx(sql);
    soci::statement st = (sql.prepare << "UPDATE api_keys SET webhook_url = NULL, webhook_secret = NULL"
                                         " WHERE id = :i AND webhook_url IS NOT NULL",
                          soci::use(keyId));
    st.execute(true);
    const bool had = st.get_affected_rows() > 0;
    sql << "DELETE FROM webhook_outbox WHERE key_id = :i AND sent_at IS NULL", soci::use(keyId);
    tx.commit();
    return had;
}

int queueNewOrders(soci::session& sql, int limit)
{
    // A plain read first: most rounds find nothing and take no write lock.
    struct Behind {
        long long keyId, after;
    };
    std::vector<Behind> behind;
    {
        soci::rowset<soci::row> rows =
            sql.prepare << "SELECT k.id, k.webhook_after FROM api_keys k WHERE k.webhook_url IS NOT NULL"
                           " AND k.revoked_at IS NULL AND EXISTS (SELECT 1 FROM orders o WHERE o.id > k.webhook_after)";
        for (const auto& r : rows) behind.push_back({db::integer(r, 0), db::integer(r, 1)});
    }
    int queued = 0;
    for (const auto& key : behind) {
        db::WriteTransaction tx(sql);
        const auto page = ordersAfter(sql, key.after, limit);
        // Another server may have queued the same orders meanwhile: only one moves the mark.
        soci::statement move = (sql.prepare << "UPDATE api_keys SET webhook_after = :z WHERE id = :i AND"
                                               " webhook_after = :a AND webhook_url IS NOT NULL",
                                soci::use(page.lastId), soci::use(key.keyId), soci::use(key.after));
        move.execute(true);
        if (move.get_affected_rows() != 1) continue;
        for (const auto& order : page.orders) {
            const long long orderId = order.as_object().at("id").as_int64();
            const std::string body = boost::json::serialize(order);
            sql << "INSERT INTO webhook_outbox (key_id, order_id, body) VALUES (:k, :o, :b)", soci::use(key.keyId),
                soci::use(orderId), soci::use(body);
            ++queued;
        }
        tx.commit();
    }
    return queued;
}

} // namespace durnak::server::api
