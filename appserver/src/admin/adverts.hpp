#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace durnak::admin {

enum class PartShape { FrenDiski, Filtre, Aku, Amortisor };

// What a dealer's advertisement shows: a headline, the part it is about and the price band.
struct Advert {
    std::string title;
    std::string band;  // "%20 indirim", "Net 1.250,00 TL"
    PartShape shape;
    int scheme;  // colour scheme, 0..3
};

// The advert drawn as RGB pixels (width × height × 3). Wide strips put shape, title and band
// in one row; fuller pictures put the title above the band beside the shape.
std::vector<std::uint8_t> drawAdvert(const Advert& advert, int width, int height);

// The demo's opening screens (announcements and advertisements) and its three banners, as
// the seed stores them.
struct DemoScreen {
    int kind;  // 1 announcement, 2 advertisement
    std::string title;
    std::string target;
    std::string jpeg;
};
std::vector<DemoScreen> demoScreens();
// Slot 1 (header) and 2 (upper strip) as GIF, slot 3 (bottom, scrolling) as a bitmap.
std::array<std::string, 3> demoBanners();

}  // namespace durnak::admin
