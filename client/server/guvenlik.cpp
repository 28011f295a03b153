#include "server/guvenlik.hpp"

#include "server/imza.hpp"

#include <map>
#include <mutex>

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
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

namespace {

// A peer sends a few certificates; more are not looked at, so a long list costs nothing.
constexpr int kEnCokSertifika = 10;
constexpr int kEnUzunYol = 4;

bool SimdiGecerliMi(const QSslCertificate& s)
{
    const QDateTime simdi = QDateTime::currentDateTimeUtc();
    return !s.isNull() && !s.isBlacklisted() && s.effectiveDate() <= simdi && simdi < s.expiryDate();
}

QString adiSadelestir(QString ad)
{
    ad = ad.trimmed().toLower();
    if (ad.endsWith(u'.')) ad.chop(1);
    return ad;
}

// A DNS name of a certificate against the host: equal, or a wildcard standing for exactly
// the first label under a name of at least two labels ("*.bayi.com.tr").
bool DnsAdiUyarMi(const QString& kalip, const QString& ad)
{
    const QString k = adiSadelestir(kalip);
    if (k.isEmpty()) return false;
    if (!k.startsWith(QLatin1String("*."))) return k == ad;
    const QString kok = k.mid(1);  // ".bayi.com.tr"
    if (kok.count(u'.') < 2 || kok.contains(u'*')) return false;
    const qsizetype nokta = ad.indexOf(u'.');
    return nokta > 0 && ad.mid(nokta) == kok;
}

// The host's name or address among the certificate's: its alternative names, or its
// common name when it lists no DNS names.
bool SunucuAdinaUyarMi(const QSslCertificate& s, const QString& sunucu)
{
    const QString ad = adiSadelestir(sunucu);
    if (ad.isEmpty()) return false;
    const auto adlar = s.subjectAlternativeNames();
    const QHostAddress adres(ad);
    if (!adres.isNull()) {
        for (const QString& ip : adlar.values(QSsl::IpAddressEntry))
            if (QHostAddress(ip).isEqual(adres)) return true;
        return false;
    }
    const QList<QString> dnsAdlari = adlar.values(QSsl::DnsEntry);
    for (const QString& dns : dnsAdlari)
        if (DnsAdiUyarMi(dns, ad)) return true;
    if (!dnsAdlari.isEmpty()) return false;
    for (const QString& cn : s.subjectInfo(QSslCertificate::CommonName))
        if (DnsAdiUyarMi(cn, ad)) return true;
    return false;
}

// The pin `sertifika`'s key has, or one reached through signatures checked from it upwards;
// empty when none.
QString ImzalarlaPin(const QSslCertificate& sertifika, const QList<QSslCertificate>& adaylar,
                     const QStringList& pinler, int kalanYol)
{
    const QString pin = PinHesapla(sertifika);
    if (pinler.contains(pin)) return pin;
    if (kalanYol == 0) return {};
    for (const QSslCertificate& yetkili : adaylar) {
        if (yetkili == sertifika || !SimdiGecerliMi(yetkili) || !YetkiliImzaladiMi(yetkili, sertifika)) continue;
        const QString bulunan = ImzalarlaPin(yetkili, adaylar, pinler, kalanYol - 1);
        if (!bulunan.isEmpty()) return bulunan;
    }
    return {};
}

// Servers' certificates once proved, by host: a resumed session brings the certificate
// without the authorities, and the session itself proves it is the server proved before.
struct KanitDeposu {
    std::mutex kilit;
    std::map<QString, QStringList> pinler;  // host + certificate digest -> pins it was proved with
};

KanitDeposu& kanitDeposu()
{
    static KanitDeposu* const depo = new KanitDeposu;
    return *depo;
}

QString kanitAnahtari(const QSslCertificate& yaprak, const QString& sunucu)
{
    return adiSadelestir(sunucu) + u' ' + QString::fromLatin1(yaprak.digest(QCryptographicHash::Sha256).toHex());
}

} // namespace

bool PinKanitlandiMi(const QSslCertificate& yaprak, const QList<QSslCertificate>& zincir, const QString& sunucu,
                     const TGuvenlikAyari& ayar)
{
    if (ayar.pinler.isEmpty() || !SimdiGecerliMi(yaprak) || !SunucuAdinaUyarMi(yaprak, sunucu)) return false;
    QList<QSslCertificate> adaylar = zincir.mid(0, kEnCokSertifika);
    adaylar << ayar.ekKokler;
    const QString pin = ImzalarlaPin(yaprak, adaylar, ayar.pinler, kEnUzunYol);
    KanitDeposu& depo = kanitDeposu();
    std::lock_guard lock(depo.kilit);
    const QString anahtar = kanitAnahtari(yaprak, sunucu);
    if (!pin.isEmpty()) {
        QStringList& bilinen = depo.pinler[anahtar];
        if (!bilinen.contains(pin)) bilinen << pin;
        return true;
    }
    const auto it = depo.pinler.find(anahtar);
    if (it == depo.pinler.end()) return false;
    for (const QString& p : it->second)
        if (ayar.pinler.contains(p)) return true;
    return false;
}

bool HatalarPinleKapanirMi(const QList<QSslError>& hatalar, const QSslCertificate& yaprak,
                           const QList<QSslCertificate>& zincir, const QString& sunucu, const TGuvenlikAyari& ayar)
{
    if (hatalar.isEmpty()) return false;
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
    return PinKanitlandiMi(yaprak, zincir, sunucu, ayar);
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
    QObject::connect(&soket, &QSslSocket::sslErrors, &soket, [&soket, ayar, sunucu](const QList<QSslError>& hatalar) {
        if (HatalarPinleKapanirMi(hatalar, soket.peerCertificate(), soket.peerCertificateChain(), sunucu, ayar))
            soket.ignoreSslErrors(hatalar);
    }, Qt::DirectConnection);
}

bool BaglantiGuvenliMi(const QSslSocket& soket, const TGuvenlikAyari& ayar)
{
    if (!soket.isEncrypted()) return false;
    if (ayar.pinler.isEmpty()) return true;  // the trust store decided during the handshake
    const QString sunucu = soket.peerVerifyName().isEmpty() ? soket.peerName() : soket.peerVerifyName();
    return PinKanitlandiMi(soket.peerCertificate(), soket.peerCertificateChain(), sunucu, ayar);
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
        const QSslConfiguration tls = yanit.sslConfiguration();
        if (HatalarPinleKapanirMi(hatalar, tls.peerCertificate(), tls.peerCertificateChain(), yanit.url().host(), ayar))
            yanit.ignoreSslErrors(hatalar);
        else
            yanit.setProperty(kKimlikHatasi, true);
    }, Qt::DirectConnection);
    QObject::connect(&yanit, &QNetworkReply::encrypted, &yanit, [&yanit, ayar] {
        const QSslConfiguration tls = yanit.sslConfiguration();
        if (ayar.pinler.isEmpty() ||
            PinKanitlandiMi(tls.peerCertificate(), tls.peerCertificateChain(), yanit.url().host(), ayar))
            return;
        yanit.setProperty(kKimlikHatasi, true);
        yanit.abort();
    }, Qt::DirectConnection);
}

bool KimlikHatasiMi(const QNetworkReply& yanit)
{
    return yanit.property(kKimlikHatasi).toBool() || yanit.error() == QNetworkReply::SslHandshakeFailedError;
}

} // namespace durnak::client
