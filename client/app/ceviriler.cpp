#include "app/ceviriler.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/istasyon.hpp"

namespace durnak::client {

namespace {

// What Qt's Turkish translation leaves in English in the file dialog: the size of a file
// and the kind of a folder.
class EksikCeviriler : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* baglam, const char* metin, const char*, int) const override
    {
        struct Ceviri {
            const char* baglam;
            const char* metin;
            const char* turkce;
        };
        static const Ceviri ceviriler[] = {
            {"QAbstractFileIconProvider", "Folder", "Klasör"},
            {"QAbstractFileIconProvider", "File", "Dosya"},
            {"QAbstractFileIconProvider", "Drive", "Sürücü"},
        };
        if (!baglam || !metin) return {};
        for (const Ceviri& c : ceviriler)
            if (qstrcmp(baglam, c.baglam) == 0 && qstrcmp(metin, c.metin) == 0) return QString::fromUtf8(c.turkce);
        return {};
    }
    bool isEmpty() const override { return false; }
};

// The file sizes in the dialog's list come from the system's locale, not from a translation:
// written here the Turkish way whatever the workstation's language.
class TurkceBoyutlar : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& yer, int rol) const override
    {
        auto* dosyalar = qobject_cast<QFileSystemModel*>(sourceModel());
        if (rol == Qt::DisplayRole && yer.column() == 1 && dosyalar) {
            const QModelIndex kaynak = mapToSource(yer);
            if (!dosyalar->isDir(kaynak))
                return QLocale(QLocale::Turkish, QLocale::Turkey).formattedDataSize(dosyalar->size(kaynak));
        }
        return QIdentityProxyModel::data(yer, rol);
    }
};

} // namespace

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
    // Asked before qtbase (installed later); goes with it.
    QCoreApplication::installTranslator(new EksikCeviriler(ceviri));
    return ceviri;
}

void DosyaPenceresiHazirla(QFileDialog& pencere)
{
    // Once per dialog: a dialog used again opens where the user left it.
    if (dynamic_cast<TurkceBoyutlar*>(pencere.proxyModel())) return;
    // The desktop's own dialog would speak the desktop's language, not the program's.
    pencere.setOption(QFileDialog::DontUseNativeDialog);
    pencere.setProxyModel(new TurkceBoyutlar(&pencere));
    const QString belgeler = BelgelerKlasoru();
    // Made when missing, as the reports saved there make it.
    if (!belgeler.isEmpty() && QDir().mkpath(belgeler)) pencere.setDirectory(belgeler);
}

} // namespace durnak::client
