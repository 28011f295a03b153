/*
 * Runs the basket tab of the main window. It builds the delivery, cargo and message strip with its
 * totals, sets the basket grid's columns, and connects the form's buttons, actions and grids to
 * handlers, most of them wrapped so errors reach the error display. SepetAl loads the basket and
 * credit state from the server into f_.sepet, and SepetToplamHesapla then rewrites every total
 * label from that dataset. Ticks are written locally first, then stored on the server, and taken
 * back if storing fails. Button1Click checks the choices, the credit and a confirmation before
 * SiparisGonder sends the order under a key that survives a lost answer.
 */
#include "basket/sepet.hpp"

#include <exception>
#include <memory>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QUuid>
#include <QVBoxLayout>

#include "app/arkaplan.hpp"
#include "app/ceviriler.hpp"
#include "app/gorunum.hpp"
#include "app/sekmeler.hpp"
#include "app/anapencere.hpp"
#include "app/mesajlar.hpp"
#include "basket/onaysip.hpp"
#include "basket/radiogrup.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "durnak/grid/excel.hpp"
#include "durnak/protocol/error.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

using data::DoluMu;
using data::FormatFloat;
using data::kParaFormati;
using data::TClientDataSet;
using grid::CellKind;
using grid::GridColumn;
using grid::Visibility;

namespace {

// Screens at least this wide give the basket grid proportional column widths.
constexpr int kGenisEkran = 1153;

// A handler bound to a signal: errors go to the default error display instead of the
// event loop.
template <class F>
auto guvenli(F islem)
{
    // The callable is moved into the lambda, which is mutable so a callable with its own state can
    // change it; every exception type is caught, not only std::exception, and handed on as an
    // exception_ptr.
    return [islem = std::move(islem)]() mutable {
        try {
            islem();
        } catch (...) {
            HataGoster(std::current_exception());
        }
    };
}

// A warning with a single OK button; metin is UTF-8 text, as the message constants are.
void uyar(const char* metin)
{
    MesajGoster(QString::fromUtf8(metin), mtWarning, {mbOK}, mbOK);
}

} // namespace

// Columns in display order. The shown ones come first, then the gizli ones that are hidden but can
// be picked, then the hic ones that never appear. The SEC caption "Seç" is also what SatirDegistir
// tests for.
grid::GridColumns SepetKolonlari()
{
    // Each column's object name is the field name prefixed with "cxGridDBTableView1", so "MIKTAR"
    // becomes "cxGridDBTableView1MIKTAR"; field names are read as Latin-1 and must stay ASCII.
    auto ad = [](const char* alan) { return QStringLiteral("cxGridDBTableView1") + QString::fromLatin1(alan); };
    // The fourth argument is the column's width weight, used when the grid gives proportional
    // widths.
    auto yazi = [&](const char* alan, const QString& baslik, int agirlik, Visibility g = Visibility::Shown) {
        return grid::textColumn(ad(alan), baslik, QString::fromLatin1(alan), agirlik, g);
    };
    // A column with weight 1 that is hidden but offered for picking; the caption may be left
    // empty.
    auto gizli = [&](const char* alan, const QString& baslik = {}) {
        return yazi(alan, baslik, 1, Visibility::Offered);
    };
    // A column with weight 1 that is never shown; it exists so its field stays in the dataset the
    // grid reads.
    auto hic = [&](const char* alan, const QString& baslik = {}) { return yazi(alan, baslik, 1, Visibility::Never); };

    grid::GridColumns k;
    // The tick column is Pinned, which gorunurluk below gives to columns that are visible but not
    // in the chooser.
    k.push_back(grid::kindColumn(ad("SEC"), QStringLiteral("Seç"), QStringLiteral("SEC"), 1, CellKind::Check,
                                 Visibility::Pinned));
    k.push_back(yazi("VERILISTARIHI", QStringLiteral("Sipariş Tarihi"), 1));
    k.push_back(yazi("FINISHKOD", QStringLiteral("Kod"), 2));
    k.push_back(yazi("STOKADI", QStringLiteral("Stok Açıklama"), 3));
    k.push_back(yazi("MIKTAR", QStringLiteral("Miktar"), 1));
    k.push_back(yazi("BIRIMFIYAT", QStringLiteral("Birim Fiyat"), 1));
    k.push_back(yazi("TUTAR", QStringLiteral("Tutar"), 1));
    k.push_back(
        grid::centredColumn(ad("INDIRIMYAZI"), QStringLiteral("İndirim Oran"), QStringLiteral("INDIRIMYAZI"), 2));
    k.push_back(yazi("NETBIRIMFIYAT", QStringLiteral("Net Fiyat"), 1));
    k.push_back(yazi("NETTUTAR", QStringLiteral("Net Tutar"), 1));
    k.push_back(yazi("VEREN", QStringLiteral("Veren"), 1));
    k.push_back(grid::kindColumn(ad("DURUM"), QStringLiteral("Durum"), QStringLiteral("DURUM"), 1, CellKind::Durum));

    k.push_back(gizli("SIPARISNO", QStringLiteral("Sipariş No")));
    k.push_back(gizli("TARIH", QStringLiteral("Tarih")));
    k.push_back(gizli("BARKOD", QStringLiteral("Barkod")));
    k.push_back(gizli("OEMNO", QStringLiteral("OEMNo")));
    k.push_back(gizli("KDV"));
    k.push_back(gizli("VERGITUTARI", QStringLiteral("Vergi Tutarı")));
    k.push_back(gizli("KUR", QStringLiteral("Kur")));
    k.push_back(gizli("SAAT", QStringLiteral("Saat")));
    k.push_back(gizli("ACIKLAMA", QStringLiteral("Açıklama")));
    // These fields get columns with empty captions.
    for (const char* alan : {"OEM1", "OEM2", "OEM3", "OEM4", "DIGERADI", "DPKOD"}) k.push_back(gizli(alan));
    k.push_back(gizli("MARKA", QStringLiteral("Marka")));
    k.push_back(gizli("MODEL", QStringLiteral("Model")));
    k.push_back(gizli("ANAGRUP", QStringLiteral("Ana Grup")));
    k.push_back(gizli("OZELKOD", QStringLiteral("Özel Kod")));
    k.push_back(gizli("PKOD"));
    k.push_back(gizli("INDIRIMORANI4"));

    // SIRANO and STOKNO stay reachable by name even though these columns never show.
    for (const char* alan : {"SIRANO", "CARINO", "AKTAR", "STOKNO"}) k.push_back(hic(alan));
    k.push_back(hic("INDIRIMORANI1", QStringLiteral("İndirim Oranı %")));
    k.push_back(hic("INDIRIMORANI2"));
    k.push_back(hic("INDIRIMORANI3"));
    k.push_back(hic("INDIRIMTUTAR", QStringLiteral("İndirim Tutar")));
    for (const char* alan : {"KURTL", "VERENIDNO", "TESLIMID", "KARGOID", "IDNO", "VERENSIRANO"})
        k.push_back(hic(alan));
    k.push_back(hic("CARIKOD", QStringLiteral("Cari Kod")));
    k.push_back(hic("CARIADI", QStringLiteral("Cari Adı")));
    k.push_back(hic("STOK_STOKNO"));
    k.push_back(hic("URETICIKODU"));
    k.push_back(hic("KALAN", QStringLiteral("Kalan")));
    return k;
}

namespace {

// Maps the two stored flags to a visibility: visible and in the chooser gives Shown, visible only
// gives Pinned, in the chooser only gives Offered, and neither gives Never.
Visibility gorunurluk(const KolonAyarlari::Ayar& a)
{
    if (a.gorunur) return a.secicide ? Visibility::Shown : Visibility::Pinned;
    return a.secicide ? Visibility::Offered : Visibility::Never;
}

// Plain text, so any markup characters in metin are shown as typed; kalin only makes the label's
// current font bold.
QLabel* etiket(const QString& metin, const char* ad, QWidget* ebeveyn, bool kalin = false)
{
    auto* l = new QLabel(metin, ebeveyn);
    l->setObjectName(QString::fromLatin1(ad));
    l->setTextFormat(Qt::PlainText);
    if (kalin) {
        QFont yazi = l->font();
        yazi.setBold(true);
        l->setFont(yazi);
    }
    return l;
}

// A field the dataset lacks gives 0, so callers cannot tell a missing column from a zero value.
int sutunDegeri(const TClientDataSet& ds, int satir, const char* alan)
{
    const int sutun = ds.FieldIndex(QString::fromLatin1(alan));
    return sutun < 0 ? 0 : ds.value(satir, sutun).toInt();
}

// A missing field gives an empty string, the same as an empty cell.
QString sutunYazisi(const TClientDataSet& ds, int satir, const char* alan)
{
    const int sutun = ds.FieldIndex(QString::fromLatin1(alan));
    return sutun < 0 ? QString() : ds.value(satir, sutun).toString();
}

// Copies the server's credit answer into a local dataset and reads it; any error from the call
// goes on to the caller.
KrediDurumu krediOku(TServerMethods1Client& p, int carino)
{
    TClientDataSet cevap;
    data::TabloyaKopyala(p.CariKrediDurumu(carino), cevap);
    return KrediDurumuOku(cevap);
}

} // namespace

// The form is the parent and so owns the TSepet. The order is needed: kontrolleriKur makes the
// labels that SepetToplamHesapla writes and the boxkargo and kargocombo that baglantilariKur
// connects.
TSepet::TSepet(TForm1& form) : QObject(&form), f_(form)
{
    setObjectName(QStringLiteral("Sepet"));
    kontrolleriKur();
    izgarayiKur();
    baglantilariKur();
}

void TSepet::kontrolleriKur()
{
    QWidget* panel4 = f_.Panel4;
    // Null when Panel4's layout is not a QHBoxLayout; the groups are then built but never
    // inserted.
    auto* alt = qobject_cast<QHBoxLayout*>(panel4->layout());

    teslimbox = new TRadioGroup(QStringLiteral("Teslim Durumu"), panel4);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    boxkargo = new TRadioGroup(QStringLiteral("Kargo Türleri"), panel4);
    boxkargo->setObjectName(QStringLiteral("boxkargo"));

    GroupBox1 = new QGroupBox(QStringLiteral("Kargo"), panel4);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* kargoDuzeni = new QVBoxLayout(GroupBox1);
    kargocombo = new QComboBox(GroupBox1);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    kargocombo->setEditable(false);
    kargocombo->setMinimumWidth(200);
    uyarikargo = new QLabel(GroupBox1);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    uyarikargo->setTextFormat(Qt::PlainText);
    uyarikargo->setWordWrap(true);
    uyarikargo->setFixedSize(220, 60);
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kargoDuzeni->addWidget(kargocombo);
    kargoDuzeni->addWidget(uyarikargo);
    kargoDuzeni->addStretch(1);

    GroupBox2 = new QGroupBox(QStringLiteral("Mesaj"), panel4);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* mesajDuzeni = new QHBoxLayout(GroupBox2);
    aciklamagir = new QPlainTextEdit(GroupBox2);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    aciklamagir->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #F6F9FB; }"));
    QFont notYazisi(QStringLiteral("DejaVu Sans"));
    notYazisi.setPixelSize(11);
    notYazisi.setBold(true);
    aciklamagir->setFont(notYazisi);
    aciklamagir->setTabChangesFocus(true);
    // As tall as the choices beside it, not taller.
    aciklamagir->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    aciklamagir->setMinimumHeight(60);
    mesajDuzeni->addWidget(aciklamagir, 1);

    // The totals sit in the right part of the "Mesaj" group.
    QWidget* panel6 = f_.Panel6;
    // Panel6 leaves the strip's layout, and adding it to the Mesaj group's layout moves it into
    // that group.
    if (alt) alt->removeWidget(panel6);
    mesajDuzeni->addWidget(panel6);
    auto* toplamlar = new QGridLayout(panel6);
    toplamlar->setContentsMargins(4, 0, 4, 0);
    toplamlar->setVerticalSpacing(2);
    // Puts a caption in column 0 and its value in column 1 of row sira; each value starts as 0 in
    // money format and is right-aligned.
    auto satir = [&](int sira, QLabel*& baslik, const char* baslikAdi, const QString& metin, QLabel*& deger,
                     const char* degerAdi, bool kalin) {
        baslik = etiket(metin, baslikAdi, panel6, kalin);
        baslik->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deger = etiket(FormatFloat(kParaFormati, 0), degerAdi, panel6, kalin);
        deger->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        deger->setMinimumWidth(110);
        toplamlar->addWidget(baslik, sira, 0);
        toplamlar->addWidget(deger, sira, 1);
    };
    satir(0, Label2, "Label2", QStringLiteral("Toplam:"), aratoplaml, "aratoplaml", false);
    satir(1, Label4, "Label4", QStringLiteral("İndirim Toplam:"), indiriml, "indiriml", false);
    satir(2, Label8, "Label8", QStringLiteral("Ara Toplam:"), nettutarl, "nettutarl", false);
    satir(3, Label6, "Label6", QStringLiteral("Vergi:"), vergil, "vergil", false);
    satir(4, Label7, "Label7", QStringLiteral("Genel Toplam:"), geneltoplaml, "geneltoplaml", true);
    satir(5, Label9, "Label9", QStringLiteral("Kalan Kredi:"), kalankredil, "kalankredil", false);
    // Row 6 takes any spare height so the six total rows stay at the top.
    toplamlar->setRowStretch(6, 1);

    // The strip keeps its designed height; the grid takes the rest of the tab.
    panel4->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (alt) {
        // The four groups go in front of whatever the strip already holds, and only GroupBox2
        // stretches to take the extra width.
        alt->insertWidget(0, teslimbox);
        alt->insertWidget(1, boxkargo);
        alt->insertWidget(2, GroupBox1);
        alt->insertWidget(3, GroupBox2, 1);
    }
    // Runs before any load, so the totals show the current dataset and the tax, discount and
    // credit rows start with the right visibility.
    SepetToplamHesapla();
}

void TSepet::izgarayiKur()
{
    grid::DurnakGrid* g = f_.cxGrid2;
    g->setColumns(SepetKolonlari());
    g->setGridStyle(grid::GridStyle::evenWhite());
    g->setFocusMode(grid::FocusMode::Cell);
    g->setDataRowHeight(60);
    g->setHeaderHeight(40);
    g->setIncrementalSearch(true);
    g->setFilterButtons(true);
    g->setFooterVisible(true);
    g->setFooterSummaries({{QStringLiteral("VERILISTARIHI"), grid::SummaryKind::Count, {}},
                           {QStringLiteral("MIKTAR"), grid::SummaryKind::Sum, {}},
                           {QStringLiteral("NETTUTAR"), grid::SummaryKind::Sum, {}}});
    // The dataset is attached after the columns, which name the fields it must supply.
    g->setDataSet(&f_.sepet);

    // The user type's column decisions, now and when they change.
    KolonAyarlari* ayarlar = f_.cxGridDBTableView1Kolonlari;
    // Stored decisions are applied only to fields this grid has; the rest are skipped.
    const auto hepsi = ayarlar->Hepsi();
    for (auto it = hepsi.begin(); it != hepsi.end(); ++it)
        if (g->columnIndex(it.key()) >= 0) g->setColumnVisibility(it.key(), gorunurluk(it.value()));
    // The grid is the receiver, so this connection ends when the grid is destroyed.
    connect(ayarlar, &KolonAyarlari::degisti, g, [g](const QString& alan, bool gorunur, bool secicide) {
        if (g->columnIndex(alan) >= 0) g->setColumnVisibility(alan, gorunurluk({gorunur, secicide}));
    });
}

void TSepet::baglantilariKur()
{
    // Double-clicking the basket grid either toggles the tick or edits the line, depending on the
    // focused column (see SatirDegistir).
    connect(f_.cxGrid2, &QAbstractItemView::doubleClicked, this, guvenli([this] { SatirDegistir(); }));
    connect(f_.SatirDegistir1, &QAction::triggered, this, guvenli([this] { SatirDegistir(); }));
    connect(f_.SatirSil1, &QAction::triggered, this, guvenli([this] { SatirSil(); }));
    connect(f_.HepsiniSil1, &QAction::triggered, this, guvenli([this] { HepsiniSil(); }));
    // Button4 ticks every line and Button5 unticks every line.
    connect(f_.Button4, &QPushButton::clicked, this, guvenli([this] { HepsiniSec(1); }));
    connect(f_.Button5, &QPushButton::clicked, this, guvenli([this] { HepsiniSec(0); }));
    connect(f_.Button1, &QPushButton::clicked, this, guvenli([this] { Button1Click(); }));
    connect(f_.Button2, &QPushButton::clicked, this, guvenli([this] { Button2Click(); }));
    connect(boxkargo, &TRadioGroup::Click, this, guvenli([this] { boxkargoClick(); }));
    // Fires for user picks only, because KargolarAl blocks the combo's signals while refilling it.
    connect(kargocombo, &QComboBox::currentIndexChanged, this, guvenli([this] { kargocomboChange(); }));
    // Only the basket tab's showing loads it; the wrapped handler is built and called at once.
    connect(&f_, &TForm1::sekmeGosterildi, this, [this](QWidget* sekme) {
        if (sekme == f_.ssepet) guvenli([this] { ssepetShow(); })();
    });

    // Adding from the lists.
    connect(f_.cxGrid1, &QAbstractItemView::doubleClicked, this, guvenli([this] { StokListesindenEkle(); }));
    connect(f_.SepeteEkle1, &QAction::triggered, this, guvenli([this] { StokListesindenEkle(); }));
    connect(f_.cxGrid6, &QAbstractItemView::doubleClicked, this, guvenli([this] { YenilerdenEkle(); }));
    connect(f_.cxkampanyali, &QAbstractItemView::doubleClicked, this, guvenli([this] { KampanyalilardanEkle(); }));
    muadilleriBagla();

    // "Gönder" is the default button of the basket tab: Enter in a control that does not use
    // it reaches the page and presses it.
    izgara_ = f_.cxGrid2;
    // Kept for eventFilter, which acts only while these pointers are set.
    sayfa_ = f_.ssepet;
    gonder_ = f_.Button1;
    f_.ssepet->installEventFilter(this);
    f_.cxGrid2->installEventFilter(this);
}

bool TSepet::eventFilter(QObject* nesne, QEvent* olay)
{
    // The resize is still passed on (false), so the grid lays itself out as usual after the widths
    // change.
    if (olay->type() == QEvent::Resize && izgara_ && nesne == izgara_) {
        // Proportional widths where the screen is wide enough, else every column fits its
        // content; not while the grid is disabled.
        if (izgara_->isEnabled()) {
            const QScreen* ekran = izgara_->screen();
            // For example, a 1920-pixel-wide screen gives proportional widths and a 1152-pixel one
            // fits each column to its content.
            if (ekran && ekran->geometry().width() >= kGenisEkran) izgara_->KolonGenislikleri();
            else izgara_->bestFit();
        }
        return false;
    }
    // Only a bare Return or Enter counts: a modifier key, or a disabled Gönder, lets the key
    // through. A handled key is consumed so nothing else sees it.
    if (olay->type() == QEvent::KeyPress && sayfa_ && nesne == sayfa_ && gonder_) {
        auto* tus = static_cast<QKeyEvent*>(olay);
        if ((tus->key() == Qt::Key_Return || tus->key() == Qt::Key_Enter) && tus->modifiers() == Qt::NoModifier &&
            gonder_->isEnabled()) {
            gonder_->click();
            return true;
        }
    }
    return QObject::eventFilter(nesne, olay);
}

// --- Basket ----------------------------------------------------------------------------------

void TSepet::SepetAl()
{
    // The basket packet, its float formatting and the credit state are read in one call. When it
    // fails, the tab caption and totals keep their previous values.
    const bool yuklendi = CagriB(f_.bagc, 1, [this](TServerMethods1Client& p) {
        const auto& paket = p.SepetVer2(f_.sbilgi.FCARINO);
        data::AssignPacket(paket, f_.sepet);
        data::FloatFormatla(f_.sepet);
        kredi_ = krediOku(p, f_.sbilgi.FCARINO);
    });
    if (!yuklendi) return;
    // The tab caption shows the basket's record count as a badge.
    f_.sPageControl1->setTabText(f_.sPageControl1->indexOf(f_.ssepet),
                                 RozetliBaslik(f_.sepet.RecordCount(), QStringLiteral("Sepet")));
    SepetToplamHesapla();
}

void TSepet::SepetToplamHesapla()
{
    // The free function computes the totals from f_.sepet; the labels only format them and hide
    // the tax and discount rows when those are not to be shown.
    toplamlar_ = client::SepetToplamHesapla(f_.sepet);
    aratoplaml->setText(FormatFloat(kParaFormati, toplamlar_.toplam));
    indiriml->setText(FormatFloat(kParaFormati, toplamlar_.indirim));
    vergil->setText(FormatFloat(kParaFormati, toplamlar_.vergi));
    nettutarl->setText(FormatFloat(kParaFormati, toplamlar_.ara));
    geneltoplaml->setText(FormatFloat(kParaFormati, toplamlar_.genel));
    vergil->setVisible(toplamlar_.vergiGorunur());
    Label6->setVisible(toplamlar_.vergiGorunur());
    indiriml->setVisible(toplamlar_.indirimGorunur());
    Label4->setVisible(toplamlar_.indirimGorunur());
    // What is left of the credit once the ticked lines are ordered; red when they go beyond it.
    const auto kalan = KalanKredi(kredi_, toplamlar_.genel);
    // When KalanKredi gives no value, both credit labels are hidden. A value of, say, -50 is shown
    // as -50 in the bad-text colour.
    Label9->setVisible(kalan.has_value());
    kalankredil->setVisible(kalan.has_value());
    kalankredil->setText(FormatFloat(kParaFormati, kalan.value_or(0)));
    kalankredil->setStyleSheet(kalan && *kalan < 0 ? QStringLiteral("QLabel { color: %1; }").arg(renk::kotuYazi.name())
                                                 : QString());
}

// Any exception from the call is swallowed and reported as false, so callers learn only whether
// the tick was stored.
bool TSepet::SecimKaydet(int sirano, int secim)
{
    try {
        return CagriA(f_.bagc, [&](TServerMethods1Client& p) { p.SepetSecimGuncelle(sirano, secim); });
    } catch (...) {
        return false;
    }
}

// Leaves the dataset cursor on that row.
void TSepet::secimYaz(int satir, int secim)
{
    TClientDataSet& ds = f_.sepet;
    ds.MoveTo(satir);
    ds.Edit();
    ds.FieldByName(QStringLiteral("SEC")).SetAsInteger(secim);
    ds.Post();
}

// Works on the focused source row. It toggles the tick only when the focused column's caption is
// exactly "Seç"; any other column opens the line editor.
void TSepet::SatirDegistir()
{
    const int satir = f_.cxGrid2->focusedSourceRow();
    if (satir < 0 || !f_.sepet.Active()) return;
    // SIRANO is read before the cursor moves, straight from the row.
    const int sirano = sutunDegeri(f_.sepet, satir, "SIRANO");
    f_.sepet.MoveTo(satir);
    if (f_.cxGrid2->focusedColumnCaption() != QStringLiteral("Seç")) {
        SepetSatirDegistir(sirano);
        return;
    }
    const int eski = sutunDegeri(f_.sepet, satir, "SEC");
    // Any nonzero tick counts as ticked, so 0 becomes 1 and 1 or 2 becomes 0.
    const int yeni = eski == 0 ? 1 : 0;
    secimYaz(satir, yeni);
    // A tick the server did not store is taken back: the order is built from the server's
    // ticks, so the totals must not show a line it will not order.
    if (!SecimKaydet(sirano, yeni)) secimYaz(satir, eski);
    SepetToplamHesapla();
}

// Rows are changed in order. For example, with five rows and a failure on the third, rows 0 and 1
// keep the new tick both here and on the server, row 2 is restored, and rows 3 and 4 are never
// touched.
void TSepet::HepsiniSec(int secim)
{
    TClientDataSet& ds = f_.sepet;
    if (DoluMu(ds)) {
        for (int satir = 0; satir < ds.RecordCount(); ++satir) {
            const int eski = sutunDegeri(ds, satir, "SEC");
            secimYaz(satir, secim);
            if (!SecimKaydet(sutunDegeri(ds, satir, "SIRANO"), secim)) {
                // One failure is enough: the rest would each wait for the server and repeat
                // the connection message.
                secimYaz(satir, eski);
                break;
            }
        }
        // The cursor goes back to the first record after the loop has moved it.
        ds.First();
    }
    SepetToplamHesapla();
    // Focus returns to the search field so the user can type the next code at once.
    if (f_.araedit->isEnabled()) {
        f_.araedit->selectAll();
        f_.araedit->setFocus();
    }
}

// The line's number and description are read before asking. After a successful delete the basket
// is reloaded from the server instead of the row being removed locally.
void TSepet::SatirSil()
{
    const int satir = f_.cxGrid2->focusedSourceRow();
    if (satir < 0 || !f_.sepet.Active()) return;
    TClientDataSet& ds = f_.sepet;
    const int sirano = sutunDegeri(ds, satir, "SIRANO");
    const QString aciklama = SilmeAciklamasi(sutunYazisi(ds, satir, "BARKOD"), sutunYazisi(ds, satir, "STOKADI"));
    ds.MoveTo(satir);
    // No is the default button, so pressing Enter keeps the line.
    if (MesajGoster(QString::fromUtf8(kSatirSilSorusu), mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes) return;
    const bool gitti = CagriA(f_.bagc, [&](TServerMethods1Client& p) {
        p.SepetSatirSil(Kopya(f_.sbilgi), sirano, aciklama);
    });
    if (!gitti) return;
    SepetAl();
    MesajGoster(QString::fromUtf8(kSatirSilindi), mtInformation, {mbOK}, mbOK);
}

void TSepet::HepsiniSil()
{
    // An empty basket does nothing and asks nothing.
    if (!DoluMu(f_.sepet)) return;
    if (MesajGoster(QString::fromUtf8(kHepsiniSilSorusu), mtConfirmation, {mbYes, mbNo}, mbNo) != mrYes) return;
    const bool gitti = CagriA(f_.bagc, [&](TServerMethods1Client& p) { p.SepetHepsiniSil(Kopya(f_.sbilgi)); });
    if (!gitti) return;
    // Unlike SatirSil, the message comes before the reload.
    MesajGoster(QString::fromUtf8(kSepetSilindi), mtInformation, {mbOK}, mbOK);
    SepetAl();
}

// The balance warning is started in the background first; the basket and the delivery and cargo
// lists then load on this thread.
void TSepet::ssepetShow()
{
    CariBakiyeUyariBak();
    SepetAl();
    TeslimKargoAl();
}

void TSepet::CariBakiyeUyariBak()
{
    // A cloned connection is used, so the background call does not use the main link.
    std::shared_ptr<TBaglanti> klon(f_.bagc.Clone());
    const int carino = f_.sbilgi.FCARINO;
    QPointer<QLabel> etiketi = f_.lbluyarbakiye;
    // QPointer lets the queued step skip the label or the TSepet if either has been destroyed by
    // then.
    QPointer<TSepet> ben(this);
    QThread* is = QThread::create([klon, carino, etiketi, ben]() mutable {
        QString metin;
        bool acildi = false;
        try {
            acildi = BaglantiAc(*klon, 0);
            if (acildi) {
                TServerMethods1Client p(*klon);
                metin = p.CariVadeGunGecmismiBul(carino);
            }
        } catch (...) {
            metin.clear();
        }
        klon->Close();
        klon.reset();  // the link dies on the thread that used it
        // When the connection did not open, the label keeps its old text and no signal is emitted.
        if (!acildi) return;
        // The label is set and the signal emitted on the main thread, where the QPointer checks
        // are made.
        AnaThreadeKuyrukla([etiketi, ben, metin] {
            if (etiketi) etiketi->setText(metin);
            if (ben) emit ben->bakiyeUyarisiYazildi();
        });
    });
    is->setObjectName(QStringLiteral("CariBakiyeUyariBak"));
    // The thread object deletes itself once the thread has finished.
    connect(is, &QThread::finished, is, &QObject::deleteLater);
    is->start();
}

// Exports the basket grid to the chosen file; cancelling or choosing nothing does nothing.
void TSepet::Button2Click()
{
    DosyaPenceresiHazirla(*f_.SaveDialog1);
    if (f_.SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList secilen = f_.SaveDialog1->selectedFiles();
    if (secilen.isEmpty()) return;
    grid::ExcelKaydet(*f_.cxGrid2, secilen.front());
}

// --- Delivery, cargo, order ------------------------------------------------------------------

void TSepet::TeslimKargoAl()
{
    // Both lists are read before either is touched, so a failure keeps the old entries.
    TClientDataSet teslimler, turler;
    const bool okundu = CagriB(f_.bagc, 1, [&](TServerMethods1Client& p) {
        data::TabloyaKopyala(p.TeslimVer(), teslimler);
        data::TabloyaKopyala(p.KargoVer(), turler);
    });
    if (!okundu) return;
    // Column 1 of each answer row is the caption and column 0 its id.
    auto doldur = [](TRadioGroup* grup, const TClientDataSet& ds) {
        grup->Clear();
        for (int satir = 0; satir < ds.RecordCount(); ++satir)
            grup->Add(ds.value(satir, 1).toString(), ds.value(satir, 0).toInt());
    };
    doldur(teslimbox, teslimler);
    // Delivery preselects the second entry when there are at least two, else the first. Cargo type
    // starts unselected, so Button1Click refuses until the user picks one.
    teslimbox->SetItemIndex(teslimbox->Count() >= 2 ? 1 : 0);
    doldur(boxkargo, turler);
    boxkargo->SetItemIndex(-1);
}

void TSepet::boxkargoClick()
{
    // The warning is cleared even when no type is selected; in that case the firm list keeps its
    // old entries.
    uyarikargo->clear();
    const int sira = boxkargo->ItemIndex();
    if (sira >= 0) KargolarAl(boxkargo->Id(sira));
}

void TSepet::KargolarAl(int gn)
{
    const bool okundu =
        CagriA(f_.bagc, [&](TServerMethods1Client& p) { data::TabloyaKopyala(p.KargolarVer(gn), f_.kargo); });
    if (!okundu) return;
    // Filling and the preselection are not the user's choice: no warning is shown for them.
    QSignalBlocker sessiz(kargocombo);
    kargocombo->clear();
    // Index 0 is a blank entry meaning no firm; Button1Click treats an index of 0 or less as not
    // chosen.
    kargocombo->addItem(QStringLiteral(" "));
    for (int satir = 0; satir < f_.kargo.RecordCount(); ++satir)
        kargocombo->addItem(sutunYazisi(f_.kargo, satir, "ADI"));
    // The first real firm is preselected, and the blocked signals keep its warning unshown until
    // the user changes the choice.
    if (kargocombo->count() > 1) kargocombo->setCurrentIndex(1);
}

void TSepet::kargocomboChange()
{
    QString uyari;
    const QString ad = kargocombo->currentText();
    const TClientDataSet& k = f_.kargo;
    // The warning comes from the first row whose ADI matches; the blank entry matches none and
    // gives an empty warning.
    for (int satir = 0; satir < k.RecordCount(); ++satir) {
        if (sutunYazisi(k, satir, "ADI") == ad) {
            uyari = sutunYazisi(k, satir, "UYARI");
            break;
        }
    }
    uyarikargo->setText(uyari);
}

QString TSepet::OnayOzeti() const
{
    SiparisOzeti o;
    o.kullanici = QString::fromStdString(f_.sbilgi.FADI);
    o.cari = QString::fromStdString(f_.sbilgi.FCariAdi);
    o.teslim = teslimbox->Text(teslimbox->ItemIndex());
    o.kargoTuru = boxkargo->Text(boxkargo->ItemIndex());
    // The amount is the displayed general-total text, not a recomputed number.
    o.tutar = geneltoplaml->text();
    o.kargo = kargocombo->currentText();
    o.aciklama = aciklamagir->toPlainText();
    return SiparisOzetiMetni(o);
}

void TSepet::Button1Click()
{
    // The checks run in this order: ticked lines, delivery, cargo type, firm. The first one that
    // fails warns and stops.
    if (!data::SeciliVarMi(f_.sepet)) return uyar(kGonderilecekParcaYok);
    if (teslimbox->ItemIndex() < 0) return uyar(kTeslimSeciniz);
    if (boxkargo->ItemIndex() < 0) return uyar(kKargoTuruSeciniz);
    if (kargocombo->currentIndex() <= 0) {
        uyar(kKargoSeciniz);
        kargocombo->setFocus();
        return;
    }

    int kargoyeni = 0;
    const QString firma = kargocombo->currentText();
    // The firm is found by name, taking the first match; kargoyeni stays 0 if none matches.
    for (int satir = 0; satir < f_.kargo.RecordCount(); ++satir) {
        if (sutunYazisi(f_.kargo, satir, "ADI") == firma) {
            kargoyeni = sutunDegeri(f_.kargo, satir, "SIRANO");
            break;
        }
    }
    const int teslim = teslimbox->Id(teslimbox->ItemIndex());
    const int kargoTuru = boxkargo->Id(boxkargo->ItemIndex());
    // The credit check comes before the confirmation dialog, so a refused order never reaches it.
    if (!KrediAsimiOnayla()) return;

    TONAYSIP onay(&f_);
    onay.SetOzet(OnayOzeti());
    if (onay.exec() != QDialog::Accepted) return;

    // A ServerError from SiparisGonder is not caught here and goes to the wrapping handler's error
    // display.
    if (SiparisGonder(kargoyeni, kargoTuru, teslim)) {
        MesajGoster(QString::fromUtf8(kSiparisGonderildi), mtInformation, {mbOK}, mbOK);
        SepetAl();
        aciklamagir->clear();
    } else {
        MesajGoster(QString::fromUtf8(kSiparisHata), mtError, {mbOK}, mbOK);
    }
}

bool TSepet::KrediAsimiOnayla()
{
    // A customer without a limit when the basket was loaded is not asked about again: a limit
    // set since is seen at the next load, and a refusal is the server's in any case.
    if (!kredi_.limit) return true;
    // On a successful read the fresh credit replaces kredi_ and the totals are redrawn with it,
    // whatever the user answers next.
    KrediDurumu guncel;
    bool okundu = false;
    try {
        okundu = CagriA(f_.bagc, [&](TServerMethods1Client& p) { guncel = krediOku(p, f_.sbilgi.FCARINO); }, 0);
    } catch (const protocol::ServerError&) {
        okundu = false;  // the order's own call shows what is wrong
    }
    // A failed read lets the order go on.
    if (!okundu) return true;
    kredi_ = guncel;
    SepetToplamHesapla();
    // No warning lets the order go on; a refusal shows the error and stops; otherwise the user
    // decides, with No as the default.
    if (guncel.uyari.isEmpty()) return true;
    if (guncel.reddedilir) {
        MesajGoster(guncel.uyari + QStringLiteral("\r\n") + QString::fromUtf8(kKrediAsimReddi), mtError, {mbOK}, mbOK);
        return false;
    }
    return MesajGoster(guncel.uyari + QStringLiteral("\r\n") + QString::fromUtf8(kKrediAsimSorusu), mtWarning,
                       {mbYes, mbNo}, mbNo) == mrYes;
}

bool TSepet::SiparisGonder(int kargoyeni, int kargoTuru, int teslim)
{
    // The key is chosen before the first try and kept while the outcome is unknown (the
    // answer was lost), so the user's next "Gönder" asks about that order and hears that it
    // was stored, instead of sending the basket the order has already emptied.
    if (siparisAnahtari_.isEmpty()) siparisAnahtari_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool kaydedildi = false;
    bool yanitGeldi = false;
    const QString not_ = aciklamagir->toPlainText();
    try {
        CagriA(f_.bagc, [&](TServerMethods1Client& p) {
            // The server gets the same key on every try while siparisAnahtari_ is kept.
            kaydedildi = p.SiparisKaydet(Kopya(f_.sbilgi), f_.sbilgi.FCARINO, teslim, kargoTuru, not_,
                                         f_.sbilgi.FSirano, kargoyeni, siparisAnahtari_);
            yanitGeldi = true;
        });
    } catch (const protocol::ServerError&) {
        siparisAnahtari_.clear();  // the server answered: nothing of this try is pending
        throw;
    }
    // yanitGeldi stays false when CagriA returns without finishing the lambda. The key is then
    // kept, so the next Gönder sends the same key again.
    if (yanitGeldi) siparisAnahtari_.clear();
    return kaydedildi;
}

TSepet* SepetBagla(TForm1& form)
{
    // The form parents the new TSepet and so owns it; callers need not delete it.
    return new TSepet(form);
}

} // namespace durnak::client
