/*
 * Wires the main form's history tabs: the previous-orders grid, the statement grid and the
 * embedded balances tab. Double-click, Enter and popup-menu actions all lead to the handlers in
 * gecmis, each wrapped in Guvenli. A tab's data loads through form.GosterYukle under a fixed key,
 * with a busy indicator, the grid and three callbacks. The first callback detaches the grid and
 * begins an update, the second loads and returns true on failure, and the third reattaches the
 * grid, ends the update and fits it. A reorder action is stored as a named child of the form and
 * looked up again whenever an order dialog opens. The balances tab builds its window when shown
 * and deletes it when hidden.
 */
#include "history/gecmis.hpp"

#include <functional>
#include <memory>

#include <QAction>
#include <QMenu>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

#include "app/anapencere.hpp"
#include "durnak/data/datasethelpers.hpp"
#include "durnak/grid/durnakgrid.hpp"
#include "history/bakiyesiparisler.hpp"
#include "history/ekstreayrinti.hpp"
#include "history/hesap.hpp"
#include "history/kutular.hpp"
#include "history/siparisayrinti.hpp"
#include "history/tumsiparisler.hpp"
#include "server/cagri.hpp"

namespace durnak::client {

using grid::GridColumn;
using grid::GridColumns;
using grid::SummaryKind;
using grid::Visibility;

namespace {

// Keys that GosterYukle uses to tell the two tab loads apart; per key, one load fills the table at
// a time.
const QString kOncekilerYuklemesi = QStringLiteral("oncekiler");
const QString kEkstreYuklemesi = QStringLiteral("ekstre");

} // namespace

// The two note columns are the only ones that pass the last flag as true; soncekiShow also fixes
// their width at 200.
GridColumns OncekiKolonlari()
{
    const Visibility gor = Visibility::Shown, sun = Visibility::Offered, asla = Visibility::Never;
    auto k = [](const char* alan, const QString& baslik, Visibility v, bool cokSatir = false) {
        const QString a = QString::fromLatin1(alan);
        return grid::textColumn(a, baslik, a, 1, v, cokSatir);
    };
    return {k("CARINO", {}, asla),
            k("IDNO", QStringLiteral("Sipariş No"), gor),
            k("TARIH", QStringLiteral("Tarih"), gor),
            k("KUR", QStringLiteral("Kur"), asla),
            k("KURTL", QStringLiteral("Kur TL"), asla),
            k("VERENIDNO", {}, asla),
            k("KARGO", QStringLiteral("Kargo Türü"), gor),
            k("TESLIM", QStringLiteral("Teslim"), gor),
            k("VEREN", QStringLiteral("Veren"), gor),
            k("CARIKOD", QStringLiteral("Cari Kod"), sun),
            k("CARIADI", QStringLiteral("Cari Adı"), sun),
            k("VERGI", QStringLiteral("Vergi Tutarı"), gor),
            k("NETTUTAR", QStringLiteral("Net Tutar"), gor),
            k("TUTAR", QStringLiteral("Tutar"), gor),
            k("DURUM", QStringLiteral("Durum"), gor),
            k("KARGOADI", QStringLiteral("Kargo Adı"), gor),
            k("VERENINNOTU", QStringLiteral("Verenin Notu"), gor, true),
            k("ALANNOTU", QStringLiteral("Alanın Notu"), gor, true)};
}

// Each column's horizontal alignment is combined with vertical centring. BORC, ALACAK and BAKIYE
// are right-aligned, D is centred, and the rest are left-aligned.
GridColumns EkstreKolonlari()
{
    const Visibility gor = Visibility::Shown, asla = Visibility::Never;
    auto k = [](const char* alan, const QString& baslik, Visibility v, Qt::Alignment hiza) {
        const QString a = QString::fromLatin1(alan);
        GridColumn c = grid::textColumn(a, baslik, a, 1, v);
        c.alignment = hiza | Qt::AlignVCenter;
        return c;
    };
    const Qt::Alignment sol = Qt::AlignLeft, sag = Qt::AlignRight, orta = Qt::AlignHCenter;
    return {k("CARINO", {}, asla, sol),          k("TARIH", QStringLiteral("Tarih"), gor, sol),
            k("TURADI", QStringLiteral("Tür Adı"), gor, sol), k("EVRAK", QStringLiteral("Evrak No"), gor, sol),
            k("BORC", QStringLiteral("Borç"), gor, sag),    k("ALACAK", QStringLiteral("Alacak"), gor, sag),
            k("KUR", QStringLiteral("Kur"), gor, sol),      k("BAKIYE", QStringLiteral("Bakiye"), gor, sag),
            k("D", {}, gor, orta),                          k("IDNO", {}, asla, sol),
            k("ACIKLAMA", QStringLiteral("Açıklama"), gor, sol)};
}

namespace {

// `siralanir`: the user may sort by a column; the statement keeps the server's order, its
// running balance reads top down.
void sekmeIzgarasi(grid::DurnakGrid* izgara, bool siralanir)
{
    // Rows and headers are 40 pixels high. The footer is turned on so that the summaries set by
    // the callers are visible.
    izgara->setDataRowHeight(40);
    izgara->setHeaderHeight(40);
    izgara->setIncrementalSearch(true);
    izgara->setFooterVisible(true);
    izgara->setSortingEnabled(siralanir);
}

// Enter on a list row does what a double-click does.
class EnterIleAc : public QObject {
public:
    // The filter is parented to the grid it watches, so it is destroyed together with that grid.
    EnterIleAc(QObject* sahip, std::function<void()> islem) : QObject(sahip), islem_(std::move(islem)) {}

protected:
    // Both the main Return key and the keypad Enter key run the action. Returning true consumes
    // the key so the grid does not handle it as well. All other events pass through. The action
    // runs whether or not a row is focused, so the handlers check that themselves.
    bool eventFilter(QObject* nesne, QEvent* olay) override
    {
        if (olay->type() == QEvent::KeyPress) {
            const int tus = static_cast<QKeyEvent*>(olay)->key();
            if (tus == Qt::Key_Return || tus == Qt::Key_Enter) {
                islem_();
                return true;
            }
        }
        return QObject::eventFilter(nesne, olay);
    }

private:
    std::function<void()> islem_;
};

} // namespace

// The form's grids, actions and tab widgets must already exist. Double-click, Enter and
// "SiparisiIncele1" all lead to S1Click, and both order-balance actions lead to the same handler.
void GecmisBagla(TForm1& form)
{
    // Previous orders.
    form.cxGrid3->setColumns(OncekiKolonlari());
    // Previous orders may be sorted by the user; the statement passes false below so its running
    // balance keeps the server's row order.
    sekmeIzgarasi(form.cxGrid3, true);
    form.cxGrid3->setDataSet(&form.ONCEKILER);
    QObject::connect(form.cxGrid3, &QAbstractItemView::doubleClicked, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::S1Click(form); }); });
    form.cxGrid3->installEventFilter(
        new EnterIleAc(form.cxGrid3, [&form] { gecmis::Guvenli([&form] { gecmis::S1Click(form); }); }));
    QObject::connect(form.SiparisiIncele1, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::S1Click(form); }); });
    QObject::connect(form.SiparisBakiyeleriniz2, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::SipariBakiyeleriniz1Click(form); }); });
    QObject::connect(form.T1, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::T1Click(form); }); });

    // Stock popup.
    QObject::connect(form.S3, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::S3Click(form); }); });
    QObject::connect(form.SiparisBakiyeleriniz1, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::SipariBakiyeleriniz1Click(form); }); });

    // Statement.
    form.cxGrid5->setColumns(EkstreKolonlari());
    sekmeIzgarasi(form.cxGrid5, false);
    // The footer sums the debit and credit columns.
    form.cxGrid5->setFooterSummaries(
        {{QStringLiteral("BORC"), SummaryKind::Sum, {}}, {QStringLiteral("ALACAK"), SummaryKind::Sum, {}}});
    form.cxGrid5->setDataSet(&form.EKSTRE);
    QObject::connect(form.cxGrid5, &QAbstractItemView::doubleClicked, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::H1Click(form); }); });
    form.cxGrid5->installEventFilter(
        new EnterIleAc(form.cxGrid5, [&form] { gecmis::Guvenli([&form] { gecmis::H1Click(form); }); }));
    QObject::connect(form.HareketIncele1, &QAction::triggered, &form,
                     [&form] { gecmis::Guvenli([&form] { gecmis::H1Click(form); }); });

    // Tabs.
    QObject::connect(&form, &TForm1::sekmeGosterildi, &form, [&form](QWidget* sekme) {
        // Tabs are told apart by widget pointer. Only the balances tab reacts to being hidden,
        // which frees its embedded window.
        if (sekme == form.sonceki) gecmis::soncekiShow(form);
        else if (sekme == form.sccariekstre) gecmis::sccariekstreShow(form);
        else if (sekme == form.sTabbakiyeler) gecmis::sTabbakiyelerShow(form);
    });
    QObject::connect(&form, &TForm1::sekmeGizlendi, &form, [&form](QWidget* sekme) {
        if (sekme == form.sTabbakiyeler) gecmis::sTabbakiyelerHide(form);
    });
}

// Works on a copy, so setting FCARINO does not change the caller's bilgi. If BakiyeAlalim fails
// inside Guvenli, the window is never shown.
void BakiyeleriGoster(TBaglanti& bag, const protocol::TSonucBilgisi& bilgi, int carino, QWidget* sahip)
{
    auto kopya = Kopya(bilgi);
    kopya->FCARINO = carino;
    Tbakiyesiparisler pencere(bag, *kopya, sahip);
    pencere.setWindowState(pencere.windowState() | Qt::WindowMaximized);
    pencere.KullanimaGoreAyarla(BakiyeKullanimi::Konsol);
    if (!gecmis::Guvenli([&] { pencere.BakiyeAlalim(); })) return;
    pencere.exec();
}

namespace {

// The reorder action, held by the window it serves.
class TTekrarSiparis : public QObject {
public:
    // Parented to the form, so the stored action lives exactly as long as the form.
    TTekrarSiparis(TForm1& form, TekrarSiparisIslemi islem) : QObject(&form), islem_(std::move(islem))
    {
        setObjectName(QStringLiteral("tekrarSiparis"));
    }
    const TekrarSiparisIslemi& islem() const { return islem_; }

private:
    TekrarSiparisIslemi islem_;
};

// Searches only the form's direct children, by object name. With no registered action it returns
// an empty TekrarSiparisIslemi, which S1Click tests before adding the reorder button.
TekrarSiparisIslemi tekrarSiparisIslemi(TForm1& form)
{
    const auto* t = dynamic_cast<const TTekrarSiparis*>(
        form.findChild<QObject*>(QStringLiteral("tekrarSiparis"), Qt::FindDirectChildrenOnly));
    return t ? t->islem() : TekrarSiparisIslemi();
}

} // namespace

// The action is stored before the popup checks, so order dialogs can offer reordering even when
// the popup menu or its "SiparisiIncele1" item is missing.
void TekrarSiparisAyarla(TForm1& form, TekrarSiparisIslemi islem)
{
    new TTekrarSiparis(form, islem);
    if (!form.poponceki || !form.SiparisiIncele1) return;
    auto* eylem = new QAction(QString::fromUtf8("Tekrar Sipariş Ver"), form.poponceki);
    eylem->setObjectName(QStringLiteral("TekrarSiparisVer1"));
    const auto eylemler = form.poponceki->actions();
    const auto sira = eylemler.indexOf(form.SiparisiIncele1);
    // The new item goes after SiparisiIncele1. With actions [A, SiparisiIncele1, B], sira is 1 and
    // the item goes before B. If SiparisiIncele1 is last, a null target appends the item at the
    // end. If it is not found, sira is -1 and the item goes before the first action.
    form.poponceki->insertAction(sira + 1 < eylemler.size() ? eylemler[sira + 1] : nullptr, eylem);
    // The outer lambda keeps its own copy of islem. The inner lambda only borrows that copy by
    // reference, for the length of the synchronous Guvenli call.
    QObject::connect(eylem, &QAction::triggered, &form, [&form, islem] {
        gecmis::Guvenli([&form, &islem] {
            // Does nothing when no row is focused or the row has no IDNO value.
            if (form.cxGrid3->focusedRow() < 0) return;
            const QVariant idno = form.cxGrid3->focusedValue(QStringLiteral("IDNO"));
            if (idno.isValid()) islem(idno.toInt(), &form);
        });
    });
}

namespace gecmis {

void soncekiShow(TForm1& form)
{
    // The account number is captured when the tab is shown, so the load uses the account current
    // at that moment.
    const int carino = form.sbilgi.FCARINO;
    TForm1* f = &form;
    // A show while the previous load still runs is ignored: one load fills the table at a time.
    form.GosterYukle(kOncekilerYuklemesi,
                     {form.gifoncekiler, form.cxGrid3,
                      [f] {
                          // The grid is detached so that it does not read ONCEKILER while the
                          // table is refilled. beginUpdate here is paired with endUpdate in the
                          // last callback.
                          f->cxGrid3->detach();
                          f->cxGrid3->beginUpdate();
                      },
                      [f, carino] {
                          // Returning true means failure: either the connection did not open or
                          // any exception was thrown while loading.
                          try {
                              const bool acildi = CagriB(f->bagc, 0, [&](TServerMethods1Client& p) {
                                  TabloyuYukle(p.OncekiSiparisler(carino), f->ONCEKILER);
                              });
                              return !acildi;
                          } catch (...) {
                              return true;
                          }
                      },
                      [f] {
                          f->cxGrid3->setDataSet(&f->ONCEKILER);
                          f->cxGrid3->endUpdate();
                          f->cxGrid3->bestFit();
                          // After bestFit, the note columns are fixed at 200 pixels so long notes
                          // do not widen them. A note column that is absent, with index -1, is
                          // skipped.
                          for (const char* not_ : {"VERENINNOTU", "ALANNOTU"}) {
                              const int sutun = f->cxGrid3->columnIndex(QString::fromLatin1(not_));
                              if (sutun >= 0) f->cxGrid3->setColumnWidth(sutun, 200);
                          }
                      },
                      {}});
}

// Needs a focused row with a valid IDNO. If no reorder action is registered, the dialog simply has
// no reorder button. The lambda holds pencere by reference, which stays valid because exec blocks
// while pencere is alive. The action receives the dialog as its parent.
void S1Click(TForm1& form)
{
    if (form.cxGrid3->focusedRow() < 0) return;
    const QVariant idno = form.cxGrid3->focusedValue(QStringLiteral("IDNO"));
    if (!idno.isValid()) return;
    Tayrinti_siparis pencere(&form);
    // A connection that did not open has shown its message; the window stays closed.
    if (!pencere.Yukle(form.bagc, form.sbilgi.FCARINO, idno.toInt())) return;
    pencere.SepetHesapla();
    if (auto islem = tekrarSiparisIslemi(form))
        pencere.TekrarSiparisAyarla([islem, &pencere, n = idno.toInt()] { islem(n, &pencere); });
    pencere.exec();
}

void SipariBakiyeleriniz1Click(TForm1& form)
{
    Tbakiyesiparisler pencere(form.bagc, form.sbilgi, &form);
    pencere.KullanimaGoreAyarla(BakiyeKullanimi::Modal);
    // Not wrapped in Guvenli here; the connections that call this handler already wrap it.
    pencere.BakiyeAlalim();
    pencere.Goster();
    pencere.exec();
}

namespace {

void tumSiparisleriAc(TForm1& form, int stokno)
{
    Ttumsiparisler pencere(form.bagc, form.sbilgi, stokno, &form);
    pencere.Getir();
    pencere.Goster();
    pencere.exec();
}

} // namespace

// T1 passes 0, while S3 passes the focused stock row's STOK_STOKNO.
void T1Click(TForm1& form) { tumSiparisleriAc(form, 0); }

void S3Click(TForm1& form)
{
    if (form.cxGrid1->focusedRow() < 0) return;
    const QVariant stokno = form.cxGrid1->focusedValue(QStringLiteral("STOK_STOKNO"));
    if (!stokno.isValid()) return;
    tumSiparisleriAc(form, stokno.toInt());
}

void sccariekstreShow(TForm1& form)
{
    // As in soncekiShow, the account number and the form pointer are captured when the tab is
    // shown.
    const int carino = form.sbilgi.FCARINO;
    TForm1* f = &form;
    form.GosterYukle(kEkstreYuklemesi,
                     {form.gifekstre, form.cxGrid5,
                      [f] {
                          f->cxGrid5->detach();
                          f->cxGrid5->beginUpdate();
                      },
                      [f, carino] {
                          try {
                              const bool acildi = CagriB(f->bagc, 0, [&](TServerMethods1Client& p) {
                                  TabloyuYukle(p.CariEkstreVer(carino), f->EKSTRE, false);
                              });
                              return !acildi;
                          } catch (...) {
                              return true;
                          }
                      },
                      [f] {
                          // Balances first, then formats, then the grid sees the table again.
                          EkstreBakiyeHesapla(f->EKSTRE);
                          data::FloatFormatla(f->EKSTRE);
                          f->cxGrid5->setDataSet(&f->EKSTRE);
                          f->cxGrid5->endUpdate();
                          // Each column as wide as its content: document numbers and texts whole.
                          f->cxGrid5->bestFit();
                      },
                      {}});
}

// The row's TURADI value picks the dialog: code 2 opens the invoice dialog, code 1 the collection
// dialog, and any other code does nothing. A missing IDNO converts to 0. If Yukle returns false,
// no window opens.
void H1Click(TForm1& form)
{
    if (form.cxGrid5->focusedRow() < 0) return;
    const QString turAdi = form.cxGrid5->focusedValue(QStringLiteral("TURADI")).toString();
    const int idno = form.cxGrid5->focusedValue(QStringLiteral("IDNO")).toInt();
    switch (HareketTuruBul(turAdi)) {
    case 2: {
        Tayrinti_fatura pencere(&form);
        if (!pencere.Yukle(form.bagc, form.sbilgi.FCARINO, idno)) return;
        pencere.EnIyile();
        pencere.exec();
        break;
    }
    case 1: {
        Tayrinti_tahsilat pencere(&form);
        if (!pencere.Yukle(form.bagc, idno)) return;
        pencere.EnIyile();
        pencere.exec();
        break;
    }
    default:
        break;
    }
}

void sTabbakiyelerShow(TForm1& form)
{
    // Deletes any earlier window first, so showing the tab again never stacks a second window.
    sTabbakiyelerHide(form);
    // The tab widget is the parent, and the pointer is kept in the form so that sTabbakiyelerHide
    // can find the window.
    auto* pencere = new Tbakiyesiparisler(form.bagc, form.sbilgi, form.sTabbakiyeler);
    form.benimbakiyesiparisler = pencere;
    pencere->KullanimaGoreAyarla(BakiyeKullanimi::Sekme);
    // Borderless inside the tab, without "Kapat"; the tab's layout keeps it at the tab's size.
    pencere->setWindowFlags(Qt::Widget);
    pencere->Button1->hide();
    if (QLayout* duzen = form.sTabbakiyeler->layout()) duzen->addWidget(pencere);
    // The result of Guvenli is ignored here, so the window is shown even if loading the balances
    // failed.
    Guvenli([pencere] { pencere->BakiyeAlalim(); });
    pencere->show();
}

void sTabbakiyelerHide(TForm1& form)
{
    // The form's pointer is cleared before the delete, so it never holds a deleted window. When no
    // window exists, nothing happens.
    if (QWidget* pencere = form.benimbakiyesiparisler) {
        form.benimbakiyesiparisler = nullptr;
        delete pencere;
    }
}

} // namespace gecmis
} // namespace durnak::client
