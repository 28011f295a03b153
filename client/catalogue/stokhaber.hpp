#pragma once

// "Gelince Haber Ver" in the stock list's menu: offered on an item that is "Yok" (DURUM 0);
// the server keeps the request and tells the user's running program when the item is
// available again (the main window shows that notice).

namespace durnak::client {

class TForm1;

inline const char* const kGelinceHaberVer = "Gelince Haber Ver";
inline const char* const kHaberVerilecek = "Ürün stoğa girdiğinde size haber verilecek:";
inline const char* const kHaberZatenIstendi = "Bu ürün için isteğiniz zaten alınmış; stoğa girdiğinde haber verilecek:";

// Adds the entry to the stock list's menu; shown only while the focused row is "Yok".
void GelinceHaberVerBagla(TForm1& form);
// Whether the stock list's focused row is an item that is "Yok".
bool OdaktakiStokYok(TForm1& form);
// Sends the request for the focused row and says what became of it.
void GelinceHaberVer(TForm1& form);

} // namespace durnak::client
