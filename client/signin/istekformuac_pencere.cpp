#include "signin/istekformuac.hpp"

#include "signin/istekformu.hpp"

namespace durnak::client {

void IstekFormunuGoster(QWidget* sahip, const QString& baslik, const QUrl& adres, const TGuvenlikAyari& guvenlik)
{
    Tformistekyeni form(sahip);
    form.setWindowTitle(baslik);
    form.SetGuvenlik(guvenlik);
    form.Git(adres);
    form.exec();
}

} // namespace durnak::client
