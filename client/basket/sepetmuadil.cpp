// Equivalent items from the stock list's menu and the quantity dialog; a chosen equivalent
// goes into the basket through the same add-or-change as a stock-list row.

#include <exception>

#include <QAction>
#include <QMenu>

#include "app/arkaplan.hpp"
#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "basket/sepet.hpp"
#include "catalogue/muadiller.hpp"
#include "durnak/grid/durnakgrid.hpp"

namespace durnak::client {

void TSepet::StokSatirindanEkle(grid::DurnakGrid* izgara, data::TClientDataSet& kaynak)
{
    listedenEkle(izgara, kaynak, Kaynak::Stok);
}

void TSepet::MuadilleriGoster(int stokno, const QString& urun, QWidget* sahip)
{
    Tmuadiller pencere(sahip ? sahip : &f_, f_.bagc, f_.sbilgi);
    if (!pencere.Yukle(stokno, urun)) return;
    if (pencere.muadiller.RecordCount() == 0) {
        MesajGoster(QString::fromUtf8(kMuadilYok), mtInformation, {mbOK}, mbOK);
        return;
    }
    pencere.Ekle = stokSatiriEkleyici();
    pencere.exec();
}

std::function<void(grid::DurnakGrid*, data::TClientDataSet&)> TSepet::stokSatiriEkleyici()
{
    return [this](grid::DurnakGrid* izgara, data::TClientDataSet& kaynak) {
        try {
            StokSatirindanEkle(izgara, kaynak);
        } catch (...) {
            HataGoster(std::current_exception());
        }
    };
}

void TSepet::muadilleriBagla()
{
    if (!f_.popstok || !f_.SepeteEkle1) return;
    auto* eylem = new QAction(QString::fromUtf8(kMuadilleriGoster), f_.popstok);
    eylem->setObjectName(QStringLiteral("MuadilleriGoster1"));
    // Right after "Sepete Ekle".
    const auto eylemler = f_.popstok->actions();
    const auto sira = eylemler.indexOf(f_.SepeteEkle1);
    f_.popstok->insertAction(sira + 1 < eylemler.size() ? eylemler[sira + 1] : nullptr, eylem);
    connect(eylem, &QAction::triggered, this, [this] {
        try {
            const int satir = f_.cxGrid1->focusedSourceRow();
            if (satir < 0 || !f_.stok.Active() || !f_.stok.MoveTo(satir)) return;
            const auto alan = [this](const char* ad) { return f_.stok.FieldByName(QString::fromLatin1(ad)).AsString(); };
            MuadilleriGoster(f_.stok.FieldByName(QStringLiteral("STOK_STOKNO")).AsInteger(),
                             alan("FINISHKOD") + QStringLiteral(" - ") + alan("ADI"));
        } catch (...) {
            HataGoster(std::current_exception());
        }
    });
}

} // namespace durnak::client
