/*
 * Draws a dealer's advertisement with cairo and Pango on an image surface and returns it as packed
 * RGB bytes. drawAdvert picks a colour scheme, paints the gradient background, then lays out
 * either a one-row strip or a poster according to the aspect ratio. Both layouts size their text
 * with fittedText, place a part drawing through drawPart and end with a price band. The part
 * drawings share one coordinate square that drawPart moves and scales into its box, and
 * demoScreens and demoBanners pass fixed adverts through drawAdvert and the JPEG, GIF and bitmap
 * encoders.
 */
#include "admin/adverts.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <pango/pangocairo.h>

#include "admin/pictures.hpp"

namespace durnak::admin {
namespace {

constexpr const char* kFont = "DejaVu Sans Bold";  // in Debian's fonts-dejavu-core, as the PDFs use

struct Colour {
    double r, g, b;
};
void setColour(cairo_t* cr, Colour c, double alpha = 1)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// The four colours of a scheme: top and bottom of the background gradient, the price band's fill
// and the text on the band.
struct Scheme {
    Colour top, bottom, band, bandText;
};
constexpr Colour kWhite{1, 1, 1};
// drawAdvert reduces Advert::scheme modulo these four entries, so scheme 5 selects the red one.
constexpr Scheme kSchemes[] = {
    {{0.09, 0.20, 0.38}, {0.04, 0.10, 0.22}, {1.00, 0.77, 0.00}, {0.08, 0.08, 0.10}},  // navy, yellow band
    {{0.72, 0.07, 0.10}, {0.45, 0.04, 0.06}, {1.00, 1.00, 1.00}, {0.72, 0.07, 0.10}},  // red, white band
    {{0.20, 0.22, 0.25}, {0.08, 0.09, 0.11}, {1.00, 0.48, 0.00}, {1.00, 1.00, 1.00}},  // anthracite, orange
    {{0.05, 0.45, 0.25}, {0.03, 0.27, 0.16}, {1.00, 0.85, 0.10}, {0.08, 0.08, 0.10}},  // green, yellow band
};

struct Box {
    double x, y, w, h;
};

// A layout of the text in the largest size up to `start` pixels that fits the box (wrapped at
// words when `wrap`); the caller unrefs it.
PangoLayout* fittedText(cairo_t* cr, const std::string& text, double start, double maxWidth, double maxHeight,
                        bool wrap)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (wrap) {
        // With wrap the layout width is fixed to the box, so Pango breaks lines at words and a
        // smaller font mostly means fewer lines and less height.
        pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    // The font shrinks one pixel per pass from start; sizes under 6 are drawn at 6 and the loop
    // returns once size is 6 or less, so it always ends. Start 13.5 tries 13.5, 12.5 … 6.5, then
    // 5.5 drawn at 6, which is returned even if it still overflows.
    for (double size = start;; size -= 1) {
        PangoFontDescription* font = pango_font_description_from_string(kFont);
        pango_font_description_set_absolute_size(font, std::max(size, 6.0) * PANGO_SCALE);
        // Pango copies the description into the layout, which is why it can be freed right away.
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // The fit is tested on logical extents, which include line spacing, not on the tighter ink
        // extents.
        const bool fits = logical.width <= maxWidth && logical.height <= maxHeight;
        if (fits || size <= 6) return layout;
    }
}

// The logical width in pixels; the callers use it to size the price band around its text.
double textWidth(PangoLayout* layout)
{
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    return logical.width;
}

// Shows the layout vertically centred in the box.
void showText(cairo_t* cr, PangoLayout* layout, Box box, Colour colour)
{
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    setColour(cr, colour);
    // Centres vertically only: x is the box's left edge and box.w is not used. For a box 40 high
    // at y 10 and a layout 24 high, the text starts at y 18.
    cairo_move_to(cr, box.x, box.y + (box.h - logical.height) / 2);
    pango_cairo_show_layout(cr, layout);
}

void roundedRect(cairo_t* cr, Box b, double radius)
{
    const double pi = std::numbers::pi;
    // A new sub-path keeps cairo from drawing a line from the previous point; the arcs go
    // clockwise from the top-right corner and close_path joins the last arc to the first.
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.w - radius, b.y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, b.x + b.w - radius, b.y + b.h - radius, radius, 0, pi / 2);
    cairo_arc(cr, b.x + radius, b.y + b.h - radius, radius, pi / 2, pi);
    cairo_arc(cr, b.x + radius, b.y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double x, double y, double r)
{
    // A new sub-path per circle lets several circles share one path and one fill, as the drilled
    // holes and the bolts do.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * std::numbers::pi);
}

// A round body seen from the side: shaded edges, a highlight where the light falls.
void cylinder(cairo_t* cr, Box b, double radius, Colour left, Colour light, double lightAt, Colour right)
{
    // The gradient runs across the width only, with the highlight stop at lightAt as a fraction of
    // it; 0.35 puts the light a little left of centre.
    cairo_pattern_t* shade = cairo_pattern_create_linear(b.x, 0, b.x + b.w, 0);
    cairo_pattern_add_color_stop_rgb(shade, 0, left.r, left.g, left.b);
    cairo_pattern_add_color_stop_rgb(shade, lightAt, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, right.r, right.g, right.b);
    roundedRect(cr, b, radius);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
}

// The parts below draw in a square from -50 to 50.

void brakeDisc(cairo_t* cr)
{
    // The inner circle of the radial gradient is offset up and left, so the disc looks lit from
    // that side.
    cairo_pattern_t* metal = cairo_pattern_create_radial(-12, -12, 4, 0, 0, 48);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.92, 0.92, 0.94);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.55, 0.56, 0.60);
    circle(cr, 0, 0, 46);
    cairo_set_source(cr, metal);
    // fill_preserve keeps the disc outline for the dark stroke that follows.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(metal);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.28);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.7);
    cairo_set_source_rgba(cr, 0.3, 0.3, 0.32, 0.6);
    for (double r : {38.0, 42.0}) {
        circle(cr, 0, 0, r);
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.22, 0.22, 0.25);
    for (int i = 0; i < 12; ++i) {  // cross-drilled holes
        // Twelve holes every 30 degrees on radius 31, turned by 0.2 rad, all filled by the single
        // fill after the loop.
        const double a = i * std::numbers::pi / 6 + 0.2;
        circle(cr, 31 * std::cos(a), 31 * std::sin(a), 2.2);
    }
    cairo_fill(cr);
    circle(cr, 0, 0, 22);
    cairo_set_source_rgb(cr, 0.45, 0.46, 0.50);
    cairo_fill(cr);
    // The centre bore and the five bolts are collected in one path and filled together in the dark
    // colour.
    cairo_set_source_rgb(cr, 0.12, 0.12, 0.14);
    circle(cr, 0, 0, 8);
    for (int i = 0; i < 5; ++i) {  // wheel bolts
        // Steps of 72 degrees starting a quarter turn back, which with cairo's downward y axis
        // puts the first bolt straight above the centre.
        const double a = i * 2 * std::numbers::pi / 5 - std::numbers::pi / 2;
        circle(cr, 15 * std::cos(a), 15 * std::sin(a), 2.8);
    }
    cairo_fill(cr);
    // The caliper over the upper right of the disc.
    cairo_new_path(cr);
    // An annular sector between radii 50 and 31 from -1.25 to -0.25 rad: the outer arc runs
    // forward, the inner arc runs back with arc_negative, and close_path seals the ends.
    cairo_arc(cr, 0, 0, 50, -1.25, -0.25);
    cairo_arc_negative(cr, 0, 0, 31, -0.25, -1.25);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.86, 0.10, 0.10);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.02, 0.02);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

void oilFilter(cairo_t* cr)
{
    cylinder(cr, {-30, -36, 60, 82}, 7, {0.05, 0.20, 0.50}, {0.25, 0.50, 0.90}, 0.35, {0.04, 0.16, 0.42});
    cairo_set_source_rgb(cr, 0.72, 0.73, 0.76);  // the seaming cap with its grip ribs
    roundedRect(cr, {-33, -46, 66, 13}, 3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.45, 0.46, 0.50);
    cairo_set_line_width(cr, 1.2);
    // Nine ribs, one every 7 units from -28 to 28, all stroked at once.
    for (int x = -28; x <= 28; x += 7) {
        cairo_move_to(cr, x, -44);
        cairo_line_to(cr, x, -35);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);  // the label
    cairo_rectangle(cr, -30, -8, 60, 28);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.86, 0.10, 0.10);
    cairo_rectangle(cr, -22, -3, 44, 7);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.48);
    cairo_rectangle(cr, -22, 8, 30, 3);
    cairo_rectangle(cr, -22, 13, 20, 3);
    cairo_fill(cr);
}

void battery(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 0.86, 0.10, 0.10);  // terminals: plus red, minus black
    cairo_rectangle(cr, -37, -45, 13, 12);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.10, 0.10, 0.12);
    cairo_rectangle(cr, 24, -45, 13, 12);
    cairo_fill(cr);
    roundedRect(cr, {-48, -35, 96, 13}, 3);
    cairo_set_source_rgb(cr, 0.30, 0.31, 0.34);
    cairo_fill(cr);
    roundedRect(cr, {-46, -24, 92, 66}, 4);
    cairo_set_source_rgb(cr, 0.16, 0.17, 0.19);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.12, 0.65, 0.32);  // the maker's stripe
    cairo_rectangle(cr, -46, 4, 92, 14);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 3.5);
    // A white plus on the red terminal's side and a minus on the black one's.
    cairo_move_to(cr, -37, -11);
    cairo_line_to(cr, -24, -11);
    cairo_move_to(cr, -30.5, -17.5);
    cairo_line_to(cr, -30.5, -4.5);
    cairo_move_to(cr, 24, -11);
    cairo_line_to(cr, 37, -11);
    cairo_stroke(cr);
}

void shockAbsorber(cairo_t* cr)
{
    // The tilt applies to the whole part and is undone by drawPart's cairo_restore.
    cairo_rotate(cr, -0.35);
    cairo_set_line_width(cr, 3);
    cairo_set_source_rgb(cr, 0.35, 0.36, 0.40);
    circle(cr, 0, -43, 5);
    circle(cr, 0, 44, 5);
    cairo_stroke(cr);
    cylinder(cr, {-4, -38, 8, 36}, 1, {0.60, 0.62, 0.66}, {0.98, 0.98, 1.00}, 0.5, {0.55, 0.57, 0.60});   // rod
    cylinder(cr, {-12, -4, 24, 43}, 3, {0.15, 0.15, 0.17}, {0.45, 0.46, 0.50}, 0.4, {0.12, 0.12, 0.14});  // tube
    cairo_set_source_rgb(cr, 0.45, 0.46, 0.50);  // spring seats
    cairo_rectangle(cr, -22, -38, 44, 4);
    cairo_rectangle(cr, -22, 26, 44, 4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.90, 0.55, 0.05);  // the coil spring
    cairo_set_line_width(cr, 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr, -19, -33);
    // Eight segments alternate between x 19 and -19 while dropping 7.5 each, so the spring runs
    // from y -33 to 27, inside the lower seat spanning 26 to 30.
    for (int i = 0; i < 8; ++i) cairo_line_to(cr, i % 2 ? -19 : 19, -33 + 7.5 * (i + 1));
    cairo_stroke(cr);
}

void drawPart(cairo_t* cr, PartShape shape, Box box)
{
    // The shorter side of the box bounds the drawing, so a wide box still gets an undistorted part
    // centred in it.
    const double side = std::min(box.w, box.h);
    // save and restore confine the translation, the scale and any rotation a part applies to this
    // call.
    cairo_save(cr);
    cairo_translate(cr, box.x + box.w / 2, box.y + box.h / 2);
    // A soft light behind the part lifts it from the dark ground.
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, side * 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.30);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    // cairo_paint covers the whole surface, but the glow's alpha falls to zero at 0.55 of the
    // side, so only the area around the part brightens.
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // Scaling by side/104 fits the parts' -50..50 square plus a 2-unit margin on each side into
    // the box; for side 192 one unit becomes about 1.85 pixels.
    cairo_scale(cr, side / 104, side / 104);
    switch (shape) {
    case PartShape::FrenDiski: brakeDisc(cr); break;
    case PartShape::Filtre: oilFilter(cr); break;
    case PartShape::Aku: battery(cr); break;
    case PartShape::Amortisor: shockAbsorber(cr); break;
    }
    cairo_restore(cr);
}

void background(cairo_t* cr, const Scheme& scheme, int width, int height)
{
    cairo_pattern_t* ground = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(ground, 0, scheme.top.r, scheme.top.g, scheme.top.b);
    cairo_pattern_add_color_stop_rgb(ground, 1, scheme.bottom.r, scheme.bottom.g, scheme.bottom.b);
    cairo_set_source(cr, ground);
    cairo_paint(cr);
    cairo_pattern_destroy(ground);
    // A slanted light stripe, as printed shop posters have.
    cairo_move_to(cr, width * 0.55, 0);
    cairo_line_to(cr, width * 0.70, 0);
    cairo_line_to(cr, width * 0.55, height);
    cairo_line_to(cr, width * 0.40, height);
    cairo_close_path(cr);
    setColour(cr, kWhite, 0.06);
    cairo_fill(cr);
}

void priceBand(cairo_t* cr, PangoLayout* text, const Scheme& scheme, Box box)
{
    roundedRect(cr, box, box.h * 0.2);
    setColour(cr, scheme.band);
    cairo_fill(cr);
    // The inset centres the text horizontally in the band; showText then centres it vertically.
    const double inset = (box.w - textWidth(text)) / 2;
    showText(cr, text, {box.x + inset, box.y, box.w - 2 * inset, box.h}, scheme.bandText);
}

// Shape, title and band in one row: the thin banner strips.
void drawStrip(cairo_t* cr, const Advert& advert, const Scheme& scheme, int width, int height)
{
    // The margin is a tenth of the height, at least 2 pixels. For 800×40: m is 4, the part square
    // is 32×32 at (4,4), and the band text starts at 20 px within 240 px of width.
    const double m = std::max(2.0, height * 0.1);
    const Box part{m, m, height - 2 * m, height - 2 * m};
    PangoLayout* band = fittedText(cr, advert.band, height * 0.5, width * 0.3, height - 2 * m, false);
    // The band is as wide as its text plus 0.3 of the height on each side and sits at the right
    // margin; the title gets the room between part and band.
    const double bandWidth = textWidth(band) + height * 0.6;
    const Box bandBox{width - m - bandWidth, m, bandWidth, height - 2 * m};
    const double titleX = part.x + part.w + 2 * m;
    PangoLayout* title = fittedText(cr, advert.title, height * 0.55, bandBox.x - titleX - 2 * m, height - 2 * m, false);
    drawPart(cr, advert.shape, part);
    // The title box spans the full height, so showText centres the title on the strip's midline.
    showText(cr, title, {titleX, 0, bandBox.x - titleX, static_cast<double>(height)}, kWhite);
    priceBand(cr, band, scheme, bandBox);
    // Both layouts come from fittedText, so the caller releases them here.
    g_object_unref(title);
    g_object_unref(band);
}

// The part on the left, the wrapped title and the band under it on the right.
void drawPoster(cairo_t* cr, const Advert& advert, const Scheme& scheme, int width, int height)
{
    const double m = height * 0.07;
    // The part square is limited by the height less margins and by 40% of the width. For 480×270:
    // m is 18.9, side is min(232.2, 192) = 192, the title starts at x 248.7 with room 212.4, and
    // the band is 64.8 high.
    const double side = std::min(height - 2 * m, width * 0.4);
    const Box part{m, (height - side) / 2, side, side};
    const double x = part.x + side + 2 * m, room = width - x - m;
    const double bandHeight = height * 0.24;
    // The title wraps in the space above the band, 270 − 56.7 − 64.8 = 148.5 high in that example;
    // the band text may fill 60% of the band height and leaves 0.3 band heights of padding on each
    // side.
    PangoLayout* title = fittedText(cr, advert.title, height * 0.17, room, height - 3 * m - bandHeight, true);
    PangoLayout* band = fittedText(cr, advert.band, bandHeight * 0.6, room - bandHeight * 0.6, bandHeight, false);
    drawPart(cr, advert.shape, part);
    showText(cr, title, {x, m, room, height - 3 * m - bandHeight}, kWhite);
    // The band sits on the bottom margin, left-aligned with the title and only as wide as its text
    // plus padding.
    priceBand(cr, band, scheme, {x, height - m - bandHeight, textWidth(band) + bandHeight * 0.6, bandHeight});
    g_object_unref(title);
    g_object_unref(band);
}

}  // namespace

std::vector<std::uint8_t> drawAdvert(const Advert& advert, int width, int height)
{
    // RGB24 keeps each pixel as a 32-bit word with red, green and blue in the low three bytes and
    // the top byte unused.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    // The unsigned cast and the modulo map any int, negative ones included, to one of the four
    // schemes.
    const auto& scheme = kSchemes[static_cast<std::size_t>(advert.scheme) % std::size(kSchemes)];
    background(cr, scheme, width, height);
    // Five times wider than high counts as a strip: the 800×40 and 300×30 banners take the strip
    // layout, the 409×100 header and the 480×270 screens the poster.
    if (width >= 5 * height) drawStrip(cr, advert, scheme, width, height);
    else drawPoster(cr, advert, scheme, width, height);
    // The context is destroyed and the surface flushed before its pixels are read, so all drawing
    // has reached memory.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // Rows are addressed through the stride because cairo may pad a row beyond width × 4
        // bytes.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Shifting the native 32-bit word picks red, green and blue whatever the machine's
            // byte order.
            p[0] = static_cast<std::uint8_t>(row[x] >> 16);
            p[1] = static_cast<std::uint8_t>(row[x] >> 8);
            p[2] = static_cast<std::uint8_t>(row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return rgb;
}

std::vector<DemoScreen> demoScreens()
{
    struct Entry {
        int kind;
        const char* title;
        const char* target;
        Advert advert;
    };
    // Four announcements (kind 1) and three advertisements (kind 2), each with its title, its
    // target text and the advert to draw.
    const Entry entries[] = {
        {1,
         "Kampanyalı ürünler",
         "#KAMPANYA#",
         {"Fren Balatalarında Kış Kampanyası", "%20 indirim", PartShape::FrenDiski, 0}},
        {1, "Yeni gelen ürünler", "#YENİ#", {"Yeni Gelen Akü Çeşitleri", "Net 2.450,00 TL", PartShape::Aku, 2}},
        {1,
         "Fren sistemlerinde yeni stok",
         "FREN",
         {"Fren Disklerinde Yeni Stok", "Net 1.250,00 TL", PartShape::FrenDiski, 1}},
        {1,
         "Filtre çeşitlerimiz genişledi",
         "FILTRE",
         {"Yağ ve Hava Filtrelerinde Geniş Seçenek", "%15 indirim", PartShape::Filtre, 3}},
        {2, "Bahar kampanyası başladı", "#KAMPANYA#", {"Bahar Bakım Kampanyası", "%25 indirim", PartShape::Filtre, 0}},
        {2,
         "Yeni ürünlerimizi inceleyin",
         "#YENİ#",
         {"Yeni Ürünlerimizi İnceleyin", "Net 890,00 TL", PartShape::Amortisor, 3}},
        {2, "Amortisörlerde fırsat", "AMORTISOR", {"Amortisörlerde Fırsat", "%30 indirim", PartShape::Amortisor, 1}},
    };
    // Every screen is drawn at 480×270, which takes the poster layout, and encoded as JPEG with 85
    // as encodeJpeg's last argument.
    constexpr int kWidth = 480, kHeight = 270;
    std::vector<DemoScreen> screens;
    for (const auto& e : entries)
        screens.push_back(
            {e.kind, e.title, e.target, encodeJpeg(drawAdvert(e.advert, kWidth, kHeight).data(), kWidth, kHeight, 85)});
    return screens;
}

std::array<std::string, 3> demoBanners()
{
    const Advert header{"Kışa Hazır mısınız? Akü Kampanyası", "Net 1.890,00 TL", PartShape::Aku, 0};
    const Advert strip{"Fren Balatalarında Kış Kampanyası", "%20 indirim", PartShape::FrenDiski, 1};
    const Advert bottom{"Filtrelerde Net Fiyat", "Net 245,00 TL", PartShape::Filtre, 3};
    // The array follows the slot order of header, upper strip and bottom strip; only the last is
    // encoded as a bitmap.
    return {encodeGif(drawAdvert(header, 409, 100).data(), 409, 100),
            encodeGif(drawAdvert(strip, 800, 40).data(), 800, 40),
            encodeBmp(drawAdvert(bottom, 300, 30).data(), 300, 30)};
}

}  // namespace durnak::admin
