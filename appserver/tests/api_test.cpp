// The API of the dealer's business systems through the real server and a real HTTP client
// (libcurl): keys from durnak-admin, refusals, throttling and the orders feed.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include <boost/json.hpp>

#include "domain_fixture.hpp"

namespace durnak::testing {
namespace {

namespace json = boost::json;

struct ApiReply {
    long status = 0;
    std::string body;
    std::string retryAfter;
    json::value json;  // null when the body is no JSON
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* out)
{
    const std::string line(data, size * count);
    if (line.size() > 12 && (line.rfind("Retry-After:", 0) == 0 || line.rfind("retry-after:", 0) == 0)) {
        auto value = line.substr(12);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n ") + 1);
        *static_cast<std::string*>(out) = value;
    }
    return size * count;
}

// GET of an API path; `authorization` is the whole header value (empty: none sent).
ApiReply apiGet(std::uint16_t port, const std::string& path, const std::string& authorization)
{
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    ApiReply reply;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_slist* headers = nullptr;
    if (!authorization.empty()) headers = curl_slist_append(headers, ("Authorization: " + authorization).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.retryAfter);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) throw std::runtime_error(std::string("curl: ") + curl_easy_strerror(result));
    boost::system::error_code ec;
    reply.json = json::parse(reply.body, ec);
    if (ec) reply.json = nullptr;
    return reply;
}

ApiReply apiGetWithKey(std::uint16_t port, const std::string& path, const std::string& key)
{
    return apiGet(port, path, "Bearer " + key);
}

std::string errorCode(const ApiReply& reply)
{
    if (!reply.json.is_object()) return "<no JSON: " + reply.body + ">";
    const auto* error = reply.json.as_object().if_contains("error");
    if (!error || !error->is_object()) return "<no error object>";
    const auto& e = error->as_object();
    if (!e.contains("message") || e.at("message").as_string().empty()) return "<no message>";
    return std::string(e.at("code").as_string());
}

// The key that `api-key create` prints on its last line.
std::string createKey(const std::string& db, const std::string& name, const std::string& scopes)
{
    const std::string out = runAdmin(db, "api-key create --name " + name + " --scope " + scopes);
    std::istringstream lines(out);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    return last;
}

TEST(ErpApiKeys, LifeCycleAndRefusals)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string reader = createKey(server.db, "erp", "orders:read,orders:write");
    const std::string catalogueOnly = createKey(server.db, "katalog", "catalogue:write");
    ASSERT_EQ(reader.size(), 68u) << reader;
    ASSERT_EQ(reader.rfind("drk_", 0), 0u);
    ASSERT_NE(reader, catalogueOnly);

    // Only the hash is stored; the list shows a prefix to tell keys apart.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM api_keys WHERE key_hash = '" + reader + "'"), 0);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM api_keys WHERE prefix = '" + reader.substr(0, 12) + "'"), 1);
    const std::string listed = runAdmin(server.db, "api-key list");
    EXPECT_NE(listed.find(reader.substr(0, 12)), std::string::npos) << listed;
    EXPECT_EQ(listed.find(reader), std::string::npos) << "the list shows a whole key";
    EXPECT_THROW(runAdmin(server.db, "api-key create --name x --scope orders:everything"), std::runtime_error);

    struct Case {
        const char* name;
        std::string authorization;
        long status;
        const char* code;
    };
    const Case cases[] = {
        {"no key", "", 401, "missing_key"},
        {"other scheme", "Basic " + reader, 401, "missing_key"},
        {"unknown key", "Bearer drk_" + std::string(64, '0'), 401, "invalid_key"},
        {"key cut short", "Bearer " + reader.substr(0, 40), 401, "invalid_key"},
        {"key of another scope", "Bearer " + catalogueOnly, 403, "insufficient_scope"},
    };
    for (const auto& c : cases) {
        const auto reply = apiGet(port, "/api/v1/orders", c.authorization);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
    }
    EXPECT_EQ(apiGet(port, "/api/v1/orders", "bearer " + reader).status, 200) << "the scheme is caseless";
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders?limit=1", reader).status, 200);

    const long long id = queryInt(server.db, "SELECT id FROM api_keys WHERE prefix = '" + reader.substr(0, 12) + "'");
    runAdmin(server.db, "api-key revoke " + std::to_string(id));
    const auto revoked = apiGetWithKey(port, "/api/v1/orders", reader);
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(errorCode(revoked), "invalid_key");
    EXPECT_NE(runAdmin(server.db, "api-key list").find("iptal"), std::string::npos);
    EXPECT_THROW(runAdmin(server.db, "api-key revoke " + std::to_string(id)), std::runtime_error);
    // The other key still works as far as its scope goes.
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders", catalogueOnly).status, 403);
}

TEST(ErpApiKeys, FailedAttemptsAreThrottledPerAddress)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    // The sign-in rules: 20 free failures per address, then a pause in which no key is checked.
    for (int i = 0; i < 21; ++i)
        ASSERT_EQ(apiGet(port, "/api/v1/orders", "Bearer drk_" + std::string(64, 'a')).status, 401) << i;
    const auto paused = apiGetWithKey(port, "/api/v1/orders", key);
    EXPECT_EQ(paused.status, 429);
    EXPECT_EQ(errorCode(paused), "too_many_attempts");
    EXPECT_FALSE(paused.retryAfter.empty());
    // The desktop sign-ins of the address keep their own counters.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM signin_throttle WHERE key = 'ip:127.0.0.1'"), 0);
}

// Adds `count` orders of the demo customer, each with two lines.
void addOrders(const std::string& db, int count)
{
    executeSql(db, "INSERT INTO orders (carino, created_at, status, customer_note)"
                   " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(count) +
                       ")"
                       " SELECT 1001, '2026-12-01 10:00:00', 0, 'test ' || i FROM n");
    executeSql(db, "INSERT INTO order_lines (order_id, stokno, qty, balance_qty, unit_price, vat, net_unit_price,"
                   " gross, discount, net, vat_amount)"
                   " SELECT o.id, s.stokno, 2, 2, 10, 20, 9, 20, 2, 18, 3.6 FROM orders o"
                   " CROSS JOIN (SELECT stokno FROM stock ORDER BY stokno LIMIT 2) s"
                   " WHERE o.id NOT IN (SELECT order_id FROM order_lines)");
}

std::vector<long long> storedOrderIds(const std::string& db)
{
    std::vector<long long> ids;
    long long last = 0;
    while (true) {
        const long long next =
            queryInt(db, "SELECT COALESCE(MIN(id), -1) FROM orders WHERE id > " + std::to_string(last));
        if (next < 0) break;
        ids.push_back(next);
        last = next;
    }
    return ids;
}

TEST(ErpApiOrders, PagesThroughEveryOrderOnceInOrder)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    addOrders(server.db, 250);
    const auto stored = storedOrderIds(server.db);
    ASSERT_GE(stored.size(), 250u);

    std::vector<long long> seen;
    std::string cursor = "0";
    int pages = 0;
    for (bool more = true; more; ++pages) {
        ASSERT_LT(pages, 100) << "the feed does not end";
        const auto reply = apiGetWithKey(port, "/api/v1/orders?after=" + cursor + "&limit=100", key);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto& page = reply.json.as_object();
        const auto& orders = page.at("orders").as_array();
        EXPECT_LE(orders.size(), 100u);
        for (const auto& o : orders) {
            const auto& order = o.as_object();
            seen.push_back(order.at("id").as_int64());
            EXPECT_FALSE(order.at("lines").as_array().empty()) << order.at("id");
            EXPECT_FALSE(order.at("customer").as_object().at("code").as_string().empty()) << order.at("id");
        }
        more = page.at("hasMore").as_bool();
        cursor = std::string(page.at("cursor").as_string());
        if (!orders.empty()) {
            EXPECT_EQ(cursor, std::to_string(seen.back()));
        }
    }
    EXPECT_EQ(seen, stored) << "a gap, a repeat or another order";
    EXPECT_EQ(pages, static_cast<int>((stored.size() + 99) / 100));

    // Polling at the end answers nothing and keeps the cursor; a new order comes next, once.
    const auto idle = apiGetWithKey(port, "/api/v1/orders?after=" + cursor, key);
    EXPECT_TRUE(idle.json.at("orders").as_array().empty());
    EXPECT_EQ(idle.json.at("cursor").as_string(), cursor);
    addOrders(server.db, 1);
    const auto fresh = apiGetWithKey(port, "/api/v1/orders?after=" + cursor, key);
    ASSERT_EQ(fresh.json.at("orders").as_array().size(), 1u);
    EXPECT_GT(fresh.json.at("orders").as_array()[0].at("id").as_int64(), seen.back());
}

TEST(ErpApiOrders, OneOrderAndRefusedParameters)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    addOrders(server.db, 3);
    const long long id = queryInt(server.db, "SELECT MAX(id) FROM orders");

    const auto listed = apiGetWithKey(port, "/api/v1/orders?after=" + std::to_string(id - 1) + "&limit=1", key);
    ASSERT_EQ(listed.status, 200);
    const auto one = apiGetWithKey(port, "/api/v1/orders/" + std::to_string(id), key);
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_EQ(one.json, listed.json.at("orders").as_array()[0]) << "the order reads the same both ways";
    const auto& order = one.json.as_object();
    EXPECT_EQ(order.at("lines").as_array().size(), 2u);
    EXPECT_EQ(order.at("statusName").as_string(), "Alındı");
    EXPECT_EQ(order.at("note").as_string(), "test 3");
    EXPECT_TRUE(order.at("delivery").is_null());

    struct Case {
        const char* name;
        std::string path;
        long status;
        const char* code;
    };
    const Case cases[] = {
        {"limit zero", "/api/v1/orders?limit=0", 400, "invalid_limit"},
        {"limit over 500", "/api/v1/orders?limit=501", 400, "invalid_limit"},
        {"limit not a number", "/api/v1/orders?limit=abc", 400, "invalid_limit"},
        {"limit negative", "/api/v1/orders?limit=-1", 400, "invalid_limit"},
        {"cursor not a number", "/api/v1/orders?after=x1", 400, "invalid_cursor"},
        {"cursor negative", "/api/v1/orders?after=-5", 400, "invalid_cursor"},
        {"broken query", "/api/v1/orders?after=%zz", 400, "invalid_query"},
        {"order id not a number", "/api/v1/orders/abc", 400, "invalid_id"},
        {"order id zero", "/api/v1/orders/0", 400, "invalid_id"},
        {"no such order", "/api/v1/orders/999999999", 404, "order_not_found"},
        {"unknown resource", "/api/v1/invoices", 404, "not_found"},
    };
    for (const auto& c : cases) {
        const auto reply = apiGetWithKey(port, c.path, key);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
    }
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders?limit=500", key).status, 200);
}

} // namespace
} // namespace durnak::testing
