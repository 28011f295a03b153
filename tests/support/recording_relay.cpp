#include "recording_relay.hpp"

#include "loopback_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace durnak::testing {

namespace {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

void require(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

} // namespace

namespace {

Cert readCertificate(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

PKey readKey(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    return PKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// A new key's certificate; signed by `issuer` with `issuerKey`, or by itself without.
TestCertificate makeCertificate(const std::string& commonName, const TestCertificate::Issue& issue, X509* issuer,
                                EVP_PKEY* issuerKey)
{
    PKey key(EVP_EC_gen("P-256"));
    require(key != nullptr, "no key");
    Cert cert(X509_new());
    require(cert != nullptr, "no certificate");
    X509_set_version(cert.get(), 2);
    static std::atomic<long> serial{1};
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), issue.days < 0 ? 2L * issue.days * 86400 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(issue.days) * 86400);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    std::vector<std::pair<int, std::string>> extensions{
        {NID_basic_constraints, issue.authority ? "critical,CA:TRUE" : "critical,CA:FALSE"},
        {NID_subject_key_identifier, "hash"}};
    if (!issue.names.empty()) extensions.emplace_back(NID_subject_alt_name, issue.names);
    if (issuer) extensions.emplace_back(NID_authority_key_identifier, "keyid:always");
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
        require(ext != nullptr, "no extension");
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    require(X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), EVP_sha256()) > 0, "cannot sign");

    TestCertificate made;
    Bio certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    made.certificatePem = bioText(certBio.get());
    Bio keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    made.privateKeyPem = bioText(keyBio.get());

    unsigned char* spki = nullptr;
    const int spkiSize = i2d_PUBKEY(key.get(), &spki);
    require(spkiSize > 0, "no public key");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    EVP_Digest(spki, static_cast<std::size_t>(spkiSize), digest, &digestSize, EVP_sha256(), nullptr);
    OPENSSL_free(spki);
    unsigned char base64[2 * EVP_MAX_MD_SIZE];
    const int base64Size = EVP_EncodeBlock(base64, digest, static_cast<int>(digestSize));
    made.pinSha256.assign(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(base64Size));
    return made;
}

} // namespace

TestCertificate TestCertificate::selfSigned(const std::string& commonName, int days)
{
    Issue issue;
    issue.authority = true;
    issue.days = days;
    return makeCertificate(commonName, issue, nullptr, nullptr);
}

TestCertificate TestCertificate::issuedBy(const TestCertificate& issuer, const std::string& commonName, Issue issue)
{
    Cert issuerCert = readCertificate(issuer.certificatePem);
    PKey issuerKey = readKey(issuer.privateKeyPem);
    require(issuerCert && issuerKey, "issuer not usable");
    return makeCertificate(commonName, issue, issuerCert.get(), issuerKey.get());
}

TestCertificate TestCertificate::appending(const TestCertificate& other) const
{
    TestCertificate made = *this;
    made.appendedPem += other.certificatePem;
    return made;
}

struct RecordingRelay::Tls {
    SSL_CTX* ctx = nullptr;
    ~Tls() { SSL_CTX_free(ctx); }
};

RecordingRelay::RecordingRelay(std::uint16_t upstreamPort, std::optional<TestCertificate> tlsFront)
    : upstreamPort_(upstreamPort)
{
    if (tlsFront) {
        auto tls = std::make_unique<Tls>();
        tls->ctx = SSL_CTX_new(TLS_server_method());
        require(tls->ctx != nullptr, "no TLS context");
        SSL_CTX_set_min_proto_version(tls->ctx, TLS1_2_VERSION);
        Cert cert = readCertificate(tlsFront->certificatePem);
        PKey key = readKey(tlsFront->privateKeyPem);
        require(cert && key && SSL_CTX_use_certificate(tls->ctx, cert.get()) == 1 &&
                    SSL_CTX_use_PrivateKey(tls->ctx, key.get()) == 1,
                "certificate not usable");
        // Sent as they are, whether they belong to the certificate or not.
        Bio appended(BIO_new_mem_buf(tlsFront->appendedPem.data(), static_cast<int>(tlsFront->appendedPem.size())));
        while (X509* extra = PEM_read_bio_X509(appended.get(), nullptr, nullptr, nullptr)) {
            require(SSL_CTX_add1_chain_cert(tls->ctx, extra) == 1, "appended certificate not usable");
            X509_free(extra);
        }
        ERR_clear_error();
        tls_ = tls.release();
    }
    try {
        acceptor_ = std::make_unique<LoopbackAcceptor>("recording relay", [this](int client) { relay(client); });
    } catch (...) {
        delete tls_;
        throw;
    }
}

RecordingRelay::~RecordingRelay()
{
    acceptor_->stop();
    delete tls_;
}

std::string RecordingRelay::fromClients() const
{
    std::lock_guard guard(lock_);
    return fromClients_;
}

std::string RecordingRelay::toClients() const
{
    std::lock_guard guard(lock_);
    return toClients_;
}

void RecordingRelay::relay(int client)
{
    SSL* ssl = nullptr;
    int server = -1;
    if (tls_) {
        ssl = SSL_new(tls_->ctx);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            ++handshakes_;
            if (SSL_session_reused(ssl)) ++resumed_;
        } else {
            SSL_free(ssl);
            ssl = nullptr;
        }
    }
    if (!tls_ || ssl) server = connectToLoopback(upstreamPort_);
    if (server >= 0) {
        acceptor_->track(server);
        char buffer[65536];
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!acceptor_->stopping()) {
            const bool buffered = ssl && SSL_pending(ssl) > 0;
            if (!buffered && ::poll(fds, 2, 200) < 0) break;
            if (buffered || fds[0].revents) {
                const int n = ssl ? SSL_read(ssl, buffer, sizeof buffer)
                                  : static_cast<int>(::recv(client, buffer, sizeof buffer, 0));
                if (n <= 0) break;
                {
                    std::lock_guard guard(lock_);
                    fromClients_.append(buffer, static_cast<std::size_t>(n));
                }
                if (!sendAll(server, buffer, static_cast<std::size_t>(n))) break;
            }
            if (!buffered && fds[1].revents) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                {
                    std::lock_guard guard(lock_);
                    toClients_.append(buffer, static_cast<std::size_t>(n));
                }
                const bool sent = ssl ? SSL_write(ssl, buffer, static_cast<int>(n)) == n
                                      : sendAll(client, buffer, static_cast<std::size_t>(n));
                if (!sent) break;
            }
        }
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    if (server >= 0) {
        acceptor_->forget(server);
        ::close(server);
    }
}

} // namespace durnak::testing
