#pragma once

// Opening a document the program has just saved (a report, a receipt) with the desktop's
// viewer, and what the user hears when there is none.

#include <functional>

#include <QString>

class QUrl;

namespace durnak::client {

inline const char* const kBelgeKaydedildi = "Belge kaydedildi: %1";
inline const char* const kKlasoruAcSorusu = "Bulunduğu klasörü açmak ister misiniz?";

// Opens `yol` through `ac` (default: the desktop's handler; false when nothing opened it).
// When nothing does, says where the file was saved and offers to open its folder.
using MasaustuAcici = std::function<bool(const QUrl&)>;
void BelgeyiAc(const QString& yol, const MasaustuAcici& ac = {});

} // namespace durnak::client
