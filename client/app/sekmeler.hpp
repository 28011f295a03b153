#pragma once

// The main window's page control with owner-drawn tab captions. A caption may carry a count
// in the badge form "12=Stok Listesi": the title is drawn centred in bold and a count above
// 0 in parentheses at the top right, in orange.

#include <QColor>
#include <QFont>
#include <QString>
#include <QTabBar>
#include <QTabWidget>

#include "app/gorunum.hpp"

namespace durnak::client {

struct RozetBasligi {
    QString baslik;
    int sayi = 0;
    int toplam = 0;  // above sayi when a list holds only part of what was found: "500/1968=..."
};

inline constexpr int kRozetBaslikSiniri = 100;
// Orange, light enough to read on the dark tabs.
inline const QColor kRozetRengi = renk::sayiYazisi;

// Splits a caption at its first "=". The text before it must be a whole number, or two joined
// by "/" (blanks around them allowed); when it is not, the whole caption is the title, so that a title
// that itself holds "=" is not cut. The title is at most 100 characters.
RozetBasligi RozetAyristir(const QString& baslik);
// The badge form of a caption: "12=Stok Listesi"; with a larger `toplam`, "500/1968=Stok Listesi",
// drawn as "(500 / 1.968)".
QString RozetliBaslik(int sayi, const QString& baslik, int toplam = 0);
// The badge as drawn, without the parentheses: "12", "500 / 1.968"; empty for no count.
QString RozetYazisi(const RozetBasligi& rozet);

class RozetliSekmeCubugu : public QTabBar {
    Q_OBJECT

public:
    static constexpr int kGenislik = 120;
    static constexpr int kYukseklik = 45;
    static constexpr int kSimge = 32;

    explicit RozetliSekmeCubugu(QWidget* parent = nullptr);

    // Where the title and the count of a tab are drawn.
    QRect baslikAlani(int sekme) const;
    // Within it: the count's line at the top (empty without a count) and the title's area
    // under it, each with the font it is drawn in.
    struct SekmeYazisi {
        QRect rozet, baslik;
        QFont rozetYazisi, baslikYazisi;
    };
    SekmeYazisi yazilarinYeri(int sekme) const;

protected:
    QSize tabSizeHint(int sekme) const override;
    QSize minimumTabSizeHint(int sekme) const override;
    void paintEvent(QPaintEvent* olay) override;
};

// sPageControl1.
class TsPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TsPageControl(QWidget* parent = nullptr);
    RozetliSekmeCubugu* sekmeCubugu() const { return cubuk_; }
    // A new caption through the tab bar alone: QTabWidget's own lays the widget out again and
    // repaints every page for it, although every tab has one fixed size.
    void setTabText(int sira, const QString& baslik);

protected:
    bool event(QEvent* olay) override;

private:
    // Whether the tab bar and the pages already stand where a new layout would put them.
    bool yerlesimGuncel() const;

    RozetliSekmeCubugu* cubuk_;
};

} // namespace durnak::client
