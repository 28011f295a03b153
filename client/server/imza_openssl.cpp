#include "server/imza.hpp"

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace durnak::client {

namespace {

struct X509Silici {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Silici>;

X509Ptr oku(const QSslCertificate& sertifika)
{
    const QByteArray der = sertifika.toDer();
    const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &p, der.size()));
}

} // namespace

bool YetkiliImzaladiMi(const QSslCertificate& yetkili, const QSslCertificate& sertifika)
{
    const X509Ptr y = oku(yetkili);
    const X509Ptr s = oku(sertifika);
    if (!y || !s) return false;
    // 1: basic constraints with CA set; a leaf's key signs nothing we accept.
    if (X509_check_ca(y.get()) != 1) return false;
    if (X509_check_issued(y.get(), s.get()) != X509_V_OK) return false;
    EVP_PKEY* anahtar = X509_get0_pubkey(y.get());
    return anahtar != nullptr && X509_verify(s.get(), anahtar) == 1;
}

} // namespace durnak::client
