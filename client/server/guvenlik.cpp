#include "server/guvenlik.hpp"

#include <map>
#include <mutex>

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslSocket>

namespace durnak::client {

bool TGuvenlikAyari::DuzMu(const QString& sunucu) const
{
    const QString ad = sunucu.trimmed();
    for (const QString& duz : duzAdresler)
        if (!duz.trimmed().isEmpty() && duz.trimmed().compare(ad, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList TGuvenlikAyari::ListeyiAyir(const QString& metin)
{
    QStringList pinler;
    for (const QString& parca : metin.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
        pinler << parca;
    return pinler;
}

QString PinHesapla(const QSslCertificate& sertifika)
{
    // QSslKey writes a public key as its SubjectPublicKeyInfo, the form pins are taken of.
    return QString::fromLatin1(
        QCryptographicHash::hash(sertifika.publicKey().toDer(), QCryptographicHash::Sha256).toBase64());
}

bool PinUyarMi(const QList<QSslCertificate>& zincir, const TGuvenlikAyari& ayar)
{
    if (ayar.pinler.isEmpty()) return true;
    for (const QSslCertificate& s : zincir)
        if (ayar.pinler.contains(PinHesapla(s))) return true;
    return false;
}

bool PinleGuvenilirMi(const QList<QSslCertificate>& zincir, const TGuvenlikAyari& ayar)
{
    return !ayar.pinler.isEmpty() && PinUyarMi(zincir, ayar);
}

bool HatalarPinleKapanirMi(const QList<QSslError>& hatalar, const QList<QSslCertificate>& zincir,
                           const TGuvenlikAyari& ayar)
{
    if (hatalar.isEmpty() || !PinleGuvenilirMi(zincir, ayar)) return false;
    for (const QSslError& hata : hatalar) {
        switch (hata.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            break;
        default:
            return false;
        }
    }
    return true;
}

namespace {

// Session tickets by server, so that the next link resumes the session (one round trip and
// no certificate exchange) instead of a full handshake.
struct BiletDeposu {
    std::mutex kilit;
    std::map<QString, QByteArray> biletler;
};

BiletDeposu& biletDeposu()
{
    static BiletDeposu* const depo = new BiletDeposu;
    return *depo;
}

QString biletAnahtari(const QString& sunucu, quint16 port)
{
    return sunucu.toLower() + u':' + QString::number(port);
}

} // namespace

QSslConfiguration TlsAyari(const TGuvenlikAyari& ayar, const QString& sunucu, quint16 port)
{
    QSslConfiguration yapi = QSslConfiguration::defaultConfiguration();
    yapi.setProtocol(QSsl::TlsV1_2OrLater);
    yapi.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!ayar.ekKokler.isEmpty()) yapi.addCaCertificates(ayar.ekKokler);
    yapi.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    yapi.setSslOption(QSsl::SslOptionDisableSessionTickets, false);
    if (port != 0) {
        BiletDeposu& depo = biletDeposu();
        std::lock_guard lock(depo.kilit);
        const auto it = depo.biletler.find(biletAnahtari(sunucu, port));
        if (it != depo.biletler.end()) yapi.setSessionTicket(it->second);
    }
    return yapi;
}

void OturumBiletiniSakla(QSslSocket& soket, const QString& sunucu, quint16 port)
{
    static const char* const kSaklandi = "durnakBiletSaklandi";
    if (!soket.isEncrypted() || soket.property(kSaklandi).toBool()) return;
    const QByteArray bilet = soket.sslConfiguration().sessionTicket();
    if (bilet.isEmpty()) return;
    soket.setProperty(kSaklandi, true);
    BiletDeposu& depo = biletDeposu();
    std::lock_guard lock(depo.kilit);
    depo.biletler[biletAnahtari(sunucu, port)] = bilet;
}

void TlsHazirla(QSslSocket& soket, const TGuvenlikAyari& ayar, const QString& sunucu, quint16 port)
{
    soket.setSslConfiguration(TlsAyari(ayar, sunucu, port));
    // A socket prepared again (the push channel's reconnections) keeps one answer.
    QObject::disconnect(&soket, &QSslSocket::sslErrors, &soket, nullptr);
    // Runs inside the handshake (also in blocking use); anything not covered by a pin stays
    // an error and ends the handshake.
    QObject::connect(&soket, &QSslSocket::sslErrors, &soket, [&soket, ayar](const QList<QSslError>& hatalar) {
        if (HatalarPinleKapanirMi(hatalar, soket.peerCertificateChain(), ayar)) soket.ignoreSslErrors(hatalar);
    }, Qt::DirectConnection);
}

bool BaglantiGuvenliMi(const QSslSocket& soket, const TGuvenlikAyari& ayar)
{
    // A resumed session carries the server's own certificate but not its chain.
    QList<QSslCertificate> zincir = soket.peerCertificateChain();
    if (zincir.isEmpty()) zincir << soket.peerCertificate();
    return soket.isEncrypted() && PinUyarMi(zincir, ayar);
}

void IstegiHazirla(QNetworkRequest& istek, const TGuvenlikAyari& ayar)
{
    if (istek.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return;
    istek.setSslConfiguration(TlsAyari(ayar, {}, 0));
}

namespace {
const char* const kKimlikHatasi = "durnakKimlikHatasi";
}

void YanitiKoru(QNetworkReply& yanit, const TGuvenlikAyari& ayar)
{
    QObject::connect(&yanit, &QNetworkReply::sslErrors, &yanit, [&yanit, ayar](const QList<QSslError>& hatalar) {
        if (HatalarPinleKapanirMi(hatalar, yanit.sslConfiguration().peerCertificateChain(), ayar))
            yanit.ignoreSslErrors(hatalar);
        else
            yanit.setProperty(kKimlikHatasi, true);
    }, Qt::DirectConnection);
    QObject::connect(&yanit, &QNetworkReply::encrypted, &yanit, [&yanit, ayar] {
        if (PinUyarMi(yanit.sslConfiguration().peerCertificateChain(), ayar)) return;
        yanit.setProperty(kKimlikHatasi, true);
        yanit.abort();
    }, Qt::DirectConnection);
}

bool KimlikHatasiMi(const QNetworkReply& yanit)
{
    return yanit.property(kKimlikHatasi).toBool() || yanit.error() == QNetworkReply::SslHandshakeFailedError;
}

} // namespace durnak::client
