/*
 * Lays out simple business documents as A4 PDF pages with Cairo and Pango, and provides the money
 * and date formatting the reports use. Each PdfWriter call (heading, paragraph, fields, table,
 * space) only records a drawing step. finish() first settles the page orientation, since table()
 * marks the document landscape when a table fits portrait width at none of its type sizes. It then
 * replays every step on pages of that shape and returns the collected PDF bytes. State holds the
 * vertical cursor, the page number and the Cairo and Pango objects all steps share; fits() and
 * newPage() decide page breaks, and each page gets a footer with title, print time and page
 * number.
 */
#include "pdf/pdf_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

namespace durnak::server::pdf {

namespace {

// All lengths are PDF points. kMargin applies on all four sides, and kFooter is extra room kept
// free above the bottom margin.
constexpr double kPortraitWidth = 595.28;  // A4 in points
constexpr double kPortraitHeight = 841.89;
constexpr double kMargin = 40;
constexpr double kFooter = 30;
constexpr double kCellPad = 3;
constexpr double kTableFont = 8;
constexpr double kNarrowestText = 70;  // a text column is not squeezed below this unless it needs less
constexpr const char* kFont = "DejaVu Sans";

// The type sizes a table tries, first on portrait pages, then on landscape ones.
constexpr double kPortraitSizes[] = {kTableFont, 7.5, 7, 6.5, 6};
// Landscape gives more width and also tries further sizes, down to 4 points, before giving up.
constexpr double kLandscapeSizes[] = {kTableFont, 7.5, 7, 6.5, 6, 5.5, 5, 4.5, 4};

// Cairo's write callback appends each chunk of PDF output to the string passed as closure,
// State::bytes, and never reports an error.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

std::string formatMoney(double amount)
{
    // Rounds to whole kuruş before splitting. 1234567.891 becomes 123456789 kuruş, whole part
    // 1234567, dots at positions 4 then 1 give 1.234.567, and the result is 1.234.567,89. -0.004
    // rounds to 0 and prints 0,00 with no sign; infinities and NaN print as -.
    if (!std::isfinite(amount)) return "-";
    const long long kurus = std::llround(amount * 100);
    const bool negative = kurus < 0;
    // Negating in unsigned arithmetic keeps even the most negative long long representable.
    const unsigned long long abs = negative ? 0ull - static_cast<unsigned long long>(kurus) : kurus;
    std::string whole = std::to_string(abs / 100);
    // Inserting from the right end leftwards leaves the positions still to visit unchanged.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3) whole.insert(static_cast<std::size_t>(i), ".");
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02llu", abs % 100);
    return (negative ? "-" : "") + whole + "," + frac;
}

std::string formatDate(std::string_view stored)
{
    // Text starting YYYY-MM-DD becomes DD.MM.YYYY and drops anything after the date; shorter or
    // differently shaped text is returned as it is.
    if (stored.size() < 10 || stored[4] != '-' || stored[7] != '-') return std::string(stored);
    return std::string(stored.substr(8, 2)) + "." + std::string(stored.substr(5, 2)) + "." +
           std::string(stored.substr(0, 4));
}

namespace {

// What a column needs at one type size: the width of its widest content on one line, and the
// least it can take (codes and amounts whole; text and captions down to their widest word).
struct ColumnNeed {
    double natural = 0, least = 0;
};

// Column widths that fill `width`, or nothing when the columns cannot have their least there.
std::optional<std::vector<double>> fitWidths(const std::vector<ColumnNeed>& needs, double width)
{
    double natural = 0, least = 0;
    for (const auto& n : needs) {
        natural += n.natural;
        least += n.least;
    }
    // The tolerance keeps rounding in the summed needs from rejecting an exact fit. When every
    // natural width is zero, the columns share the width equally.
    if (least > width + 1e-6) return std::nullopt;
    std::vector<double> widths;
    if (natural <= width) {
        // Everything on one line; the rest of the page is shared in proportion.
        for (const auto& n : needs) widths.push_back(natural > 0 ? n.natural * width / natural : width / needs.size());
        return widths;
    }
    // Wrapping columns give up part of what they would like, in proportion to it.
    const double spare = width - least, wanted = natural - least;
    // Example: naturals 100 and 300, leasts 50 and 100, width 300. spare is 150 of a wanted 250,
    // so each column gets 60 percent of its extra, giving widths 80 and 220, which fill the width
    // exactly.
    for (const auto& n : needs) widths.push_back(n.least + (n.natural - n.least) * spare / wanted);
    return widths;
}

} // namespace

struct PdfWriter::State {
    std::string title;
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoContext* context = nullptr;
    // Top of the next block, in points from the page top; each new page resets it to the margin.
    double y = kMargin;
    int page = 1;
    // Set once by the constructor, so every footer of a document shows the same time.
    std::string printed;
    double pageWidth = kPortraitWidth, pageHeight = kPortraitHeight;
    // Drawing waits for finish(): a table too wide for portrait pages turns every page.
    std::vector<std::function<void(State&)>> steps;
    bool wantsLandscape = false;

    double contentWidth() const { return pageWidth - 2 * kMargin; }
    bool landscape() const { return pageWidth > pageHeight; }

    // Width -1 lays the text out on one line, unbroken.
    PangoLayout* layout(std::string_view text, double size, bool bold, double width, PangoAlignment align)
    {
        // The caller owns the returned layout and must g_object_unref it. Pango takes sizes and
        // widths in PANGO_SCALE units, hence the scaling.
        PangoLayout* l = pango_layout_new(context);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kFont);
        pango_font_description_set_size(font, static_cast<int>(size * PANGO_SCALE));
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(l, font);
        pango_font_description_free(font);
        pango_layout_set_width(l, width < 0 ? -1 : static_cast<int>(width * PANGO_SCALE));
        // Lines break between words only; a word is never cut.
        pango_layout_set_wrap(l, PANGO_WRAP_WORD);
        pango_layout_set_alignment(l, align);
        pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
        return l;
    }

    // Logical height of all laid-out lines, in points.
    double height(PangoLayout* l)
    {
        int w = 0, h = 0;
        pango_layout_get_size(l, &w, &h);
        return static_cast<double>(h) / PANGO_SCALE;
    }

    // The width of the text on one unbroken line.
    double naturalWidth(std::string_view text, double size, bool bold)
    {
        if (text.empty()) return 0;
        PangoLayout* l = layout(text, size, bold, -1, PANGO_ALIGN_LEFT);
        PangoRectangle ink{}, logical{};
        pango_layout_get_extents(l, &ink, &logical);
        g_object_unref(l);
        // The ink may reach past the advance (bold overhangs); take whichever is wider.
        const int right = std::max(logical.x + logical.width, ink.x + ink.width);
        // Measured from the leftmost of the origin and the logical and ink edges, so a glyph
        // starting left of the origin adds its overhang.
        return static_cast<double>(right - std::min(0, std::min(logical.x, ink.x))) / PANGO_SCALE;
    }

    // The widest single word of the text: the least a wrapping column can take.
    double widestWord(std::string_view text, double size, bool bold)
    {
        double widest = 0;
        std::size_t from = 0;
        // Splits on single spaces; runs of spaces give empty pieces, which are skipped.
        while (from < text.size()) {
            std::size_t to = text.find(' ', from);
            if (to == std::string_view::npos) to = text.size();
            if (to > from) widest = std::max(widest, naturalWidth(text.substr(from, to - from), size, bold));
            from = to + 1;
        }
        return widest;
    }

    void draw(PangoLayout* l, double x, double top)
    {
        cairo_move_to(cr, x, top);
        pango_cairo_show_layout(cr, l);
    }

    void footer()
    {
        PangoLayout* l = layout(title + "  ·  " + printed + "  ·  Sayfa " + std::to_string(page), 7, false,
                                contentWidth(), PANGO_ALIGN_RIGHT);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        // The footer sits at the top of the bottom margin, below the kFooter band that fits()
        // keeps free.
        draw(l, kMargin, pageHeight - kMargin);
        cairo_set_source_rgb(cr, 0, 0, 0);
        g_object_unref(l);
    }

    void newPage()
    {
        // The footer goes on before cairo_show_page so that it lands on the page being closed;
        // finish() draws the last page's footer.
        footer();
        cairo_show_page(cr);
        ++page;
        y = kMargin;
    }

    // A block of height h fits when its bottom stays above the footer band.
    bool fits(double h) const { return y + h <= pageHeight - kMargin - kFooter; }

    using Rows = std::vector<std::vector<std::string>>;

    static std::string_view cellOf(const std::vector<std::string>& cells, std::size_t i)
    {
        // A row shorter than the column list reads its missing cells as empty.
        return i < cells.size() ? std::string_view(cells[i]) : std::string_view();
    }

    struct TableFit {
        double size = kTableFont;
        std::vector<double> widths;
    };

    // What each column needs at type `size`.
    std::vector<ColumnNeed> columnNeeds(const std::vector<Column>& columns, const Rows& rows,
                                        const std::vector<std::string>& totals, double size)
    {
        std::vector<ColumnNeed> needs(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto& n = needs[i];
            // Code and Number cells never wrap, so their least width is their full width; only
            // Text cells and captions may shrink to their widest word.
            const bool whole = columns[i].kind != Cell::Text;
            auto take = [&](std::string_view text, bool bold) {
                const double natural = naturalWidth(text, size, bold);
                n.natural = std::max(n.natural, natural);
                n.least = std::max(n.least, whole ? natural : widestWord(text, size, bold));
            };
            // A caption wraps between its words like text.
            n.natural = std::max(n.natural, naturalWidth(columns[i].caption, size, true));
            n.least = std::max(n.least, widestWord(columns[i].caption, size, true));
            for (const auto& row : rows) take(cellOf(row, i), false);
            if (!totals.empty()) take(cellOf(totals, i), true);
            // A Text column keeps at least 70 points at the base size, scaled with the type, so
            // 52.5 at size 6, unless its content needs less.
            if (!whole) n.least = std::max(n.least, std::min(n.natural, kNarrowestText * size / kTableFont));
            // Half a point against rounding between measuring and drawing.
            n.natural += 2 * kCellPad + 0.5;
            n.least += 2 * kCellPad + 0.5;
        }
        return needs;
    }

    // The largest type at which the columns fit the page width, with their widths; nothing
    // when even the smallest type does not fit.
    std::optional<TableFit> fitTable(const std::vector<Column>& columns, const Rows& rows,
                                     const std::vector<std::string>& totals, bool onLandscape)
    {
        // Landscape content width is the portrait height less margins, 761.89 points against
        // 515.28 on portrait.
        const double width = (onLandscape ? kPortraitHeight : kPortraitWidth) - 2 * kMargin;
        const auto sizes =
            onLandscape ? std::span<const double>(kLandscapeSizes) : std::span<const double>(kPortraitSizes);
        // Sizes run from largest down, so the first one that fits is the largest that fits.
        for (double size : sizes)
            if (auto widths = fitWidths(columnNeeds(columns, rows, totals, size), width))
                return TableFit{size, std::move(*widths)};
        return std::nullopt;
    }

    void drawTable(const std::vector<Column>& columns, const Rows& rows, const std::vector<std::string>& totals)
    {
        auto& s = *this;
        // Fitting is redone here against the final orientation. A table that fits portrait still
        // gets the wider landscape columns when another table turned the document.
        auto fit = fitTable(columns, rows, totals, landscape());
        if (!fit) {
            // Beyond the smallest type: as narrow as the cells allow, running past the margin.
            fit = TableFit{kLandscapeSizes[std::size(kLandscapeSizes) - 1], {}};
            for (const auto& n : columnNeeds(columns, rows, totals, fit->size)) fit->widths.push_back(n.least);
        }
        const double size = fit->size;
        const std::vector<double>& widths = fit->widths;
        // The laid-out cells of one row and the row's height.
        auto layRow = [&](const std::vector<std::string>& cells, bool bold, bool captions, double& h) {
            std::vector<PangoLayout*> layouts;
            h = 0;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const bool right = columns[i].kind == Cell::Number;
                // Captions always wrap, and so do Text cells; Code and Number cells are laid out
                // unbroken at width -1.
                const bool wraps = captions || columns[i].kind == Cell::Text;
                PangoLayout* l = s.layout(cellOf(cells, i), size, bold, wraps ? widths[i] - 2 * kCellPad : -1,
                                          right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
                h = std::max(h, s.height(l));
                layouts.push_back(l);
            }
            h += 2 * kCellPad;
            return layouts;
        };
        // Measures a row without drawing it, for the look-ahead before the totals.
        auto rowHeight = [&](const std::vector<std::string>& cells, bool bold) {
            double h = 0;
            for (auto* l : layRow(cells, bold, false, h)) g_object_unref(l);
            return h;
        };
        // One row of cells; returns false (drawing nothing) when it does not fit on the page.
        auto drawRow = [&](const std::vector<std::string>& cells, bool bold, bool shade, bool force, bool captions) {
            double h = 0;
            std::vector<PangoLayout*> layouts = layRow(cells, bold, captions, h);
            // force draws even past the bottom. It is used right after a new page, so that a row
            // taller than the free page is drawn instead of starting page after page.
            const bool fits = force || s.fits(h);
            if (fits) {
                double total = 0;
                for (double w : widths) total += w;
                if (shade) {
                    cairo_set_source_rgb(s.cr, 0.90, 0.93, 0.97);
                    cairo_rectangle(s.cr, kMargin, s.y, total, h);
                    cairo_fill(s.cr);
                    cairo_set_source_rgb(s.cr, 0, 0, 0);
                }
                double x = kMargin;
                for (std::size_t i = 0; i < layouts.size(); ++i) {
                    double left = x + kCellPad;
                    // A wrapped layout aligns itself within its width, but an unbroken one has no
                    // width to align in, so its left edge is computed from its own width.
                    if (columns[i].kind == Cell::Number && pango_layout_get_width(layouts[i]) < 0) {
                        // An unbroken amount stands against the cell's right edge.
                        int w = 0, unused = 0;
                        pango_layout_get_size(layouts[i], &w, &unused);
                        left = x + widths[i] - kCellPad - static_cast<double>(w) / PANGO_SCALE;
                    }
                    s.draw(layouts[i], left, s.y + kCellPad);
                    x += widths[i];
                }
                s.y += h;
            }
            for (auto* l : layouts) g_object_unref(l);
            return fits;
        };
        std::vector<std::string> captions;
        for (const auto& c : columns) captions.push_back(c.caption);
        auto header = [&] {
            if (!drawRow(captions, true, true, false, true)) {
                // The caption row repeats at the top of every page the table continues on.
                s.newPage();
                drawRow(captions, true, true, true, true);
            }
        };

        header();
        // A total never stands alone on a page: the last rows go over with it when they and
        // the total do not fit where they are.
        constexpr double kTotalsRule = 2;
        // With totals, up to the last two rows are kept with them.
        const std::size_t keptWithTotals = totals.empty() ? 0 : std::min<std::size_t>(2, rows.size());
        std::size_t rowsOnPage = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            bool breakHere = false;
            // Checked once, at the first kept row, and only when rows of this table already stand
            // on the page, since a break right after a header would gain nothing. With 10 rows, at
            // row 8 the rows 8 and 9, the rule and the totals row must all fit, or the page breaks
            // before row 8.
            if (keptWithTotals > 0 && r == rows.size() - keptWithTotals && rowsOnPage > 0) {
                double rest = kTotalsRule + rowHeight(totals, true);
                for (std::size_t k = r; k < rows.size(); ++k) rest += rowHeight(rows[k], false);
                breakHere = !s.fits(rest);
            }
            // A row that does not fit moves to a new page under a repeated header and is forced
            // there.
            if (breakHere || !drawRow(rows[r], false, false, false, false)) {
                s.newPage();
                header();
                drawRow(rows[r], false, false, true, false);
                rowsOnPage = 0;
            }
            ++rowsOnPage;
        }
        if (!totals.empty()) {
            // With under 20 points left, the totals start a new page with the caption row above
            // them.
            if (!s.fits(20)) {
                s.newPage();
                header();
            }
            double total = 0;
            for (double w : widths) total += w;
            cairo_set_line_width(s.cr, 0.6);
            // The rule is 0.6 points thick, drawn 1 point below the last row across the table's
            // full width, within the 2 points kTotalsRule adds.
            cairo_move_to(s.cr, kMargin, s.y + 1);
            cairo_line_to(s.cr, kMargin + total, s.y + 1);
            cairo_stroke(s.cr);
            s.y += kTotalsRule;
            drawRow(totals, true, false, true, false);
        }
        // Gap after each table, before the next step.
        s.y += 8;
    }
};

PdfWriter::PdfWriter(std::string title) : state_(std::make_unique<State>())
{
    state_->title = std::move(title);
    // The surface sends its output into state_->bytes through appendBytes and starts portrait;
    // finish() resizes it when a table needs landscape.
    state_->surface = cairo_pdf_surface_create_for_stream(appendBytes, &state_->bytes, kPortraitWidth, kPortraitHeight);
    cairo_pdf_surface_set_metadata(state_->surface, CAIRO_PDF_METADATA_TITLE, state_->title.c_str());
    cairo_pdf_surface_set_metadata(state_->surface, CAIRO_PDF_METADATA_CREATOR, "Durnak B2B");
    state_->cr = cairo_create(state_->surface);
    // cairo_create reports failure through the context's status rather than a null pointer, so the
    // status is what shows a failed start.
    if (cairo_status(state_->cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo: cannot start a PDF");
    // Unhinted metrics: text widths scale with the type size, so a smaller type fits as measured.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(state_->cr, options);
    cairo_font_options_destroy(options);
    state_->context = pango_cairo_create_context(state_->cr);
    // Unrounded glyph positions keep drawn widths equal to the widths measured for fitting.
    pango_context_set_round_glyph_positions(state_->context, FALSE);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The print stamp is local day, month, year, hours and minutes, as the footer shows it.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    state_->printed = text;
}

PdfWriter::~PdfWriter()
{
    // Frees only what finish() has not already destroyed and set to null.
    if (state_->context) g_object_unref(state_->context);
    if (state_->cr) cairo_destroy(state_->cr);
    if (state_->surface) cairo_surface_destroy(state_->surface);
}

void PdfWriter::heading(std::string_view text)
{
    // The text is copied into the step, because the caller's string_view may be gone by the time
    // finish() runs.
    state_->steps.push_back([text = std::string(text)](State& s) {
        PangoLayout* l = s.layout(text, 15, true, s.contentWidth(), PANGO_ALIGN_LEFT);
        const double h = s.height(l);
        // 20 points more than the heading itself must fit, so a heading is not left at a page
        // bottom with nothing under it.
        if (!s.fits(h + 20)) s.newPage();
        cairo_set_source_rgb(s.cr, 0.10, 0.35, 0.66);
        s.draw(l, kMargin, s.y);
        cairo_set_source_rgb(s.cr, 0, 0, 0);
        g_object_unref(l);
        s.y += h + 8;
    });
}

void PdfWriter::paragraph(std::string_view text, bool bold)
{
    state_->steps.push_back([text = std::string(text), bold](State& s) {
        PangoLayout* l = s.layout(text, 9, bold, s.contentWidth(), PANGO_ALIGN_LEFT);
        const double h = s.height(l);
        if (!s.fits(h)) s.newPage();
        s.draw(l, kMargin, s.y);
        g_object_unref(l);
        s.y += h + 4;
    });
}

void PdfWriter::fields(const std::vector<std::pair<std::string, std::string>>& rows)
{
    state_->steps.push_back([rows](State& s) {
        // Labels take a 130-point column and wrap within 124 points; values wrap in the rest of
        // the content width, and each row is as tall as the taller of the two.
        constexpr double kLabel = 130;
        for (const auto& [label, value] : rows) {
            PangoLayout* l = s.layout(label, 9, true, kLabel - 6, PANGO_ALIGN_LEFT);
            PangoLayout* v = s.layout(value, 9, false, s.contentWidth() - kLabel, PANGO_ALIGN_LEFT);
            const double h = std::max(s.height(l), s.height(v));
            if (!s.fits(h)) s.newPage();
            s.draw(l, kMargin, s.y);
            s.draw(v, kMargin + kLabel, s.y);
            g_object_unref(l);
            g_object_unref(v);
            s.y += h + 2;
        }
        s.y += 4;
    });
}

void PdfWriter::table(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows,
                      const std::vector<std::string>& totals)
{
    // Measured now, before anything is drawn: a single table that fits portrait width at no size
    // turns the whole document landscape.
    if (!state_->fitTable(columns, rows, totals, false)) state_->wantsLandscape = true;
    // Columns, rows and totals are copied into the step, which runs only in finish().
    state_->steps.push_back([columns, rows, totals](State& s) { s.drawTable(columns, rows, totals); });
}

void PdfWriter::space(double points)
{
    // Only moves the cursor; it checks no room, and the next step checks its own.
    state_->steps.push_back([points](State& s) { s.y += points; });
}

std::string PdfWriter::finish()
{
    auto& s = *state_;
    // The orientation is set before any step draws, so the first page is landscape as well.
    if (s.wantsLandscape) {
        s.pageWidth = kPortraitHeight;
        s.pageHeight = kPortraitWidth;
        cairo_pdf_surface_set_size(s.surface, s.pageWidth, s.pageHeight);
    }
    for (auto& step : s.steps) step(s);
    // The last page gets its footer here, since newPage() only adds footers to the pages it
    // closes.
    s.footer();
    cairo_show_page(s.cr);
    cairo_destroy(s.cr);
    s.cr = nullptr;
    // Finishing the surface flushes the remaining output through appendBytes into bytes before the
    // status is read.
    cairo_surface_finish(s.surface);
    const auto status = cairo_surface_status(s.surface);
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cairo: ") + cairo_status_to_string(status));
    // The bytes are moved out. The writer then holds no Cairo objects, so the destructor frees
    // only the Pango context.
    return std::move(s.bytes);
}

} // namespace durnak::server::pdf
