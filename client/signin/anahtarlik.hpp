#pragma once

// The remembered password of "Beni hatırla", kept in the desktop's keyring (the Secret
// Service on Linux, anahtarlik.cpp; the Credential Manager on Windows, anahtarlik_windows.cpp)
// instead of ayar.ini. Blocking calls for the main thread: on Linux each waits for the
// keyring's answer in a local event loop.

#include <QString>

namespace durnak::client {

// Said once when a password is to be remembered and there is no keyring to keep it in.
inline constexpr const char* kAnahtarlikYok =
    "Bu bilgisayarda şifrenin saklanacağı bir anahtarlık bulunamadı. Şifreniz hatırlanmayacak.";

enum class TAnahtarlikSonucu {
    Tamam,
    Yok,         // nothing kept under the name
    Ulasilamaz,  // no keyring on this desktop, or it refused
};

// The program's entries in the keyring (service "durnakotomotiv").
namespace anahtarlik {
TAnahtarlikSonucu SifreOku(QString& sifre);
TAnahtarlikSonucu SifreYaz(const QString& sifre);
// Removing what is not there is Tamam.
TAnahtarlikSonucu SifreSil();
} // namespace anahtarlik

} // namespace durnak::client
