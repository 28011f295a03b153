// The remembered password in the Windows Credential Manager: a generic credential of the
// signed-in Windows user, kept on this machine, its secret the password's UTF-8 bytes.

#include "signin/anahtarlik.hpp"

#include <windows.h>
#include <wincred.h>

namespace durnak::client::anahtarlik {

namespace {

const wchar_t* const kHedef = L"durnakotomotiv/kullanici/sifre";

} // namespace

TAnahtarlikSonucu SifreOku(QString& sifre)
{
    PCREDENTIALW kayit = nullptr;
    if (!CredReadW(kHedef, CRED_TYPE_GENERIC, 0, &kayit))
        return GetLastError() == ERROR_NOT_FOUND ? TAnahtarlikSonucu::Yok : TAnahtarlikSonucu::Ulasilamaz;
    sifre = QString::fromUtf8(reinterpret_cast<const char*>(kayit->CredentialBlob),
                              static_cast<qsizetype>(kayit->CredentialBlobSize));
    CredFree(kayit);
    return TAnahtarlikSonucu::Tamam;
}

TAnahtarlikSonucu SifreYaz(const QString& sifre)
{
    QByteArray gizli = sifre.toUtf8();
    wchar_t kullanici[] = L"durnakotomotiv";
    CREDENTIALW kayit{};
    kayit.Type = CRED_TYPE_GENERIC;
    kayit.TargetName = const_cast<wchar_t*>(kHedef);
    kayit.UserName = kullanici;
    kayit.CredentialBlob = reinterpret_cast<LPBYTE>(gizli.data());
    kayit.CredentialBlobSize = static_cast<DWORD>(gizli.size());
    kayit.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool yazildi = CredWriteW(&kayit, 0);
    gizli.fill('\0');  // no copy of the password stays behind in this buffer
    return yazildi ? TAnahtarlikSonucu::Tamam : TAnahtarlikSonucu::Ulasilamaz;
}

TAnahtarlikSonucu SifreSil()
{
    if (CredDeleteW(kHedef, CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND) return TAnahtarlikSonucu::Tamam;
    return TAnahtarlikSonucu::Ulasilamaz;
}

} // namespace durnak::client::anahtarlik
