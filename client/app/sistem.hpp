#pragma once

// What the program asks of the operating system, one file per platform (sistem_linux.cpp,
// sistem_windows.cpp): names, the folders of the user's data and documents, and the sounds of
// the message kinds. None of them fails: what cannot be read comes back empty.

#include <QString>

namespace durnak::client::sistem {

// The name of the user the program runs as.
QString KullaniciAdi();
// The computer's network name (Windows: its NetBIOS name, at most 15 characters; Linux: the
// host name).
QString BilgisayarAdi();

// Windows: the shell's roaming application-data folder; Linux: the XDG config home.
QString DolasanVeriKlasoru();
// Windows: the shell's local application-data folder; Linux: the XDG data home.
QString YerelVeriKlasoru();
// The user's documents folder.
QString BelgelerKlasoru();

// The system sound of a message kind (mtWarning, mtError, mtInformation, mtConfirmation).
void MesajSesi(int tur);

} // namespace durnak::client::sistem
