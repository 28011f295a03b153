#pragma once

class QCoreApplication;
class QTranslator;

namespace durnak::client {

// Qt's own Turkish texts for the standard buttons and dialogs ("Tamam", "İptal", "Kaydet",
// the file dialog's labels). The program speaks Turkish whatever the workstation's
// language. The translator is installed into `uygulama`, which owns it; nullptr when the
// translations are not installed (the Debian package qt6-translations-l10n), the texts
// then stay English.
QTranslator* QtCevirileriniYukle(QCoreApplication& uygulama);

} // namespace durnak::client
