#include "app/belgeac.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/mesajlar.hpp"

namespace durnak::client {

void BelgeyiAc(const QString& yol, const MasaustuAcici& ac)
{
    const MasaustuAcici acici = ac ? ac : [](const QUrl& adres) { return QDesktopServices::openUrl(adres); };
    if (acici(QUrl::fromLocalFile(yol))) return;
    // No viewer registered (or it failed): the file is there all the same, so say where.
    const QString metin = QString::fromUtf8(kBelgeKaydedildi).arg(QDir::toNativeSeparators(yol)) +
                          QStringLiteral("\n\n") + QString::fromUtf8(kKlasoruAcSorusu);
    if (MesajGoster(metin, mtInformation, {mbYes, mbNo}, mbYes) == mrYes)
        acici(QUrl::fromLocalFile(QFileInfo(yol).absolutePath()));
}

} // namespace durnak::client
