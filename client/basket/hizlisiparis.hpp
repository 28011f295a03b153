#pragma once

// "Hızlı Sipariş": a list of codes and quantities pasted or opened from a file, matched on
// the server (item code, then barcode, then OEM number) and put into the basket in one
// call. The addition carries a key of the client's, kept until the server has answered, so
// that pressing "Sepete Ekle" again after a lost answer adds nothing twice.

#include <vector>

#include <QDialog>
#include <QString>

#include "basket/hizlisatirlar.hpp"
#include "durnak/data/clientdataset.hpp"
#include "durnak/grid/columns.hpp"
#include "durnak/protocol/table.hpp"

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace durnak::grid {
class DurnakGrid;
}

namespace durnak::client {

class TForm1;
class TSepet;

inline const char* const kHizliSiparis = "Hızlı Sipariş";
inline const char* const kHizliSiparisKisayol = "Ctrl+H";
inline const char* const kEklenecekSatirYok = "Sepete eklenecek satır yok.";
inline const char* const kSatirlarEklendi = "%1 satır sepete eklendi.";
// Notes of a found line: the item is out of stock (with an equivalent on the shelf), or it
// goes into the basket line the item already has.
inline const char* const kYokMuadiliVar = "Yok – muadili var";
inline const char* const kSepettekiSatiraEklenir = "Sepetteki satırına eklenir (sepette %1)";
inline const char* const kSepettekiSatiraEklendi = "Sepetteki satırına eklendi";
inline const char* const kTopluEklemeKesildi =
    "Sunucudan cevap alınamadı. Tekrar \"Sepete Ekle\" deyin: aynı satırlar iki kez eklenmez.";

// What became of one line.
enum class HizliSonuc { Bulundu, Bulunamadi, BirdenCok, MiktarHatali, Eklendi, Eklenmedi };
QString HizliSonucYazisi(HizliSonuc sonuc);

class Thizlisiparis : public QDialog {
    Q_OBJECT

public:
    explicit Thizlisiparis(TSepet& sepet);

    // The pasted text, or the cells of a file, matched on the server; false when the
    // connection failed.
    bool MetniEsle(const QString& metin);
    bool DosyaAc(const QString& yol);
    bool SatirlariEsle(std::vector<HizliSatir> satirlar);
    // The item of a line with several matches (candidate `aday` from 0).
    void Sec(int satir, int aday);
    // "Sepete Ekle": every found line with a good quantity, in one call; the number added,
    // -1 when the server could not be reached or gave no answer.
    int SepeteEkle();

    struct Satir {
        HizliSatir girdi;
        HizliSonuc sonuc = HizliSonuc::Bulunamadi;
        std::vector<std::size_t> adaylar;  // rows of the match answer
        int secilen = -1;                  // index into adaylar
        QString aciklama;
    };
    const std::vector<Satir>& Satirlar() const { return satirlar_; }
    // The key of an addition not yet answered; empty when none is pending.
    const QString& BekleyenAnahtar() const { return anahtar_; }
    const protocol::Table& Adaylar() const { return adaylar_; }

    QPlainTextEdit* yapistirmemo = nullptr;
    QPushButton* EsleTusu = nullptr;
    QPushButton* DosyaTusu = nullptr;
    QPushButton* SepeteEkleTusu = nullptr;
    QPushButton* TemizleTusu = nullptr;
    QPushButton* KapatTusu = nullptr;
    QLabel* ozetl = nullptr;
    grid::DurnakGrid* cxGridHizli = nullptr;
    data::TClientDataSet hizlisatirlar;

private:
    void tabloyuKur();
    void secimAc();
    void dosyaSec();
    int satirStokno(const Satir& s) const;
    // What the user reads of a found line before adding it: its state, and whether it goes
    // into a line the basket already has (or an earlier line of the list with the item).
    struct BulunanNotu {
        QString metin;
        bool birlesir = false;
    };
    std::vector<BulunanNotu> bulunanNotlari() const;

    TSepet& sepet_;
    TForm1& f_;
    std::vector<Satir> satirlar_;
    protocol::Table adaylar_;
    QString anahtar_;
};

grid::GridColumns HizliSiparisKolonlari();

// The main menu's "Hızlı Sipariş" (with its shortcut) on the window of the basket.
QAction* HizliSiparisBagla(TSepet& sepet);

} // namespace durnak::client
