// The API of the dealer's business systems through the real server and a real HTTP client
// (libcurl): keys from durnak-admin, refusals, throttling, the orders feed and the order
// progress the ERP reports.

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include "domain_fixture.hpp"
#include "loopback_socket.hpp"
#include "script_sink.hpp"
#include "web_test_support.hpp"

namespace durnak::testing {
namespace {

namespace json = boost::json;

// Outcome of one HTTP exchange as the tests read it: the status libcurl reports, the raw body, the
// Retry-After header value, and the body parsed as JSON.
struct ApiReply {
    long status = 0;
    std::string body;
    // Filled by collectHeader; stays empty when the response has no Retry-After line in one of the
    // two spellings it looks for.
    std::string retryAfter;
    json::value json;  // null when the body is no JSON
};

// libcurl write callback: appends each chunk to the std::string given as CURLOPT_WRITEDATA, so a
// body that arrives in several pieces ends up whole. Returning exactly size * count tells libcurl
// every byte was taken; any other value would make the transfer fail.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl header callback, called once per header line, including the status line and the blank
// line that ends the headers. Only a line starting with "Retry-After:" or "retry-after:" is kept;
// other capitalisations are passed over.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* out)
{
    const std::string line(data, size * count);
    // 12 is the length of "Retry-After:", so the size check asks for at least one character after
    // the colon. Example: "Retry-After: 30\r\n" gives " 30\r\n" after substr, then "30" after both
    // trims.
    if (line.size() > 12 && (line.rfind("Retry-After:", 0) == 0 || line.rfind("retry-after:", 0) == 0)) {
        auto value = line.substr(12);
        value.erase(0, value.find_first_not_of(' '));
        // Trims trailing CR, LF and spaces. When nothing but blanks was left, find_last_not_of
        // gives npos, npos + 1 wraps to 0, and the whole string is erased, leaving an empty value.
        value.erase(value.find_last_not_of("\r\n ") + 1);
        *static_cast<std::string*>(out) = value;
    }
    // Every header line is reported as consumed, matched or not, or libcurl would abort the
    // transfer.
    return size * count;
}

// One request to an API path; `authorization` is the whole header value (empty: none sent).
ApiReply apiRequest(std::uint16_t port, const std::string& method, const std::string& path,
                    const std::string& authorization, const std::string* body = nullptr,
                    const std::string& idempotencyKey = "", const std::string& contentType = "application/json")
{
    // Each call uses its own easy handle, so no connection is reused between requests; a test that
    // counts per-address attempts sees one fresh connection per request.
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl_easy_init failed");
    ApiReply reply;
    // Always the IPv4 loopback address; only the port and the path vary.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    curl_slist* headers = nullptr;
    // An empty authorization sends no header at all, which is how the tables below express the "no
    // key" case.
    if (!authorization.empty()) headers = curl_slist_append(headers, ("Authorization: " + authorization).c_str());
    if (!idempotencyKey.empty()) headers = curl_slist_append(headers, ("Idempotency-Key: " + idempotencyKey).c_str());
    // Content-Type is sent only with a body. The size is passed explicitly so libcurl does not
    // measure the data with strlen, and the caller's string has to stay alive until
    // curl_easy_perform returns.
    if (body) {
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    // The verb comes from CURLOPT_CUSTOMREQUEST; a GET passes no body, so nothing is posted with
    // it.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.retryAfter);
    // Ten minutes, long enough for the large imports below, which run through this same function.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 600L);
    const CURLcode result = curl_easy_perform(curl);
    // The status is read before the transport result is checked; after a transport failure it may
    // be 0, but the function throws below in that case.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    // The header list and the handle are released before any throw, so a failing request leaks
    // neither.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Only transport failures throw. HTTP error statuses return normally, so the tests can check
    // the status and the error body.
    if (result != CURLE_OK) throw std::runtime_error(std::string("curl: ") + curl_easy_strerror(result));
    boost::system::error_code ec;
    // The error_code overload does not throw. A body that is not JSON, an empty one included,
    // leaves json null for the checks that follow.
    reply.json = json::parse(reply.body, ec);
    if (ec) reply.json = nullptr;
    return reply;
}

// GET with a whole Authorization value, so tests can send other schemes or malformed values.
ApiReply apiGet(std::uint16_t port, const std::string& path, const std::string& authorization)
{
    return apiRequest(port, "GET", path, authorization);
}

// GET with a key in the Bearer scheme, the form every accepted request uses.
ApiReply apiGetWithKey(std::uint16_t port, const std::string& path, const std::string& key)
{
    return apiGet(port, path, "Bearer " + key);
}

// Returns the code of the {"error": {"code", "message"}} envelope. Any other shape gives a
// bracketed description starting with '<', and the hostile-import test relies on that first
// character to spot non-JSON errors.
std::string errorCode(const ApiReply& reply)
{
    if (!reply.json.is_object()) return "<no JSON: " + reply.body + ">";
    const auto* error = reply.json.as_object().if_contains("error");
    if (!error || !error->is_object()) return "<no error object>";
    const auto& e = error->as_object();
    // A missing or empty message also counts as no envelope, so an expected code matches only when
    // the reply also carries a message.
    if (!e.contains("message") || e.at("message").as_string().empty()) return "<no message>";
    return std::string(e.at("code").as_string());
}

// The key that `api-key create` prints on its last line.
std::string createKey(const std::string& db, const std::string& name, const std::string& scopes)
{
    // Runs the admin tool against the test database; scopes is a comma-separated list passed as
    // one argument.
    const std::string out = runAdmin(db, "api-key create --name " + name + " --scope " + scopes);
    std::istringstream lines(out);
    std::string line, last;
    // Blank lines are skipped, so a trailing newline does not turn the key into an empty string.
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    return last;
}

// Creating, listing and revoking keys through the admin tool, and the 401 and 403 answers of the
// web API to each kind of bad credential.
TEST(ErpApiKeys, LifeCycleAndRefusals)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string reader = createKey(server.db, "erp", "orders:read,orders:write");
    const std::string catalogueOnly = createKey(server.db, "katalog", "catalogue:write");
    // 68 characters: the "drk_" prefix checked next, plus 64 more, the same shape the unknown-key
    // case below builds with 64 zeros.
    ASSERT_EQ(reader.size(), 68u) << reader;
    ASSERT_EQ(reader.rfind("drk_", 0), 0u);
    ASSERT_NE(reader, catalogueOnly);

    // Only the hash is stored; the list shows a prefix to tell keys apart.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM api_keys WHERE key_hash = '" + reader + "'"), 0);
    // The first 12 characters, "drk_" plus 8, are kept as a prefix, and they single out exactly
    // one row for this key.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM api_keys WHERE prefix = '" + reader.substr(0, 12) + "'"), 1);
    const std::string listed = runAdmin(server.db, "api-key list");
    EXPECT_NE(listed.find(reader.substr(0, 12)), std::string::npos) << listed;
    // The list may show the prefix but never the whole secret.
    EXPECT_EQ(listed.find(reader), std::string::npos) << "the list shows a whole key";
    // An unknown scope makes the admin tool fail, which runAdmin reports by throwing
    // std::runtime_error.
    EXPECT_THROW(runAdmin(server.db, "api-key create --name x --scope orders:everything"), std::runtime_error);

    // Each case sends one Authorization value and expects both a status and an error code, so a
    // right status with the wrong reason still fails.
    struct Case {
        const char* name;
        std::string authorization;
        long status;
        const char* code;
    };
    // A scheme other than Bearer counts as no key (missing_key). A correctly prefixed but cut or
    // unknown key is invalid_key. A valid key without orders:read is 403 insufficient_scope, not
    // 401.
    const Case cases[] = {
        {"no key", "", 401, "missing_key"},
        {"other scheme", "Basic " + reader, 401, "missing_key"},
        {"unknown key", "Bearer drk_" + std::string(64, '0'), 401, "invalid_key"},
        {"key cut short", "Bearer " + reader.substr(0, 40), 401, "invalid_key"},
        {"key of another scope", "Bearer " + catalogueOnly, 403, "insufficient_scope"},
    };
    // Each case is checked on the same endpoint; failures go by address, and these five stay below
    // the throttling limit tested later.
    for (const auto& c : cases) {
        const auto reply = apiGet(port, "/api/v1/orders", c.authorization);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
    }
    // "bearer" in lower case is accepted as the same scheme.
    EXPECT_EQ(apiGet(port, "/api/v1/orders", "bearer " + reader).status, 200) << "the scheme is caseless";
    // limit=1 is the smallest accepted page size.
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders?limit=1", reader).status, 200);

    // The key's row id is found through its prefix, since the admin tool revokes by id.
    const long long id = queryInt(server.db, "SELECT id FROM api_keys WHERE prefix = '" + reader.substr(0, 12) + "'");
    runAdmin(server.db, "api-key revoke " + std::to_string(id));
    const auto revoked = apiGetWithKey(port, "/api/v1/orders", reader);
    // A revoked key gets the same 401 invalid_key as a key that never existed, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(revoked.status, 401);
    EXPECT_EQ(errorCode(revoked), "invalid_key");
    // The list still shows the revoked key, marked with the word searched for here.
    EXPECT_NE(runAdmin(server.db, "api-key list").find("iptal"), std::string::npos);
    // Revoking an already revoked key makes the admin tool fail.
    EXPECT_THROW(runAdmin(server.db, "api-key revoke " + std::to_string(id)), std::runtime_error);
    // The other key still works as far as its scope goes.
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders", catalogueOnly).status, 403);
}

// Too many failed key checks from one address pause every API request from it, valid keys
// included, without touching the desktop sign-in counters.
TEST(ErpApiKeys, FailedAttemptsAreThrottledPerAddress)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    // The sign-in rules: 20 free failures per address, then a pause in which no key is checked.
    for (int i = 0; i < 21; ++i)
        ASSERT_EQ(apiGet(port, "/api/v1/orders", "Bearer drk_" + std::string(64, 'a')).status, 401) << i;
    // After 21 failures even the valid key is answered 429, which shows the pause is checked
    // before the key is.
    const auto paused = apiGetWithKey(port, "/api/v1/orders", key);
    EXPECT_EQ(paused.status, 429);
    EXPECT_EQ(errorCode(paused), "too_many_attempts");
    // The pause announces its length in Retry-After, captured by collectHeader.
    EXPECT_FALSE(paused.retryAfter.empty());
    // The desktop sign-ins of the address keep their own counters.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM signin_throttle WHERE key = 'ip:127.0.0.1'"), 0);
}

// Adds `count` orders of the demo customer, each with two lines.
void addOrders(const std::string& db, int count)
{
    // A recursive CTE yields 1..count, so this adds count orders for customer 1001 with status 0
    // and the note "test i". With count 3, the newest order gets "test 3", which a later test
    // expects.
    executeSql(db, "INSERT INTO orders (carino, created_at, status, customer_note)"
                   " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(count) +
                       ")"
                       " SELECT 1001, '2026-12-01 10:00:00', 0, 'test ' || i FROM n");
    // Gives every order still without lines two lines, one for each of the two lowest stock
    // numbers: qty 2, balance 2. Orders that already had lines are left alone, so repeated calls
    // only fill the new orders.
    executeSql(db, "INSERT INTO order_lines (order_id, stokno, qty, balance_qty, unit_price, vat, net_unit_price,"
                   " gross, discount, net, vat_amount)"
                   " SELECT o.id, s.stokno, 2, 2, 10, 20, 9, 20, 2, 18, 3.6 FROM orders o"
                   " CROSS JOIN (SELECT stokno FROM stock ORDER BY stokno LIMIT 2) s"
                   " WHERE o.id NOT IN (SELECT order_id FROM order_lines)");
}

// Walks the order ids in ascending order, one query per id: each step asks for the smallest id
// above the last one, and COALESCE turns "none left" into -1, which ends the loop. Starting from 0
// assumes positive ids.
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

// Reads the whole orders feed in pages of 100 and checks each order appears once, in id order, and
// that polling at the end then picks up exactly the new order.
TEST(ErpApiOrders, PagesThroughEveryOrderOnceInOrder)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    addOrders(server.db, 250);
    const auto stored = storedOrderIds(server.db);
    // At least 250, because the demo database may already hold orders of its own.
    ASSERT_GE(stored.size(), 250u);

    std::vector<long long> seen;
    // Cursor "0" asks for everything after id 0, the start of the feed.
    std::string cursor = "0";
    int pages = 0;
    for (bool more = true; more; ++pages) {
        // A feed that never reports hasMore=false would otherwise loop forever; 100 pages is far
        // more than 250-odd orders need.
        ASSERT_LT(pages, 100) << "the feed does not end";
        const auto reply = apiGetWithKey(port, "/api/v1/orders?after=" + cursor + "&limit=100", key);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const auto& page = reply.json.as_object();
        const auto& orders = page.at("orders").as_array();
        // A page never holds more orders than the limit asked for.
        EXPECT_LE(orders.size(), 100u);
        for (const auto& o : orders) {
            const auto& order = o.as_object();
            seen.push_back(order.at("id").as_int64());
            // Every order comes with its lines and the customer's code, since addOrders gave each
            // order two lines.
            EXPECT_FALSE(order.at("lines").as_array().empty()) << order.at("id");
            EXPECT_FALSE(order.at("customer").as_object().at("code").as_string().empty()) << order.at("id");
        }
        // The next request goes on from the cursor the page returned, not from an id the client
        // worked out itself.
        more = page.at("hasMore").as_bool();
        cursor = std::string(page.at("cursor").as_string());
        if (!orders.empty()) {
            // A non-empty page moves the cursor to its last id; the empty-page case is checked
            // after the loop.
            EXPECT_EQ(cursor, std::to_string(seen.back()));
        }
    }
    // Comparing with the stored ids as a whole catches a gap, a repeat and a wrong order all at
    // once.
    EXPECT_EQ(seen, stored) << "a gap, a repeat or another order";
    // Pages are ceil(n / 100): 253 orders give (253 + 99) / 100 = 3 pages. So when the count is a
    // multiple of 100, the last full page already reports hasMore=false rather than leading to an
    // extra empty page.
    EXPECT_EQ(pages, static_cast<int>((stored.size() + 99) / 100));

    // Polling at the end answers nothing and keeps the cursor; a new order comes next, once.
    const auto idle = apiGetWithKey(port, "/api/v1/orders?after=" + cursor, key);
    // Without a limit the default page size applies; at the end of the feed it returns no orders
    // and the same cursor.
    EXPECT_TRUE(idle.json.at("orders").as_array().empty());
    EXPECT_EQ(idle.json.at("cursor").as_string(), cursor);
    // The order added now gets an id above every order seen, so the kept cursor reaches it on the
    // next poll.
    addOrders(server.db, 1);
    const auto fresh = apiGetWithKey(port, "/api/v1/orders?after=" + cursor, key);
    ASSERT_EQ(fresh.json.at("orders").as_array().size(), 1u);
    EXPECT_GT(fresh.json.at("orders").as_array()[0].at("id").as_int64(), seen.back());
}

// One order read on its own matches the same order in the feed, and each bad path or parameter
// gets its own status and code.
TEST(ErpApiOrders, OneOrderAndRefusedParameters)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read");
    addOrders(server.db, 3);
    // The newest of the three orders, whose note is "test 3".
    const long long id = queryInt(server.db, "SELECT MAX(id) FROM orders");

    // after = id - 1 with limit 1 returns exactly the newest order, in the form the feed uses.
    const auto listed = apiGetWithKey(port, "/api/v1/orders?after=" + std::to_string(id - 1) + "&limit=1", key);
    ASSERT_EQ(listed.status, 200);
    const auto one = apiGetWithKey(port, "/api/v1/orders/" + std::to_string(id), key);
    ASSERT_EQ(one.status, 200) << one.body;
    // The whole JSON of the single-order endpoint must equal the feed entry.
    EXPECT_EQ(one.json, listed.json.at("orders").as_array()[0]) << "the order reads the same both ways";
    const auto& order = one.json.as_object();
    EXPECT_EQ(order.at("lines").as_array().size(), 2u);
    // Status 0, as addOrders stores it, is reported by its display name.
    EXPECT_EQ(order.at("statusName").as_string(), "Alındı");
    EXPECT_EQ(order.at("note").as_string(), "test 3");
    // addOrders sets no delivery, so the field is present and null.
    EXPECT_TRUE(order.at("delivery").is_null());

    struct Case {
        const char* name;
        std::string path;
        long status;
        const char* code;
    };
    // Limits run from 1 to 500: 0, 501, negatives and non-numbers are refused, and 500 itself is
    // accepted below. Cursors must be non-negative numbers, and a bad percent escape fails the
    // whole query.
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
        {"unknown resource", "/api/v1/products", 404, "not_found"},
        {"an import read with GET", "/api/v1/invoices", 405, "method_not_allowed"},
    };
    // Every case uses the same valid key, so only the path or the parameters decide the answer.
    for (const auto& c : cases) {
        const auto reply = apiGetWithKey(port, c.path, key);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
    }
    // The upper bound 500 is inclusive.
    EXPECT_EQ(apiGetWithKey(port, "/api/v1/orders?limit=500", key).status, 200);
}


// The order the ERP reports on: one of two lines of 2 each, as addOrders makes them.
struct ProgressOrder {
    // The two lines of one order: firstLine holds the lower order_lines id, secondLine the higher.
    long long id = 0, firstLine = 0, secondLine = 0;
    // The write endpoint for this order's progress reports.
    std::string path() const { return "/api/v1/orders/" + std::to_string(id) + "/progress"; }
};

// Because addOrders only gives lines to orders that have none, the newest order has exactly two
// lines; MIN and MAX of their ids tell them apart.
ProgressOrder addProgressOrder(const std::string& db)
{
    addOrders(db, 1);
    ProgressOrder order;
    order.id = queryInt(db, "SELECT MAX(id) FROM orders");
    order.firstLine = queryInt(db, "SELECT MIN(id) FROM order_lines WHERE order_id = " + std::to_string(order.id));
    order.secondLine = queryInt(db, "SELECT MAX(id) FROM order_lines WHERE order_id = " + std::to_string(order.id));
    return order;
}

// A progress report with a key in the Bearer scheme, plus an Idempotency-Key header when one is
// given.
ApiReply postProgress(std::uint16_t port, const std::string& key, const ProgressOrder& order, const std::string& body,
                      const std::string& idempotencyKey = "")
{
    return apiRequest(port, "POST", order.path(), "Bearer " + key, &body, idempotencyKey);
}

std::string lineReport(long long line, const std::string& quantities)
{
    return "{\"lineId\":" + std::to_string(line) + "," + quantities + "}";
}

// Delivered and open quantity of an order line in the open balances the desktop client reads;
// nullopt when the line is not among them.
std::optional<std::pair<double, double>> openBalance(std::uint16_t port, long long line)
{
    // Asks the desktop protocol for the demo customer's open balances; the last returned value is
    // the table.
    auto balances = callMethod(port, "BakiyelerVer2", {protocol::Value(kDemoCustomer)}).back().takeTable();
    const int lineColumn = balances.columnIndex("STOKHAR_NO");
    const int delivered = balances.columnIndex("TESLIMEDILEN");
    const int open = balances.columnIndex("KALAN");
    // columnIndex gives -1 for a column the table lacks.
    EXPECT_TRUE(lineColumn >= 0 && delivered >= 0 && open >= 0);
    // The first row whose line number matches gives the pair; if no row matches, the line is not
    // open.
    for (std::size_t r = 0; r < balances.rowCount(); ++r)
        if (balances.intAt(r, lineColumn) == line)
            return std::pair{balances.realAt(r, delivered), balances.realAt(r, open)};
    return std::nullopt;
}

// A desktop-protocol connection that is signed in and registered on a notification channel, so the
// test can wait for the pushes sent after each write. The register step is acknowledged before the
// client is returned.
std::unique_ptr<TestClient> pushChannel(std::uint16_t port)
{
    auto client = std::make_unique<TestClient>(port);
    rememberToken(port, 3, client->hello(signedInHello(port, 3)));
    client->send({{"op", "register"}, {"channel", "DurnakOto"}, {"managerId", "DurnakOtoId"}, {"callback", "DurnakOto"}});
    client->expect(protocol::op::Ack);
    return client;
}

// Reports move one order through four states by name and one by number, with a push per change;
// then line quantities, where a repeated report leaves the state as it was and a later one keeps
// what it does not name.
TEST(ErpApiProgress, MovesAnOrderThroughItsStatesAndTheBalancesFollow)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read,orders:write");
    const auto order = addProgressOrder(server.db);
    // The channel is on the desktop port (server.port()); the reports go to the web port.
    auto channel = pushChannel(server.port());
    const std::string statusOf = "SELECT status FROM orders WHERE id = " + std::to_string(order.id);

    // Each display name with the number stored for it. The stored numbers do not follow the list
    // order: the second state is stored as 5, for example.
    const std::pair<const char*, int> states[] = {
        {"Onaylandı", 1}, {"Görüldü", 5}, {"Parçalı Hazırlandı", 2}, {"Hazırlandı", 4}};
    for (const auto& [name, stored] : states) {
        const auto reply = postProgress(port, key, order, std::string("{\"status\":\"") + name + "\"}");
        ASSERT_EQ(reply.status, 200) << name << ": " << reply.body;
        // The answer echoes the state as its display name, and the row then holds the stored
        // number.
        EXPECT_EQ(reply.json.at("statusName").as_string(), name);
        EXPECT_EQ(queryInt(server.db, statusOf), stored) << name;
        // The running clients reload what they show.
        const auto notify = channel->expect(protocol::op::Notify);
        EXPECT_NE(boost::json::serialize(notify.json.at("payload")).find("siparis"), std::string::npos) << name;
        channel->send({{"op", "ack"}, {"value", true}});
    }
    // By number too.
    ASSERT_EQ(postProgress(port, key, order, "{\"status\":1}").status, 200);
    EXPECT_EQ(queryInt(server.db, statusOf), 1);
    // This change pushes a notification too, which must be taken off the channel before later
    // reads on it.
    channel->expect(protocol::op::Notify);
    channel->send({{"op", "ack"}, {"value", true}});

    // One of two delivered on the first line, the second line cancelled whole.
    const std::string partial = "{\"status\":\"Parçalı Hazırlandı\",\"lines\":[" +
                                lineReport(order.firstLine, "\"deliveredQty\":1") + "," +
                                lineReport(order.secondLine, "\"cancelledQty\":2") + "]}";
    const auto first = postProgress(port, key, order, partial);
    ASSERT_EQ(first.status, 200) << first.body;
    const auto& lines = first.json.at("lines").as_array();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("deliveredQty").to_number<double>(), 1);
    EXPECT_EQ(lines[0].at("balanceQty").to_number<double>(), 1);
    EXPECT_EQ(lines[1].at("balanceQty").to_number<double>(), 0);
    // The desktop view follows: 1 delivered and 1 open on the first line, and the second line no
    // longer listed because nothing is left open on it.
    const auto firstBalance = openBalance(server.port(), order.firstLine);
    ASSERT_TRUE(firstBalance);
    EXPECT_EQ(firstBalance->first, 1);
    EXPECT_EQ(firstBalance->second, 1);
    EXPECT_FALSE(openBalance(server.port(), order.secondLine)) << "a cancelled line is still open";

    // The same report again leaves the same state; a later one keeps what it does not name.
    const auto again = postProgress(port, key, order, partial);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.json, first.json);
    // A report without a status, raising the first line to delivered 2: its balance drops to 0,
    // the second line's earlier cancellation stays, and the order keeps stored status 2 from the
    // partial report.
    ASSERT_EQ(postProgress(port, key, order, "{\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":2") + "]}")
                  .status,
              200);
    EXPECT_FALSE(openBalance(server.port(), order.firstLine)) << "fully delivered but still open";
    // ROUND(x * 1000) turns the real balance into an integer for queryInt: a balance of 0 gives 0.
    EXPECT_EQ(queryInt(server.db, "SELECT ROUND(balance_qty * 1000) FROM order_lines WHERE id = " +
                                      std::to_string(order.secondLine)),
              0);
    EXPECT_EQ(queryInt(server.db, statusOf), 2);
}

// An Idempotency-Key replays the first stored answer without writing again; the same key with
// another body, an over-long key and keys of another API key each behave in their own way.
TEST(ErpApiProgress, AnIdempotencyKeyReplaysTheFirstAnswer)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:write");
    const std::string other = createKey(server.db, "erp2", "orders:write");
    const auto order = addProgressOrder(server.db);
    // Delivered quantity times 1000, rounded, so queryInt can compare it: 2 delivered reads as
    // 2000.
    const std::string deliveredOf =
        "SELECT ROUND(delivered_qty * 1000) FROM order_lines WHERE id = " + std::to_string(order.firstLine);
    const std::string one = "{\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":1") + "]}";
    const std::string two = "{\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":2") + "]}";

    // Delivered 1 under the key, then delivered 2 without any key, so the row ends at 2000 before
    // the retry.
    const auto first = postProgress(port, key, order, one, "teslimat-1");
    ASSERT_EQ(first.status, 200) << first.body;
    ASSERT_EQ(postProgress(port, key, order, two).status, 200);
    EXPECT_EQ(queryInt(server.db, deliveredOf), 2000);

    // A retry of the first request answers as the first time and does not write again.
    const auto replay = postProgress(port, key, order, one, "teslimat-1");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.body, first.body);
    EXPECT_EQ(queryInt(server.db, deliveredOf), 2000);

    // The same key with a different body is refused with 422 rather than replayed.
    const auto reused = postProgress(port, key, order, two, "teslimat-1");
    EXPECT_EQ(reused.status, 422);
    EXPECT_EQ(errorCode(reused), "idempotency_key_reused");
    // Refusals are answers too: the same refused request under its key is refused the same way.
    const std::string tooMuch = "{\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":3") + "]}";
    // Delivering 3 of 2 ordered is refused, and the refusal is stored too: the retry returns the
    // identical body.
    const auto refused = postProgress(port, key, order, tooMuch, "teslimat-2");
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(postProgress(port, key, order, tooMuch, "teslimat-2").body, refused.body);

    // Keys belong to their API key: another caller's same key is a request of its own.
    ASSERT_EQ(postProgress(port, other, order, one, "teslimat-1").status, 200);
    EXPECT_EQ(queryInt(server.db, deliveredOf), 1000);
    // A key of 201 characters is refused as malformed, before any replay lookup.
    const auto tooLong = postProgress(port, key, order, one, std::string(201, 'k'));
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(errorCode(tooLong), "invalid_idempotency_key");
}

// Every refused progress report, whether for its body, its path, its key or its size, leaves the
// order exactly as it was.
TEST(ErpApiProgress, RefusedReportsChangeNothing)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "erp", "orders:read,orders:write");
    const std::string reader = createKey(server.db, "okuyucu", "orders:read");
    const auto order = addProgressOrder(server.db);
    const auto elsewhere = addProgressOrder(server.db);
    // Wraps one line entry in a report that has only lines.
    const auto line = [](long long id, const std::string& quantities) {
        return "{\"lines\":[" + lineReport(id, quantities) + "]}";
    };
    const std::string id = std::to_string(order.id);
    // Packs the order's state into one integer: status × 100,000,000 + delivered × 10,000,000 +
    // balance × 1,000. A fresh order has status 0, delivered 0 and balances 2 + 2 = 4, giving
    // 4,000; a change to any of the three changes the number.
    const std::string state = "SELECT (SELECT status FROM orders WHERE id = " + id + ") * 100000000 +"
                              " (SELECT ROUND(SUM(delivered_qty) * 10000000) + ROUND(SUM(balance_qty) * 1000)"
                              " FROM order_lines WHERE order_id = " + id + ")";
    const long long before = queryInt(server.db, state);

    struct Case {
        const char* name;
        std::string body;
        long status;
        const char* code;
    };
    // Semantic faults such as unknown states, bad quantities or foreign lines get 422; faults of
    // form such as a missing lineId, unknown fields, an empty report or non-JSON get 400. The case
    // with a valid status and a good line before a bad one shows that a report is applied whole or
    // not at all.
    const Case cases[] = {
        {"unknown state", "{\"status\":\"Kayboldu\"}", 422, "unknown_status"},
        {"state number out of range", "{\"status\":9}", 422, "unknown_status"},
        {"delivered beyond ordered", line(order.firstLine, "\"deliveredQty\":3"), 422, "quantity_exceeds_ordered"},
        {"delivered and cancelled beyond ordered", line(order.firstLine, "\"deliveredQty\":1,\"cancelledQty\":1.5"),
         422, "quantity_exceeds_ordered"},
        {"negative quantity", line(order.firstLine, "\"cancelledQty\":-1"), 422, "invalid_quantity"},
        {"quantity as text", line(order.firstLine, "\"deliveredQty\":\"1\""), 422, "invalid_quantity"},
        {"line of another order", line(elsewhere.firstLine, "\"deliveredQty\":1"), 422, "unknown_line"},
        {"no such line", line(999999999, "\"deliveredQty\":1"), 422, "unknown_line"},
        {"line twice", "{\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":1") + "," +
                           lineReport(order.firstLine, "\"deliveredQty\":2") + "]}",
         422, "duplicate_line"},
        // A good line before a bad one is not stored either.
        {"good line then bad", "{\"status\":1,\"lines\":[" + lineReport(order.firstLine, "\"deliveredQty\":1") + "," +
                                   lineReport(order.secondLine, "\"deliveredQty\":5") + "]}",
         422, "quantity_exceeds_ordered"},
        {"line without id", "{\"lines\":[{\"deliveredQty\":1}]}", 400, "invalid_line_id"},
        {"lines not a list", "{\"lines\":{}}", 400, "invalid_lines"},
        {"unknown field", "{\"status\":1,\"durum\":1}", 400, "unknown_field"},
        {"nothing reported", "{}", 400, "empty_progress"},
        {"not JSON", "status=1", 400, "invalid_json"},
        {"JSON but no object", "[1]", 400, "invalid_json"},
    };
    // Every case is followed by a check of the packed state against the value taken before the
    // first one.
    for (const auto& c : cases) {
        const auto reply = postProgress(port, key, order, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
        EXPECT_EQ(queryInt(server.db, state), before) << c.name;
    }

    // A valid report body, so only the path, the key or the method decides each answer below.
    const std::string body = "{\"status\":1}";
    struct PathCase {
        const char* name;
        std::string method, path, key;
        long status;
        const char* code;
    };
    // A read-only key gets 403 on the write endpoint, and GET on it gets 405, not a read of the
    // progress.
    const PathCase paths[] = {
        {"no such order", "POST", "/api/v1/orders/999999999/progress", key, 404, "order_not_found"},
        {"order id not a number", "POST", "/api/v1/orders/x/progress", key, 400, "invalid_id"},
        {"read-only key", "POST", order.path(), reader, 403, "insufficient_scope"},
        {"read instead of write", "GET", order.path(), key, 405, "method_not_allowed"},
    };
    for (const auto& c : paths) {
        // GET goes without a body; the other methods carry the valid report.
        const auto reply = apiRequest(port, c.method, c.path, "Bearer " + c.key, c.method == "GET" ? nullptr : &body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(errorCode(reply), c.code) << c.name;
    }

    // A body past the limit is refused before it is read whole, still as a JSON error.
    const std::string huge = "{\"status\":1,\"lines\":[" + std::string(200 * 1024, ' ') + "]}";
    const auto tooLarge = postProgress(port, key, order, huge);
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_EQ(errorCode(tooLarge), "body_too_large");
    EXPECT_EQ(queryInt(server.db, state), before);
}

// A webhook receiver that checks each signature as docs/api.yaml tells an integrator to, and
// leaves what it got as one JSON file. With a delay it answers that much later (the record is
// written first, so a delivery cut off meanwhile still shows).
constexpr const char* kWebhookReceiver = R"PY(
import hashlib, hmac, json, os, sys, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

port, folder, secret, delay = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])

class Receive(BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        timestamp = self.headers.get("X-Durnak-Timestamp", "")
        expected = "sha256=" + hmac.new(secret.encode(), timestamp.encode() + b"." + body, hashlib.sha256).hexdigest()
        record = {
            "path": self.path,
            "event": self.headers.get("X-Durnak-Event", ""),
            "delivery": self.headers.get("X-Durnak-Delivery", ""),
            "valid": hmac.compare_digest(expected, self.headers.get("X-Durnak-Signature", ""))
                     and abs(time.time() - int(timestamp or 0)) < 300,
            "body": body.decode("utf-8"),
        }
        name = os.path.join(folder, "%d.json" % time.time_ns())
        with open(name + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.rename(name + ".tmp", name)
        time.sleep(delay)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass

server = ThreadingHTTPServer(("127.0.0.1", port), Receive)
print("ready", flush=True)
server.serve_forever()
)PY";

// Runs the Python receiver through ScriptSink. Each delivery is written to a .tmp file and
// renamed, so a reader never sees a half-written record, and the receiver answers 204 only after
// the optional delay.
class WebhookReceiver : public ScriptSink {
public:
    // The extra arguments follow the script's sys.argv order: after the port and the folder come
    // the secret and the delay in seconds.
    WebhookReceiver(std::uint16_t port, const std::string& secret, double delaySeconds = 0)
        : ScriptSink(kWebhookReceiver, port, freshFolder("webhook"), {secret, std::to_string(delaySeconds)})
    {
    }
    // How often each order arrived with a valid signature; waits until every one of `ids`
    // arrived at least once or `limit` has passed. Fails the test on a bad signature.
    std::map<long long, int> waitForOrders(const std::vector<long long>& ids,
                                           std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // Every pass recounts all records written so far from scratch, then sleeps 100 ms. It
        // returns as soon as every id has arrived, or at the deadline with whatever did arrive, so
        // the caller's comparison shows what is missing.
        const auto deadline = Clock::now() + limit;
        while (true) {
            std::map<long long, int> arrived;
            for (const auto& r : waitForRecords(0, std::chrono::seconds(0))) {
                // A record whose signature or timestamp failed the receiver's check fails the
                // test, and so does any event other than order.created.
                EXPECT_TRUE(r.at("valid").as_bool()) << r;
                EXPECT_EQ(r.at("event").as_string(), "order.created");
                // Counts deliveries per order id taken from the delivered body, so a repeated
                // delivery shows up as a count of 2.
                ++arrived[json::parse(r.at("body").as_string()).at("id").as_int64()];
            }
            bool all = true;
            for (const long long id : ids) all = all && arrived.contains(id);
            if (all || Clock::now() > deadline) return arrived;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

// What createWebhookKey reads back: the plain key, the signing secret, and the row id of the
// newest key.
struct WebhookKey {
    std::string key, secret;
    long long id = 0;
};

// A database fault on the web port: the answer carries a number and nothing of the SQL; the
// server's log pairs that number with the details.
TEST(ErpApiKeys, ADatabaseFaultIsAnsweredWithANumber)
{
    // The fault is made by renaming a table inside the SQLite file, which has no counterpart on
    // PostgreSQL.
    if (durnak::testing::testingOnPostgres()) GTEST_SKIP() << "the fault is made by renaming a table of the SQLite file";
    DemoServer server;
    const std::string key = createKey(server.db, "erp", "orders:read");
    // Any query on orders now fails inside the server, which makes the next request hit a database
    // error.
    executeSql(server.db, "ALTER TABLE orders RENAME TO orders_gizli");
    const auto reply = apiGetWithKey(server.process->webPort(), "/api/v1/orders", key);
    ASSERT_EQ(reply.status, 500) << reply.body;
    EXPECT_EQ(errorCode(reply), "internal_error") << reply.body;
    const std::string message(reply.json.at("error").at("message").as_string());
    // The number sits between "(hata no " (9 characters) and the next ')': a message ending "(hata
    // no 42)" gives "42".
    const auto at = message.find("(hata no ");
    ASSERT_NE(at, std::string::npos) << message;
    // None of these words may reach the caller: no table name, no SQL, no driver name and no
    // driver error text.
    for (const char* secret : {"orders", "SELECT", "sqlite", "no such"}) EXPECT_EQ(message.find(secret), std::string::npos) << message;
    const std::string number = message.substr(at + 9, message.find(')', at) - at - 9);
    const std::string log = server.process->errorOutput();
    // The log carries the same number in square brackets, followed later by details that name the
    // table.
    const auto logged = log.find("[hata no " + number + "]");
    ASSERT_NE(logged, std::string::npos) << log;
    EXPECT_NE(log.find("orders", logged), std::string::npos) << log;
}

// A key with a webhook to a receiver on `receiverPort`, from the lines `api-key create` prints.
WebhookKey createWebhookKey(const std::string& db, std::uint16_t receiverPort)
{
    const std::string out = runAdmin(db, "api-key create --name erp --scope orders:read --webhook http://127.0.0.1:" +
                                             std::to_string(receiverPort) + "/durnak");
    WebhookKey made;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The key is the line starting "drk_" and the signing secret the line starting "whsec_";
        // other lines of the output are ignored.
        if (line.rfind("drk_", 0) == 0) made.key = line;
        if (line.rfind("whsec_", 0) == 0) made.secret = line;
    }
    // The newest key row is taken as the one just made, since MAX(id) is read right after
    // creation.
    made.id = queryInt(db, "SELECT MAX(id) FROM api_keys");
    EXPECT_EQ(made.secret.size(), 70u) << out;
    return made;
}

// A server on the same database started with a config file, which the webhook tests need for their
// delivery settings.
std::unique_ptr<ServerProcess> webhookServer(const std::string& db, const ConfigFile& config)
{
    auto options = withDatabase(db);
    options.extraArgs = {"--config", config.path()};
    return std::make_unique<ServerProcess>(options);
}

// The orders addOrders just added: the `count` highest numbers.
std::vector<long long> newestOrders(const std::string& db, int count)
{
    // The last count ids in ascending order are the newest; count must not be larger than the
    // number of orders.
    auto ids = storedOrderIds(db);
    return {ids.end() - count, ids.end()};
}

// Orders and their signatures go to an http:// receiver only when the dealer allows clear
// text; without the allowance the server does not start and says which setting allows it.
TEST(ErpWebhooks, AClearTextReceiverNeedsTheDealersAllowance)
{
    // A database with a plain-http webhook key but no allowance in the config.
    const std::string db = seededDatabaseCopy();
    // No receiver is needed here: the server refuses to start before any delivery is tried.
    createWebhookKey(db, freeLoopbackPort());
    try {
        // ServerProcess throws when the server does not come up; reaching the next statement means
        // it started.
        ServerProcess refused(withDatabase(db));
        ADD_FAILURE() << "the server started with an http:// webhook";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("allow_plain_outbound"), std::string::npos) << e.what();
    }
    ConfigFile allowed("allow_plain_outbound = true\n");
    // The same database starts once the config allows plain outbound traffic.
    EXPECT_NO_THROW(webhookServer(db, allowed));
}

TEST(ErpWebhooks, EachNewOrderArrivesSignedAsTheFeedShowsIt)
{
    const std::string db = seededDatabaseCopy();
    // Orders stored before the webhook exists are never sent; only orders added while it is set
    // are delivered.
    addOrders(db, 2);  // stored before the webhook: not sent
    const auto receiverPort = freeLoopbackPort();
    const auto key = createWebhookKey(db, receiverPort);
    WebhookReceiver receiver(receiverPort, key.secret);
    // Retries after 1 second keep the waits in this test short.
    ConfigFile config("webhook_retry_min = 1\nallow_plain_outbound = true\n");
    const auto server = webhookServer(db, config);

    addOrders(db, 3);
    const auto fresh = newestOrders(db, 3);
    const auto arrived = receiver.waitForOrders(fresh);
    // Each of the three new orders arrives exactly once, and neither of the two older ones
    // arrives.
    EXPECT_EQ(arrived, (std::map<long long, int>{{fresh[0], 1}, {fresh[1], 1}, {fresh[2], 1}}));
    // The body is the order as the feed gives it.
    for (const auto& r : receiver.waitForRecords(3)) {
        // Each delivered body must equal the single-order endpoint's answer for the same id.
        const auto body = json::parse(r.at("body").as_string());
        const auto id = body.at("id").as_int64();
        EXPECT_EQ(body, apiGetWithKey(server->webPort(), "/api/v1/orders/" + std::to_string(id), key.key).json);
    }
    // The key list shows the webhook URL next to the key.
    EXPECT_NE(runAdmin(db, "api-key list").find("webhook: http://127.0.0.1:"), std::string::npos);

    // Cleared: later orders stay with the feed.
    runAdmin(db, "api-key webhook " + std::to_string(key.id) + " --clear");
    // After clearing, a new order is not delivered. The two-second sleep gives a delivery time to
    // happen; the count must still be 3.
    addOrders(db, 1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(receiver.waitForRecords(4, std::chrono::seconds(0)).size(), 3u);
    // Only http or https targets are accepted, and the key id must exist.
    EXPECT_THROW(runAdmin(db, "api-key webhook " + std::to_string(key.id) + " ftp://127.0.0.1/x"), std::runtime_error);
    EXPECT_THROW(runAdmin(db, "api-key webhook 999 http://127.0.0.1/x"), std::runtime_error);
}

// A delivery that fails because nobody listens is kept in the outbox and sent once the receiver is
// up.
TEST(ErpWebhooks, AReceiverThatWasDownGetsTheOrderOnARetry)
{
    const std::string db = seededDatabaseCopy();
    const auto receiverPort = freeLoopbackPort();  // nobody listens yet
    const auto key = createWebhookKey(db, receiverPort);
    ConfigFile config("webhook_retry_min = 1\nwebhook_retry_max = 2\nallow_plain_outbound = true\n");
    const auto server = webhookServer(db, config);
    addOrders(db, 1);
    const auto fresh = newestOrders(db, 1);
    // An outbox row that has been tried at least once and not yet sent; polled for up to 300 × 50
    // ms = 15 s.
    const std::string failedOnce = "SELECT COUNT(*) FROM webhook_outbox WHERE attempts >= 1 AND sent_at IS NULL";
    for (int i = 0; i < 300 && queryInt(db, failedOnce) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(queryInt(db, failedOnce), 1);

    // The receiver starts only now, so the order can only arrive through a retry, and it arrives
    // once.
    WebhookReceiver receiver(receiverPort, key.secret);
    EXPECT_EQ(receiver.waitForOrders(fresh)[fresh[0]], 1);
    // Waits up to 5 s for the outbox to mark the row as sent.
    for (int i = 0; i < 100 && queryInt(db, "SELECT COUNT(*) FROM webhook_outbox WHERE sent_at IS NULL") > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // At least two attempts, the failed one and the one that succeeded, on the single row.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM webhook_outbox WHERE sent_at IS NOT NULL AND attempts >= 2"), 1);
}

// A receiver that is down pauses as a whole: the orders behind the first wait for its retry
// instead of each being tried (and logged) in turn, and the log has one line per pause.
TEST(ErpWebhooks, AReceiverThatIsDownIsPausedWithOneLinePerPause)
{
    // With nobody listening, three orders and retries of 1 to 2 s: only the first order is tried,
    // and each failed attempt logs one line.
    const std::string db = seededDatabaseCopy();
    const auto receiverPort = freeLoopbackPort();  // nobody listens yet
    const auto key = createWebhookKey(db, receiverPort);
    ConfigFile config("webhook_retry_min = 1\nwebhook_retry_max = 2\nallow_plain_outbound = true\n");
    const auto server = webhookServer(db, config);
    addOrders(db, 3);
    const auto fresh = newestOrders(db, 3);
    // 2.5 s lets one or a few attempts happen at these retry times.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    // Exactly one outbox row has been tried; the other two wait behind it rather than being tried
    // in turn.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM webhook_outbox WHERE attempts > 0"), 1);
    const long long attempts = queryInt(db, "SELECT SUM(attempts) FROM webhook_outbox");
    const std::string log = server->errorOutput();
    // The start of each failure line for this key. Every such line must also contain the
    // failed-delivery and held-until phrases checked below.
    const std::string failed = ", API anahtarı #" + std::to_string(key.id) + " (teslimat ";
    long long lines = 0;
    // Counts every occurrence in the whole log, one per failure line.
    for (auto at = log.find(failed); at != std::string::npos; at = log.find(failed, at + 1)) {
        const auto end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        EXPECT_NE(line.find(" teslim edilemedi (deneme "), std::string::npos) << line;
        EXPECT_NE(line.find(" zamanına kadar bekletiliyor"), std::string::npos) << line;
        ++lines;
    }
    EXPECT_GE(attempts, 1);
    EXPECT_GE(lines, attempts) << log;
    // The attempt sum and the log are read at different moments, so one attempt may be logged
    // after the sum was taken: the line count is attempts or attempts + 1.
    EXPECT_LE(lines, attempts + 1) << log;  // an attempt between the two reads

    WebhookReceiver receiver(receiverPort, key.secret);
    // Once the receiver is up, all three orders arrive, each exactly once.
    const auto arrived = receiver.waitForOrders(fresh);
    EXPECT_EQ(arrived, (std::map<long long, int>{{fresh[0], 1}, {fresh[1], 1}, {fresh[2], 1}}));
    const std::string after = server->errorOutput();
    // The receiver coming back is logged once, not once per order delivered after it.
    const auto back = after.find("; alıcı yeniden cevap veriyor");
    EXPECT_NE(back, std::string::npos) << after;
    EXPECT_EQ(after.find("; alıcı yeniden cevap veriyor", back + 1), std::string::npos) << after;
}

// SIGKILL while the receiver holds a delivery open: after a restart every order arrives at
// least once, signed, and the one cut off comes again.
TEST(ErpWebhooks, AServerKilledMidDeliveryDeliversEveryOrderAfterARestart)
{
    // A server killed during a delivery still delivers every order after a restart, and the one it
    // was cut off on comes again.
    const std::string db = seededDatabaseCopy();
    const auto receiverPort = freeLoopbackPort();
    const auto key = createWebhookKey(db, receiverPort);
    // The receiver waits 1.5 s before answering, which holds each delivery open long enough to
    // kill the server during one.
    WebhookReceiver receiver(receiverPort, key.secret, 1.5);
    // A short delivery time, so the lease of the delivery cut off runs out soon.
    ConfigFile config("webhook_retry_min = 1\nwebhook_timeout = 3\nallow_plain_outbound = true\n");
    // webhook_timeout = 3 in this config is the delivery time the comment above speaks of.
    auto server = webhookServer(db, config);
    addOrders(db, 4);
    // The first record is written before the receiver's delay, so when this returns, a delivery is
    // open.
    receiver.waitForRecords(1);
    // SIGKILL gives the server no chance to mark the delivery or clean up; wait reaps the process
    // before the restart.
    server->signal(SIGKILL);
    server->wait();

    // Same database and config; the outbox has to carry the interrupted state over.
    server = webhookServer(db, config);
    addOrders(db, 2);
    // Four orders from before the kill and two added after it, six in all, the newest.
    const auto all = newestOrders(db, 6);
    // 60 s allows for the lease of the cut-off delivery to run out plus the normal deliveries.
    auto arrived = receiver.waitForOrders(all, std::chrono::seconds(60));
    for (const long long id : all) EXPECT_GE(arrived[id], 1) << id;
    // The one cut off comes again once its lease has run out.
    for (int i = 0; i < 300 && arrived[all[0]] < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        arrived = receiver.waitForOrders(all, std::chrono::seconds(0));
    }
    EXPECT_GE(arrived[all[0]], 2) << "the delivery cut off was not sent again";
}

// ---------------------------------------------------------------- the ERP's data in

ApiReply postImport(std::uint16_t port, const std::string& key, const std::string& path, const std::string& body,
                    const std::string& contentType = "application/json", const std::string& idempotencyKey = "")
{
    // A POST to an import path with its media type and an optional Idempotency-Key, in the Bearer
    // scheme.
    return apiRequest(port, "POST", path, "Bearer " + key, &body, idempotencyKey, contentType);
}

// Reads one numeric field of the answer. When the answer has no such field it returns size_t(-1),
// a value no expected count equals, so the expectation fails instead of reading 0.
std::size_t count(const ApiReply& reply, const char* name)
{
    if (!reply.json.is_object() || !reply.json.as_object().contains(name)) return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(reply.json.at(name).to_number<long long>());
}

// The refused lines of an import answer as "line:code".
std::vector<std::string> refusals(const ApiReply& reply)
{
    std::vector<std::string> out;
    if (!reply.json.is_object() || !reply.json.as_object().contains("refusedLines")) return out;
    for (const auto& r : reply.json.at("refusedLines").as_array())
        out.push_back(std::to_string(r.at("line").to_number<long long>()) + ":" + std::string(r.at("code").as_string()));
    return out;
}

// One column of the stock item with the given code, as an integer.
long long stockOf(const std::string& db, const std::string& code, const std::string& column)
{
    return queryInt(db, "SELECT " + column + " FROM stock WHERE code = '" + code + "'");
}

// Stock items imported with English or upper-case field names, prices in Turkish notation and a
// picture, found by the desktop stock search; then a partial update, a return to stock that is
// reported, and passive items.
TEST(ErpImportStock, ItemsReachTheStockSearchAndPassiveAndBackInStockAreReported)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "katalog", "catalogue:write");
    // A tiny JPEG header is enough for the picture path; prices as text with Turkish decimals.
    const std::string jpeg64 = "/9j/4AAQSkZJRgABAQ==";
    // The first item uses the English field names, the second the upper-case names, and both are
    // inserted. "1.234,50" is read with a dot for thousands and a comma for decimals: 1234.50.
    const std::string body =
        "[{\"code\":\"ERP-100\",\"name\":\"Fren Balatası Ön ERP\",\"brand\":\"Bosch\",\"mainGroup\":\"FREN\","
        "\"oem\":[\"34 11 6 761 280\",\"0986494104\"],\"barcode\":\"8690000000017\",\"listPrice\":\"1.234,50\","
        "\"campaignPrice\":\"999,90\",\"vat\":\"20\",\"durum\":1,\"isNew\":true,\"picture\":\"" + jpeg64 + "\"},"
        " {\"KOD\":\"ERP-101\",\"ADI\":\"Yağ Filtresi ERP\",\"FIYAT\":\"87.5\",\"DURUM\":\"0\",\"YENI\":\"H\"}]";
    const auto first = postImport(port, key, "/api/v1/stock", body);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(count(first, "inserted"), 2u) << first.body;
    EXPECT_EQ(count(first, "refused"), 0u) << first.body;
    // The dealer's log has one line for it.
    const std::string log = server.process->errorOutput();
    // One log line per import, with the line, stored and refused counts.
    EXPECT_NE(log.find("içe aktarım (stock), API anahtarı #"), std::string::npos) << log;
    EXPECT_NE(log.find(": 2 satır, 2 kaydedildi, 0 reddedildi, "), std::string::npos) << log;
    // 1234.50 × 100 = 123450, so the Turkish-notation text was read as 1234.50.
    EXPECT_EQ(queryInt(server.db, "SELECT CAST(list_price * 100 AS INTEGER) FROM stock WHERE code = 'ERP-100'"), 123450);
    // The item with a campaign price is flagged as a campaign item.
    EXPECT_EQ(stockOf(server.db, "ERP-100", "is_campaign"), 1);
    // The text "0" in the upper-case field is stored as the number 0.
    EXPECT_EQ(stockOf(server.db, "ERP-101", "durum"), 0);
    const long long stokno = stockOf(server.db, "ERP-100", "stokno");
    // The picture is stored decoded; the decoded bytes are 13 long.
    EXPECT_EQ(queryInt(server.db, "SELECT length(jpeg) FROM stock_pictures WHERE stokno = " + std::to_string(stokno)), 13);

    // The desktop client's stock search finds it by name and by an OEM number written otherwise.
    for (const std::string text : {"balatası ön erp", "0986494104", "3411 6761280"}) {
        auto found = callMethod(server.port(), "StokAraGetir", {protocol::Value(text), protocol::toValue(demoSession())})
                         .back()
                         .takeTable();
        const int column = found.columnIndex("STOK_STOKNO");
        ASSERT_GE(column, 0);
        bool seen = false;
        // Any row with the item's stock number counts, wherever it ranks among the results.
        for (std::size_t r = 0; r < found.rowCount(); ++r) seen |= found.intAt(r, column) == stokno;
        EXPECT_TRUE(seen) << text;
    }

    // A price-only update keeps the rest; the item that was "Yok" comes back and is reported,
    // and the notice a user asked for on it becomes due.
    executeSql(server.db, "INSERT INTO stock_notices (carino, user_id, stokno, requested_at)"
                          " SELECT 1001, MIN(id), " + std::to_string(stockOf(server.db, "ERP-101", "stokno")) +
                          ", '2026-11-01 10:00:00' FROM users");
    // NDJSON with only the fields that change: the second item moves from state 0 to 1, and the
    // first gets a new list price.
    const auto second = postImport(port, key, "/api/v1/stock",
                                   "{\"code\":\"ERP-101\",\"durum\":1}\n{\"code\":\"ERP-100\",\"listPrice\":1000}\n",
                                   "application/x-ndjson");
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(count(second, "updated"), 2u);
    // Only the item that came back from state 0 is reported in nowAvailable; the price change is
    // not.
    ASSERT_EQ(second.json.at("nowAvailable").as_array().size(), 1u) << second.body;
    EXPECT_EQ(second.json.at("nowAvailable").as_array()[0].as_string(), "ERP-101");
    // The notice on the returned item gets its available time set.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock_notices WHERE available_at IS NOT NULL"), 1);
    // The fields the update did not name keep their earlier values.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code = 'ERP-100' AND name = 'Fren Balatası Ön ERP'"
                                  " AND make = 'Bosch' AND list_price = 1000"), 1);

    // Deletion marks the item passive; it stays for the orders that name it.
    const auto passive = postImport(port, key, "/api/v1/stock", "[{\"code\":\"ERP-100\",\"passive\":true}]");
    // "passive": true marks the item inactive rather than deleting the row.
    EXPECT_EQ(count(passive, "passive"), 1u) << passive.body;
    EXPECT_EQ(stockOf(server.db, "ERP-100", "active"), 0);
    // Turning it active again counts as coming back and is reported in nowAvailable.
    const auto back = postImport(port, key, "/api/v1/stock", "[{\"code\":\"ERP-100\",\"passive\":false}]");
    EXPECT_EQ(back.json.at("nowAvailable").as_array().size(), 1u) << back.body;
    EXPECT_EQ(stockOf(server.db, "ERP-100", "active"), 1);
}

// The refusal message of each refused line, by its line number.
std::map<long long, std::string> refusalMessages(const ApiReply& reply)
{
    // Each refused line's message keyed by its line number; an answer without refusedLines gives
    // an empty map.
    std::map<long long, std::string> out;
    if (!reply.json.is_object() || !reply.json.as_object().contains("refusedLines")) return out;
    for (const auto& r : reply.json.at("refusedLines").as_array())
        out[r.at("line").to_number<long long>()] = std::string(r.at("message").as_string());
    return out;
}

// Text amounts are read only in Turkish notation and JSON numbers as numbers; an ambiguous amount
// is refused, and a price rise beyond the dealer's factor needs the request's permission.
TEST(ErpImportStock, TextAmountsReadOneWayAndPriceJumpsNeedTheRequestsLeave)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "katalog", "catalogue:write");
    // The list price in kuruş, rounded: a price of 2.5 gives 250.
    const auto kurus = [&](const char* code) {
        return queryInt(server.db, std::string("SELECT CAST(round(list_price * 100) AS INTEGER) FROM stock WHERE code = '") +
                                       code + "'");
    };
    // Text is Turkish ("1.250" is a thousand two hundred and fifty), a JSON number is a number,
    // and text that fits neither is refused with the field and the value.
    const auto first = postImport(port, key, "/api/v1/stock",
                                  "[{\"code\":\"AM-1\",\"name\":\"A\",\"listPrice\":\"1.250\"},"
                                  " {\"code\":\"AM-2\",\"name\":\"B\",\"listPrice\":\"1,234.50\"},"
                                  " {\"code\":\"AM-3\",\"name\":\"C\",\"listPrice\":2.5},"
                                  " {\"code\":\"AM-4\",\"name\":\"D\",\"listPrice\":\"1.234,50\"}]");
    ASSERT_EQ(first.status, 200) << first.body;
    // Only the second item is refused: "1,234.50" uses the comma as a thousands sign, which
    // Turkish notation does not allow. "1.250" reads as 1250 (125000 kuruş), the number 2.5 as
    // 250, and "1.234,50" as 123450.
    EXPECT_EQ(refusals(first), (std::vector<std::string>{"2:invalid_value"})) << first.body;
    // The message names both the field and the value that could not be read.
    EXPECT_NE(refusalMessages(first)[2].find("listPrice alanındaki \"1,234.50\" sayı olarak okunamadı"), std::string::npos)
        << first.body;
    EXPECT_EQ(kurus("AM-1"), 125000);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code = 'AM-2'"), 0);
    EXPECT_EQ(kurus("AM-3"), 250);
    EXPECT_EQ(kurus("AM-4"), 123450);

    // Among other lines with decimals, "2.500" could be two and a half: refused, not guessed.
    const auto mixed = postImport(port, key, "/api/v1/stock",
                                  "{\"code\":\"AM-5\",\"name\":\"E\",\"listPrice\":\"12,75\"}\n"
                                  "{\"code\":\"AM-6\",\"name\":\"F\",\"listPrice\":\"2.500\"}\n",
                                  "application/x-ndjson");
    // "12,75" in the same batch shows a comma decimal, so "2.500" could mean two and a half as
    // well as two thousand five hundred; it is refused as ambiguous rather than guessed.
    EXPECT_EQ(refusals(mixed), (std::vector<std::string>{"2:ambiguous_amount"})) << mixed.body;

    // 2,50 to 2.500,00 is a thousandfold: refused unless the request allows it; a change within
    // the dealer's factor goes through.
    const std::string jump = "[{\"code\":\"AM-3\",\"listPrice\":\"2.500\"},{\"code\":\"AM-1\",\"listPrice\":1500}]";
    // AM-3 rising from 2.50 to 2500 is a thousandfold and is refused. AM-1 rising from 1250 to
    // 1500 is 1.2 times and is stored, so a refusal does not hold back the other lines.
    const auto held = postImport(port, key, "/api/v1/stock", jump);
    ASSERT_EQ(held.status, 200) << held.body;
    EXPECT_EQ(refusals(held), (std::vector<std::string>{"1:price_jump"})) << held.body;
    // The message gives both prices, the factor and the limit, 5 at this point.
    EXPECT_NE(refusalMessages(held)[1].find("listPrice alanı 2,50 TL'den 2.500,00 TL'ye çıkıyor (1.000 kat; sınır 5 kat)"),
              std::string::npos)
        << held.body;
    EXPECT_EQ(kurus("AM-3"), 250);
    EXPECT_EQ(kurus("AM-1"), 150000);
    // allowPriceJump must be exactly "true"; any other value is refused with 400 before any line
    // is stored.
    EXPECT_EQ(postImport(port, key, "/api/v1/stock?allowPriceJump=evet", jump).status, 400);
    const auto allowed = postImport(port, key, "/api/v1/stock?allowPriceJump=true", jump);
    EXPECT_EQ(count(allowed, "refused"), 0u) << allowed.body;
    // With permission the jump is stored: 2500 × 100 = 250000.
    EXPECT_EQ(kurus("AM-3"), 250000);

    // The dealer's own factor: at 2, a rise to 2,4 times is refused too.
    runAdmin(server.db, "set-price-jump 2");
    const auto tighter = postImport(port, key, "/api/v1/stock", "[{\"code\":\"AM-4\",\"listPrice\":\"2.962,80\"}]");
    EXPECT_EQ(refusals(tighter), (std::vector<std::string>{"1:price_jump"})) << tighter.body;
    EXPECT_EQ(kurus("AM-4"), 123450);
}

TEST(ErpImportAccounts, CustomersInvoicesCollectionsAndMovementsReachTheStatement)
{
    DemoServer server;
    const auto port = server.process->webPort();
    // One key with both scopes, for the customer import and the account imports.
    const std::string key = createKey(server.db, "muhasebe", "customers:write,accounts:write");

    // NDJSON with two customers: the first, by English field names, is new; the second, by
    // upper-case names, updates existing customer 1001. Its credit-limit text leaves the limit
    // null, and "12,5" and "25.000,50" read as 12.5 and 25000.5.
    const auto customers = postImport(
        port, key, "/api/v1/customers",
        "{\"code\":\"120.09.0001\",\"name\":\"Deniz Otomotiv\",\"city\":\"İzmir\",\"representative\":\"Ayşe Kaya\","
        "\"discount1\":\"12,5\",\"discount2\":5,\"paymentDays\":45,\"creditLimit\":\"25.000,50\","
        "\"overLimit\":\"Reddet\"}\n"
        "{\"CARIKOD\":\"120.01.1001\",\"ISK3\":\"2\",\"KREDILIMITI\":\"yok\"}\n",
        "application/x-ndjson");
    ASSERT_EQ(customers.status, 200) << customers.body;
    EXPECT_EQ(count(customers, "inserted"), 1u) << customers.body;
    EXPECT_EQ(count(customers, "updated"), 1u);
    // The representative's name is linked to a row in sales_reps.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM customers c JOIN sales_reps r ON r.id = c.rep_id"
                                  " WHERE c.code = '120.09.0001' AND r.name = 'Ayşe Kaya' AND c.disc1 = 12.5"
                                  " AND c.payment_days = 45"), 1);
    EXPECT_EQ(queryInt(server.db, "SELECT disc3 FROM customers WHERE carino = 1001"), 2);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM customers WHERE code = '120.09.0001'"
                                  " AND credit_limit = 25000.5 AND over_limit_policy = 'refuse'"), 1);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM customers WHERE carino = 1001 AND credit_limit IS NULL"), 1);

    // The invoice's stated total, 294, matches its lines: 2 × 100 + 50 less 10% = 245, plus 20%
    // VAT = 294. The first line names an item code not in stock.
    const std::string invoices =
        "[{\"documentNo\":\"ERPF-0001\",\"customerCode\":\"120.01.1001\",\"date\":\"03.11.2026\","
        "\"dueOn\":\"2026-12-03\",\"lines\":[{\"code\":\"ERP-NONE\",\"name\":\"Serbest satır\",\"qty\":2,"
        "\"unitPrice\":\"100,00\",\"vat\":20},{\"qty\":1,\"unitPrice\":50,\"discountRate\":10,\"vat\":20}],"
        "\"total\":294}]";
    const std::string collections =
        "[{\"documentNo\":\"ERPT-0001\",\"customerCode\":\"120.01.1001\",\"date\":\"2026-11-05\",\"amount\":\"294,00\","
        "\"method\":\"Havale\",\"bank\":\"Demo Bankası\"}]";
    const std::string movements =
        "[{\"documentNo\":\"ERPM-0001\",\"customerCode\":\"120.01.1001\",\"date\":\"2026-11-06\",\"kind\":\"tediye\","
        "\"debit\":\"15,5\",\"description\":\"Kur farkı\"}]";
    // Packs three counts into one number: movements × 1000 + invoice lines × 10 + collections.
    // Three movements, two invoice lines and one collection give 3021.
    const auto countRows = [&] {
        return queryInt(server.db, "SELECT COUNT(*) FROM account_movements WHERE document_no LIKE 'ERP%'") * 1000 +
               queryInt(server.db, "SELECT COUNT(*) FROM invoice_lines l JOIN invoices i ON i.id = l.invoice_id"
                                   " WHERE i.number = 'ERPF-0001'") * 10 +
               queryInt(server.db, "SELECT COUNT(*) FROM collections c JOIN account_movements m ON m.id = c.movement_id"
                                   " WHERE m.document_no = 'ERPT-0001'");
    };
    // The same documents sent twice are keyed by their numbers: round 0 reports each as inserted,
    // round 1 as updated, and the row counts stay the same.
    for (int round = 0; round < 2; ++round) {
        // The same documents twice leave the same rows: they are stored by their numbers.
        const auto i = postImport(port, key, "/api/v1/invoices", invoices);
        const auto c = postImport(port, key, "/api/v1/collections", collections);
        const auto m = postImport(port, key, "/api/v1/movements", movements);
        for (const auto* reply : {&i, &c, &m}) {
            EXPECT_EQ(reply->status, 200) << reply->body;
            EXPECT_EQ(count(*reply, round == 0 ? "inserted" : "updated"), 1u) << reply->body;
        }
        EXPECT_EQ(countRows(), 3021) << "round " << round;
    }

    // The statement the desktop client shows has the three documents with their amounts.
    auto st = callMethod(server.port(), "CariEkstreVer", {protocol::Value(kDemoCustomer)}).back().takeTable();
    // Each row of the desktop statement, keyed by document number, with its debit and credit.
    const int doc = st.columnIndex("EVRAK"), debit = st.columnIndex("BORC"), credit = st.columnIndex("ALACAK");
    std::map<std::string, std::pair<double, double>> seen;
    for (std::size_t r = 0; r < st.rowCount(); ++r)
        seen[std::string(st.textAt(r, doc))] = {st.realAt(r, debit), st.realAt(r, credit)};
    // The invoice is a debit of 294, the collection a credit of 294, and the movement a debit of
    // 15.5.
    EXPECT_EQ(seen["ERPF-0001"], std::make_pair(294.0, 0.0));
    EXPECT_EQ(seen["ERPT-0001"], std::make_pair(0.0, 294.0));
    EXPECT_EQ(seen["ERPM-0001"], std::make_pair(15.5, 0.0));
}

// Malformed, mistyped, out-of-scope, oversized and partly bad imports each get their own answer,
// and the stock count grows only by what each case is meant to store.
TEST(ErpImportHostile, EachBadInputGetsItsAnswerAndChangesNothingElse)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "katalog", "catalogue:write");
    // A key without catalogue:write, used for the 403 case.
    const std::string orders = createKey(server.db, "siparis", "orders:read,orders:write");
    // The stock count before any case; each case adds its expected count to it.
    const long long before = queryInt(server.db, "SELECT COUNT(*) FROM stock");

    struct Case {
        const char* name;
        std::string path, body, type, key;
        long status;
        std::vector<std::string> refused;  // "line:code"
        long long stored;                  // stock items added
    };
    const Case cases[] = {
        {"malformed NDJSON lines are refused, the rest stored", "/api/v1/stock",
         "{\"code\":\"H-1\",\"name\":\"A\"}\n{\"code\":\"H-2\",\n\n[1]\n{\"code\":\"H-3\",\"name\":\"C\"}", "application/x-ndjson",
         key, 200, {"2:malformed_json", "4:not_an_object"}, 2},
        {"wrong types and ranges", "/api/v1/stock",
         "[{\"code\":\"H-4\",\"name\":\"D\",\"listPrice\":\"abc\"},{\"code\":\"H-5\",\"name\":\"E\",\"vat\":120},"
         "{\"code\":\"H-6\",\"name\":\"F\",\"durum\":2.5},{\"code\":[1],\"name\":\"G\"},{\"name\":\"H\"},"
         "{\"code\":\"H-7\",\"name\":\"I\",\"colour\":\"red\"},{\"code\":\"H-8\",\"name\":\"J\",\"picture\":\"bm90IGpwZWc=\"}]",
         "application/json", key, 200,
         {"1:invalid_value", "2:out_of_range", "3:invalid_value", "4:invalid_value", "5:missing_field",
          "6:unknown_field", "7:invalid_picture"},
         0},
        {"duplicate keys in one batch: the last line wins", "/api/v1/stock",
         "[{\"code\":\"H-9\",\"name\":\"first\"},{\"code\":\"H-9\",\"name\":\"last\"}]", "application/json", key, 200,
         {}, 1},
        {"a key of another scope", "/api/v1/stock", "[{\"code\":\"H-10\",\"name\":\"K\"}]", "application/json", orders,
         403, {}, 0},
        {"not an array", "/api/v1/stock", "{\"code\":\"H-11\",\"name\":\"L\"}", "application/json", key, 400, {}, 0},
        {"an unknown media type", "/api/v1/stock", "code;name", "text/csv", key, 415, {}, 0},
        {"atomic: one bad line stores nothing", "/api/v1/stock?atomic=true",
         "[{\"code\":\"H-12\",\"name\":\"M\"},{\"code\":\"H-13\",\"name\":\"N\",\"vat\":-1}]", "application/json", key,
         422, {"2:out_of_range"}, 0},
        {"a truncated array keeps its whole elements", "/api/v1/stock",
         "[{\"code\":\"H-14\",\"name\":\"O\"},{\"code\":\"H-15\",\"na", "application/json", key, 200,
         {"2:malformed_json", "3:malformed_json"}, 1},
    };
    // The expected count accumulates across cases, so a case that stored too much also shows up in
    // the following cases.
    long long expected = before;
    for (const auto& c : cases) {
        const auto reply = postImport(port, c.key, c.path, c.body, c.type);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(refusals(reply), c.refused) << c.name << ": " << reply.body;
        // Error statuses other than 422 must still carry the JSON envelope; errorCode's
        // descriptions of non-envelopes start with '<'.
        if (reply.status >= 400 && reply.status != 422) {
            EXPECT_NE(errorCode(reply).front(), '<') << c.name;
        }
        expected += c.stored;
        EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock"), expected) << c.name;
    }
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code = 'H-9' AND name = 'last'"), 1);

    // A body past the limit is refused from its head, before anything is read: 413 as JSON.
    const auto huge = httpRaw(port, "POST /api/v1/stock HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + key +
                                        "\r\nContent-Type: application/x-ndjson\r\nContent-Length: 2147483648\r\n\r\n"
                                        "{\"code\":\"H-16\",\"name\":\"P\"}\n");
    // A Content-Length of 2147483648 (2^31) is refused on the head alone with a JSON 413, before
    // the server waits for a body that is never sent.
    EXPECT_EQ(huge.status, 413) << huge.raw;
    EXPECT_NE(huge.body.find("body_too_large"), std::string::npos) << huge.body;
    // An atomic body has a lower bound, also met while it streams in without a length.
    std::string chunked = "POST /api/v1/stock?atomic=true HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + key +
                          "\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Each line is 1026 bytes: 23 before the 1000 x's, then the closing quote, brace and newline.
    const std::string line = "{\"code\":\"H-17\",\"name\":\"" + std::string(1000, 'x') + "\"}\n";
    char size[16];
    // Chunk sizes are hexadecimal: 1026 gives "402\r\n".
    std::snprintf(size, sizeof size, "%zx\r\n", line.size());
    // 17 × 1024 chunks of 1026 bytes come to about 17.9 MB. This chunked body has no
    // Content-Length, so only the amount that has streamed in can trip the atomic limit.
    for (int i = 0; i < 17 * 1024; ++i) chunked += size + line + "\r\n";
    // The zero-size chunk ends a chunked body.
    chunked += "0\r\n\r\n";
    const auto atomicHuge = httpRaw(port, chunked);
    EXPECT_EQ(atomicHuge.status, 413) << atomicHuge.raw.substr(0, 300);
    // Neither oversized upload stored its item.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code IN ('H-16', 'H-17')"), 0);
}

// A slow ERP upload holds neither a database connection nor the write lock while it waits for
// the network. With the smallest pools (one worker, one web thread: four web connections),
// four uploads stalled mid-body (one past its first committed batch, one atomic) leave the
// desktop's sign-in, search and basket writes and the web API working.
TEST(ErpImportStalled, StalledUploadsHoldNoConnectionNorTheWriteLock)
{
    // A slow upload ties up neither a database connection nor the write lock, shown with the
    // smallest worker and web-thread pools.
    const std::string db = seededDatabaseCopy();
    // One worker and one web thread, which the comment above equates with four web connections;
    // four stalled uploads would use them all up if uploads held them.
    ConfigFile config("workers = 1\nweb_threads = 1\n");
    auto options = withDatabase(db);
    options.extraArgs = {"--config", config.path()};
    ServerProcess server(options);
    const auto webPort = server.webPort();
    // catalogue:write for the uploads and orders:read for the feed check at the end.
    const std::string key = createKey(db, "katalog", "catalogue:write,orders:read");

    // Each announces more than it sends, then sends nothing more.
    const auto startUpload = [&](const std::string& path, int lines, const char* prefix) {
        // Each request announces 8,000,000 bytes and sends far fewer, so the server keeps waiting
        // for the rest of the body.
        std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + key +
                              "\r\nContent-Type: application/x-ndjson\r\nContent-Length: 8000000\r\n\r\n";
        // Each line is about 40 bytes, so 4100 lines are more than two 64 KiB pieces, while 10
        // lines stay well inside the first piece.
        for (int i = 0; i < lines; ++i)
            request += "{\"code\":\"" + std::string(prefix) + std::to_string(i) + "\",\"name\":\"Takılan\"}\n";
        // The sockets stay open until the end, keeping all four uploads waiting.
        const int fd = connectToLoopback(webPort);
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(sendAll(fd, request.data(), request.size()));
        return fd;
    };
    // The first two send two batches' worth (the server reads a body in 64 KiB pieces): the
    // atomic one would have held the write lock from its first batch on.
    std::vector<int> stalled = {startUpload("/api/v1/stock", 4100, "DURAN-A-"),
                                startUpload("/api/v1/stock?atomic=true", 4100, "DURAN-B-"),
                                startUpload("/api/v1/stock", 10, "DURAN-C-"),
                                startUpload("/api/v1/stock", 10, "DURAN-D-")};
    // The first is past its first batch: 2000 lines committed, the rest waiting for more.
    long long committed = 0;
    // Waits up to 30 s, polling every 100 ms, until the first upload's first batch of 2000 lines
    // is committed.
    for (int i = 0; i < 300 && committed < 2000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        committed = queryInt(db, "SELECT COUNT(*) FROM stock WHERE code LIKE 'DURAN-A-%'");
    }
    ASSERT_GE(committed, 2000);
    // Fewer than all 4100 are stored: the rest wait for body bytes that never come.
    EXPECT_LT(committed, 4100);

    // A desktop client signs in (a write), searches and fills its basket (writes).
    TestClient client(server.port(), std::chrono::seconds(8));
    // The client's 8 s timeout makes a sign-in held up by a connection or the write lock fail here
    // rather than hang.
    const auto welcome = client.hello({{"computerId", kDemoComputerId}, {"user", "DEMO"}, {"password", kDemoPassword}});
    EXPECT_FALSE(welcome.optionalString("token").empty());
    // The stock search has to answer with rows while the uploads are stalled.
    auto found = client.call("TServerMethods1.StokAraGetir", {protocol::Value("balata"), protocol::toValue(demoSession())});
    EXPECT_GT(found.back().takeTable().rowCount(), 0u);
    const auto session = protocol::toValue(demoSession());
    // Two basket writes, one for each of stock numbers 1 and 2, must go through while the atomic
    // upload is stalled.
    for (std::int32_t stokno : {1, 2})
        EXPECT_NO_THROW(client.call("TServerMethods1.SepetEkle2",
                                    {session, protocol::Value(kDemoCustomer), protocol::Value(stokno), protocol::Value(""),
                                     protocol::Value(""), protocol::Value(2.0), protocol::Value(20.0),
                                     protocol::Value(1.0), protocol::Value(0.0), protocol::Value(1), protocol::Value(0),
                                     protocol::Value(0.0), protocol::Value(0.0), protocol::Value(0.0)}))
            << stokno;
    // The web API still gets a connection of its pool.
    EXPECT_EQ(apiGetWithKey(webPort, "/api/v1/orders?limit=1", key).status, 200);
    // Nothing of the atomic upload is stored before its body has arrived whole.
    EXPECT_EQ(queryInt(db, "SELECT COUNT(*) FROM stock WHERE code LIKE 'DURAN-B-%'"), 0);
    // Closing the sockets ends the stalled uploads.
    for (int fd : stalled) ::close(fd);
}

// A repeat under the same Idempotency-Key returns the first answer without writing again, another
// body under that key is refused, and the import's status can be read by the key.
TEST(ErpImportIdempotency, ARepeatGetsTheFirstAnswerAndAnotherBodyIsRefused)
{
    DemoServer server;
    const auto port = server.process->webPort();
    const std::string key = createKey(server.db, "katalog", "catalogue:write");
    const std::string body = "[{\"code\":\"ID-1\",\"name\":\"A\",\"listPrice\":5}]";
    const auto first = postImport(port, key, "/api/v1/stock", body, "application/json", "imp-1");
    ASSERT_EQ(first.status, 200) << first.body;
    // Changed meanwhile by someone else: the repeat must not write the old price again.
    executeSql(server.db, "UPDATE stock SET list_price = 7 WHERE code = 'ID-1'");
    const auto repeat = postImport(port, key, "/api/v1/stock", body, "application/json", "imp-1");
    EXPECT_EQ(repeat.status, 200);
    EXPECT_EQ(repeat.body, first.body);
    // The price stays 7: the repeat only returned the stored answer.
    EXPECT_EQ(queryInt(server.db, "SELECT list_price FROM stock WHERE code = 'ID-1'"), 7);
    const auto other = postImport(port, key, "/api/v1/stock", "[{\"code\":\"ID-2\",\"name\":\"B\"}]",
                                  "application/json", "imp-1");
    EXPECT_EQ(other.status, 422);
    EXPECT_EQ(errorCode(other), "idempotency_key_reused");
    // The refused body under the reused key stored nothing.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code = 'ID-2'"), 0);
    const auto status = apiGetWithKey(port, "/api/v1/imports/imp-1", key);
    EXPECT_EQ(status.status, 200);
    // The import's state is read through its Idempotency-Key.
    EXPECT_EQ(status.json.at("state").as_string(), "finished") << status.body;
}

// The server killed while it stores a long import: the batches committed before stay, the
// status says exactly up to which line, and the same request again resumes after it.
TEST(ErpImportFault, AKilledImportReportsItsCommittedLinesAndResumes)
{
    // An import killed halfway reports up to which line it committed, exactly those lines are
    // stored, and sending the same request again resumes after them.
    DemoServer server;
    std::string key = createKey(server.db, "katalog", "catalogue:write");
    // The same path on PostgreSQL with a fifth of the items: there each item costs several
    // round trips, and the resumption logic does not depend on the count.
    const int kItems = durnak::testing::testingOnPostgres() ? 20000 : 100000;
    std::string body;
    // Line i carries code KILL-i, so the item codes follow the line numbers; the price is i % 500.
    for (int i = 1; i <= kItems; ++i)
        body += "{\"code\":\"KILL-" + std::to_string(i) + "\",\"name\":\"Parça " + std::to_string(i) +
                "\",\"listPrice\":" + std::to_string(i % 500) + "}\n";
    // The head announces the whole body's length and carries the Idempotency-Key, so the
    // interrupted import can be resumed under that key.
    const std::string head = "POST /api/v1/stock HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + key +
                             "\r\nContent-Type: application/x-ndjson\r\nIdempotency-Key: kill-1\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    {
        // Half of the body, then wait until at least one batch is in, then kill.
        const auto port = server.process->webPort();
        // A raw socket, so the request can be sent only in part and then left open.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        const std::string first = head + body.substr(0, body.size() / 2);
        // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE in the test process; the
        // send must take all of the first half.
        ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
        long long committed = 0;
        // Polls the status for up to 200 × 50 ms = 10 s until it reports at least one committed
        // line; status 200 is used only when it holds a value.
        for (int i = 0; i < 200 && committed == 0; ++i) {
            const auto status = apiGetWithKey(port, "/api/v1/imports/kill-1", key);
            if (status.status == 200) committed = status.json.at("committedThroughLine").to_number<long long>();
            else usleep(50000);
        }
        ASSERT_GT(committed, 0);
        // The kill comes while the server is still waiting for the second half of the body.
        server.process->signal(SIGKILL);
        server.process->wait();
        ::close(fd);
    }
    // A new server on the same database; the web port is read again from the new process.
    server.process = std::make_unique<ServerProcess>(withDatabase(server.db));
    const auto port = server.process->webPort();
    const auto status = apiGetWithKey(port, "/api/v1/imports/kill-1", key);
    ASSERT_EQ(status.status, 200) << status.body;
    // The import was neither finished nor abandoned: its status says it was interrupted.
    EXPECT_EQ(status.json.at("state").as_string(), "interrupted");
    const long long committed = status.json.at("committedThroughLine").to_number<long long>();
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, kItems);
    // Exactly the reported lines are stored.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code LIKE 'KILL-%'"), committed);
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code = 'KILL-" + std::to_string(committed) + "'"), 1);

    // The same body under the same key resumes after the committed line instead of starting over.
    const auto resumed = postImport(port, key, "/api/v1/stock", body, "application/x-ndjson", "kill-1");
    ASSERT_EQ(resumed.status, 200) << resumed.body.substr(0, 500);
    // The answer gives the resume point and counts all kItems lines as stored and inserted, the
    // lines from before the kill included.
    EXPECT_EQ(count(resumed, "resumedAfterLine"), static_cast<std::size_t>(committed));
    EXPECT_EQ(count(resumed, "stored"), static_cast<std::size_t>(kItems));
    EXPECT_EQ(count(resumed, "inserted"), static_cast<std::size_t>(kItems));
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM stock WHERE code LIKE 'KILL-%'"), kItems);
    // Once the import finishes, no progress row is left.
    EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM api_import_progress"), 0);
}

} // namespace
} // namespace durnak::testing
