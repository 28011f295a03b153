#pragma once

// How the client makes sure it talks to the dealer's server: TLS on every link (calls, push
// channel, web downloads) with the certificate checked against the system's trust store
// and, where the deployment names them, pinned public keys of the dealer's server. A link
// in clear only to an address the deployment explicitly lists (the LAN server).
//
// There is no way to accept a certificate that does not check out: a pinned key accepts
// only a server that proved it holds that key or a certificate the key signed, and only
// instead of a trust store that does not know the issuer (a dealer's own authority or a
// self-signed certificate); a wrong name or an expired certificate is refused all the same.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QNetworkRequest;
class QSslSocket;

namespace durnak::client {

// Shown (and raised as EGuvenlikHatasi) when the server's certificate does not check out.
inline constexpr const char* kSunucuKimligiDogrulanamadi =
    "Sunucunun kimliği doğrulanamadı. Bağlantı güvenli değil.";

struct TGuvenlikAyari {
    // Base64 SHA-256 digests of the DER SubjectPublicKeyInfo of keys the server must prove
    // (its own key, or the key of an authority that signed its certificate). Empty: the
    // trust store decides.
    QStringList pinler;
    // Authorities trusted besides the system's (a dealer's own authority).
    QList<QSslCertificate> ekKokler;
    // Server addresses reached in clear; every other address only over TLS.
    QStringList duzAdresler;

    bool DuzMu(const QString& sunucu) const;
    // A list as the build writes it: "a;b" or "a,b".
    static QStringList ListeyiAyir(const QString& metin);
};

// The base64 SHA-256 of a certificate's public key in the pin's form.
QString PinHesapla(const QSslCertificate& sertifika);

// True when the handshake proved one of the pinned keys for `sunucu` (false without pins):
// the key of `yaprak`, the certificate whose private key the server used, or the key of an
// authority whose signature over it checks out, directly or through authorities that sign
// one another. Certificates a peer merely sends along prove nothing; `zincir` (what the peer
// sent) and the extra authorities only offer the signers to check. `yaprak` must be valid now
// and issued for `sunucu`.
bool PinKanitlandiMi(const QSslCertificate& yaprak, const QList<QSslCertificate>& zincir, const QString& sunucu,
                     const TGuvenlikAyari& ayar);

// True when the handshake may go on despite `hatalar`: only with pins, only when the pin is
// proved (PinKanitlandiMi), and only for errors that say the issuer is unknown to the store.
bool HatalarPinleKapanirMi(const QList<QSslError>& hatalar, const QSslCertificate& yaprak,
                           const QList<QSslCertificate>& zincir, const QString& sunucu, const TGuvenlikAyari& ayar);

// TLS 1.2 or newer, the peer verified, the extra authorities added, session tickets kept
// so that the next link to the same server resumes instead of a full handshake.
QSslConfiguration TlsAyari(const TGuvenlikAyari& ayar, const QString& sunucu, quint16 port);

// The socket's session ticket, kept for the next link to sunucu:port; once per link, as the
// ticket does not change after it came and reading it copies the whole configuration.
void OturumBiletiniSakla(QSslSocket& soket, const QString& sunucu, quint16 port);

// Prepares a socket for connectToHostEncrypted: configuration, and the pinned-key answer to
// certificate errors. The pin itself is checked again once the link is encrypted
// (BaglantiGuvenliMi), since a chain the store trusts raises no errors.
void TlsHazirla(QSslSocket& soket, const TGuvenlikAyari& ayar, const QString& sunucu, quint16 port);
// After `encrypted`: true when the handshake proved a pinned key (or there are no pins).
bool BaglantiGuvenliMi(const QSslSocket& soket, const TGuvenlikAyari& ayar);

// The same rules for a web download (https): the request gets the configuration, and a
// reply whose server does not check out is aborted. Guard the reply before its first event
// is handled (right after get()).
void IstegiHazirla(QNetworkRequest& istek, const TGuvenlikAyari& ayar);
void YanitiKoru(QNetworkReply& yanit, const TGuvenlikAyari& ayar);
// True when the reply failed because its server did not check out.
bool KimlikHatasiMi(const QNetworkReply& yanit);

} // namespace durnak::client
