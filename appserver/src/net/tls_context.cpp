#include "net/tls_context.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <filesystem>

namespace durnak::server {

namespace ssl = boost::asio::ssl;

namespace {

// TLS 1.2 suites: ECDHE key exchange (forward secrecy) with AEAD ciphers only. TLS 1.3
// suites are all modern; OpenSSL's defaults stay.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr unsigned char kSessionContext[] = "durnak-server";
// Sessions a resuming client may come back to, and for how long.
constexpr long kSessionCacheSize = 20000;
constexpr long kSessionTimeoutSeconds = 2 * 3600;

std::string openSslReason(unsigned long code = ERR_peek_last_error())
{
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

void requireReadable(const std::string& path, const char* what)
{
    std::error_code ec;
    if (path.empty()) throw TlsError(std::string(what) + ": dosya verilmedi");
    if (!std::filesystem::is_regular_file(path, ec))
        throw TlsError(std::string(what) + " " + path + ": böyle bir dosya yok");
}

} // namespace

std::shared_ptr<ssl::context> makeServerTlsContext(const std::string& certificatePath, const std::string& keyPath)
{
    requireReadable(certificatePath, "TLS sertifikası");
    requireReadable(keyPath, "TLS anahtarı");
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    ERR_clear_error();
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1)
        throw TlsError("OpenSSL TLS ayarlarını kabul etmedi: " + openSslReason());
    SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Resumption: stateless tickets, and a server-side cache for clients that use session ids.
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER);
    SSL_CTX_sess_set_cache_size(native, kSessionCacheSize);
    SSL_CTX_set_timeout(native, kSessionTimeoutSeconds);
    SSL_CTX_set_session_id_context(native, kSessionContext, sizeof kSessionContext - 1);
    // One TLS 1.3 ticket per connection: a client calling once per connection uses one.
    SSL_CTX_set_num_tickets(native, 1);

    if (SSL_CTX_use_certificate_chain_file(native, certificatePath.c_str()) != 1)
        throw TlsError("TLS sertifikası " + certificatePath + " kullanılamıyor: " + openSslReason());
    if (SSL_CTX_use_PrivateKey_file(native, keyPath.c_str(), SSL_FILETYPE_PEM) != 1) {
        const unsigned long code = ERR_peek_last_error();
        if (ERR_GET_REASON(code) != X509_R_KEY_VALUES_MISMATCH)
            throw TlsError("TLS anahtarı " + keyPath + " kullanılamıyor: " + openSslReason(code));
        ERR_clear_error();
        throw TlsError("TLS anahtarı " + keyPath + " sertifika " + certificatePath + " ile eşleşmiyor");
    }
    if (SSL_CTX_check_private_key(native) != 1)
        throw TlsError("TLS anahtarı " + keyPath + " sertifika " + certificatePath + " ile eşleşmiyor");
    return context;
}

TlsContext::TlsContext(std::string certificatePath, std::string keyPath)
    : certificatePath_(std::move(certificatePath)), keyPath_(std::move(keyPath)),
      current_(makeServerTlsContext(certificatePath_, keyPath_))
{
}

std::shared_ptr<ssl::context> TlsContext::current() const
{
    std::lock_guard lock(mutex_);
    return current_;
}

void TlsContext::reload()
{
    auto fresh = makeServerTlsContext(certificatePath_, keyPath_);
    std::lock_guard lock(mutex_);
    current_ = std::move(fresh);
}

} // namespace durnak::server
