#include "catalogue/stokhaber.hpp"

#include <exception>

#include <QAction>
#include <QMenu>

#include "app/anapencere.hpp"
#include "app/mesajlar.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

namespace {

// The stock list's focused row, with the cursor on it; -1 when there is none.
int odaktakiSatir(TForm1& form)
{
    const int satir = form.cxGrid1->focusedSourceRow();
    if (satir < 0 || !form.stok.Active() || !form.stok.MoveTo(satir)) return -1;
    return satir;
}

QString alan(TForm1& form, const char* ad)
{
    return form.stok.FieldByName(QString::fromLatin1(ad)).AsString();
}

} // namespace

bool OdaktakiStokYok(TForm1& form)
{
    if (odaktakiSatir(form) < 0 || form.stok.FieldIndex(QStringLiteral("DURUM")) < 0) return false;
    return form.stok.FieldByName(QStringLiteral("DURUM")).AsInteger() == 0;
}

void GelinceHaberVer(TForm1& form)
{
    if (!OdaktakiStokYok(form)) return;
    const int stokno = form.stok.FieldByName(QStringLiteral("STOK_STOKNO")).AsInteger();
    const QString urun = alan(form, "FINISHKOD") + QStringLiteral(" - ") + alan(form, "ADI");
    int cevap = -1;
    const bool gitti = CagriA(form.bagc, [&](TServerMethods1Client& p) {
        cevap = p.StokHaberIste(Kopya(form.sbilgi), form.sbilgi.FCARINO, stokno, form.sbilgi.FSirano);
    });
    if (!gitti) return;
    MesajGoster(QString::fromUtf8(cevap == 1 ? kHaberVerilecek : kHaberZatenIstendi) + QStringLiteral("\r\n") + urun,
                mtInformation, {mbOK}, mbOK);
}

void GelinceHaberVerBagla(TForm1& form)
{
    if (!form.popstok) return;
    auto* eylem = new QAction(QString::fromUtf8(kGelinceHaberVer), form.popstok);
    eylem->setObjectName(QStringLiteral("GelinceHaberVer1"));
    form.popstok->addAction(eylem);
    QObject::connect(form.popstok, &QMenu::aboutToShow, eylem, [&form, eylem] { eylem->setVisible(OdaktakiStokYok(form)); });
    QObject::connect(eylem, &QAction::triggered, &form, [&form] {
        try {
            GelinceHaberVer(form);
        } catch (...) {
            HataGoster(std::current_exception());
        }
    });
}

} // namespace durnak::client
