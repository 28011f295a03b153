#pragma once

// What the program shows besides the catalogue: the marquee, the three banners and the
// announcement and advertisement screens.

#include <string>

namespace soci {
class session;
}

namespace durnak::server::store {

void setMarquee(soci::session& sql, const std::string& text);

// picture: the image file's bytes. Slots 1..3.
void setBanner(soci::session& sql, int slot, const std::string& picture);
void clearBanner(soci::session& sql, int slot);

enum class ScreenKind { Announcement = 1, Advertisement = 2 };
// Shown after the screens already there. target: the search the screen opens, if any.
void addScreen(soci::session& sql, ScreenKind kind, const std::string& title, const std::string& picture,
               const std::string& target);

} // namespace durnak::server::store
