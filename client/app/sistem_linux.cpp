/*
 * Provides the Linux answers to the system queries. The user name comes from the password database
 * for the effective user id, the host name and folders come from Qt, and every message kind gets
 * the same plain beep.
 */
#include "app/sistem.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include <QApplication>
#include <QStandardPaths>
#include <QSysInfo>

namespace durnak::client::sistem {

QString KullaniciAdi()
{
    // sysconf returns -1 when the limit is indeterminate; the buffer then falls back to 16384
    // bytes.
    long boy = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> tampon(static_cast<std::size_t>(boy > 0 ? boy : 16384));
    passwd kayit{};
    passwd* sonuc = nullptr;
    // getpwuid_r can return 0 with a null result when no entry exists, so both the return value
    // and sonuc are checked. Either failure gives an empty name.
    if (::getpwuid_r(::geteuid(), &kayit, tampon.data(), tampon.size(), &sonuc) != 0 || !sonuc || !sonuc->pw_name)
        return {};
    return QString::fromLocal8Bit(sonuc->pw_name);
}

QString BilgisayarAdi()
{
    return QSysInfo::machineHostName();
}

QString DolasanVeriKlasoru()
{
    // writableLocation returns an empty string when the location cannot be determined.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString YerelVeriKlasoru()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString BelgelerKlasoru()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void MesajSesi(int)
{
    // The desktop has no sound per kind that every Linux session plays.
    QApplication::beep();
}

} // namespace durnak::client::sistem
