#pragma once

// The basket tab of the main window: the server-held basket `sepet` in cxGrid2 with its
// ticks, totals and deletions; adding and changing lines through the quantity dialog;
// delivery mode, cargo kind and company, the note and sending the order.
//
// SepetBagla builds the tab's controls into the strips TForm1 prepared, binds the grid,
// the menus, the buttons and the tab-show handler, and returns the object that does the
// work (a child of the window).

#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "basket/sepethesap.hpp"
#include "durnak/grid/columns.hpp"

class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace durnak::data {
class TClientDataSet;
}
namespace durnak::grid {
class DurnakGrid;
}

namespace durnak::client {

class TForm1;
class TRadioGroup;

// The 52 columns of the basket view, in the designed order.
grid::GridColumns SepetKolonlari();

inline const char* const kGonderilecekParcaYok = "Gönderilecek Parça Yok ";
inline const char* const kTeslimSeciniz = "Lütfen Teslim Durumu Seçiniz !";
inline const char* const kKargoTuruSeciniz = "Lütfen Kargo Türünü Seçiniz !";
inline const char* const kKargoSeciniz = "Lütfen Kargo  Seçiniz !";
inline const char* const kSiparisGonderildi = "Siparişiniz Gönderildi !";
inline const char* const kSiparisHata = "Sipariş Göndermede Hata";
inline const char* const kSatirSilSorusu = "Satırı silmek istiyor musunuz ";
inline const char* const kSatirSilindi = "Satır silindi !";
inline const char* const kHepsiniSilSorusu = "Tüm Sepeti Silmek İstiyor musunuz ";
inline const char* const kSepetSilindi = "Sepet Silindi !";
inline const char* const kMiktarHatali = "Miktar bir sayı olmalı.";
inline const char* const kFiyatHatali = "Birim fiyat bir sayı olmalı.";
inline const char* const kFiyatSifirOlamaz = "Birim fiyat 0'dan büyük olmalı.";
inline const char* const kKrediAsimSorusu = "Siparişi yine de göndermek istiyor musunuz?";
inline const char* const kKrediAsimReddi = "Kredi limitinizi aşan sipariş gönderilemez; sepetiniz olduğu gibi duruyor.";

class TSepet : public QObject {
    Q_OBJECT

public:
    explicit TSepet(TForm1& form);

    TForm1& form() const { return f_; }

    // --- Basket -------------------------------------------------------------------------
    // Reloads `sepet` from the server, writes "<n>=Sepet" on the tab and the totals.
    void SepetAl();
    void SepetToplamHesapla();
    SepetToplamlari Toplamlar() const { return toplamlar_; }
    // Stores one line's tick on the server; false on any failure.
    bool SecimKaydet(int sirano, int secim);
    // "Satır Değiştir" / double-click in the basket grid: on the "Seç" column the tick
    // toggles, elsewhere the line opens for change.
    void SatirDegistir();
    // "Hepsini Seç" (1) / "Seçimleri Kaldır" (0).
    void HepsiniSec(int secim);
    void SatirSil();
    void HepsiniSil();
    // The basket tab was shown.
    void ssepetShow();
    // The overdue-payment warning, fetched on a thread of its own.
    void CariBakiyeUyariBak();
    // "Excel Kaydet".
    void Button2Click();

    // --- Delivery, cargo, order ------------------------------------------------------------
    void TeslimKargoAl();
    void boxkargoClick();
    void KargolarAl(int gn);
    void kargocomboChange();
    // "Gönder": the checks, the confirmation and the order.
    void Button1Click();
    // Before an order beyond the customer's credit limit: true to send it. Asks the user when
    // the dealer only warns; says no when the dealer refuses such orders (the server would
    // refuse it anyway). Without an answer about the credit, or for a customer who had no
    // limit when the basket was loaded, it goes on.
    bool KrediAsimiOnayla();
    KrediDurumu Kredi() const { return kredi_; }
    bool SiparisGonder(int kargoyeni, int kargoTuru, int teslim);
    // The confirmation summary for the current choices.
    QString OnayOzeti() const;

    // --- Adding and changing lines ---------------------------------------------------------
    // The entry points of the stock, new-items and campaign grids: a row whose item is
    // already in the basket opens that line, else the list's add dialog.
    void StokListesindenEkle();
    void YenilerdenEkle();
    void KampanyalilardanEkle();
    void SepetSatirDegistir(int sirano);
    void StokSepeteEkle(int stokno);
    void YeniSepeteEkle(int stokno);
    void KampanyaliSepeteEkle(int stokno);
    // The requests; the server's answer (1 = stored), 0 when the connection failed. `fiyat`
    // is the unit price sent with an add: the list's FIYAT, or the one a sales
    // representative typed.
    int SepeteEkle(data::TClientDataSet& kaynak, double miktar, double fiyat);
    int SepetSatirGuncelle(int sirano, double miktar, double fiyat);

    // --- Faster ordering (sepetmuadil.cpp, tekrarsiparis.cpp) -------------------------------
    // "Muadilleri Göster": the equivalents of an item, each added the usual way.
    void MuadilleriGoster(int stokno, const QString& urun, QWidget* sahip = nullptr);
    // Add-or-change for the focused row of a grid over a stock-list dataset.
    void StokSatirindanEkle(grid::DurnakGrid* izgara, data::TClientDataSet& kaynak);
    // "Tekrar Sipariş Ver": every line of a previous order into the basket at today's prices
    // in one call; what could not go in is listed with its equivalents. The number of lines
    // added, -1 without an answer (the same key is used again on the next try).
    int TekrarSiparisVer(int idno, QWidget* sahip = nullptr);

    // Controls of the strips under the grid.
    TRadioGroup* teslimbox = nullptr;
    TRadioGroup* boxkargo = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // Kargo
    QComboBox* kargocombo = nullptr;
    QLabel* uyarikargo = nullptr;
    QGroupBox* GroupBox2 = nullptr;  // Mesaj
    QPlainTextEdit* aciklamagir = nullptr;
    QLabel* Label2 = nullptr;  // Toplam:
    QLabel* aratoplaml = nullptr;
    QLabel* Label4 = nullptr;  // İndirim Toplam:
    QLabel* indiriml = nullptr;
    QLabel* Label8 = nullptr;  // Ara Toplam:
    QLabel* nettutarl = nullptr;
    QLabel* Label6 = nullptr;  // Vergi:
    QLabel* vergil = nullptr;
    QLabel* Label7 = nullptr;  // Genel Toplam:
    QLabel* geneltoplaml = nullptr;
    QLabel* Label9 = nullptr;  // Kalan Kredi: (only for a customer with a credit limit)
    QLabel* kalankredil = nullptr;

signals:
    // The overdue check wrote its text (tests wait for it).
    void bakiyeUyarisiYazildi();

protected:
    bool eventFilter(QObject* nesne, QEvent* olay) override;

private:
    // The retry key of an order whose answer was lost; empty when none is pending.
    QString siparisAnahtari_;

    enum class Kaynak { Stok, Yeni, Kampanya };

    void kontrolleriKur();
    void izgarayiKur();
    void baglantilariKur();
    void secimYaz(int satir, int secim);
    // Add-or-change for the focused row of a list grid.
    void listedenEkle(grid::DurnakGrid* izgara, data::TClientDataSet& kaynak, Kaynak tur);
    void ekleAc(int stokno, data::TClientDataSet& kaynak, Kaynak tur);
    void muadilleriBagla();
    // A list window's add: the focused row of its grid, errors to the error display.
    std::function<void(grid::DurnakGrid*, data::TClientDataSet&)> stokSatiriEkleyici();

    TForm1& f_;
    SepetToplamlari toplamlar_;
    KrediDurumu kredi_;
    // What the event filter watches, held here: it never reads the window, whose parts may
    // be gone while the window is taken down.
    QPointer<grid::DurnakGrid> izgara_;
    QPointer<QWidget> sayfa_;
    QPointer<QPushButton> gonder_;
    // Keys of reorders sent without an answer, by order.
    std::map<int, QString> tekrarAnahtarlari_;
};

// Builds the basket tab into the main window; call once, before the window is shown.
TSepet* SepetBagla(TForm1& form);

} // namespace durnak::client
