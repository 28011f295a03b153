#pragma once

// Equivalent items ("Muadil"): items sharing an OEM number with one item, priced for the
// customer as the stock list prices them. Tmuadiller lists them in the grid kit; what a
// chosen row does (the basket's usual add) is the opener's hook, since the basket sits above
// the catalogue.

#include <functional>

#include <QDialog>
#include <QString>

#include "durnak/data/clientdataset.hpp"
#include "durnak/grid/columns.hpp"
#include "durnak/protocol/records.hpp"
#include "durnak/protocol/table.hpp"

class QLabel;
class QPushButton;

namespace durnak::grid {
class DurnakGrid;
}

namespace durnak::client {

class TBaglanti;

inline const char* const kMuadilleriGoster = "Muadilleri Göster";
inline const char* const kMuadilYok = "Bu ürünün muadili bulunamadı.";
inline const char* const kMuadilVarIpucu = "Yok - muadili var: sağ tıklayıp \"Muadilleri Göster\" seçin.";

// The DURUM column of a stock list: a "Yok" item whose equivalent is available (MUADILVAR)
// shows its own icon and hint.
grid::GridColumn MuadilIsaretli(grid::GridColumn durum);

// MuadilVer on the shared connection (connection message on failure) into `muadiller`, the
// list price with VAT and the float columns formatted; false when the connection failed.
bool MuadillerAl(TBaglanti& bagc, const protocol::TSonucBilgisi& bilgi, int stokno, data::TClientDataSet& muadiller);

grid::GridColumns MuadilKolonlari();

class Tmuadiller : public QDialog {
    Q_OBJECT

public:
    Tmuadiller(QWidget* owner, TBaglanti& bagc, const protocol::TSonucBilgisi& bilgi);

    // Loads the equivalents of the item; false when the connection failed.
    bool Yukle(int stokno, const QString& urun);
    // A prepared list of stock-list rows instead (the reorder's lines left out with their
    // equivalents), with its own columns.
    void TabloGoster(protocol::Table tablo, const QString& baslik, grid::GridColumns kolonlar);

    // "Sepete Ekle" and a double-click: the focused row of the grid over `muadiller`.
    std::function<void(grid::DurnakGrid*, data::TClientDataSet&)> Ekle;

    data::TClientDataSet muadiller;
    QLabel* baslikl = nullptr;
    grid::DurnakGrid* cxGridMuadil = nullptr;
    QPushButton* SepeteEkleTusu = nullptr;
    QPushButton* KapatTusu = nullptr;

private:
    void ekle();

    TBaglanti& bagc_;
    protocol::TSonucBilgisi bilgi_;
};

} // namespace durnak::client
