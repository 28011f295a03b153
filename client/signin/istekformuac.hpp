#pragma once

// Opening the dealer's request form, one file per platform: on Linux in the request form
// window (a web view and "Kapat", istekformu.hpp); on Windows, where there is no web view, in
// the user's browser through the shell's open action.

#include <QString>
#include <QUrl>

#include "server/guvenlik.hpp"

class QWidget;

namespace durnak::client {

// Shows the form at `adres`; returns when the window is closed (Linux) or the browser has
// been asked to open it (Windows). `guvenlik`: how the window trusts the dealer's server (the
// browser knows only the system's trust store).
void IstekFormunuGoster(QWidget* sahip, const QString& baslik, const QUrl& adres, const TGuvenlikAyari& guvenlik);

} // namespace durnak::client
