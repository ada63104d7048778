#include "render/text_draw.h"

#include "document/globals.h"
#include "platform/text/encoding.h"
#include "render/date_time.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/multicolor.h"
#include "render/text_chars.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace kv::render {

namespace {

std::string detail_face(const FontDetail& d, const std::string& fallback)
{
    std::string bytes;
    for (std::uint8_t b : d.face_bytes) {
        if (b == 0)
            break;
        bytes.push_back(static_cast<char>(b));
        if (bytes.size() >= 32)
            break;
    }
    if (bytes.empty())
        return fallback;
    return kv::text::is_valid_utf8(bytes) ? bytes : kv::text::gbk_to_utf8(bytes);
}

int escapement_for(int rotation)
{
    // Rotation is clockwise on screen, the escapement counter-clockwise.
    const int r = ((rotation % 360) + 360) % 360;
    return (3600 - r * 10) % 3600;
}

} // namespace

gdi::Canvas& screen_context()
{
    // Kept for the whole run, like the screen it stands for.
    static gdi::ImageCanvas* canvas = new gdi::ImageCanvas(1, 1);
    const int dpi = gdi::screen_dpi();
    if (canvas->mapping().dpi_x != dpi || canvas->mapping().unit != gdi::MapUnit::mm100)
        canvas->set_mm100_mapping(dpi, dpi);
    return *canvas;
}

gdi::Font text_object_font(const FontProps& font, int width, int height, const FontDetail& detail,
                           const UnitScale& units)
{
    gdi::Font f;
    f.face = detail_face(detail, font.face);
    if (height != 0) {
        f.height = height;
    } else {
        const double em = font.size * 2540.0 / 72.0;
        f.height = -std::max(1, units.pixels ? mm100_to_pixels(em, units.dpi) : static_cast<int>(std::lround(em)));
    }
    f.width = std::max(0, width);
    f.weight = font.bold ? 700 : 400;
    f.italic = font.italic;
    f.underline = font.underline;
    f.strikeout = font.strikeout;
    f.escapement = 0;
    return f;
}

int spaced_text_width(gdi::Canvas& c, const std::string& text, int spacing, int extra)
{
    long long w = 0;
    long long chars = 0;
    for (const gdi::Canvas::WidthCount& n : c.char_width_counts(text)) {
        w += n.width * n.count;
        chars += n.count;
    }
    if (chars > 1)
        w += (chars - 1) * (static_cast<long long>(spacing) + extra);
    gdi::Font f = c.font();
    if (f.italic)
        w += c.text_extent("A").cx / 3;
    return static_cast<int>(std::clamp<long long>(w, -2000000000LL, 2000000000LL));
}

int spacing_to_fit_on(gdi::Canvas& c, const std::string& text, int target, int spacing)
{
    if (c.font().italic)
        target -= c.text_extent("A").cx / 3;
    const int n = mbcs_char_count(text);
    if (n < 2)
        return 0;
    return spacing_to_fit(target, c.text_extent(text).cx, spacing, n);
}

int measure_text_width(const FontProps& font, const std::string& text, int font_width, int font_height,
                       int spacing, const FontDetail& detail, int extra_spacing)
{
    gdi::Canvas& c = screen_context();
    c.set_font(text_object_font(font, font_width, font_height, detail, {}));
    return spaced_text_width(c, text, spacing, extra_spacing);
}

int char_spacing_to_fit(const std::string& text, const FontProps& font, int target, int font_width,
                        int font_height, int spacing, const FontDetail& detail, gdi::Canvas* canvas,
                        const UnitScale& units)
{
    gdi::Canvas& c = canvas ? *canvas : screen_context();
    const gdi::Font saved = c.font();
    c.set_font(text_object_font(font, font_width, font_height, detail, canvas ? units : UnitScale{}));
    const int r = spacing_to_fit_on(c, text, target, spacing);
    c.set_font(saved);
    return r;
}

int32_t multicolor_char_colour(int32_t index, int k, int32_t default_colour)
{
    const LabelObject* o = g_objects.find(index);
    if (!o)
        return default_colour;
    const MulticolorSettings* m = nullptr;
    if (o->shape.kind == OBJ_TEXT)
        m = &o->shape.text.multicolor;
    else if (o->shape.kind == OBJ_BARCODE)
        m = &o->shape.barcode.multicolor;
    if (!m)
        return default_colour;
    const MulticolorView view{m->enabled, m->colours, m->order, m->range};
    return multicolor_colour(view, k, default_colour);
}

namespace {

// The box's sides in whole canvas units and the turn, with the canvas font set to
// write characters that way.
struct TurnedBox {
    int r, x1, x2, y1, y2;
};

// Where characters written one by one start, along the way the text runs on the device:
// one that starts further off what the canvas can draw on (the device, within its clip
// when `to_clip`) than a few cells of the canvas font cannot reach it, whatever its turn,
// and is not drawn. When every step goes the same way, the characters after one that is
// off and going away are off too, and the text ends there: a long text costs what the
// device, or the box it is clipped to, shows of it.
class DeviceRun {
public:
    DeviceRun(gdi::Canvas& c, bool along_y, bool one_way, bool to_clip) : one_way_(one_way)
    {
        const gdi::Rect reach =
            to_clip ? c.reachable_device_rect() : gdi::Rect{0, 0, c.device_width(), c.device_height()};
        begin_ = along_y ? reach.top : reach.left;
        end_ = along_y ? reach.bottom : reach.right;
        const gdi::Size cell = c.text_extent("W");
        reach_ = 4.0 * (std::abs(c.length_to_device_x(cell.cx)) + std::abs(c.length_to_device_y(cell.cy))) + 16;
    }
    // Whether the character starting at pixel is drawn; past_ once no later one can be.
    bool shows(double pixel)
    {
        const double off = std::max({begin_ - reach_ - pixel, pixel - (end_ + reach_), 0.0});
        if (off > 0 && one_way_ && last_off_ >= 0 && off > last_off_)
            past_ = true;
        last_off_ = off;
        return off == 0;
    }
    bool past() const { return past_; }
    // Every step from here on goes the same way.
    void one_way_from_here() { one_way_ = true; }

private:
    double begin_ = 0;
    double end_ = 0;
    double reach_ = 0;
    bool one_way_;
    double last_off_ = -1;
    bool past_ = false;
};

// The width of each character of a text written one by one. The writing mostly stops
// where the device does, after a few characters: those are measured one at a time. A text
// walked further (one that does not step forward, or starts far before the device) takes
// the rest of its widths from one measure of the whole text, as a character at a time that
// costs seconds a megabyte. A text that is not valid UTF-8 is measured a character at a
// time, as its bytes are cut.
class CharWidths {
public:
    CharWidths(gdi::Canvas& c, const std::string& text) : c_(c), text_(text) {}
    // Character k (1-based), `ch`.
    int at(int k, std::string_view ch)
    {
        if (k >= kWhole && !measured_) {
            measured_ = true;
            if (kv::text::is_valid_utf8(text_)) {
                widths_ = c_.char_widths(text_);
                if (widths_.size() != static_cast<std::size_t>(mbcs_char_count(text_)))
                    widths_.clear();
            }
        }
        return widths_.empty() ? c_.text_extent(ch).cx : widths_[static_cast<std::size_t>(k - 1)];
    }

    // The narrowest of the characters from k (1-based) on, once the whole text is measured.
    std::optional<int> narrowest_from(int k) const
    {
        if (widths_.empty() || k < 1 || static_cast<std::size_t>(k) > widths_.size())
            return std::nullopt;
        return *std::min_element(widths_.begin() + (k - 1), widths_.end());
    }

    // The character from which on the widths come from the whole text's measure.
    static constexpr int kWhole = 2049;

private:
    gdi::Canvas& c_;
    const std::string& text_;
    bool measured_ = false;
    std::vector<int> widths_;
};

TurnedBox turn_font_for(gdi::Canvas& c, const Box& box, int rotation, int angle_at_zero)
{
    TurnedBox t{((rotation % 360) + 360) % 360, trunc_i(std::min(box.x1, box.x2)), trunc_i(std::max(box.x1, box.x2)),
                trunc_i(std::min(box.y1, box.y2)), trunc_i(std::max(box.y1, box.y2))};
    gdi::Font f = c.font();
    f.escapement = t.r == 0 ? angle_at_zero : escapement_for(t.r);
    c.set_font(f);
    return t;
}

} // namespace

void write_rotated_chars(gdi::Canvas& c, const std::string& text, const Box& box, int rotation, int advance,
                         int32_t colour, int32_t index, int angle_at_zero)
{
    const auto [r, x1, x2, y1, y2] = turn_font_for(c, box, rotation, angle_at_zero);
    int x = x1, y = y1;
    if (r == 90) {
        x = x2;
    } else if (r == 180) {
        x = x2;
        y = y2;
    } else if (r == 270) {
        y = y2;
    }
    const gdi::Rgb saved = c.text_colour();
    const gdi::Rgb saved_back = c.text_background();
    c.set_text_background(gdi::kNoColour);
    const bool along_y = r == 90 || r == 270;
    DeviceRun run(c, along_y, advance >= 0, true);
    CharWidths widths(c, text);
    std::size_t pos = 0;
    for (int k = 1; pos < text.size(); ++k) {
        const std::size_t len = char_length_at(text, pos);
        const std::string_view ch = std::string_view(text).substr(pos, len);
        pos += len;
        if (run.shows(along_y ? c.to_device_y(y) : c.to_device_x(x))) {
            c.set_text_colour(static_cast<gdi::Rgb>(multicolor_char_colour(index, k, colour)));
            c.text_out(x, y, ch);
        } else if (run.past()) {
            break;
        }
        const int w = widths.at(k, ch);
        const long long d = static_cast<long long>(w) + advance;
        const auto step = static_cast<int>(std::clamp<long long>(d, -1000000000LL, 1000000000LL));
        if (r == 0)
            x += step;
        else if (r == 180)
            x -= step;
        else if (r == 90)
            y += step;
        else
            y -= step;
    }
    c.set_text_colour(saved);
    c.set_text_background(saved_back);
}

namespace {

// A length in canvas units as device pixels, unrounded.
double device_length(gdi::Canvas& c, int units)
{
    return units * (c.length_to_device_x(1000000) / 1000000.0);
}

} // namespace

double fitted_gap(gdi::Canvas& c, const std::string& text, int target)
{
    long long device = 0;
    long long chars = 0;
    for (const gdi::Canvas::WidthCount& n : c.char_width_counts(text)) {
        device += c.length_to_device_x(n.width) * n.count;
        chars += n.count;
    }
    if (chars < 2)
        return 0;
    double sum = static_cast<double>(device);
    if (c.font().italic)
        sum += c.length_to_device_x(c.text_extent("A").cx / 3);
    return (c.length_to_device_x(target) - sum) / static_cast<double>(chars - 1);
}

void write_fitted_chars(gdi::Canvas& c, const std::string& text, const Box& box, int rotation, double gap,
                        int32_t colour, int32_t index, int angle_at_zero, bool to_clip)
{
    const auto [r, x1, x2, y1, y2] = turn_font_for(c, box, rotation, angle_at_zero);
    // The first character's corner and the way the text runs, on the device.
    const bool along_y = r == 90 || r == 270;
    const int x0 = r == 90 || r == 180 ? x2 : x1;
    const int y0 = r == 180 || r == 270 ? y2 : y1;
    int way = r == 180 || r == 270 ? -1 : 1;
    if (along_y && c.mapping().y_up)
        way = -way;
    const int start = along_y ? c.to_device_y(y0) : c.to_device_x(x0);
    const gdi::Rgb saved = c.text_colour();
    const gdi::Rgb saved_back = c.text_background();
    c.set_text_background(gdi::kNoColour);
    // Canvas units a device pixel, and the canvas position nearest the corner
    // plus the offset that lands on the character's pixel.
    const double per_pixel = (along_y ? c.length_to_logical_y(10000) : c.length_to_logical_x(10000)) / 10000.0;
    const int device_way = along_y && c.mapping().y_up ? -1 : 1;
    const auto position = [&](double offset) {
        const double pixel = std::clamp(start + way * std::round(offset), -1e9, 1e9);
        const int origin = along_y ? y0 : x0;
        const int logical_way = way * device_way;
        int v = static_cast<int>(std::clamp(origin + logical_way * std::round(offset * per_pixel), -1e9, 1e9));
        for (int step = 0; step < 8; ++step) {
            const int d = along_y ? c.to_device_y(v) : c.to_device_x(v);
            if (d == pixel)
                break;
            v += (d < pixel) == (device_way > 0) ? 1 : -1;
        }
        return v;
    };
    DeviceRun run(c, along_y, gap >= 0, to_clip);
    CharWidths widths(c, text);
    const int checked_at = gap >= 0 ? 0 : CharWidths::kWhole;
    std::size_t pos = 0;
    double offset = 0;
    for (int k = 1; pos < text.size(); ++k) {
        const std::size_t len = char_length_at(text, pos);
        const std::string_view ch = std::string_view(text).substr(pos, len);
        pos += len;
        if (run.shows(start + way * std::round(offset))) {
            c.set_text_colour(static_cast<gdi::Rgb>(multicolor_char_colour(index, k, colour)));
            if (along_y)
                c.text_out(x0, position(offset), ch);
            else
                c.text_out(position(offset), y0, ch);
        } else if (run.past()) {
            break;
        }
        offset += c.length_to_device_x(widths.at(k, ch)) + gap;
        // A text drawn together a little (a gap just below zero) still steps forward when
        // its narrowest character outweighs the gap: it then ends where the device does.
        if (k == checked_at) {
            const std::optional<int> narrowest = widths.narrowest_from(k + 1);
            if (narrowest && c.length_to_device_x(*narrowest) + gap > 0)
                run.one_way_from_here();
        }
    }
    c.set_text_colour(saved);
    c.set_text_background(saved_back);
}

void draw_variable_marker(gdi::Canvas& c, const UnitScale& units, int x1, int y1, int x2, int y2)
{
    CanvasStyle s;
    s.pen_style = 3;
    s.pen_colour = 255;
    s.brush_style = 0;
    apply_canvas_style(c, s, units);
    if (x1 == x2 || y1 == y2) {
        // A box of no width (an empty text) still shows where it stands.
        c.line(x1, y1, x2 + (x1 == x2 ? 0 : 1), y2 + (y1 == y2 ? 0 : 1));
        c.line(x1, y1, x1 + 1, y1 + 1);
        return;
    }
    c.rectangle({x1, y1, x2, y2});
}

std::string bitmap_serial_text(SerialSettings& live, const SerialSettings& work, const RenderContext& ctx)
{
    // The header frames count by the header label number alone.
    const bool header = ctx.printer && ctx.printer->header();
    const std::int64_t n = header                ? ctx.printer->header_record_number
                           : work.per_copy != 0 ? ctx.copy_number
                                                : (ctx.run ? ctx.run->record_number : 1);
    // The restart base follows from the label number alone, so labels skipped for a
    // page range or a start position do not shift the values of the others.
    std::int64_t base = 0;
    std::string value = serial_value_on_label(work, n, base);
    live.threshold_base = static_cast<int32_t>(std::clamp<std::int64_t>(base, INT32_MIN, INT32_MAX));
    return value;
}

namespace {

// The text as the target shows it, before the text steps; false: leave the object out.
bool shown_text(RenderContext& ctx, int32_t index, const TextProps& t, std::string& out)
{
    switch (t.content_mode) {
    case CONTENT_FIELD:
        if (ctx.designer()) {
            if (g_view.field_display_mode == 1)
                out = t.binding.field_name;
            else if (g_view.field_display_mode != 2 ||
                     !current_field_value(t.binding.source_name, t.binding.field_position, out))
                out = t.text;
        } else if (ctx.preview()) {
            out = t.binding.field_name;
        } else {
            const data::FetchResult v = ctx.field_value(index);
            if (v.status == data::FetchStatus::failed) {
                ctx.end_label = true;
                return false;
            }
            if (v.status == data::FetchStatus::empty) {
                ctx.leave_object(true);
                return false;
            }
            out = v.text;
        }
        return true;
    case CONTENT_SERIAL:
        if (ctx.run_target()) {
            LabelObject* live = g_objects.find(index);
            SerialSettings scratch = t.serial;
            out = bitmap_serial_text(live ? live->shape.text.serial : scratch, t.serial, ctx);
            if (t.serial.direction != 0 && out == "-1") {
                ctx.leave_object();
                return false;
            }
        } else {
            out = t.text;
        }
        return true;
    case CONTENT_DATE: out = format_date_text(t.date.style, t.date.day_offset); return true;
    case CONTENT_TIME: out = format_time_text(t.time.style, t.time.minute_offset); return true;
    case CONTENT_PROMPT: out = ctx.run_target() ? t.prompt.entered_text : t.text; return true;
    default: out = t.text; return true;
    }
}

// The extra spacing per gap that makes the characters, each measured alone on the
// canvas, fill `target`.
int fit_chars_to(gdi::Canvas& c, const std::string& text, int target, int spacing)
{
    const int n = mbcs_char_count(text);
    if (n < 2)
        return 0;
    return round_half_away((double(target) - spaced_text_width(c, text, spacing, 0)) / (n - 1));
}

// The printer's part of a text object, from its final text on: the far edge from
// the width measured on the screen, the alignment, then the characters one by one
// on the printer canvas or, printed as a picture, on the hidden canvas.
void draw_text_on_printer(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box, const std::string& D)
{
    TextProps& t = work.text;
    gdi::Canvas& c = *ctx.canvas;
    const PrinterParams& pr = *ctx.printer;
    const bool vertical = t.rotation == 90 || t.rotation == 270;
    const int s_label = gdi::pixels_to_label_x(t.char_spacing);
    const int W = measure_text_width(t.font, D, t.char_width, t.char_height, s_label, t.font_detail, t.extra_spacing);
    const PointF& c1 = work.corners[0];
    const PointF& c2 = work.corners[1];
    const double box_len = vertical ? double(c2.y) - c1.y : double(c2.x) - c1.x;
    const bool keep_far = pr.frame != PrinterFrame::one_object && t.text_align == TA_SPREAD &&
                          W - box_len <= 1e-7 && D.size() >= 2;
    if (!keep_far) {
        const PointF far{static_cast<float>(double(c1.x) + (vertical ? 0 : W)),
                         static_cast<float>(double(c1.y) + (vertical ? W : 0))};
        const gdi::Point e = ctx.point(far);
        (vertical ? box.y2 : box.x2) = static_cast<float>(vertical ? e.y : e.x);
    }

    const int Wa = t.designed_width;
    int d = 0, extra = 0, h = 0;
    if (pr.frame == PrinterFrame::one_object) {
        // The page header's alignment: moved by the printed width beyond the stored one.
        const double printed = double(box.x2) - box.x1;
        const double stored = pr.units(static_cast<float>(double(c2.x) - c1.x));
        if (pr.header_alignment == 2)
            h = trunc_i(printed - stored);
        else if (pr.header_alignment == 1)
            h = trunc_i((printed - stored) / 2);
    } else {
        switch (t.text_align) {
        case TA_LEFT: break;
        case TA_CENTRE: d = trunc_i(pr.units(static_cast<float>(Wa - W)) / 2.0); break;
        case TA_RIGHT: d = pr.units(static_cast<float>(Wa - W)); break;
        default: {
            const int m = mbcs_char_count(D);
            if (m <= 1 || Wa < W)
                d = trunc_i(pr.units(static_cast<float>(Wa - W)) / 2.0);
            else
                extra = std::max(0, (Wa - W) / (m - 1));
            break;
        }
        }
    }
    if (d != 0) {
        (vertical ? box.y1 : box.x1) += static_cast<float>(d);
        (vertical ? box.y2 : box.x2) += static_cast<float>(d);
    }

    if (!t.print_as_picture) {
        if (t.back_colour != COLOUR_NONE)
            c.fill_rect({trunc_i(box.x1), trunc_i(box.y1), trunc_i(box.x2), trunc_i(box.y2)});
        c.set_font(text_object_font(t.font, pr.units(static_cast<float>(t.char_width)),
                                    pr.units(static_cast<float>(t.char_height)), t.font_detail, ctx.units));
        // The characters fill the width measured on the screen, on the printer's own
        // metrics, placed in its dots as the page bitmap places them in its pixels.
        const bool two_or_more = char_length_at(D, 0) < D.size();
        const double gap = !two_or_more ? 0
                                        : fitted_gap(c, D, pr.units(static_cast<float>(W))) +
                                              device_length(c, pr.units(static_cast<float>(extra)));
        Box at = box;
        at.x1 -= static_cast<float>(h);
        at.x2 -= static_cast<float>(h);
        // The printer's page takes every character that reaches its sheet.
        write_fitted_chars(c, D, at, t.rotation, gap, t.text_colour, index, 0, false);
        return;
    }

    // As a picture: the box at screen resolution, drawn in label units, then stretched.
    const auto back_mm100 = [&pr](double v) {
        return pr.to_mm100 ? static_cast<double>(pr.to_mm100(static_cast<float>(v))) : v;
    };
    const int wl = trunc_i(back_mm100(double(box.x2) - box.x1));
    const int hl = trunc_i(back_mm100(double(box.y2) - box.y1));
    gdi::ImageCanvas own;
    gdi::ImageCanvas& pc = pr.picture_canvas ? *pr.picture_canvas : own;
    const int dpi = gdi::screen_dpi();
    const int32_t b = t.back_colour != COLOUR_NONE ? t.back_colour : (t.text_colour == 0xFFFFFF ? 0 : 0xFFFFFF);
    pc.clear_clip();
    pc.set_background_colour(static_cast<gdi::Rgb>(b));
    pc.set_background_image({});
    pc.resize(std::max(1, std::abs(gdi::label_to_pixels_x(wl))), std::max(1, std::abs(gdi::label_to_pixels_y(hl))));
    pc.set_mm100_mapping(dpi, dpi);
    pc.clear();
    apply_canvas_style(pc, {}, {});
    pc.set_font(text_object_font(t.font, t.char_width, t.char_height, t.font_detail, {}));
    const int fit = fit_chars_to(pc, D, W, s_label);
    write_rotated_chars(pc, D, Box{0, 0, static_cast<float>(std::abs(wl)), static_cast<float>(std::abs(hl))},
                        t.rotation, s_label + fit + extra, t.text_colour, index);
    const QImage picture = pc.image().copy();
    const int x = trunc_i(box.x1) - h, y = trunc_i(box.y1);
    const gdi::Rect dest{x, y, x + trunc_i(double(box.x2) - box.x1), y + trunc_i(double(box.y2) - box.y1)};
    c.stretch_image(dest, picture, {}, t.back_colour == COLOUR_NONE ? static_cast<gdi::Rgb>(b) : gdi::kNoColour);
}

} // namespace

void draw_text_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box)
{
    TextProps& t = work.text;
    gdi::Canvas& c = *ctx.canvas;
    if (t.char_height == 0) // not measured yet: the em height of the point size
        t.char_height = -std::max(1, round_half_away(t.font.size * 2540.0 / 72.0));
    if (ctx.run_target()) {
        CanvasStyle s;
        s.brush_colour = t.back_colour;
        s.text_colour = t.text_colour;
        s.text_back = t.back_colour;
        apply_canvas_style(c, s, ctx.units);
    }
    std::string D;
    if (!shown_text(ctx, index, t, D))
        return;
    if (t.extra_on)
        D = t.head_text + D + t.tail_text;
    if (!ctx.preview()) {
        if (t.segment_on)
            D = segment_text(D, t.segment_rule, t.segment_separator);
        D = apply_special_processing(D, index);
    }
    if (ctx.run_target())
        ctx.store_mark(index, D);
    if (t.right_to_left)
        D = mirror_text_lines(D);

    const bool vertical = t.rotation == 90 || t.rotation == 270;
    const int s_label = gdi::pixels_to_label_x(t.char_spacing);
    LabelObject* live = g_objects.find(index);

    if (ctx.on_printer()) {
        draw_text_on_printer(ctx, index, work, box, D);
        return;
    }
    if (!ctx.bitmap()) {
        const double zoom = ctx.designer() ? ctx.zoom : 1.0;
        const int w = measure_text_width(t.font, D, t.char_width, t.char_height, s_label, t.font_detail,
                                         t.extra_spacing);
        if (live) {
            if (ctx.designer())
                live->shape.text.designed_width = w;
            PointF& c2 = live->shape.corners[1];
            const PointF& c1 = live->shape.corners[0];
            if (vertical)
                c2.y = c1.y + static_cast<float>(w);
            else
                c2.x = c1.x + static_cast<float>(w);
        }
        if (vertical)
            box.y2 = static_cast<float>(box.y1 + w * zoom);
        else
            box.x2 = static_cast<float>(box.x1 + w * zoom);
        const int fw = round_half_away(t.char_width * zoom);
        const int fh = round_half_away(t.char_height * zoom);
        const int s = round_half_away(s_label * zoom);
        const int fit = char_spacing_to_fit(D, t.font, trunc_i(w * zoom), fw, fh, s, t.font_detail);
        const int bx1 = trunc_i(box.x1), by1 = trunc_i(box.y1);
        const int bw = trunc_i(box.x2 - box.x1), bh = trunc_i(box.y2 - box.y1);
        const gdi::Rect area = gdi::Rect{bx1, by1, bx1 + bw, by1 + bh}.normalised();
        const bool had_clip = c.has_clip();
        if (!had_clip)
            c.set_clip_rect(area);
        apply_canvas_style(c, {}, ctx.units);
        if (t.back_colour != COLOUR_NONE)
            c.fill_rect(area, gdi::Brush::solid(static_cast<gdi::Rgb>(t.back_colour)));
        c.set_font(text_object_font(t.font, fw, fh, t.font_detail, ctx.units));
        write_rotated_chars(c, D, box, t.rotation, s + fit, t.text_colour, index);
        if (!had_clip)
            c.clear_clip();
        const bool marked = ctx.designer() ? t.content_mode != CONTENT_FIXED
                                           : (t.content_mode == CONTENT_FIELD || t.content_mode == CONTENT_PROMPT);
        if (marked)
            draw_variable_marker(c, ctx.units, trunc_i(box.x1), trunc_i(box.y1), trunc_i(box.x2), trunc_i(box.y2));
        return;
    }

    // The export bitmap, in pixels.
    const int dpi = ctx.units.dpi;
    const int fw = mm100_to_pixels(t.char_width, dpi);
    const int fh = mm100_to_pixels(t.char_height, dpi);
    c.set_font(text_object_font(t.font, fw, fh, t.font_detail, ctx.units));
    // The characters fill the width measured on the screen, as on a printed page:
    // their own rounded widths at the export resolution would add up to a longer
    // text than the printer's.
    const int measured =
        measure_text_width(t.font, D, t.char_width, t.char_height, s_label, t.font_detail, t.extra_spacing);
    const int C = mm100_to_pixels(measured, dpi);
    const double origin = vertical ? (ctx.run ? ctx.run->label_origin_y : 0) : (ctx.run ? ctx.run->label_origin_x : 0);
    const PointF& c1 = work.corners[0];
    const PointF& c2 = work.corners[1];
    const int box_len = mm100_to_pixels(vertical ? c2.y - c1.y : c2.x - c1.x, dpi);
    const bool keep_len = t.text_align == TA_SPREAD && box_len >= C && D.size() > 1;
    const int start = mm100_to_pixels((vertical ? c1.y : c1.x) + origin, dpi);
    float& end = vertical ? box.y2 : box.x2;
    float& begin = vertical ? box.y1 : box.x1;
    if (!keep_len)
        end = static_cast<float>(start + C);
    const int W = mm100_to_pixels(t.designed_width, dpi);
    const int chars = mbcs_char_count(D);
    int shift = 0;
    double spread = 0;
    switch (t.text_align) {
    case TA_CENTRE: shift = trunc_i((W - C) / 2.0); break;
    case TA_RIGHT: shift = W - C; break;
    case TA_SPREAD:
        // The printer's share of the spare width, in 0.01 mm, at its exact size here.
        if (chars >= 2 && W >= C)
            spread = std::max(0, (t.designed_width - measured) / (chars - 1)) * dpi / 2540.0;
        else
            shift = trunc_i((W - C) / 2.0);
        break;
    default: break;
    }
    begin += static_cast<float>(shift);
    end += static_cast<float>(shift);
    const double gap = chars < 2 ? 0 : fitted_gap(c, D, C) + spread;
    const gdi::Rect area = gdi::Rect{trunc_i(box.x1), trunc_i(box.y1), trunc_i(box.x2), trunc_i(box.y2)}.normalised();
    if (t.back_colour != COLOUR_NONE)
        c.fill_rect(area, gdi::Brush::solid(static_cast<gdi::Rgb>(t.back_colour)));
    write_fitted_chars(c, D, box, t.rotation, gap, t.text_colour, index, t.font.escapement);
}

} // namespace kv::render
