#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "api/erp_api.hpp"

namespace durnak::server {
class Store;
}

namespace durnak::server::auth {
class SessionlessWrites;
}

namespace durnak::server::web {

class MetricsPage;

struct WebRequest {
    std::string method;  // upper case as sent
    std::string target;
    std::string contentType;
    std::string body;
    std::string peer;  // the caller's address, IPv4 in dotted form where it is one
    std::string authorization;  // the Authorization header as sent
    std::string idempotencyKey;  // the Idempotency-Key header as sent
};

struct WebResponse {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// An API request the server could not answer: a 500 whose message carries a number and never
// the fault's own text (a database's SQL); the log pairs the number with the details. `hint`
// goes after the number.
WebResponse apiFailure(const WebRequest& request, const std::exception& e, std::string_view hint = {});

// The dealer's web endpoints, one request in, one answer out; no sockets here.
//   /                       the site's root page
//   /health                 200 when the database answers, 503 when not (for load balancers)
//   /metrics                the server's numbers for monitoring (web/metrics_page.hpp)
//   /ip                     the caller's address as plain text
//   /resimgoster.ashx?id=N  the JPEG of stock item N (404 with an empty body without one)
//   /exe/DurnakOtoSetup.exe the setup program the admin published
//   /exe/DurnakOtoSetup.exe.sig  its detached Ed25519 signature (both carry X-Setup-Size)
//   /formmailgonder.aspx    the new-user request form (GET shows it, POST stores it)
//   /api/v1/...             the API of the dealer's business systems (api/erp_api.hpp)
class Site {
public:
    explicit Site(Store& store, MetricsPage* metrics = nullptr, auth::SessionlessWrites* sessionless = nullptr)
        : store_(store), metrics_(metrics), sessionless_(sessionless), api_(store)
    {
    }
    WebResponse handle(const WebRequest& request);
    // The API, for the requests whose bodies are read as streams (imports).
    api::ErpApi& api() { return api_; }

private:
    WebResponse health();
    WebResponse picture(const std::string& query);
    WebResponse setupFile(bool signature);
    WebResponse rootPage();
    WebResponse requestForm(const WebRequest& request, const std::string& query);
    WebResponse storeRequest(const WebRequest& request);

    // Pictures are asked for again and again while users page through lists; a few seconds
    // of memory spare the database most reads and still show a new picture soon.
    struct CachedPicture {
        std::shared_ptr<const std::string> jpeg;  // empty: the item has no picture
        std::chrono::steady_clock::time_point fetched;
    };
    std::shared_ptr<const std::string> cachedPicture(std::int32_t stokno);

    Store& store_;
    MetricsPage* metrics_;
    auth::SessionlessWrites* sessionless_;
    api::ErpApi api_;
    std::mutex cacheMutex_;
    std::unordered_map<std::int32_t, CachedPicture> pictureCache_;
    std::size_t cacheBytes_ = 0;
};

// Name under which the setup program is published and downloaded.
inline constexpr const char* kSetupFileName = "DurnakOtoSetup.exe";
// Header with the published setup's size in bytes.
inline constexpr const char* kSetupSizeHeader = "X-Setup-Size";
// Its detached Ed25519 signature, published with it.
inline constexpr const char* kSetupSignatureName = "DurnakOtoSetup.exe.sig";

} // namespace durnak::server::web
