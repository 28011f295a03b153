/*
 * Builds two dialogs that show the details of one statement row. The invoice dialog shows the
 * invoice lines in a grid with fixed columns, plus header labels and the server's totals beside
 * it. The collection dialog builds its grid columns from whatever fields the server returns. Each
 * dialog is used in two steps: Yukle fetches over the connection and returns false when it did not
 * open, then EnIyile fits columns, fills labels and applies money formats. The collection dialog
 * keeps the connection and the receipt sequence number from Yukle, so that its PDF button can
 * later download the receipt and open it.
 */
#include "history/ekstreayrinti.hpp"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/istasyon.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/data/numberformat.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

using grid::GridColumns;
using grid::SummaryKind;
using grid::Visibility;

namespace {

// Every float column of the table shown with the money format.
void paraBicimi(data::TClientDataSet& tablo)
{
    // Only Float64 fields get the money format; other numeric types keep their own display. Field
    // definitions come from the loaded data, so this is called after loading.
    for (int i = 0; i < tablo.FieldCount(); ++i)
        if (tablo.fieldDef(i).type == protocol::FieldType::Float64) tablo.SetDisplayFormat(i, data::kParaFormati);
}

} // namespace

// Each row of the table becomes one text column, in table order, keyed and bound by the same field
// name. Captions need not be unique: STOKADI and SATIRACIKLMASI are both "Açıklama". Hidden
// columns may have an empty caption.
GridColumns FaturaKolonlari()
{
    // Short aliases keep each row of the table on one line.
    const Visibility gor = Visibility::Shown, sun = Visibility::Offered, asla = Visibility::Never;
    struct K {
        const char* alan;
        const char* baslik;
        Visibility v;
    };
    const K tablo[] = {
        {"OEMNO", "Oem No", gor},
        {"STOKADI", "Açıklama", gor},
        {"FINISHKOD", "Finish Kod", gor},
        {"MARKA", "Marka", gor},
        {"MODEL", "Model", gor},
        {"ANAGRUP", "Ana Grup", gor},
        {"OZELKOD", "Özel Kod", sun},
        {"BIRIM", "Birim", gor},
        {"BARKOD", "Barkod", sun},
        {"STOKHAR_HAREKETTARIHI", "Tarih", sun},
        {"STOKHAR_HAREKETTIPI2", "Türü", sun},
        {"EVRAKNO", "Evrak No", sun},
        {"STOKHAR_MIKTAR", "Miktar", gor},
        {"STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", gor},
        {"STOKHAR_TLVERGI", "Vergi", sun},
        {"STOKHAR_TLTUTAR", "Tutar", gor},
        {"STOKHAR_INDIRIM1", "%İnd1 ", gor},
        {"STOKHAR_INDIRIM2", "%İnd2", gor},
        {"STOKHAR_INDIRIM3", "%İnd3", asla},
        {"STOKHAR_INDIRIM4", "%İnd4", asla},
        {"STOKHAR_INDIRIM5", "%İnd5", asla},
        {"STOKHAR_INDIRIM6", "%İnd6", asla},
        {"STOKHAR_INDIRIM7", "%İnd7", asla},
        {"STOKHAR_INDIRIM8", "%İnd8", asla},
        {"STOKHAR_DOVIZBIRIMFIYATI", "Döviz Birim Fiyat", asla},
        {"STOKHAR_DOVIZVERGI", "Döviz Vergi", asla},
        {"STOKHAR_DOVIZTUTAR", "Döviz Tutar", asla},
        {"IRSALIYEEVRAKNO", "İrsaliye No", sun},
        {"STOKHAR_IRSTARIHI", "İrsaliye Tarihi", sun},
        {"KDV", "Kdv", gor},
        {"STOKHAR_PARTI", "Parti", asla},
        {"STOKHAR_BEDEN", "Beden", asla},
        {"STOKHAR_RENK", "Renk", asla},
        {"SATIRACIKLMASI", "Açıklama", sun},
        {"STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", gor},
        {"STOKHAR_MASRAF1", "%Masraf1", asla},
        {"STOKHAR_MASRAF2", "%Masraf2", asla},
        {"STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", gor},
        {"STOKHAR_DOVIZTOPLAMINDIRIM", "Döviz İndirim Tutar", asla},
        {"STOKHAR_DOVIZTOPLAMMASRAF", "Döviz Masraf Tutarı", asla},
        {"STOKHAR_SAAT", "Saat", sun},
        {"STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", gor},
        {"STOKHAR_NETDOVIZBIRIMFIYATI", "Net Döviz Birim Fiyat", asla},
        {"STOKHAR_NETTLTUTAR", "Net Tutar", gor},
        {"STOKHAR_NETDOVIZTUTAR", "Net Döviz Tutar", asla},
        {"STOKHAR_KURTL", "KurTL", asla},
        {"STOKHAR_VADE", "Vade(Gün)", sun},
        {"SIPARISTIPI", "", asla},
        {"SIPARISEVRAKNO", "Sipariş EvrakNo", sun},
        {"SIPARISTARIHI", "Sipariş Tarihi", sun},
        {"IRSALIYETIPINO", "", asla},
        {"IRSALIYETIP2", "İrsaliye Tipi", sun},
        {"STOKCARIKOD", "", asla},
        {"SUBE_NO", "", asla},
        {"STOKHAR_CARINO", "", asla},
        {"KUR_KURSIMGE", "", asla},
        {"SATICIADI", "Satıcısı", asla},
        {"URETICIKODU", "", asla},
        {"DPKOD", "", asla},
        {"ENADI", "", asla},
        {"PKOD", "", asla},
        {"BELGENO", "", asla},
        {"IDNO", "", asla},
    };
    GridColumns c;
    for (const K& k : tablo) {
        // Field names are plain ASCII, so Latin-1 decoding is enough; captions contain Turkish
        // letters and are decoded as UTF-8 below.
        const QString alan = QString::fromLatin1(k.alan);
        c.push_back(grid::textColumn(alan, QString::fromUtf8(k.baslik), alan, 1, k.v));
    }
    return c;
}

namespace {

// The collection's columns are its own Turkish field names.
GridColumns tahsilatKolonlari(const data::TClientDataSet& tablo)
{
    // One column per field, in the dataset's order, with no caption of its own; it must run after
    // the table is loaded. Fields default to Shown, three are Offered and three are Never. The two
    // checks run in order, so a name matching both would end as Never.
    GridColumns c;
    for (int i = 0; i < tablo.FieldCount(); ++i) {
        const QString alan = tablo.fieldDef(i).name;
        Visibility v = Visibility::Shown;
        if (alan == QStringLiteral("EvrakNo") || alan == QStringLiteral("Ref") || alan == QStringLiteral("Saat"))
            v = Visibility::Offered;
        if (alan == QStringLiteral("Kur") || alan == QStringLiteral("KurTL") || alan == QStringLiteral("Döviz Tutar"))
            v = Visibility::Never;
        c.push_back(grid::textColumn(alan, {}, alan, 1, v));
    }
    return c;
}

// Moves the dataset's cursor to the first record as a side effect. An empty table or a missing
// field gives an empty string. DisplayText is used, so any display format set on the field
// applies.
QString ilkSatirYazisi(data::TClientDataSet& tablo, const char* alan)
{
    if (tablo.RecordCount() == 0) return {};
    tablo.First();
    const data::TField f = tablo.FindField(QString::fromLatin1(alan));
    return f.IsValid() ? f.DisplayText() : QString();
}

// Falls back to 0 for an empty table, a missing field or a null value, so each total still shows a
// formatted number. With no row in alt, all five totals read FormatFloat(kParaFormati, 0).
QString ilkSatirPara(data::TClientDataSet& tablo, const char* alan)
{
    double deger = 0;
    if (tablo.RecordCount() > 0) {
        tablo.First();
        const data::TField f = tablo.FindField(QString::fromLatin1(alan));
        if (f.IsValid() && !f.IsNull()) deger = f.AsFloat();
    }
    return data::FormatFloat(data::kParaFormati, deger);
}

} // namespace

// --- Tayrinti_fatura ---------------------------------------------------------------------

Tayrinti_fatura::Tayrinti_fatura(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));

    // The columns are fixed for invoices. The footer counts OEMNO and sums STOKHAR_MIKTAR. The
    // grid is bound to the empty fatura member now, and Yukle fills it later.
    cxGrid2 = new grid::DurnakGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setColumns(FaturaKolonlari());
    cxGrid2->setFooterSummaries(
        {{QStringLiteral("OEMNO"), SummaryKind::Count, {}}, {QStringLiteral("STOKHAR_MIKTAR"), SummaryKind::Sum, {}}});
    cxGrid2->setDataSet(&fatura);

    auto* evrak = new QGroupBox(QStringLiteral("Evrak Bilgileri"), this);
    auto* form = new QFormLayout(evrak);
    // Each label is parented to the group box and named after the member that holds it.
    auto etiket = [evrak](const char* ad) { return gecmis::AdliEtiket(ad, evrak); };
    _tarih = etiket("_tarih");
    _evrakcinsi = etiket("_evrakcinsi");
    _saticiadi = etiket("_saticiadi");
    _evrakno = etiket("_evrakno");
    _vadegun = etiket("_vadegun");
    form->addRow(QStringLiteral("Tarih:"), _tarih);
    form->addRow(QStringLiteral("Evrak Cinsi:"), _evrakcinsi);
    form->addRow(QStringLiteral("Temsilci:"), _saticiadi);
    form->addRow(QStringLiteral("Evrak No:"), _evrakno);
    form->addRow(QStringLiteral("Vade (Gün):"), _vadegun);

    tutar = new gecmis::TTutarKutusu(this);
    // The helper creates both buttons already connected to KapatClick and Button2Click.
    const auto dugmeler =
        gecmis::KapatExcelDugmeleri(this, [this] { KapatClick(); }, [this] { Button2Click(); }, "Kapat");
    Kapat = dugmeler.kapat;
    Button2 = dugmeler.excel;

    // Bottom row: the group box has weight 2, then a stretch, the totals box with weight 1, and
    // the button column. Above it, the grid takes all the spare height.
    auto* altDuzen = new QHBoxLayout;
    altDuzen->addWidget(evrak, 2);
    altDuzen->addStretch(1);
    altDuzen->addWidget(tutar, 1);
    altDuzen->addLayout(gecmis::DugmeSutunu({Kapat, Button2}));
    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(cxGrid2, 1);
    duzen->addLayout(altDuzen);
}

// The QWidget base deletes the child grid only after members such as fatura are destroyed.
// Detaching here keeps the grid from holding a pointer to a destroyed dataset.
Tayrinti_fatura::~Tayrinti_fatura() { cxGrid2->detach(); }

// The lines and the totals are fetched in two separate calls. Only the first call's result decides
// the return value. If the second call fails, alt stays empty and the totals show 0.
bool Tayrinti_fatura::Yukle(TBaglanti& bagc, int carino, int idno)
{
    const bool satirlar = CagriA(bagc, [&](TServerMethods1Client& p) {
        gecmis::TabloyuYukle(p.FaturaGetir(carino, idno), fatura, false);
    });
    if (!satirlar) return false;
    CagriA(bagc, [&](TServerMethods1Client& p) {
        gecmis::TabloyuYukle(p.FaturaAltGetir(idno), alt, false);
    });
    return true;
}

// Must follow a successful Yukle. Header labels and totals are read from the first record of
// fatura and alt.
void Tayrinti_fatura::EnIyile()
{
    cxGrid2->bestFit();
    tutar->Yaz(ilkSatirPara(alt, "TOPLAM"), ilkSatirPara(alt, "TOPLAMINDIRIM"), ilkSatirPara(alt, "MATRAH"),
               ilkSatirPara(alt, "KDVTUTAR"), ilkSatirPara(alt, "KDVDAHIL"));
    _tarih->setText(ilkSatirYazisi(fatura, "STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(ilkSatirYazisi(fatura, "STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(ilkSatirYazisi(fatura, "SATICIADI"));
    _evrakno->setText(ilkSatirYazisi(fatura, "EVRAKNO"));
    _vadegun->setText(ilkSatirYazisi(fatura, "STOKHAR_VADE"));
    gecmis::Yerlestir(this, 40, 50);
    paraBicimi(fatura);
    // The lines fill the grid's width.
    cxGrid2->setProportionalOnResize(true);
    cxGrid2->KolonGenislikleri();
}

void Tayrinti_fatura::Button2Click() { gecmis::ExcelKaydetSor(this, *cxGrid2); }

// --- Tayrinti_tahsilat -------------------------------------------------------------------

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget* parent) : QDialog(parent)
{
    // The grid has no columns yet: they depend on the fields the server returns and are set in
    // Yukle.
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    // The folder is resolved once, when the dialog is built, and MakbuzDosyasi uses it for every
    // later download.
    belgeKlasoru = BelgelerKlasoru();

    cxGrid2 = new grid::DurnakGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setDataSet(&TAH);

    belgeyaz = new QPushButton(QStringLiteral("PDF Al"), this);
    belgeyaz->setObjectName(QStringLiteral("belgeyaz"));
    // Stays hidden until EnIyile sees a positive sequence number.
    belgeyaz->hide();
    Kapat = new QPushButton(QStringLiteral("Kapat"), this);
    Kapat->setObjectName(QStringLiteral("Kapat"));
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With autoDefault off, pressing Enter in the dialog does not trigger a focused button.
    for (QPushButton* d : {belgeyaz, Kapat, Button2}) d->setAutoDefault(false);
    // Only the PDF and Excel handlers go through Guvenli; Kapat just closes the dialog.
    connect(belgeyaz, &QPushButton::clicked, this, [this] { gecmis::Guvenli([this] { belgeyazClick(); }); });
    connect(Kapat, &QPushButton::clicked, this, [this] { KapatClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { gecmis::Guvenli([this] { Button2Click(); }); });

    auto* dugmeler = new QHBoxLayout;
    dugmeler->addWidget(belgeyaz);
    dugmeler->addStretch(1);
    dugmeler->addWidget(Button2);
    dugmeler->addWidget(Kapat);
    auto* duzen = new QVBoxLayout(this);
    duzen->addWidget(cxGrid2, 1);
    duzen->addLayout(dugmeler);
    resize(900, 400);
}

Tayrinti_tahsilat::~Tayrinti_tahsilat() { cxGrid2->detach(); }

// Both server calls share one proxy inside one CagriA. The grid is detached before TabloyuYukle
// replaces the table, the columns are rebuilt from the new fields, and then the grid is attached
// again.
bool Tayrinti_tahsilat::Yukle(TBaglanti& bagc, int idno)
{
    int makbuz = 0;
    const bool acildi = CagriA(bagc, [&](TServerMethods1Client& p) {
        const auto& tablo = p.Tahsilat(idno);
        makbuz = p.SanalposSiranoVer(idno);
        cxGrid2->detach();
        gecmis::TabloyuYukle(tablo, TAH, false);
        cxGrid2->setColumns(tahsilatKolonlari(TAH));
        cxGrid2->setDataSet(&TAH);
    });
    if (!acildi) return false;
    // sirano and con change only after the connection opened. On failure a fresh dialog keeps 0
    // and null, so the PDF button stays hidden and belgeyazClick returns at once.
    sirano = makbuz;
    con = &bagc;
    return true;
}

void Tayrinti_tahsilat::EnIyile()
{
    paraBicimi(TAH);
    // A sequence number of 0 or less keeps the PDF button hidden.
    belgeyaz->setVisible(sirano > 0);
    cxGrid2->bestFit();
}

void Tayrinti_tahsilat::Button2Click() { gecmis::ExcelKaydetSor(this, *cxGrid2); }

QString Tayrinti_tahsilat::MakbuzDosyasi() const { return gecmis::MakbuzYolu(belgeKlasoru, sirano); }

// Any old file is removed first, so the exists check at the end shows that this download wrote the
// file. Without the removal, a stale receipt would open after a failed download. Errors from
// CagriC itself are not caught here and reach the Guvenli wrapper around the click.
void Tayrinti_tahsilat::belgeyazClick()
{
    if (!con) return;
    const QString yol = MakbuzDosyasi();
    if (QFile::exists(yol)) QFile::remove(yol);
    CagriC(*con, [&](TServerMethods1Client& p) {
        // Whatever goes wrong with the download itself leaves no file and no message.
        try {
            std::int64_t boy = 0;
            // boy is filled by the call and passed on so that MakbuzKaydet knows the stream's
            // length.
            TStream* akis = p.SAnalPosPdfVer(sirano, boy);
            gecmis::MakbuzKaydet(akis, boy, yol);
        } catch (const std::exception&) {
        }
    });
    if (QFile::exists(yol)) gecmis::DosyaAc(yol);
}

} // namespace durnak::client
