#pragma once

// "Barkod Okuyucu ile Ekle": while the menu switch is on, a code that arrives in the search
// box at a scanner's speed and ends with Enter puts one piece of its item into the basket at
// once; typing by hand still searches. The result shows in a label beside the search box,
// with a beep.

#include <chrono>
#include <vector>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QAction;

namespace durnak::client {

class TSepet;

inline const char* const kBarkodOkuyucuIleEkle = "Barkod Okuyucu ile Ekle";
inline const char* const kBarkodEklendi = "Sepete eklendi: %1 (sepette %2)";
inline const char* const kBarkodBulunamadi = "Barkod bulunamadı: %1";
inline const char* const kBarkodBirdenCok = "Bu kod birden çok ürüne uyuyor: %1 (aramak için Ara'ya basın)";

// A scanner types faster than this between keys, Enter included; people do not.
inline constexpr std::chrono::milliseconds kOkuyucuAraligi{45};
// Fewer characters than this are not taken for a scan.
inline constexpr int kEnAzOkunan = 4;

// Whether keys at these times (ms, Enter last) came from a scanner: at least kEnAzOkunan
// characters before Enter, every gap within kOkuyucuAraligi.
bool OkuyucuHiziyla(const std::vector<qint64>& zamanlar);
// Whether a text looks like what a scanner reads: digits, or capitals, digits and the code
// separators (- . / blank) with at least one digit. A fast-typed word is a search.
bool BarkodaBenzer(const QString& metin);

class TBarkodOkuyucu : public QObject {
    Q_OBJECT

public:
    TBarkodOkuyucu(TSepet& sepet, QLineEdit* araedit, QLabel* durum);

    bool Acik() const { return acik_; }
    void AcikAyarla(bool acik);
    // One piece of the item the code names into the basket; the result is in the label.
    // True when a piece was added.
    bool Oku(const QString& kod);

    QLabel* Durum() const { return durum_; }

protected:
    bool eventFilter(QObject* nesne, QEvent* olay) override;

private:
    void yaz(const QString& metin, bool iyi);

    TSepet& sepet_;
    QPointer<QLineEdit> araedit_;
    QPointer<QLabel> durum_;
    bool acik_ = false;
    QElapsedTimer saat_;
    std::vector<qint64> zamanlar_;  // keys of the current burst
};

// The menu switch on the main window's menu, the status label in the search bar.
QAction* BarkodOkuyucuBagla(TSepet& sepet);

} // namespace durnak::client
