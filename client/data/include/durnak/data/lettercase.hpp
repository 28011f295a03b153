#pragma once

#include <QLocale>
#include <QString>

namespace durnak::data {

// Upper case by the locale's rules. Qt leaves this to ICU, which the Windows build has not:
// there QLocale::toUpper turns a Turkish "i" into "I". The Turkish (and Azerbaijani) dotted
// and dotless i are mapped here, so every build writes "İ" for "i" and "I" for "ı".
QString UpperCase(const QString& text, const QLocale& locale);

} // namespace durnak::data
