#include "program/kurulum.hpp"

#include "basket/barkodokuyucu.hpp"
#include "basket/hizlisiparis.hpp"
#include "basket/sepet.hpp"
#include "catalogue/katalog.hpp"
#include "console/konsol.hpp"
#include "console/carisecimi.hpp"
#include "history/gecmis.hpp"
#include "mail/mailformu.hpp"
#include "promotions/tanitim.hpp"
#include "signin/sifreistegi.hpp"

namespace durnak::client {

namespace {

// "Bakiyelerini Göster" of the customer console, at sign-in and from the main window alike.
Tseccari::BakiyeGosterici bakiyeGosterici()
{
    return [](QWidget* sahip, TBaglanti& bag, const TSonucBilgisi& bilgi) {
        BakiyeleriGoster(bag, bilgi, bilgi.FCARINO, sahip);
    };
}

} // namespace

TForm1Kancalari AnaPencereKancalari(TGirisAdresleri adresler)
{
    TForm1Kancalari kancalar;
    TanitimBagla(kancalar);
    // A sales representative picks the customer he works for during the sign-in.
    GirisiBagla(
        kancalar,
        [bakiyeler = bakiyeGosterici()](Tgirisform& giris) {
            return CariSec(&giris, *giris.bagim, *giris.Bilgim, giris.ProgramiBitir, bakiyeler);
        },
        std::move(adresler));
    return kancalar;
}

void AnaPencereyiBagla(TForm1& form)
{
    TanitimBagla(form);
    KatalogBagla(form);
    TSepet* sepet = SepetBagla(form);
    GecmisBagla(form);
    // Faster ordering: the basket's, offered from the menu and the order windows.
    HizliSiparisBagla(*sepet);
    BarkodOkuyucuBagla(*sepet);
    TekrarSiparisAyarla(form, [sepet](int idno, QWidget* sahip) { sepet->TekrarSiparisVer(idno, sahip); });
    SifreIstegiBagla(form);
    MailBagla(form);
    KonsoluBagla(form, {[](TForm1& f) {
                            if (auto* sepet = f.findChild<TSepet*>()) sepet->SepetAl();
                        },
                        bakiyeGosterici()});
}

} // namespace durnak::client
