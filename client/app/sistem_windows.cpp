/*
 * Provides the Windows answers to the system queries. User and computer names come from Win32
 * calls, folders come from the shell's known-folder API with Qt's forward slashes, and each
 * message kind plays its own MessageBeep sound.
 */
#include "app/sistem.hpp"

#include <windows.h>
#include <shlobj.h>

#include <QDir>

#include "app/mesajlar.hpp"

namespace durnak::client::sistem {

namespace {

QString kabuktakiKlasor(REFKNOWNFOLDERID kimlik)
{
    PWSTR yol = nullptr;
    QString sonuc;
    // The path is allocated by the shell with the COM allocator and freed on every path below;
    // CoTaskMemFree ignores a null pointer. A failure leaves sonuc empty.
    if (SUCCEEDED(SHGetKnownFolderPath(kimlik, KF_FLAG_DEFAULT, nullptr, &yol)) && yol)
        sonuc = QDir::fromNativeSeparators(QString::fromWCharArray(yol));
    CoTaskMemFree(yol);
    return sonuc;
}

} // namespace

QString KullaniciAdi()
{
    wchar_t ad[257];
    DWORD boy = sizeof ad / sizeof ad[0];
    // GetUserNameW reports a length that includes the terminating null, hence boy - 1 below.
    if (!GetUserNameW(ad, &boy) || boy == 0) return {};
    return QString::fromWCharArray(ad, static_cast<int>(boy - 1));
}

QString BilgisayarAdi()
{
    wchar_t ad[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD boy = sizeof ad / sizeof ad[0];
    // Unlike GetUserNameW, GetComputerNameW returns the length without the terminator, so boy is
    // used as is.
    if (!GetComputerNameW(ad, &boy)) return {};
    return QString::fromWCharArray(ad, static_cast<int>(boy));
}

QString DolasanVeriKlasoru()
{
    return kabuktakiKlasor(FOLDERID_RoamingAppData);
}

QString YerelVeriKlasoru()
{
    return kabuktakiKlasor(FOLDERID_LocalAppData);
}

QString BelgelerKlasoru()
{
    return kabuktakiKlasor(FOLDERID_Documents);
}

void MesajSesi(int tur)
{
    // Any value outside the four kinds plays the default MB_OK sound.
    switch (tur) {
    case mtWarning: MessageBeep(MB_ICONEXCLAMATION); break;
    case mtError: MessageBeep(MB_ICONHAND); break;
    case mtInformation: MessageBeep(MB_ICONASTERISK); break;
    case mtConfirmation: MessageBeep(MB_ICONQUESTION); break;
    default: MessageBeep(MB_OK); break;
    }
}

} // namespace durnak::client::sistem
