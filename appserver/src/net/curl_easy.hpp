#pragma once

// What every libcurl transfer of the server shares: one global set-up, no signals, an early
// end when the server stops, and the failure text.

#include <atomic>
#include <memory>
#include <string>

#include <curl/curl.h>

namespace durnak::server::net {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A new easy handle (null when libcurl cannot make one), signal-free, that gives up once
// `cancel` becomes true.
CurlHandle newCurlHandle(const std::atomic<bool>& cancel);

// "Couldn't connect to server: Failed to connect to 127.0.0.1 port 1: ..."
std::string curlFailure(CURLcode code, const char* errorBuffer);

} // namespace durnak::server::net
