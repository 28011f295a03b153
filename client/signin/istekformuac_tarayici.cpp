#include "signin/istekformuac.hpp"

#include <QDesktopServices>

namespace durnak::client {

void IstekFormunuGoster(QWidget*, const QString&, const QUrl& adres, const TGuvenlikAyari&)
{
    QDesktopServices::openUrl(adres);
}

} // namespace durnak::client
