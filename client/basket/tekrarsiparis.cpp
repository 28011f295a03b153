// "Tekrar Sipariş Ver": a previous order's lines into the basket in one call at today's
// prices; lines whose items are passive or out of stock are listed with their equivalents,
// any of which goes into the basket the usual way.

#include <exception>

#include <QUuid>

#include "app/arkaplan.hpp"
#include "app/anapencere.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"
#include "basket/hizlisiparis.hpp"
#include "basket/sepet.hpp"
#include "catalogue/muadiller.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

namespace {

grid::GridColumns tekrarKolonlari()
{
    grid::GridColumns kolonlar = MuadilKolonlari();
    kolonlar.insert(kolonlar.begin(),
                    grid::textColumn(QStringLiteral("cxGridMuadilNEDEN"), QStringLiteral("Eklenemedi"),
                                     QStringLiteral("NEDEN"), 1));
    kolonlar.insert(kolonlar.begin() + 4, grid::textColumn(QStringLiteral("cxGridMuadilSIPARISMIKTAR"),
                                                           QStringLiteral("Sipariş Miktarı"),
                                                           QStringLiteral("SIPARISMIKTAR"), 1));
    return kolonlar;
}

} // namespace

int TSepet::TekrarSiparisVer(int idno, QWidget* sahip)
{
    QString& anahtar = tekrarAnahtarlari_[idno];
    if (anahtar.isEmpty()) anahtar = QUuid::createUuid().toString(QUuid::WithoutBraces);
    protocol::Table kalanlar;
    int eklenen = 0;
    try {
        const bool baglandi = CagriA(f_.bagc, [&](TServerMethods1Client& p) {
            kalanlar = p.SiparisTekrarla(Kopya(f_.sbilgi), f_.sbilgi.FCARINO, idno, f_.sbilgi.FSirano, anahtar,
                                         eklenen);
        });
        if (!baglandi) return -1;
    } catch (const protocol::ServerError&) {
        tekrarAnahtarlari_.erase(idno);
        throw;
    } catch (const std::exception&) {
        MesajGoster(QString::fromUtf8(kTopluEklemeKesildi).replace(QStringLiteral("\"Sepete Ekle\""),
                                                                   QStringLiteral("\"Tekrar Sipariş Ver\"")),
                    mtError, {mbOK}, mbOK);
        return -1;
    }
    tekrarAnahtarlari_.erase(idno);
    SepetAl();
    const QString eklendi = QString::fromUtf8(kSatirlarEklendi).arg(eklenen);
    if (kalanlar.rowCount() == 0) {
        MesajGoster(eklendi, mtInformation, {mbOK}, mbOK);
        return eklenen;
    }
    Tmuadiller pencere(sahip ? sahip : &f_, f_.bagc, f_.sbilgi);
    pencere.setWindowTitle(QString::fromUtf8("Tekrar Sipariş Ver"));
    pencere.TabloGoster(std::move(kalanlar),
                        eklendi + QString::fromUtf8(" Aşağıdaki ürünler artık satılmıyor ya da stokta yok; "
                                                    "muadilleri altlarında. Eklemek için çift tıklayın."),
                        tekrarKolonlari());
    pencere.Ekle = stokSatiriEkleyici();
    pencere.exec();
    return eklenen;
}

} // namespace durnak::client
