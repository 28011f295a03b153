#pragma once

class QCoreApplication;
class QFileDialog;
class QTranslator;

namespace durnak::client {

// Qt's own Turkish texts for the standard buttons and dialogs ("Tamam", "İptal", "Kaydet",
// the file dialog's labels). The program speaks Turkish whatever the workstation's
// language. The translator is installed into `uygulama`, which owns it; nullptr when the
// translations are not installed (the Debian package qt6-translations-l10n), the texts
// then stay English.
QTranslator* QtCevirileriniYukle(QCoreApplication& uygulama);

// Every file dialog of the program, just before it is first shown: Qt's own (translated
// whole), opening in the user's documents folder.
void DosyaPenceresiHazirla(QFileDialog& pencere);

} // namespace durnak::client
