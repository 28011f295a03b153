#pragma once

// The workstation identity sent with the calls (the computer ID by the rule durnak-admin
// shares), the program's folders and the server address chosen at sign-in.

#include <mutex>

#include <QString>

namespace durnak::client {

// Workstation identity. None of them fails: what cannot be read comes back empty.
QString BilgisayarAdiAl();
QString KullaniciAdiAl();
QString YerelIpAl();
// `kok` is the file-system root the sysfs and udev trees are read under ("/" on a real
// machine; tests give a fixture tree). The rule is durnak::workstation's.
QString DiskSeriNoAl(const QString& kok = QStringLiteral("/"));
QString MacAdresiAl(const QString& kok = QStringLiteral("/"));
QString BilgisayarIdAl(const QString& kok = QStringLiteral("/"));

// The host name cut to a NetBIOS-style computer name: the part before the first dot, at
// most 15 characters.
QString KisaBilgisayarAdi(const QString& makineAdi);

// The roaming data folder + "durnakotomotiv" (~/.config/durnakotomotiv on Linux), created on
// first use, without a trailing separator.
QString VeriKlasoru();
// The user's documents folder; empty when it cannot be determined.
QString BelgelerKlasoru();

// The server address in use, chosen at sign-in. Read from workers as well.
class Tiptut {
public:
    QString gecerliip() const;
    void setGecerliip(const QString& adres);

private:
    mutable std::mutex kilit_;
    QString gecerliip_;
};

Tiptut& tiptut();

} // namespace durnak::client
