#include "server/imza.hpp"

#include <windows.h>
#include <wincrypt.h>

namespace durnak::client {

namespace {

struct Sertifika {
    PCCERT_CONTEXT baglam = nullptr;
    explicit Sertifika(const QSslCertificate& s) : der(s.toDer())
    {
        baglam = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.constData()),
                                              static_cast<DWORD>(der.size()));
    }
    ~Sertifika()
    {
        if (baglam) CertFreeCertificateContext(baglam);
    }
    Sertifika(const Sertifika&) = delete;
    Sertifika& operator=(const Sertifika&) = delete;
    QByteArray der;
};

// Basic constraints with CA set; a leaf's key signs nothing we accept.
bool YetkiliMi(PCCERT_CONTEXT s)
{
    const PCERT_EXTENSION ek =
        CertFindExtension(szOID_BASIC_CONSTRAINTS2, s->pCertInfo->cExtension, s->pCertInfo->rgExtension);
    if (!ek) return false;
    CERT_BASIC_CONSTRAINTS2_INFO bilgi{};
    DWORD boy = sizeof bilgi;
    if (!CryptDecodeObject(X509_ASN_ENCODING, X509_BASIC_CONSTRAINTS2, ek->Value.pbData, ek->Value.cbData, 0, &bilgi,
                           &boy))
        return false;
    if (!bilgi.fCA) return false;
    // Where the key's uses are named, signing certificates must be one of them.
    BYTE kullanim = 0;
    if (CertGetIntendedKeyUsage(X509_ASN_ENCODING, s->pCertInfo, &kullanim, 1))
        return (kullanim & CERT_KEY_CERT_SIGN_KEY_USAGE) != 0;
    return true;
}

} // namespace

bool YetkiliImzaladiMi(const QSslCertificate& yetkili, const QSslCertificate& sertifika)
{
    const Sertifika y(yetkili), s(sertifika);
    if (!y.baglam || !s.baglam || !YetkiliMi(y.baglam)) return false;
    if (!CertCompareCertificateName(X509_ASN_ENCODING, &s.baglam->pCertInfo->Issuer, &y.baglam->pCertInfo->Subject))
        return false;
    return CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                             const_cast<CERT_CONTEXT*>(s.baglam), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                             const_cast<CERT_CONTEXT*>(y.baglam), 0, nullptr) != FALSE;
}

} // namespace durnak::client
