#include "net/curl_easy.hpp"

#include <mutex>

namespace durnak::server::net {

namespace {

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

CurlHandle newCurlHandle(const std::atomic<bool>& cancel)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return curl;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &cancel);
    return curl;
}

std::string curlFailure(CURLcode code, const char* errorBuffer)
{
    std::string reason = curl_easy_strerror(code);
    if (errorBuffer && errorBuffer[0]) reason += std::string(": ") + errorBuffer;
    return reason;
}

} // namespace durnak::server::net
