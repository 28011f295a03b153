#include "durnak/data/lettercase.hpp"

namespace durnak::data {

QString UpperCase(const QString& text, const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    if (language != QLocale::Turkish && language != QLocale::Azerbaijani) return locale.toUpper(text);
    QString upper = text;
    for (QChar& c : upper) {
        if (c == u'i') c = QChar(0x0130);       // İ
        else if (c == QChar(0x0131)) c = u'I';  // ı
    }
    return upper.toUpper();
}

} // namespace durnak::data
