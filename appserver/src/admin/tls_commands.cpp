#include "admin/tls_commands.hpp"

#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <boost/asio/ip/address.hpp>

#include "admin/command.hpp"

namespace durnak::admin {
namespace {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Freer<X509, X509_free>>;

void check(int ok, const char* what)
{
    if (ok != 1) throw std::runtime_error(std::string("sertifika oluşturulamadı: ") + what);
}

// "localhost,127.0.0.1" -> "DNS:localhost,IP:127.0.0.1"
std::string subjectAltNames(const std::string& hosts)
{
    std::string names;
    std::istringstream in(hosts);
    for (std::string host; std::getline(in, host, ',');) {
        if (host.empty()) continue;
        boost::system::error_code notAnAddress;
        boost::asio::ip::make_address(host, notAnAddress);
        names += (names.empty() ? "" : ",") + std::string(notAnAddress ? "DNS:" : "IP:") + host;
    }
    if (names.empty()) throw std::runtime_error("--host en az bir ad ya da adres olmalı");
    return names;
}

void addExtension(X509* certificate, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) throw std::runtime_error("sertifika uzantısı yazılamadı: " + value);
    const int ok = X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
    check(ok, "uzantı");
}

Certificate selfSigned(EVP_PKEY* key, const std::string& hosts, long days)
{
    Certificate certificate(X509_new());
    check(X509_set_version(certificate.get(), 2), "sürüm");
    unsigned char serial[16];
    check(RAND_bytes(serial, sizeof serial), "seri numarası");
    serial[0] &= 0x7f;  // a positive number
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn1 = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    if (!asn1) throw std::runtime_error("sertifika oluşturulamadı: seri numarası");
    // Valid from an hour ago: clocks of client computers run a little behind.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * 24 * 3600);
    check(X509_set_pubkey(certificate.get(), key), "açık anahtar");
    const std::string commonName = hosts.substr(0, hosts.find(','));
    X509_NAME* name = X509_get_subject_name(certificate.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>("Durnak B2B"), -1, -1, 0), "ad");
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0), "ad");
    check(X509_set_issuer_name(certificate.get(), name), "yayıncı");
    // Its own authority, so that a client may trust exactly this certificate.
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), NID_subject_key_identifier, "hash");
    addExtension(certificate.get(), NID_subject_alt_name, subjectAltNames(hosts));
    if (X509_sign(certificate.get(), key, EVP_sha256()) <= 0) throw std::runtime_error("sertifika imzalanamadı");
    return certificate;
}

// SHA-256 of the DER public key (SubjectPublicKeyInfo), base64: the usual form of a key pin.
std::string publicKeyPin(EVP_PKEY* key)
{
    unsigned char* der = nullptr;
    const int length = i2d_PUBKEY(key, &der);
    if (length <= 0) throw std::runtime_error("açık anahtar okunamadı");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const int ok = EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(), nullptr);
    OPENSSL_free(der);
    check(ok, "özet");
    unsigned char text[64] = {};
    EVP_EncodeBlock(text, digest, static_cast<int>(digestLength));
    return reinterpret_cast<const char*>(text);
}

void writePem(const std::filesystem::path& path, mode_t mode, const std::function<int(FILE*)>& write)
{
    const std::string temporary = path.string() + ".yeni";
    const mode_t old = ::umask(0077);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    ::umask(old);
    if (!file) throw std::runtime_error("yazılamadı: " + temporary);
    const bool ok = write(file) == 1;
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed || ::chmod(temporary.c_str(), mode) != 0) {
        std::filesystem::remove(temporary);
        throw std::runtime_error("yazılamadı: " + path.string());
    }
    // Renamed into place: a server reloading on SIGHUP never reads a half-written file.
    std::filesystem::rename(temporary, path);
}

} // namespace

int createTlsCertificate(const std::vector<std::string>& positional, const std::map<std::string, std::string>& options)
{
    if (positional.size() != 1 || positional[0] != "create")
        throw std::runtime_error(
            "kullanım: tls-cert create --out KLASÖR [--host localhost,127.0.0.1] [--days 825] [--force]");
    const auto out = options.find("out");
    if (out == options.end() || out->second.empty()) throw std::runtime_error("--out KLASÖR gerekli");
    const auto host = options.find("host");
    const std::string hosts = host == options.end() ? "localhost,127.0.0.1" : host->second;
    long days = 825;
    if (const auto d = options.find("days"); d != options.end()) {
        try {
            days = std::stol(d->second);
        } catch (const std::exception&) {
            days = 0;
        }
        if (days < 1 || days > 3650) throw std::runtime_error("--days 1-3650 olmalı");
    }

    Key key(EVP_EC_gen("P-256"));
    if (!key) throw std::runtime_error("anahtar üretilemedi");
    const Certificate certificate = selfSigned(key.get(), hosts, days);

    // A new key changes the pin: every client built with the old one refuses the server.
    const std::filesystem::path folder(out->second);
    const bool replacing =
        std::filesystem::exists(folder / kTlsKeyFile) || std::filesystem::exists(folder / kTlsCertificateFile);
    if (replacing && !options.count("force"))
        throw std::runtime_error("bu klasörde zaten bir sertifika ya da anahtar var: " + folder.string() +
                                 ". Yeni anahtarın pin-sha256'sı başka olur; eski pinle derlenmiş her istemci "
                                 "sunucuyu reddeder. Yine de yenisini yazmak için --force verin.");
    std::filesystem::create_directories(folder);
    writePem(folder / kTlsKeyFile, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    writePem(folder / kTlsCertificateFile, 0644, [&](FILE* f) { return PEM_write_X509(f, certificate.get()); });
    std::cout << "sertifika: " << (folder / kTlsCertificateFile).string() << "\n"
              << "anahtar: " << (folder / kTlsKeyFile).string() << "\n"
              << "pin-sha256: " << publicKeyPin(key.get()) << "\n";
    if (replacing)
        std::cout << "eski anahtar değiştirildi: pini sabitlenmiş istemciler bu pinle yeniden derlenmeden sunucuyu "
                     "reddeder\n";
    return 0;
}

Commands tlsCommands()
{
    return {{.name = "tls-cert",
             .needs = Needs::Nothing,
             .usage = "  tls-cert create --out KLASÖR [--host localhost,127.0.0.1] [--days 825] [--force]\n"
                      "                                        kendinden imzalı TLS sertifikası ve anahtarı (--db "
                      "gerekmez);\n"
                      "                                        var olanın yerine yalnızca --force ile (pin değişir)\n",
             .run = [](const Invocation& call) {
                 return createTlsCertificate(call.args.positional, call.args.options);
             },
             .flags = {"force"}}};
}

} // namespace durnak::admin
