#include "app/gorunum.hpp"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace durnak::client {

void FiordFlatUygula(QApplication& uygulama)
{
    uygulama.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette renkler;
    renkler.setColor(QPalette::Window, renk::zemin);
    renkler.setColor(QPalette::WindowText, Qt::white);
    renkler.setColor(QPalette::Base, renk::acik);
    renkler.setColor(QPalette::AlternateBase, QColor(0xe3, 0xe9, 0xf2));
    renkler.setColor(QPalette::Text, renk::koyuYazi);
    renkler.setColor(QPalette::PlaceholderText, renk::soluk);
    renkler.setColor(QPalette::Button, renk::dugme);
    renkler.setColor(QPalette::ButtonText, Qt::white);
    renkler.setColor(QPalette::Highlight, renk::vurgu);
    renkler.setColor(QPalette::HighlightedText, Qt::white);
    renkler.setColor(QPalette::ToolTipBase, renk::ipucu);
    renkler.setColor(QPalette::ToolTipText, renk::koyuYazi);
    renkler.setColor(QPalette::Light, renk::dugme.lighter(130));
    renkler.setColor(QPalette::Midlight, renk::dugme.lighter(115));
    renkler.setColor(QPalette::Mid, renk::zemin.darker(120));
    renkler.setColor(QPalette::Dark, renk::zemin.darker(150));
    renkler.setColor(QPalette::Shadow, QColor(0x12, 0x1a, 0x26));
    renkler.setColor(QPalette::Link, renk::sayiYazisi);
    renkler.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa5, 0xb5));
    renkler.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa5, 0xb5));
    renkler.setColor(QPalette::Disabled, QPalette::Text, QColor(0x8a, 0x93, 0xa0));
    uygulama.setPalette(renkler);

    QFont yazi(QStringLiteral("DejaVu Sans"));
    yazi.setPixelSize(13);
    uygulama.setFont(yazi);

    // %1 page, %2 tab, %3 current tab, %4 light, %5 dark text, %6 selection, %7 menu selection,
    // %8 window, %9 button under the mouse.
    uygulama.setStyleSheet(QStringLiteral(R"(
QPushButton, QToolButton {
    background: #44567a; color: white; border: 1px solid #2a3850; border-radius: 2px; padding: 4px 10px;
}
QToolButton { padding: 1px; }
QPushButton:hover, QToolButton:hover { background: %9; }
QPushButton:pressed, QToolButton:pressed { background: #2f3f5c; }
QPushButton:disabled, QToolButton:disabled { background: #3c4b64; color: #8a96a8; }
QPushButton:default, QPushButton:focus { border: 1px solid #f07b0c; }
QToolButton::menu-button { border-left: 1px solid #2a3850; width: 18px; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    background: %4; color: %5; border: 1px solid #2a3850; border-radius: 2px; padding: 1px 4px;
}
QComboBox QAbstractItemView {
    background: %4; color: %5; selection-background-color: %6; selection-color: white; outline: 0;
}
QLineEdit:focus { border: 1px solid #f07b0c; }
QTabWidget::pane { border: 1px solid #2a3850; background: %1; }
QTabBar { color: white; }
QTabBar::tab { background: %2; border: 1px solid #2a3850; margin-right: 1px; }
QTabBar::tab:selected { background: %3; border-bottom: 3px solid #f07b0c; }
QTabBar::tab:hover:!selected { background: %3; }
QMenu { background: %8; color: white; border: 1px solid #2a3850; }
QMenu::item { padding: 6px 24px 6px 16px; }
QMenu::item:selected { background: %7; color: white; }
QMenu::separator { height: 1px; background: #52678f; margin: 3px 6px; }
QHeaderView::section { background: #44567a; color: white; border: 0; border-right: 1px solid #2a3850; padding: 3px; }
QTableView { gridline-color: #c9d2df; selection-background-color: %6; }
QGroupBox { border: 1px solid #52678f; margin-top: 14px; }
QGroupBox::title { subcontrol-origin: margin; left: 6px; color: white; }
QToolTip { background: #fff8e1; color: #1b2433; border: 1px solid #b0a070; }
)")
                               .arg(renk::sayfa.name(), renk::sekme.name(), renk::seciliSekme.name(), renk::acik.name(),
                                    renk::koyuYazi.name(), renk::vurgu.name(), renk::menuSecili.name(),
                                    renk::zemin.name(), renk::dugmeUstunde.name()));
}

void AcikZeminUygula(QDialog& pencere)
{
    pencere.setStyleSheet(QStringLiteral("QDialog { background: #eef1f6; } QLabel { color: %1; }")
                              .arg(QLatin1String(kKoyuYazi)) +
                          pencere.styleSheet());
}

const std::vector<RenkCifti>& YaziZeminCiftleri()
{
    static const std::vector<RenkCifti> ciftler{
        {"pencere yazısı", Qt::white, renk::zemin},
        {"sayfa yazısı", Qt::white, renk::sayfa},
        {"sekme başlığı", Qt::white, renk::sekme},
        {"seçili sekme başlığı", Qt::white, renk::seciliSekme},
        {"sekme sayısı", renk::sayiYazisi, renk::sekme},
        {"seçili sekme sayısı", renk::sayiYazisi, renk::seciliSekme},
        {"düğme", Qt::white, renk::dugme},
        {"düğme (fare üstünde)", Qt::white, renk::dugmeUstunde},
        {"kutu yazısı", renk::koyuYazi, renk::acik},
        {"kutu ipucu yazısı", renk::soluk, renk::acik},
        {"açılır liste seçenekleri", renk::koyuYazi, renk::acik},
        {"seçim", Qt::white, renk::vurgu},
        {"menü", Qt::white, renk::zemin},
        {"menüde seçili", Qt::white, renk::menuSecili},
        {"ipucu", renk::koyuYazi, renk::ipucu},
        {"iyi haber (pencere)", renk::iyiYazi, renk::zemin},
        {"iyi haber (sayfa)", renk::iyiYazi, renk::sayfa},
        {"uyarı (pencere)", renk::kotuYazi, renk::zemin},
        {"uyarı (sayfa)", renk::kotuYazi, renk::sayfa},
        {"açık pencere etiketi", QColor(QLatin1String(kKoyuYazi)), QColor(0xee, 0xf1, 0xf6)},
    };
    return ciftler;
}

double KontrastOrani(const QColor& a, const QColor& b)
{
    auto parlaklik = [](const QColor& c) {
        auto kanal = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * kanal(c.redF()) + 0.7152 * kanal(c.greenF()) + 0.0722 * kanal(c.blueF());
    };
    const double la = parlaklik(a), lb = parlaklik(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace durnak::client
