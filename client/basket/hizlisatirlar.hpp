#pragma once

// The lines of a quick order as the user brings them: pasted from Excel, a text file or an
// e-mail, or read from a .csv / .xlsx file. Each line is a code (item code, OEM number or
// barcode) and a quantity. Plain Qt Core, no widgets.

#include <vector>

#include <QString>
#include <QStringList>

namespace durnak::client {

// The quantity dialog's bounds: whole pieces from 1 to 10000.
inline constexpr int kEnAzAdet = 1;
inline constexpr int kEnCokAdet = 10000;
inline const char* const kMiktarSiniri = "Miktar 1 ile 10000 arasında tam sayı olmalı.";

struct HizliSatir {
    QString kod;
    QString miktarMetni;
    int miktar = 0;   // valid only without `hata`
    QString hata;     // why the quantity cannot be taken; empty when it can
};

// The quantity of a text: a whole number of pieces within the dialog's bounds, written with
// Turkish (1.000 / 2,0) or plain (1000 / 2.0) separators; an empty text is 1 piece. False
// with the reason otherwise.
bool MiktarCoz(const QString& metin, int& miktar, QString& hata);

// Pasted text: one item a line; the code and the quantity separated by a tab, ";", "," or
// blanks (with blanks the last word is the quantity when it is a number, so OEM numbers
// written with blanks stay whole). Empty lines are skipped; a first line whose quantity is
// a word ("Kod  Miktar") is a header and skipped.
std::vector<HizliSatir> SatirlariAyristir(const QString& metin);

// Rows of cells (a sheet or a CSV file): the first non-empty cell is the code, the next
// non-empty one the quantity; the same header rule.
std::vector<HizliSatir> HucrelerdenSatirlar(const std::vector<QStringList>& satirlar);

} // namespace durnak::client
