#pragma once

#include <QPixmap>

#include "durnak/grid/columns.hpp"

namespace durnak::grid {

// Our own artwork, painted once and cached (main thread). durumIcon is the one picture of a
// stock state: grids, the legends under them and every other window showing a state use it.
inline constexpr int kIconSize = 24;
QPixmap durumIcon(int code);  // 0-5; a null pixmap for other codes
QPixmap muadilVarIcon();      // "Yok" with a green corner: an equivalent is available
QPixmap flagIcon(bool yes, FlagZero zero = FlagZero::Hayir);  // null for Empty and not yes
QPixmap resimIcon();
QPixmap checkIcon(bool checked);

} // namespace durnak::grid
