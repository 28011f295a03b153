#pragma once

// The program's own artwork, drawn at run time: the dealer's logo, the tab and button icons
// and the stock-state legend.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace durnak::client {

QPixmap LogoResmi(int yukseklik);
QPixmap BuyutecResmi(int boy);

enum class Simge {
    Ara, Temizle, Menu, StokListesi, Sepet, Onceki, Ekstre, Yeniler, Kampanya, Duyuru, Bakiye, Cari,
    // The order states of the customer console, each its own picture (not a tab's).
    SiparisAlindi, SiparisOnaylandi, SiparisGoruldu, SiparisEksik, SiparisHazir, SiparisSevk,
};
QIcon SimgeAl(Simge simge, int boy = 32);

// The strip "Durum Açıklaması:" with the six stock states, each with the icon the grids draw
// for it (grid::durumIcon); the icon labels are named durumsimge0 .. durumsimge5.
QWidget* DurumLejanti(QWidget* ust);

} // namespace durnak::client
