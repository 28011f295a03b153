#include "catalogue/muadiller.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "catalogue/katalog.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "durnak/grid/icons.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

using grid::CellKind;
using grid::GridColumn;
using grid::Visibility;

namespace {

bool muadilVar(const grid::GridModel& m, int satir)
{
    return m.sourceValue(satir, QStringLiteral("DURUM")).toInt() == 0 &&
           m.sourceValue(satir, QStringLiteral("MUADILVAR")).toInt() == 1;
}

GridColumn metin(const char* ad, const char* baslik, const char* alan, int agirlik, Visibility v = Visibility::Shown)
{
    return grid::textColumn(QString::fromUtf8(ad), QString::fromUtf8(baslik), QString::fromUtf8(alan), agirlik, v,
                            true);
}

} // namespace

GridColumn MuadilIsaretli(GridColumn durum)
{
    durum.rowIcon = [](const grid::GridModel& m, int satir) {
        return muadilVar(m, satir) ? grid::muadilVarIcon() : QPixmap();
    };
    durum.rowHint = [](const grid::GridModel& m, int satir) {
        return muadilVar(m, satir) ? QString::fromUtf8(kMuadilVarIpucu) : QString();
    };
    return durum;
}

bool MuadillerAl(TBaglanti& bagc, const protocol::TSonucBilgisi& bilgi, int stokno, data::TClientDataSet& muadiller)
{
    return CagriA(bagc, [&](TServerMethods1Client& p) {
        protocol::Table tablo = p.MuadilVer(stokno, Kopya(bilgi));
        ListeFiyatinaKdvEkle(tablo);
        data::DisableControlsScope sessiz(muadiller);
        muadiller.SetData(std::move(tablo));
        data::FloatFormatla(muadiller);
    });
}

grid::GridColumns MuadilKolonlari()
{
    constexpr auto H = Visibility::Offered;
    GridColumn durum = grid::kindColumn(QStringLiteral("cxGridMuadilDURUM"), QStringLiteral("Durum"),
                                        QStringLiteral("DURUM"), 1, CellKind::Durum);
    durum.alignment = Qt::AlignCenter;
    return {
        durum,
        metin("cxGridMuadilFINISHKOD", "Kod", "FINISHKOD", 2),
        metin("cxGridMuadilADI", "Açıklama", "ADI", 3),
        metin("cxGridMuadilMARKA", "Marka", "MARKA", 2),
        metin("cxGridMuadilMODEL", "Model", "MODEL", 2, H),
        metin("cxGridMuadilOEM1", "Oem1", "OEM1", 2),
        metin("cxGridMuadilOEM2", "Oem2", "OEM2", 2, H),
        metin("cxGridMuadilOEM3", "Oem3", "OEM3", 2, H),
        metin("cxGridMuadilOEM4", "Oem4", "OEM4", 2),
        metin("cxGridMuadilBARKOD", "Barkod", "BARKOD", 2, H),
        metin("cxGridMuadilLISTEFIYAT1", "Liste Fiyatı", "LISTEFIYAT1", 2),
        metin("cxGridMuadilINDIRIMYAZI", "İndirim Oran", "INDIRIMYAZI", 2, H),
        metin("cxGridMuadilNETFIYAT", "Net Fiyatı", "NETFIYAT", 2),
        metin("cxGridMuadilKDVDAHIL", "KDV Dahil Fiyat", "KDVDAHIL", 2),
        metin("cxGridMuadilSTOK_STOKNO", "", "STOK_STOKNO", 1, Visibility::Never),
    };
}

Tmuadiller::Tmuadiller(QWidget* owner, TBaglanti& bagc, const protocol::TSonucBilgisi& bilgi)
    : QDialog(owner), bagc_(bagc), bilgi_(bilgi)
{
    setObjectName(QStringLiteral("muadiller"));
    setWindowTitle(QString::fromUtf8("Muadiller"));
    auto* ana = new QVBoxLayout(this);
    baslikl = new QLabel(this);
    baslikl->setObjectName(QStringLiteral("baslikl"));
    baslikl->setWordWrap(true);
    ana->addWidget(baslikl);

    cxGridMuadil = new grid::DurnakGrid(this);
    cxGridMuadil->setObjectName(QStringLiteral("cxGridMuadil"));
    cxGridMuadil->setGridStyle(grid::GridStyle::standard());
    cxGridMuadil->setFocusMode(grid::FocusMode::Row);
    cxGridMuadil->setHeaderHeight(40);
    cxGridMuadil->setDataRowHeight(40);
    cxGridMuadil->setColumns(MuadilKolonlari());
    cxGridMuadil->setProportionalOnResize(true);
    cxGridMuadil->setDataSet(&muadiller);
    ana->addWidget(cxGridMuadil, 1);

    auto* dugmeler = new QHBoxLayout;
    SepeteEkleTusu = new QPushButton(QStringLiteral("Sepete Ekle"), this);
    SepeteEkleTusu->setObjectName(QStringLiteral("SepeteEkleTusu"));
    KapatTusu = new QPushButton(QStringLiteral("Kapat"), this);
    KapatTusu->setObjectName(QStringLiteral("KapatTusu"));
    dugmeler->addStretch(1);
    dugmeler->addWidget(SepeteEkleTusu);
    dugmeler->addWidget(KapatTusu);
    ana->addLayout(dugmeler);

    connect(SepeteEkleTusu, &QPushButton::clicked, this, [this] { ekle(); });
    connect(cxGridMuadil, &QAbstractItemView::doubleClicked, this, [this] { ekle(); });
    connect(KapatTusu, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 420);
}

bool Tmuadiller::Yukle(int stokno, const QString& urun)
{
    baslikl->setText(QString::fromUtf8("Muadilleri: ") + urun);
    cxGridMuadil->detach();
    const bool yuklendi = MuadillerAl(bagc_, bilgi_, stokno, muadiller);
    cxGridMuadil->setDataSet(&muadiller);
    if (muadiller.RecordCount() > 0) cxGridMuadil->focusRow(0);
    cxGridMuadil->KolonGenislikleri();
    return yuklendi;
}

void Tmuadiller::TabloGoster(protocol::Table tablo, const QString& baslik, grid::GridColumns kolonlar)
{
    baslikl->setText(baslik);
    cxGridMuadil->detach();
    ListeFiyatinaKdvEkle(tablo);
    muadiller.SetData(std::move(tablo));
    data::FloatFormatla(muadiller);
    cxGridMuadil->setColumns(std::move(kolonlar));
    cxGridMuadil->setDataSet(&muadiller);
    if (muadiller.RecordCount() > 0) cxGridMuadil->focusRow(0);
    cxGridMuadil->KolonGenislikleri();
}

void Tmuadiller::ekle()
{
    if (Ekle && cxGridMuadil->focusedSourceRow() >= 0) Ekle(cxGridMuadil, muadiller);
}

} // namespace durnak::client
