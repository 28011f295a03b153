/*
 * Builds the program's main window and runs its start-up, tab-load and close steps. The
 * constructor sets the central widget, then calls the setup methods in a fixed order: menus,
 * header, search bar, tabs and bottom strips. Later steps parent to centralWidget() and hook up
 * the menus built first. FormCreate fills the session record, points bagc at the build's server
 * and runs the sign-in hook. It then starts the start-up loads on a worker and registers for push
 * notifications, whose callbacks queue refreshes and back-in-stock notices to the main thread.
 * GosterYukle runs a tab load in two steps under a per-name re-entry guard, and closing asks a
 * question and ends the process through ProgramiBitir.
 */
#include "app/anapencere.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "durnak/data/lettercase.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "app/dagitim.hpp"
#include "app/gorunum.hpp"
#include "app/geribildirim.hpp"
#include "app/kayanyazi.hpp"
#include "app/sekmeler.hpp"
#include "app/simgeler.hpp"
#include "app/istasyon.hpp"
#include "app/mesajlar.hpp"

// Resources of a static library are registered by hand; at global scope, as Qt requires.
static void durnakKaynaklari()
{
    // Registers the static library's "durnak" resources so ":/durnak/mesgul.gif" can be opened;
    // TMesgulAnimasyonu calls this once, through a function-local static, before its first movie
    // is created.
    Q_INIT_RESOURCE(durnak);
}

namespace durnak::client {

namespace {

// A fixed-height strip; autoFillBackground makes the frame paint its palette's window colour
// rather than letting the parent show through.
QFrame* panel(const QString& ad, int yukseklik, QWidget* ebeveyn)
{
    auto* p = new QFrame(ebeveyn);
    p->setObjectName(ad);
    p->setFixedHeight(yukseklik);
    p->setAutoFillBackground(true);
    return p;
}

// A tab's grid; the window that owns the tab declares its columns and binds its dataset.
grid::DurnakGrid* izgara(const QString& ad, QWidget* ebeveyn)
{
    // May be created without a parent; adding it to a tab page's layout reparents it.
    // CustomContextMenu is what makes customContextMenuRequested fire for menuyuBagla.
    auto* g = new grid::DurnakGrid(ebeveyn);
    g->setObjectName(ad);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

void menuyuBagla(QAbstractItemView* izgara, QMenu* menu)
{
    // For item views the request position is in viewport coordinates, so it is mapped through
    // viewport() to place the popup under the cursor; the menu is the connection's context, so the
    // link ends if the menu is deleted.
    QObject::connect(izgara, &QWidget::customContextMenuRequested, menu,
                     [izgara, menu](const QPoint& yer) { menu->popup(izgara->viewport()->mapToGlobal(yer)); });
}

QWidget* sekmeSayfasi(const QString& ad, QWidget* icerik)
{
    // Parentless until addTab takes it; a null content gives an empty page, as for the balances
    // tab. sekmeleriKur relies on this layout being a QVBoxLayout when it inserts the search
    // notice at index 0.
    auto* sayfa = new QWidget;
    sayfa->setObjectName(ad);
    auto* duzen = new QVBoxLayout(sayfa);
    duzen->setContentsMargins(2, 2, 2, 2);
    if (icerik) duzen->addWidget(icerik);
    return sayfa;
}

} // namespace

// --- TMesgulAnimasyonu -------------------------------------------------------------------

TMesgulAnimasyonu::TMesgulAnimasyonu(QWidget* parent) : QWidget(parent)
{
    // The static is initialised once per process, and the comma expression runs the resource
    // registration before any movie is loaded; later constructions skip it.
    static const bool kayitli = (durnakKaynaklari(), true);
    (void)kayitli;
    // The movie is a child of the widget, so it is deleted with it.
    film_ = new QMovie(QStringLiteral(":/durnak/mesgul.gif"), QByteArray(), this);
    setFixedSize(26, 26);
    // Each new frame schedules a repaint; paintEvent draws the movie's current pixmap.
    connect(film_, &QMovie::frameChanged, this, [this] { update(); });
    // Starts hidden, so the movie runs only once a load shows the widget.
    hide();
}

bool TMesgulAnimasyonu::oynuyor() const
{
    // Paused or stopped movies both count as not playing.
    return film_->state() == QMovie::Running;
}

void TMesgulAnimasyonu::showEvent(QShowEvent* olay)
{
    QWidget::showEvent(olay);
    // Playing is tied to visibility: showing starts the movie, and hideEvent stops it, so hidden
    // animations decode no frames.
    film_->start();
}

void TMesgulAnimasyonu::hideEvent(QHideEvent* olay)
{
    QWidget::hideEvent(olay);
    // After stop() a later start() plays from the first frame again.
    film_->stop();
}

void TMesgulAnimasyonu::paintEvent(QPaintEvent*)
{
    QPainter boya(this);
    const QPixmap kare = film_->currentPixmap();
    // Centres the frame: for this 26x26 widget rect().center() is (12,12), and a 24x24 frame's
    // centre is (11,11), so it is drawn at (1,1).
    boya.drawPixmap(rect().center() - kare.rect().center(), kare);
}

// --- TForm1 ------------------------------------------------------------------------------

TForm1::TForm1(Kancalar kancalar, QWidget* parent)
    : QMainWindow(parent), ProgramiBitir(&TForm1::SurecBitir), kancalar_(std::move(kancalar))
{
    setObjectName(QStringLiteral("Form1"));
    // Child widgets inherit this bold 13-pixel font unless they set their own, as the search field
    // and the scrolling text do.
    QFont yazi(QStringLiteral("DejaVu Sans"));
    yazi.setPixelSize(13);
    yazi.setBold(true);
    setFont(yazi);
    resize(1350, 710);

    DSClientCallbackChannelManager1 = new TKanalYoneticisi(this);
    DSClientCallbackChannelManager1->setObjectName(QStringLiteral("DSClientCallbackChannelManager1"));
    // FormCreate replaces these with the build's server address and port before any connection is
    // made.
    bagc.Params().SetValues(QStringLiteral("HostName"), QStringLiteral("localhost"));
    bagc.Params().SetValues(QStringLiteral("Port"), QStringLiteral("9090"));

    // Each model reads one of this window's dataset members by pointer; the grids are bound to
    // these models elsewhere.
    DataSource1 = new DataSetModel(&stok, this);
    DataSource_SEPET = new DataSetModel(&sepet, this);
    DataSource_ONCEKI = new DataSetModel(&ONCEKILER, this);
    DataSource_EKSTRE = new DataSetModel(&EKSTRE, this);
    DataSource_yeniler = new DataSetModel(&YENILER, this);
    kampsource = new DataSetModel(&kampstok, this);

    // Column settings of four grids, changed later by KullaniciTipineUyarla according to the user
    // type.
    cxGrid1DBTableView1Kolonlari = new KolonAyarlari(this);
    cxGridDBTableView1Kolonlari = new KolonAyarlari(this);
    cxGridDBTableView5Kolonlari = new KolonAyarlari(this);
    cxGridDBTableViewkampanyaliKolonlari = new KolonAyarlari(this);

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setNameFilter(QStringLiteral("Excel (*.xls*)"));
    // A name typed without an extension is saved with ".xlsx".
    SaveDialog1->setDefaultSuffix(QStringLiteral("xlsx"));

    auto* merkez = new QWidget(this);
    auto* duzen = new QVBoxLayout(merkez);
    duzen->setContentsMargins(0, 0, 0, 0);
    duzen->setSpacing(0);
    setCentralWidget(merkez);

    // The order matters: the header's menu button needs Genelmenu and the tab grids need the
    // context menus, so menus come first; all three parent to centralWidget(), which is set just
    // above.
    menuleriKur();
    basligiKur();
    aramaCubugunuKur();

    RxGIFAnimator2 = new QLabel(merkez);
    RxGIFAnimator2->setObjectName(QStringLiteral("RxGIFAnimator2"));
    RxGIFAnimator2->setScaledContents(true);
    // Zero height keeps the banner from taking space in the column.
    RxGIFAnimator2->setFixedHeight(0);  // until a banner is loaded

    sekmeleriKur();
    altSeritleriKur();

    // Top-to-bottom order of the window; only the tab control has stretch 1, so it alone takes the
    // extra height.
    duzen->addWidget(Panel1);
    duzen->addWidget(Panel2);
    duzen->addWidget(RxGIFAnimator2);
    duzen->addWidget(sPageControl1, 1);
    duzen->addWidget(Panel3);
    duzen->addWidget(Panel5);
}

TForm1::~TForm1() = default;

void TForm1::menuleriKur()
{
    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    // Each action gets its Latin-1 object name, so it can be found by name as the designer's
    // member names.
    auto ekle = [](QMenu* menu, const char* ad, const QString& baslik) {
        QAction* a = menu->addAction(baslik);
        a->setObjectName(QString::fromLatin1(ad));
        return a;
    };
    M1 = ekle(Genelmenu, "M1", QStringLiteral("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = ekle(Genelmenu, "N4", QStringLiteral("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    websitesi1 = ekle(Genelmenu, "websitesi1", QStringLiteral("Web Sitesi"));
    Genelmenu->addSeparator();
    G1 = ekle(Genelmenu, "G1", QStringLiteral("Çıkış"));
    Genelmenu->addSeparator();
    R1 = ekle(Genelmenu, "R1", QStringLiteral("Raporlar"));
    // Hidden until KullaniciTipineUyarla sees user type 1 or 2.
    R1->setVisible(false);
    // Going through close() makes the Exit action pass through closeEvent and the exit question.
    connect(G1, &QAction::triggered, this, &QWidget::close);

    popstok = new QMenu(this);
    popstok->setObjectName(QStringLiteral("popstok"));
    SepeteEkle1 = ekle(popstok, "SepeteEkle1", QStringLiteral("Sepete Ekle"));
    SiparisBakiyeleriniz1 = ekle(popstok, "SiparisBakiyeleriniz1", QStringLiteral("Sipariş Bakiyeleriniz"));
    S3 = ekle(popstok, "S3", QStringLiteral("Siparişleri Göster"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SatirDegistir1 = ekle(PopupMenu1, "SatirDegistir1", QStringLiteral("Satır Değiştir"));
    // The separators carry object names of their own.
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("Sil1"));
    SatirSil1 = ekle(PopupMenu1, "SatirSil1", QStringLiteral("Satır Sil"));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    HepsiniSil1 = ekle(PopupMenu1, "HepsiniSil1", QStringLiteral("Hepsini Sil"));

    poponceki = new QMenu(this);
    poponceki->setObjectName(QStringLiteral("poponceki"));
    SiparisiIncele1 = ekle(poponceki, "SiparisiIncele1", QStringLiteral("Siparişi İncele"));
    poponceki->addSeparator();
    SiparisBakiyeleriniz2 = ekle(poponceki, "SiparisBakiyeleriniz2", QStringLiteral("Sipariş Bakiyeleriniz"));
    poponceki->addSeparator();
    T1 = ekle(poponceki, "T1", QStringLiteral("Tüm Siparişler"));

    popekstre = new QMenu(this);
    popekstre->setObjectName(QStringLiteral("popekstre"));
    HareketIncele1 = ekle(popekstre, "HareketIncele1", QStringLiteral("Hareket İncele"));
}

void TForm1::basligiKur()
{
    Panel1 = panel(QStringLiteral("Panel1"), 100, centralWidget());
    auto* duzen = new QHBoxLayout(Panel1);
    duzen->setContentsMargins(6, 4, 6, 4);
    duzen->setSpacing(10);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(LogoResmi(88));
    Image1->setFixedSize(220, 90);

    GridPanel1 = new QWidget(Panel1);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    GridPanel1->setFixedWidth(470);
    auto* izgaraDuzeni = new QGridLayout(GridPanel1);
    izgaraDuzeni->setContentsMargins(0, 0, 0, 0);
    izgaraDuzeni->setHorizontalSpacing(4);
    izgaraDuzeni->setVerticalSpacing(2);
    izgaraDuzeni->setColumnStretch(1, 1);
    // Each row puts a right-aligned caption in column 0 and a value label in column 1, the column
    // that stretches; PlainText means server-supplied names are never read as rich text.
    auto satir = [&](int sira, const QString& baslik, const char* ad) {
        auto* etiket = new QLabel(baslik, GridPanel1);
        etiket->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* deger = new QLabel(GridPanel1);
        deger->setObjectName(QString::fromLatin1(ad));
        deger->setTextFormat(Qt::PlainText);
        izgaraDuzeni->addWidget(etiket, sira, 0);
        izgaraDuzeni->addWidget(deger, sira, 1);
        return deger;
    };
    kullanicilbl = satir(0, QStringLiteral("Kullanıcı: "), "kullanicilbl");
    cariadilbl = satir(1, QStringLiteral("Firma: "), "cariadilbl");
    saticilbl = satir(2, QStringLiteral("Temsilci: "), "saticilbl");
    // Wraps because AnaBilgiAl puts name, phone and e-mail on this one line.
    saticilbl->setWordWrap(true);

    RxGIFAnimator1 = new QLabel(Panel1);
    RxGIFAnimator1->setObjectName(QStringLiteral("RxGIFAnimator1"));
    RxGIFAnimator1->setScaledContents(true);
    RxGIFAnimator1->setMinimumWidth(0);
    // With the Ignored policy the banner's pixmap size never widens the header; stretch 1 below
    // gives it whatever width is left.
    RxGIFAnimator1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setText(QStringLiteral("Menü"));
    Button3->setIcon(SimgeAl(Simge::Menu, 32));
    Button3->setIconSize(QSize(32, 32));
    Button3->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Button3->setPopupMode(QToolButton::MenuButtonPopup);
    Button3->setMenu(Genelmenu);
    Button3->setFixedSize(96, 84);
    // The main part of the button opens the menu too, not only the arrow of MenuButtonPopup mode.
    connect(Button3, &QToolButton::clicked, Button3, &QToolButton::showMenu);

    duzen->addWidget(Image1);
    duzen->addWidget(GridPanel1);
    duzen->addWidget(RxGIFAnimator1, 1);
    duzen->addWidget(Button3);
}

void TForm1::aramaCubugunuKur()
{
    Panel2 = panel(QStringLiteral("Panel2"), 35, centralWidget());
    auto* duzen = new QHBoxLayout(Panel2);
    duzen->setContentsMargins(6, 2, 6, 2);
    duzen->setSpacing(4);

    Image2 = new QLabel(Panel2);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(BuyutecResmi(26));

    araedit = new QLineEdit(Panel2);
    araedit->setObjectName(QStringLiteral("araedit"));
    QFont yazi = araedit->font();
    yazi.setPixelSize(20);
    araedit->setFont(yazi);
    araedit->setFixedWidth(420);
    // textEdited fires only for user edits, not for setText, so the upper-casing in
    // araeditBuyukHarf does not call itself again.
    connect(araedit, &QLineEdit::textEdited, this, &TForm1::araeditBuyukHarf);

    auto dugme = [&](const char* ad, const QString& ipucu, Simge simge) {
        auto* b = new QToolButton(Panel2);
        b->setObjectName(QString::fromLatin1(ad));
        b->setToolTip(ipucu);
        b->setIcon(SimgeAl(simge, 24));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(31, 31);
        return b;
    };
    SpeedButton2 = dugme("SpeedButton2", QStringLiteral("Ara"), Simge::Ara);
    SpeedButton1 = dugme("SpeedButton1", QStringLiteral("Temizle"), Simge::Temizle);

    musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), Panel2);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setIcon(SimgeAl(Simge::Cari, 20));
    // Shown only for user types 1 and 2.
    musteritus->hide();

    duzen->addWidget(Image2);
    duzen->addWidget(araedit);
    duzen->addWidget(SpeedButton2);
    duzen->addWidget(SpeedButton1);
    duzen->addWidget(musteritus);
    // The members are reached through their addresses so the loop can create and assign them; both
    // arrays and the loop bound of 6 must stay the same length.
    TMesgulAnimasyonu** animasyonlar[] = {&gifstokara, &gifyeniler, &gifkampanyali, &gifduyuru, &gifoncekiler, &gifekstre};
    const char* adlar[] = {"gifstokara", "gifyeniler", "gifkampanyali", "gifduyuru", "gifoncekiler", "gifekstre"};
    for (int i = 0; i < 6; ++i) {
        *animasyonlar[i] = new TMesgulAnimasyonu(Panel2);
        (*animasyonlar[i])->setObjectName(QString::fromLatin1(adlar[i]));
        duzen->addWidget(*animasyonlar[i]);
    }
    // The stretch keeps the controls packed to the left.
    duzen->addStretch(1);
}

void TForm1::araeditBuyukHarf(const QString& metin)
{
    // Turkish upper case: "i" becomes "İ", as the catalogue writes it.
    const QString buyuk = durnak::data::UpperCase(metin, QLocale(QLocale::Turkish, QLocale::Turkey));
    // Unchanged text is left alone, so typing upper case or digits never resets the cursor.
    if (buyuk == metin) return;
    const int imlec = araedit->cursorPosition();
    araedit->setText(buyuk);
    // The cursor is put back where it was, clamped in case the upper-case text is shorter; with
    // "abcde" and the cursor at 5, "ABCDE" keeps it at 5.
    araedit->setCursorPosition(std::min(imlec, int(buyuk.size())));
}

QWidget* TForm1::sepetSekmesiniKur()
{
    // The basket page is built by hand: the grid on top takes the extra height, then the select
    // strip, then the bottom strip with the send buttons.
    auto* sayfa = new QWidget;
    sayfa->setObjectName(QStringLiteral("ssepet"));
    auto* duzen = new QVBoxLayout(sayfa);
    duzen->setContentsMargins(2, 2, 2, 2);
    duzen->setSpacing(2);

    cxGrid2 = izgara(QStringLiteral("cxGrid2"), sayfa);
    menuyuBagla(cxGrid2, PopupMenu1);

    panelsec = new QWidget(sayfa);
    panelsec->setObjectName(QStringLiteral("panelsec"));
    auto* secDuzeni = new QHBoxLayout(panelsec);
    secDuzeni->setContentsMargins(0, 0, 0, 0);
    Button4 = new QPushButton(QStringLiteral("Hepsini Seç"), panelsec);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("Seçimleri Kaldır"), panelsec);
    Button5->setObjectName(QStringLiteral("Button5"));
    lbluyarbakiye = new QLabel(panelsec);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    QFont uyari = lbluyarbakiye->font();
    uyari.setPixelSize(16);
    uyari.setBold(true);
    lbluyarbakiye->setFont(uyari);
    // The warning text takes the palette's bad-news colour.
    lbluyarbakiye->setStyleSheet(QStringLiteral("color: %1;").arg(renk::kotuYazi.name()));
    secDuzeni->addWidget(Button4);
    secDuzeni->addWidget(Button5);
    secDuzeni->addWidget(lbluyarbakiye, 1);

    // The delivery, cargo and note groups and the totals fill this strip.
    Panel4 = new QWidget(sayfa);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    // Keeps room for the groups that fill Panel6 even when the window is short.
    Panel4->setMinimumHeight(150);
    auto* altDuzen = new QHBoxLayout(Panel4);
    altDuzen->setContentsMargins(0, 0, 0, 0);
    Panel6 = new QWidget(Panel4);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    // Parentless until addLayout below gives it to altDuzen.
    auto* dugmeler = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Gönder"), Panel4);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumHeight(48);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), Panel4);
    Button2->setObjectName(QStringLiteral("Button2"));
    dugmeler->addWidget(Button1);
    dugmeler->addWidget(Button2);
    dugmeler->addStretch(1);
    altDuzen->addWidget(Panel6, 1);
    altDuzen->addLayout(dugmeler);

    duzen->addWidget(cxGrid2, 1);
    duzen->addWidget(panelsec);
    duzen->addWidget(Panel4);
    return sayfa;
}

void TForm1::sekmeleriKur()
{
    sPageControl1 = new TsPageControl(centralWidget());
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));

    // Created without parents; sekmeSayfasi's layouts reparent them. The last three grids get no
    // context menu.
    cxGrid1 = izgara(QStringLiteral("cxGrid1"), nullptr);
    menuyuBagla(cxGrid1, popstok);
    cxGrid3 = izgara(QStringLiteral("cxGrid3"), nullptr);
    menuyuBagla(cxGrid3, poponceki);
    cxGrid5 = izgara(QStringLiteral("cxGrid5"), nullptr);
    menuyuBagla(cxGrid5, popekstre);
    cxGrid6 = izgara(QStringLiteral("cxGrid6"), nullptr);
    cxkampanyali = izgara(QStringLiteral("cxkampanyali"), nullptr);
    cxGridduyuru = izgara(QStringLiteral("cxGridduyuru"), nullptr);

    sstoklistesi = sekmeSayfasi(QStringLiteral("sstoklistesi"), cxGrid1);
    aramakesildi = new QLabel(sstoklistesi);
    aramakesildi->setObjectName(QStringLiteral("aramakesildi"));
    aramakesildi->setWordWrap(true);
    aramakesildi->setStyleSheet(QStringLiteral("QLabel { color: #4A3000; background: #FFF3CD; border: 1px solid #E0B84C;"
                                               " padding: 3px 6px; font-weight: bold; }"));
    aramakesildi->hide();
    // Index 0 puts the notice above the stock grid; the cast relies on sekmeSayfasi creating a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(sstoklistesi->layout())->insertWidget(0, aramakesildi);
    ssepet = sepetSekmesiniKur();
    sonceki = sekmeSayfasi(QStringLiteral("sonceki"), cxGrid3);
    sccariekstre = sekmeSayfasi(QStringLiteral("sccariekstre"), cxGrid5);
    syeniler = sekmeSayfasi(QStringLiteral("syeniler"), cxGrid6);
    skampanyali = sekmeSayfasi(QStringLiteral("skampanyali"), cxkampanyali);
    sTabSheetduyuru = sekmeSayfasi(QStringLiteral("sTabSheetduyuru"), cxGridduyuru);
    // The balances window is embedded here while the tab is shown.
    sTabbakiyeler = sekmeSayfasi(QStringLiteral("sTabbakiyeler"), nullptr);

    // The table's order is the tab order, from "Stok Listesi" at index 0 to "Bakiyeler" at 7;
    // addTab takes ownership of each page.
    const std::pair<QWidget*, std::pair<QString, Simge>> sekmeler[] = {
        {sstoklistesi, {QStringLiteral("Stok Listesi"), Simge::StokListesi}},
        {ssepet, {QStringLiteral("Sepet"), Simge::Sepet}},
        {sonceki, {QStringLiteral("Önceki Siparişler"), Simge::Onceki}},
        {sccariekstre, {QStringLiteral("Cari Ekstre"), Simge::Ekstre}},
        {syeniler, {QStringLiteral("Yeni Stoklar"), Simge::Yeniler}},
        {skampanyali, {QStringLiteral("Kampanyalı Stoklar"), Simge::Kampanya}},
        {sTabSheetduyuru, {QStringLiteral("Duyurular"), Simge::Duyuru}},
        {sTabbakiyeler, {QStringLiteral("Bakiyeler"), Simge::Bakiye}},
    };
    for (const auto& [sayfa, bilgi] : sekmeler) sPageControl1->addTab(sayfa, SimgeAl(bilgi.second, 32), bilgi.first);
    sPageControl1->setCurrentWidget(sstoklistesi);
    // Recorded before the signal is connected, so the first change reports the stock tab as
    // hidden.
    oncekiSekme_ = sstoklistesi;
    connect(sPageControl1, &QTabWidget::currentChanged, this, &TForm1::sekmeDegisti);
}

void TForm1::altSeritleriKur()
{
    Panel3 = panel(QStringLiteral("Panel3"), 27, centralWidget());
    auto* aciklama = new QHBoxLayout(Panel3);
    aciklama->setContentsMargins(0, 0, 0, 0);
    // The status legend fills the 27-pixel strip.
    aciklama->addWidget(DurumLejanti(Panel3));

    Panel5 = panel(QStringLiteral("Panel5"), 40, centralWidget());
    // The bottom banner scrolls above the text; invisible and 0 high until one is loaded.
    auto* alt = new QVBoxLayout(Panel5);
    alt->setContentsMargins(0, 0, 0, 0);
    alt->setSpacing(0);
    kayanyazi = new TKayanYazi(Panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    QFont kayan(QStringLiteral("DejaVu Sans"));
    kayan.setPixelSize(24);
    kayanyazi->setFont(kayan);
    RealTimeMarquee1 = new TKayanYazi(Panel5);
    RealTimeMarquee1->setObjectName(QStringLiteral("RealTimeMarquee1"));
    // Zero height and hidden keep the top banner out of the layout until one is loaded.
    RealTimeMarquee1->setFixedHeight(0);
    RealTimeMarquee1->hide();
    Image3 = new QLabel(Panel5);
    Image3->setObjectName(QStringLiteral("Image3"));
    // Hidden and left out of the layout.
    Image3->hide();
    alt->addWidget(RealTimeMarquee1);
    alt->addWidget(kayanyazi, 1);
}

void TForm1::sekmeDegisti(int sira)
{
    // widget() returns null for index -1, when no tab is left. Going from the stock tab to the
    // basket emits sekmeGizlendi(sstoklistesi), then sekmeGosterildi(ssepet); reselecting the same
    // page emits no hide.
    QWidget* yeni = sPageControl1->widget(sira);
    if (oncekiSekme_ && oncekiSekme_ != yeni) emit sekmeGizlendi(oncekiSekme_);
    oncekiSekme_ = yeni;
    if (yeni) emit sekmeGosterildi(yeni);
}

void TForm1::FormCreate()
{
    // No opening advertisement has been counted or shown in this run yet.
    _acilisadet = 0;
    _acilisgoruldu = false;

    // The task name stays short; the caption keeps the full title.
    QCoreApplication::setApplicationName(QString::fromUtf8(kProgramBasligi));
    setWindowTitle(QString::fromUtf8(kProgramBasligi));
    MesajYaziBoyutuAyarla(15);
    QCoreApplication::setApplicationName(QString::fromUtf8(kUygulamaBasligi));

    // This computer as every call tells the server about it.
    sbilgi = TSonucBilgisi{};
    // The helpers' strings are stored as UTF-8 std::string in the record sent with calls.
    sbilgi.FBilgiSayarAdi = BilgisayarAdiAl().toStdString();
    sbilgi.FBilgisayarKullanici = KullaniciAdiAl().toStdString();
    sbilgi.FIcip = YerelIpAl().toStdString();
    sbilgi.FBILGISAYARID = BilgisayarIdAl().toStdString();

    // The server this build was made for, and how its link is secured.
    bagc.Params().SetValues(QStringLiteral("HostName"), QString::fromUtf8(dagitim::kGenelSunucu));
    bagc.Params().SetValues(QStringLiteral("Port"), QString::fromUtf8(dagitim::kSunucuPortu));
    bagc.SetGuvenlik(dagitim::SunucuGuvenligi());
    bagc.SetComputerId(QString::fromStdString(sbilgi.FBILGISAYARID));

    // The dealer's web site under the main window.
    websitesi1->setText(QString::fromUtf8(dagitim::kWebSitesi));

    // Nothing is loaded before sign-in: without a session, or without the server's address
    // it answered, the program ends here.
    if (kancalar_.girisYap) {
        // A refused sign-in ends the program; the return stops the remaining steps when
        // ProgramiBitir has been replaced by one that returns.
        if (!kancalar_.girisYap(*this)) {
            ProgramiBitir(0);
            return;
        }
        // The server's answered address is checked after trimming, so an address of only spaces
        // also ends the program.
        if (QString::fromStdString(sbilgi.FDisip).trimmed().isEmpty()) {
            ProgramiBitir(0);
            return;
        }
    }

    // The grids show the columns this user type may see.
    KullaniciTipineUyarla(sbilgi.FMusteriTipi);

    // The opening loads run in the background, so the window answers while they arrive.
    QPointer<TForm1> pencere(this);
    // The hooks get a copy of sbilgi made here on the main thread; the shared_ptr keeps it alive
    // for as long as any lambda holding it.
    auto bilgi = std::make_shared<TSonucBilgisi>();
    bilgi->Kopyala(sbilgi);
    ArkaPlanda([pencere, bilgi] {
        if (!pencere) return;
        TForm1& f = *pencere;
        // A load that fails unexpectedly must not keep the others from running; the
        // first such error is shown after the main-thread step.
        std::exception_ptr ilkHata;
        // A failure of AnaBilgiAl is kept rather than thrown, so the parallel loads still run.
        try {
            f.AnaBilgiAl();
        } catch (...) {
            ilkHata = std::current_exception();
        }
        // The loads need nothing of each other: side by side, each on a link of its own,
        // the window showing each as it arrives. Distance costs one load's time, not six.
        std::vector<TProc> yuklemeler;
        // Only the hooks that are set are scheduled; each lambda holds the hook's address inside
        // kancalar_.
        for (const Adim* adim : {&f.kancalar_.kayanYaziAl, &f.kancalar_.bannerResimAl, &f.kancalar_.bannerResimAlUst,
                                 &f.kancalar_.bannerResimAlAlt, &f.kancalar_.acilisReklamAdetAl})
            if (*adim) yuklemeler.push_back([&f, adim] { (*adim)(f); });
        if (f.kancalar_.balonYaz)
            yuklemeler.push_back([&f, bilgi] { f.kancalar_.balonYaz(f, *bilgi); });
        // The parallel result is kept only when AnaBilgiAl succeeded, so its error takes
        // precedence; the kept error is rethrown after every load has run.
        const std::exception_ptr yuklemeHatasi = YanYanaCalistir(yuklemeler);
        if (!ilkHata) ilkHata = yuklemeHatasi;
        if (ilkHata) std::rethrow_exception(ilkHata);
    })->Await([pencere] {
        if (!pencere) return;
        // A minimized window is brought back maximized and active once the loads are in.
        if (pencere->isMinimized()) {
            pencere->showMaximized();
            pencere->activateWindow();
        }
        // The advertisements hook runs on the main thread, after every load, before the finished
        // signal.
        if (pencere->kancalar_.acilisReklamlariGoster) pencere->kancalar_.acilisReklamlariGoster(*pencere);
        emit pencere->acilisYuklemeleriBitti();
    });

    // The server's push notifications keep the open lists current.
    if (kancalar_.bildirimKanali) BildirimKaydet();
}

void TForm1::KullaniciTipineUyarla(int musteriTipi)
{
    // Changes accumulate: only R1 is set in every numbered case, so calling with 1 and then 3
    // leaves musteritus visible. Unknown types change nothing.
    switch (musteriTipi) {
    case 1:
    case 2:
        musteritus->setVisible(true);
        R1->setVisible(true);
        // KALAN gets Ayarla(true, true) in all four grids; the two order columns below get it in
        // every grid but the basket.
        for (KolonAyarlari* k : {cxGrid1DBTableView1Kolonlari, cxGridDBTableView1Kolonlari, cxGridDBTableView5Kolonlari,
                                 cxGridDBTableViewkampanyaliKolonlari})
            k->Ayarla(QStringLiteral("KALAN"), true, true);
        for (KolonAyarlari* k :
             {cxGrid1DBTableView1Kolonlari, cxGridDBTableView5Kolonlari, cxGridDBTableViewkampanyaliKolonlari}) {
            k->Ayarla(QStringLiteral("ALINANSIPARIS"), true, true);
            k->Ayarla(QStringLiteral("VERILENSIPARIS"), true, true);
        }
        break;
    case 3:
        // Type 3 gets Ayarla(false, false) for DURUM, in the basket grid only.
        cxGridDBTableView1Kolonlari->Ayarla(QStringLiteral("DURUM"), false, false);
        R1->setVisible(false);
        break;
    case 4:
        // Type 4 loses the campaign tab, and KAMPFIYAT and K get Ayarla(false, false) in the stock
        // and new-items grids.
        sPageControl1->setTabVisible(sPageControl1->indexOf(skampanyali), false);
        for (KolonAyarlari* k : {cxGrid1DBTableView1Kolonlari, cxGridDBTableView5Kolonlari}) {
            k->Ayarla(QStringLiteral("KAMPFIYAT"), false, false);
            k->Ayarla(QStringLiteral("K"), false, false);
        }
        R1->setVisible(false);
        break;
    default:
        break;
    }
}

void TForm1::AnaBilgiAl()
{
    // The labels are written on the main thread, so this may be called from a worker. With
    // salesman name S, phone P and mail M, the third label reads "S Telefonu: P email: M".
    AnaThreaddeCalistir([this] {
        kullanicilbl->setText(QString::fromStdString(sbilgi.FADI));
        cariadilbl->setText(QString::fromStdString(sbilgi.FCariAdi));
        saticilbl->setText(QString::fromStdString(sbilgi.FSaticiAdi) + QStringLiteral(" Telefonu: ") +
                           QString::fromStdString(sbilgi.FSaticiTelefon) + QStringLiteral(" email: ") +
                           QString::fromStdString(sbilgi.FSaticiMail));
    });
}

void TForm1::GeriBildirimAlQue()
{
    // Tied to the window: a refresh queued for a window that is gone does nothing.
    AnaThreadeKuyrukla(this, [this] { GeriBildirimYenile(); });
}

void TForm1::GeriBildirimYenile()
{
    // Each step is wrapped, so a failing step shows its own error and the ones after it still run,
    // unlike the start-up step, which keeps only one error.
    auto adim = [&](const std::function<void()>& islem) {
        try {
            islem();
        } catch (...) {
            HataGoster(std::current_exception());
        }
    };
    adim([this] { AnaBilgiAl(); });
    for (const Adim* a : {&kancalar_.kayanYaziAl, &kancalar_.bannerResimAl, &kancalar_.bannerResimAlUst,
                          &kancalar_.bannerResimAlAlt, &kancalar_.acilisReklamAdetAl})
        if (*a) adim([this, a] { (*a)(*this); });
    // The refresh passes sbilgi itself, not a copy, since it already runs on the main thread.
    if (kancalar_.balonYaz) adim([this] { kancalar_.balonYaz(*this, sbilgi); });
    if (kancalar_.acilisReklamlariGoster) adim([this] { kancalar_.acilisReklamlariGoster(*this); });
    // Emitted after every step, including the ones that failed.
    emit yenilendi();
}

void TForm1::BildirimKaydet()
{
    // geriBildirim_ is not cleared in this file, so the callback is registered at most once per
    // window.
    if (geriBildirim_) return;
    TKanalYoneticisi* k = DSClientCallbackChannelManager1;
    // The channel takes bagc's values as they are now, which is why FormCreate calls this only
    // after sign-in.
    k->DSHostname = bagc.Params().Values(QStringLiteral("HostName"));
    k->DSPort = bagc.Params().Values(QStringLiteral("Port"));
    k->Guvenlik = bagc.Guvenlik();
    k->Token = bagc.Token();
    k->ComputerId = bagc.ComputerId();
    // Both callbacks queue work to the main thread tied to this window; the stock list is moved
    // into the queued lambda.
    geriBildirim_ = std::make_shared<TGeriBildirim>(
        k->ChannelName, [this] { GeriBildirimAlQue(); },
        [this](std::vector<GelenStok> stoklar) {
            AnaThreadeKuyrukla(this, [this, stoklar = std::move(stoklar)] { StokGeldiGoster(stoklar); });
        });
    k->RegisterCallback(geriBildirim_);
}

void TForm1::StokGeldiGoster(const std::vector<GelenStok>& stoklar)
{
    // An empty list shows no message.
    if (stoklar.empty()) return;
    // The heading is singular for one item and plural otherwise; each item adds a "code - name"
    // line and the lines are joined with CRLF, so two items give three lines.
    QStringList satirlar{QString::fromUtf8(stoklar.size() == 1 ? kStokGeldi : kStoklarGeldi)};
    for (const auto& s : stoklar) satirlar << s.kod + QStringLiteral(" - ") + s.adi;
    MesajGoster(satirlar.join(QStringLiteral("\r\n")), mtInformation, {mbOK}, mbOK);
}

bool TForm1::GosterYukle(const QString& ad, SekmeYukleme yukleme)
{
    // operator[] creates the entry the first time a name is used; while that name's load is
    // running, Basla fails and nothing else happens.
    if (!yuklemeler_[ad].Basla()) return false;

    QPointer<QWidget> animasyon = yukleme.animasyon;
    QPointer<QWidget> kontrol = yukleme.kontrol;
    if (animasyon) animasyon->show();
    if (kontrol) kontrol->setEnabled(false);

    QPointer<TForm1> pencere(this);
    // Runs on the main thread after the worker, or at once when ayir throws. Bitti comes first, so
    // bagla or bitir may start the same load again.
    auto bitir = [pencere, ad, animasyon, kontrol, bagla = yukleme.bagla, son = yukleme.bitir](bool hata) {
        if (pencere) pencere->yuklemeler_[ad].Bitti();
        // The controls come back even when reattaching fails.
        struct Geri {
            QPointer<QWidget> animasyon, kontrol;
            ~Geri()
            {
                if (kontrol) kontrol->setEnabled(true);
                if (animasyon) animasyon->hide();
            }
        };
        {
            Geri geri{animasyon, kontrol};
            if (bagla) bagla();
        }
        if (hata) MesajGoster(QString::fromUtf8(kBaglantiKurulamiyor), mtError, {mbOK}, mbOK);
        if (son) son(hata);
    };

    // When detaching throws, bitir(false) restores the controls without the connection message and
    // the exception goes to the caller; no worker starts.
    try {
        if (yukleme.ayir) yukleme.ayir();
    } catch (...) {
        bitir(false);
        throw;
    }
    // Written by the worker and read by the continuation that Await runs afterwards; with no yukle
    // it stays false and no error is shown.
    auto hata = std::make_shared<bool>(false);
    ArkaPlanda([hata, yukle = std::move(yukleme.yukle)] {
        if (yukle) *hata = yukle();
    })->Await([hata, bitir] { bitir(*hata); });
    return true;
}

bool TForm1::YuklemeSuruyor(const QString& ad) const
{
    // find does not insert, so a name never started reports false.
    auto it = yuklemeler_.find(ad);
    return it != yuklemeler_.end() && it->Calisiyor();
}

bool TForm1::FormCloseQuery()
{
    // Yes is the default button.
    const int cevap = MesajGoster(QString::fromUtf8(kCikisSorusu), mtConfirmation, {mbYes, mbNo}, mbYes);
    // Always returns false: Yes ends the process through ProgramiBitir, and No keeps the window
    // open.
    if (cevap == mrYes) ProgramiBitir(0);
    return false;
}

void TForm1::FormClose()
{
    // Unregisters by the callback's name, and only if one was registered.
    if (geriBildirim_) DSClientCallbackChannelManager1->UnregisterCallback(geriBildirim_->Name());
}

void TForm1::closeEvent(QCloseEvent* olay)
{
    // The close goes ahead only when FormCloseQuery returns true; otherwise ignore() keeps the
    // window open.
    if (FormCloseQuery()) {
        FormClose();
        olay->accept();
    } else {
        olay->ignore();
    }
}

void TForm1::SurecBitir(int kod)
{
    // _Exit skips atexit handlers, static destructors and stream flushing, so every C output
    // stream is flushed first; the window's Qt destructors do not run either.
    std::fflush(nullptr);
    std::_Exit(kod);
}

} // namespace durnak::client
