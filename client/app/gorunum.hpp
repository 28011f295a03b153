#pragma once

#include <vector>

#include <QColor>

class QApplication;
class QDialog;

namespace durnak::client {

// The program's look, "Fiord Flat": flat controls on dark slate blue, light text, an orange
// accent; lists and edits stay light for reading. DejaVu Sans stands in for Tahoma.
void FiordFlatUygula(QApplication& uygulama);

// A light window for dialogs whose captions are designed in dark slate (red 67, green 76,
// blue 88), which the dark look would swallow.
inline constexpr const char* kKoyuYazi = "#434c58";
void AcikZeminUygula(QDialog& pencere);

// The colours of the look that carry text or lie under it. Every text reaches a contrast of
// 4.5:1 against what it is read on (YaziZeminCiftleri lists the pairs; a test checks them).
namespace renk {
inline const QColor zemin{0x35, 0x45, 0x5e};        // windows and panels
inline const QColor sayfa{0x3b, 0x4c, 0x67};        // the page under a tab
inline const QColor sekme{0x3f, 0x50, 0x70};        // a tab
inline const QColor seciliSekme{0x44, 0x56, 0x7a};  // the current tab (and a tab under the mouse)
inline const QColor dugme{0x44, 0x56, 0x7a};
inline const QColor dugmeUstunde{0x52, 0x67, 0x8f};
inline const QColor acik{0xf5, 0xf7, 0xfb};         // edits, lists, drop-down lists
inline const QColor koyuYazi{0x1b, 0x24, 0x33};
inline const QColor soluk{0x5f, 0x6b, 0x7d};        // placeholder text on light edits
inline const QColor vurgu{0x2f, 0x6f, 0xc4};        // selection
inline const QColor menuSecili{0xb3, 0x59, 0x00};   // the orange accent dark enough for white text
inline const QColor ipucu{0xff, 0xf8, 0xe1};
// Light tones for news on the dark panels: good (green), bad or a warning (red), a count (orange).
inline const QColor iyiYazi{0xa8, 0xe6, 0xb2};
inline const QColor kotuYazi{0xff, 0xb3, 0xab};
inline const QColor sayiYazisi{0xff, 0xc2, 0x7a};
} // namespace renk

struct RenkCifti {
    const char* ad;
    QColor yazi, zemin;
};
// Every text colour of the look with each background it is shown on.
const std::vector<RenkCifti>& YaziZeminCiftleri();
// The contrast ratio of two colours (1 to 21) by their relative luminance.
double KontrastOrani(const QColor& a, const QColor& b);

} // namespace durnak::client
