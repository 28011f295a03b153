#pragma once

// The one message dialog with Turkish captions and the message font every window uses;
// the workstation identity is in app/istasyon.hpp.

#include <initializer_list>
#include <vector>

#include <QString>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace durnak::client {

// Dialog kinds: title and sound.
enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

// Buttons by ordinal.
enum TMsgDlgBtn { mbYes = 0, mbNo = 1, mbOK = 2, mbCancel = 3, mbAbort = 4, mbRetry = 5, mbIgnore = 6, mbHelp = 10 };

// What MesajGoster returns for the pressed button.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Shows the message modally, centred on the screen, with the kind's title and sound and the
// buttons' Turkish captions; `odak` has the keyboard focus. Returns the pressed button's
// result; Escape or the close box count as Cancel, else No, else OK. Main thread only.
int MesajGoster(const QString& metin, int tur, std::initializer_list<int> dugmeler, int odak);
int MesajGoster(const QString& metin, int tur, const std::vector<int>& dugmeler, int odak);

// Installs the message hook of BaglantiAc: its message is shown with MesajGoster on the
// main thread, and a worker that asked for it waits until it is dismissed.
void BaglantiMesajlariniBagla();

// Font size of every message box the program shows (the creation handler sets 15):
// MesajGoster's, the default error display's and those the windows open themselves.
// 0 keeps the application font. Main thread, with the application running.
void MesajYaziBoyutuAyarla(int punto);
int MesajYaziBoyutu();

QString MesajBasligi(int tur);
QString DugmeYazisi(int dugme);
int DugmeSonucu(int dugme);

// The bottom row of the forms sent to the dealer: "Gönder" (Button2) at the left, "Kapat"
// (Button1) at the right. Neither is auto-default: Enter in a field sends nothing.
QHBoxLayout* GonderKapatSatiri(QWidget* pencere, QPushButton*& gonder, QPushButton*& kapat);

} // namespace durnak::client
