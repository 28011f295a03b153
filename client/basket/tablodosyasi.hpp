#pragma once

// Reading the cells of a list the user opens: a .csv file (";", "," or tab separated,
// quoted cells, UTF-8 or Windows-1254) or the first sheet of an .xlsx workbook (a zip of
// XML parts, read with zlib and QXmlStreamReader). Plain Qt Core, no widgets.

#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace durnak::client {

// A file that cannot be read; the text is for the user.
struct TabloDosyasiHatasi : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<QStringList> CsvOku(const QByteArray& icerik);
std::vector<QStringList> XlsxOku(const QByteArray& icerik);

// By the file's extension; throws TabloDosyasiHatasi.
std::vector<QStringList> TabloDosyasiOku(const QString& yol);

} // namespace durnak::client
