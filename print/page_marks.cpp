/*
 * Writes the page numbers and the page header of one page onto a printer canvas, once per label
 * column on a label printer or once per page on a sheet printer. Both passes build a Columns from
 * the global settings and the print engine, skip the columns whose number is 0 or less, and align
 * their text or object inside each column's W by H box. A number goes through the filter, then
 * becomes text by style, then may get the production mark in front. The globals must be set before
 * a pass, and the passes also write to the engine: the last mark text and the header record
 * number.
 */
#include "print/page_marks.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "document/page_header_objects.h"
#include "platform/gdi/canvas.h"
#include "platform/text/ui_text.h"
#include "print/page_header.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/printer/printer_renderer.h"
#include "render/style.h"

#include <cmath>

namespace kv {

namespace {

// Drops the fraction and keeps the result inside int32_t, since casting a double outside that
// range is undefined behaviour. NaN and the infinities give 0, and 3e9 gives INT32_MAX.
int32_t trunc32(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::trunc(v);
    return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
}

// The column boxes shared by the number and header passes, in printer units.
struct Columns {
    int32_t count = 1;
    int32_t W = 0, H = 0, G = 0;
    int32_t hc = 0, vc = 0, hgc = 0;

    // Takes the sizes from the globals as they stand at construction. A label printer gets a box
    // of the label's size for each column, from millimetres; a sheet printer keeps one box of the
    // paper's size, where the engine's 2100 becomes 21000 hundredths of a millimetre.
    Columns()
    {
        const PrintSettings& ps = g_print_settings;
        const PrintEngine& e = g_print_engine;
        double w = 0, h = 0;
        if (ps.printer_kind == 1) {
            count = ps.printer_columns < 1 ? 1 : ps.printer_columns;
            w = std::trunc(double(g_page_setup.width) * 100);
            h = std::trunc(double(g_page_setup.height) * 100);
        } else {
            w = double(e.paper_width) * 10;
            h = double(e.paper_height) * 10;
        }
        // The sides are exchanged before the conversion, so W and H already describe the turned
        // page and the passes need no landscape case.
        if (e.landscape == 1)
            std::swap(w, h);
        W = to_printer_dots(float(w));
        H = to_printer_dots(float(h));
        G = to_printer_dots(float(std::trunc(double(ps.horizontal_gap) * 100)));
        hc = to_printer_dots(e.horizontal_correction);
        vc = to_printer_dots(e.vertical_correction);
        hgc = to_printer_dots(e.horizontal_gap_correction);
    }
    // The number of column i of page p; 0 or less: no label stands there.
    int64_t number(int32_t page, int32_t i) const
    {
        if (g_print_settings.printer_kind != 1)
            return page;
        const int32_t start = g_print_engine.start_position < 1 ? 1 : g_print_engine.start_position;
        // With 3 columns and start position 2, page 1 gives 0, 1, 2 and page 2 gives 3, 4, 5. The
        // product is taken in 64 bits so that a high page number does not overflow it.
        return int64_t(count) * (page - 1) + i - (start - 1);
    }
    // The left edge of column i, counted from 1. When mirrored, column 1 is the rightmost: of 3
    // columns it starts at 2 * (W + G). The gap correction adds up over the columns, 0, 1, 3 and 6
    // times hgc for columns 1 to 4, while hc shifts all of them equally.
    int32_t x0(int32_t i) const
    {
        const double first = g_print_settings.mirror ? double(count - i) * (W + G) : double(i - 1) * (W + G);
        return trunc32(first + hc + double(i - 1) * i / 2 * hgc);
    }
    // The correction grows with the column: column 1 is already shifted by vc, column 3 by three
    // times as much.
    int32_t y0(int32_t i) const { return trunc32(double(i) * vc); }
};

// Cuts the margin to whole hundredths of a millimetre before converting it: 1.239 mm counts as
// 123.
int32_t margin(float mm) { return to_printer_dots(float(std::trunc(double(mm) * 100))); }

} // namespace

// Counts in base 26 without a zero digit, from the last letter forward, which is why 1 comes off
// before each remainder and division. For v = 27, n is 28: 27 % 26 = 1 gives B, then n = 1 gives
// A, so "AB". A negative v gives an empty text. The unsigned sum keeps INT64_MAX from overflowing.
std::string number_to_letters(int64_t v)
{
    if (v < 0)
        return {};
    std::string s;
    for (uint64_t n = uint64_t(v) + 1; n > 0; n = (n - 1) / 26)
        s.insert(s.begin(), char('A' + (n - 1) % 26));
    return s;
}

// Reads the digits from the ones place upward and puts each piece in front of the text so far. A
// leading one is kept, so 10 reads 一十; page_number_text shortens it.
std::string chinese_numeral(int64_t h, bool capital)
{
    static const char* const digits[2][10] = {{"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"},
                                              {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"}};
    // Indexed by place less one: place 4 takes 万, place 8 takes 亿 and place 12 takes 万 again.
    // Twelve units and the ones place make thirteen digits, the limit checked below.
    static const char* const units[2][12] = {{"十", "百", "千", "万", "十", "百", "千", "亿", "十", "百", "千", "万"},
                                             {"拾", "佰", "仟", "万", "拾", "佰", "仟", "亿", "拾", "佰", "仟", "万"}};
    // INT64_MIN cannot be negated, so INT64_MAX is used for it; both are past the limit and read
    // as overflow.
    if (h < 0)
        return "负" + chinese_numeral(h == INT64_MIN ? INT64_MAX : -h, capital);
    if (h > 9999999999999LL)
        return "溢出";
    if (h == 0)
        return "零";
    const int c = capital ? 1 : 0;
    int d[13] = {};
    int n = 0;
    for (int64_t v = h; v > 0; v /= 10)
        d[n++] = int(v % 10);
    auto lowest_nonzero = [&](int from, int to) {
        for (int p = from; p <= to && p < n; ++p)
            if (d[p] != 0)
                return p;
        return -1;
    };
    const int low_wan = lowest_nonzero(4, 7), low_yi = lowest_nonzero(8, 12);
    std::string s;
    bool below = false, zero = false;
    for (int p = 0; p < n; ++p) {
        if (d[p] == 0) {
            // A zero counts only when a nonzero digit lies below it, so trailing zeros stay silent
            // and a run of zeros is read once.
            zero = zero || below;
            continue;
        }
        std::string piece = digits[c][d[p]];
        if (p > 0)
            piece += units[c][p - 1];
        // The group word follows the lowest nonzero digit of places 4 to 7. At place 4 the unit is
        // already 万; above it the word is added, so 100000 reads 一十 and then 万. Places 8 to 12 do
        // the same with 亿.
        if (p > 4 && p == low_wan)
            piece += "万";
        if (p > 8 && p == low_yi)
            piece += "亿";
        // The zero goes after the unit and group word because the digits below are already in s:
        // 1000001 gives 一百, 万, 零 in front of 一.
        if (zero)
            piece += "零";
        zero = false;
        below = true;
        s = piece + s;
    }
    return s;
}

std::string page_number_text(int32_t n)
{
    const PrintSettings& ps = g_print_settings;
    if (ps.page_numbers_on == 0)
        return {};
    const PageNumberSettings& pn = ps.page_numbers;
    const int64_t h = int64_t(n) + pn.start_number - 1;
    std::string number;
    switch (pn.number_style) {
    case STYLE_DIGITS: number = std::to_string(h); break;
    case STYLE_DASHED: number = " - " + std::to_string(h) + " - "; break;
    case STYLE_LOWER_LETTERS:
        // Letters start from 0, so number 1 is passed as 0 and gives "a". A number of 0 or less
        // gives no letters.
        number = number_to_letters(h - 1);
        for (char& ch : number)
            ch = char(ch - 'A' + 'a');
        break;
    case STYLE_UPPER_LETTERS: number = number_to_letters(h - 1); break;
    case STYLE_CHINESE:
    case STYLE_CHINESE_CAPITAL: {
        const bool capital = pn.number_style == STYLE_CHINESE_CAPITAL;
        number = chinese_numeral(h, capital);
        // 10 to 19 read 十, 十一 ... without the leading one.
        const std::string one = capital ? "壹" : "一";
        if (h >= 10 && h <= 19 && number.compare(0, one.size(), one) == 0)
            number.erase(0, one.size());
        number = text::ui_text(number);
        break;
    }
    // An unknown style leaves the number empty; the prefix and suffix are still written.
    default: break;
    }
    // Hiding the number takes effect only together with the production mark, and it leaves the
    // prefix and suffix in place.
    if (pn.production_mark_on && pn.hide_number)
        number.clear();
    return pn.prefix + number + pn.suffix;
}

bool page_number_wanted(int64_t t, int32_t filter)
{
    if (filter == FILTER_ODD)
        return t % 2 != 0;
    if (filter == FILTER_EVEN)
        return t % 2 == 0;
    // A positive filter writes the first number and then every filter-th one: 3 gives 1, 4, 7.
    // Zero and the other negative values fall through and write everything.
    if (filter > 0)
        return t == 1 || (t - 1) % filter == 0;
    return true;
}

void draw_page_numbers(PrinterSurface& target, int32_t page)
{
    const PrintSettings& ps = g_print_settings;
    if (ps.page_numbers_on != 1)
        return;
    const PageNumberSettings& pn = ps.page_numbers;
    PrintEngine& e = g_print_engine;
    const Columns cols;
    const int32_t m1 = margin(pn.top_margin), m2 = margin(pn.left_margin);
    gdi::Canvas& c = target.canvas();
    gdi::Font font = render::canvas_font(pn.font, printer_unit_scale());
    c.set_text_colour(static_cast<gdi::Rgb>(pn.colour) & 0xFFFFFF);
    c.set_text_background(gdi::kNoColour);
    for (int32_t i = 1; i <= cols.count; ++i) {
        const int64_t n = cols.number(page, i);
        // The filter sees the label's own count, before start_number is added. With a start of 10,
        // the odd filter keeps labels 1 and 3, which read 10 and 12.
        if (n <= 0 || !page_number_wanted(n, pn.page_filter))
            continue;
        std::string text = page_number_text(static_cast<int32_t>(n));
        if (pn.production_mark_on) {
            // An empty last mark takes the first one's text, and the engine keeps it for the
            // columns and pages that follow.
            if (!e.first_mark_text.empty() && e.last_mark_text.empty())
                e.last_mark_text = e.first_mark_text;
            text = e.first_mark_text + pn.connector + e.last_mark_text + "   " + text;
        }
        // The text is measured level, because the previous column may have left the font turned;
        // tw and th are the lengths along and across the line.
        font.escapement = 0;
        c.set_font(font);
        const gdi::Size size = c.text_extent(text);
        const int32_t tw = size.cx, th = size.cy;
        const int32_t X0 = cols.x0(i), Y0 = cols.y0(i), W = cols.W, H = cols.H;
        int32_t x = 0, y = 0;
        const bool start = pn.alignment == ALIGN_START || pn.alignment == ALIGN_CUSTOM;
        switch (pn.position) {
        case NUMBER_LEFT:
        case NUMBER_RIGHT: {
            const bool left = pn.position == NUMBER_LEFT;
            // Escapement is in tenths of a degree. At 900 the text runs up the page, so y is its
            // lower end and start alignment adds tw; at 2700 it runs down from y. On the sides m1
            // is the distance from the edge and m2 shifts along it, even when centred.
            font.escapement = left ? 900 : 2700;
            x = left ? X0 + m1 : X0 + W - m1;
            if (start)
                y = left ? Y0 + m2 + tw : Y0 + m2;
            else if (pn.alignment == ALIGN_CENTRE)
                y = left ? Y0 + (H + tw) / 2 - m2 : Y0 + (H - tw) / 2 - m2;
            else
                y = left ? Y0 + H - m2 : Y0 + H - tw - m2;
            break;
        }
        default:
            y = pn.position == NUMBER_TOP ? Y0 + m1 : Y0 + H - m1 - th;
            x = start ? X0 + m2 : pn.alignment == ALIGN_CENTRE ? X0 + (W - tw) / 2 : X0 + W - m2 - tw;
            break;
        }
        c.set_font(font);
        c.text_out(x, y, text);
    }
}

// Answers 0 only when the named header object is not found, and stops there; a header that is
// switched off answers 1.
int32_t draw_page_header(PrinterSurface& target, int32_t page)
{
    const PrintSettings& ps = g_print_settings;
    if (!PageHeaderObjects::is_on(ps))
        return 1;
    const PageHeaderSettings& ph = ps.page_header;
    PrintEngine& e = g_print_engine;
    const Columns cols;
    const int32_t m1 = margin(ph.top_margin), m2 = margin(ph.left_margin);
    gdi::Canvas& c = target.canvas();
    for (int32_t i = 1; i <= cols.count; ++i) {
        const int64_t n = cols.number(page, i);
        if (n <= 0)
            continue;
        const int32_t X0 = cols.x0(i), Y0 = cols.y0(i);
        int32_t w = 0, h = 0, idx = 0;
        if (PageHeaderObjects::shows_object(ps)) {
            idx = find_object_by_name(ph.object_name);
            if (idx == 0)
                return 0;
            // Set before the object is drawn, and left at the last column that got a header. A
            // text header does not touch it.
            e.header_record_number = static_cast<int32_t>(n);
            const ShapeRecord& s = g_objects[idx].shape;
            // The size is the span between the first two corners; a shape with fewer than two
            // counts as 0 by 0 and is still placed.
            const float ow = s.corners.size() >= 2 ? s.corners[1].x - s.corners[0].x : 0.0f;
            const float oh = s.corners.size() >= 2 ? s.corners[1].y - s.corners[0].y : 0.0f;
            w = to_printer_dots(float(std::trunc(ow)));
            h = to_printer_dots(float(std::trunc(oh)));
        } else if (PageHeaderObjects::shows_file(ps)) {
            e.header_record_number = static_cast<int32_t>(n);
            w = to_printer_dots(float(std::trunc(header_objects_width())));
            h = to_printer_dots(float(std::trunc(header_objects_height())));
        } else {
            c.set_font(render::canvas_font(ph.font, printer_unit_scale()));
            c.set_text_colour(static_cast<gdi::Rgb>(ph.colour) & 0xFFFFFF);
            c.set_text_background(gdi::kNoColour);
            const gdi::Size size = c.text_extent(ph.text);
            w = size.cx;
            h = size.cy;
        }
        // Position 1 is the bottom edge, and other values mean the top. Alignments other than
        // centre and end start from the left margin.
        const int32_t y = ph.position == 1 ? Y0 + cols.H - m1 - h : Y0 + m1;
        const int32_t x = ph.alignment == ALIGN_CENTRE ? X0 + (cols.W - w) / 2
                          : ph.alignment == ALIGN_END  ? X0 + cols.W - m2 - w
                                                       : X0 + m2;
        // A hidden or empty header object draws nothing here; the other columns still get theirs.
        if (PageHeaderObjects::shows_object(ps))
            g_printer_frames.draw_object_on_printer(target, idx, float(x), float(y));
        else if (PageHeaderObjects::shows_file(ps))
            g_printer_frames.draw_header_objects_on_printer(target, float(x), float(y));
        else
            c.text_out(x, y, ph.text);
    }
    return 1;
}

} // namespace kv
