#include "app/ceviriler.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace durnak::client {

QTranslator* QtCevirileriniYukle(QCoreApplication& uygulama)
{
    // qtbase holds the texts of the widgets and dialogs; the application owns the translator.
    auto* ceviri = new QTranslator(&uygulama);
    if (!ceviri->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete ceviri;
        return nullptr;
    }
    QCoreApplication::installTranslator(ceviri);
    return ceviri;
}

} // namespace durnak::client
