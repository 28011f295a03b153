#include "app/istasyon.hpp"

#include <QAbstractSocket>
#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include "app/sistem.hpp"
#include "durnak/workstation/computer_id.hpp"

namespace durnak::client {

QString KisaBilgisayarAdi(const QString& makineAdi)
{
    return makineAdi.section(QLatin1Char('.'), 0, 0).left(15);
}

QString BilgisayarAdiAl()
{
    return KisaBilgisayarAdi(sistem::BilgisayarAdi());
}

QString KullaniciAdiAl()
{
    return sistem::KullaniciAdi();
}

QString YerelIpAl()
{
    // The host name often resolves to a loopback alias (127.0.1.1 on Debian), which tells
    // the server nothing: prefer a real address, first from the name, then from the adapters.
    const QHostInfo bilgi = QHostInfo::fromName(QHostInfo::localHostName());
    QString ilkAdres;
    for (const QHostAddress& a : bilgi.addresses()) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        if (!a.isLoopback()) return a.toString();
        if (ilkAdres.isEmpty()) ilkAdres = a.toString();
    }
    for (const QNetworkInterface& arayuz : QNetworkInterface::allInterfaces()) {
        if (!(arayuz.flags() & QNetworkInterface::IsUp) || (arayuz.flags() & QNetworkInterface::IsLoopBack)) continue;
        for (const QNetworkAddressEntry& giris : arayuz.addressEntries()) {
            if (giris.ip().protocol() == QAbstractSocket::IPv4Protocol && !giris.ip().isLoopback())
                return giris.ip().toString();
        }
    }
    return ilkAdres.isEmpty() ? QStringLiteral("127.0.0.1") : ilkAdres;
}

QString DiskSeriNoAl(const QString& kok)
{
    return QString::fromStdString(workstation::diskSerial(kok.toStdString()));
}

QString MacAdresiAl(const QString& kok)
{
    return QString::fromStdString(workstation::adapterAddress(kok.toStdString()));
}

QString BilgisayarIdAl(const QString& kok)
{
    return QString::fromStdString(workstation::computerId(kok.toStdString()));
}

QString VeriKlasoru()
{
    const QString taban = sistem::DolasanVeriKlasoru();
    const QString klasor = QDir::cleanPath(taban + QStringLiteral("/durnakotomotiv"));
    QDir().mkdir(klasor);
    return klasor;
}

QString BelgelerKlasoru()
{
    return sistem::BelgelerKlasoru();
}

QString Tiptut::gecerliip() const
{
    std::lock_guard lock(kilit_);
    return gecerliip_;
}

void Tiptut::setGecerliip(const QString& adres)
{
    std::lock_guard lock(kilit_);
    gecerliip_ = adres;
}

Tiptut& tiptut()
{
    static Tiptut nesne;
    return nesne;
}

} // namespace durnak::client
