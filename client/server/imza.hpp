#pragma once

// The one thing about certificates Qt does not answer: whether an authority's key signed a
// certificate. One file per platform's crypto library.

#include <QSslCertificate>

namespace durnak::client {

// True when `yetkili` is an authority (basic constraints say so), names itself as the issuer
// of `sertifika`, may sign certificates, and its key verifies the signature on `sertifika`.
bool YetkiliImzaladiMi(const QSslCertificate& yetkili, const QSslCertificate& sertifika);

} // namespace durnak::client
