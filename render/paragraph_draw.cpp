#include "render/paragraph_draw.h"

#include "document/globals.h"
#include "render/env.h"
#include "render/paragraph_wrap.h"
#include "render/renderers.h"
#include "render/text_chars.h"
#include "render/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv::render {

int text_columns(std::string_view text)
{
    int cols = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos))
        cols += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
    return cols;
}

FontProps designer_font(const FontProps& font, float zoom)
{
    FontProps f = font;
    f.size = trunc_i(f.size * static_cast<double>(zoom));
    return f;
}

double designer_wrap_width(const ShapeRecord& shape)
{
    RenderContext ctx;
    ctx.target = Target::designer;
    ctx.zoom = g_zoom;
    ctx.view_offset = designer_view_offset();
    const Box box = ctx.box_of(shape);
    return box.x2 - box.x1;
}

void designer_line_pieces(gdi::Canvas& c, const std::string& line, double width, double b_width,
                          std::vector<std::string>& out)
{
    wrap_paragraph_line(line, width, b_width, [&c](std::string_view s) { return static_cast<double>(c.text_extent(s).cx); },
                        out);
}

namespace {

void style_for_text(RenderContext& ctx, const ParagraphProps& p)
{
    CanvasStyle s;
    s.text_colour = p.text_colour;
    s.text_back = p.back_colour;
    s.brush_style = 0;
    s.font = ctx.designer() ? designer_font(p.font, ctx.zoom) : p.font;
    apply_canvas_style(*ctx.canvas, s, ctx.units);
}

void marker(RenderContext& ctx, const Box& b)
{
    draw_variable_marker(*ctx.canvas, ctx.units, trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2));
}

// Whether a part of the text lays out as it does within the whole: printable ASCII and
// the CJK blocks, written left to right, one of them at least a letter or an ideograph
// (so that the direction is theirs whatever follows).
bool cuts_alike(std::string_view text)
{
    bool strong = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F)
                return false;
            strong = strong || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
            ++i;
            continue;
        }
        if (b < 0xE0 || b > 0xEF || i + 2 >= text.size())
            return false;
        const std::uint32_t cp = (b & 0x0Fu) << 12 | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                                 (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
        if (!((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF)))
            return false;
        strong = true;
        i += 3;
    }
    return strong;
}

// The part of a long level line drawn from x on that can reach the device, with some
// characters more: a printer's page keeps every glyph it is given, tens of bytes each,
// whether it lands on the sheet or not. A line of other characters stays whole.
std::string_view reaching_part(gdi::Canvas& c, std::string_view line, int x)
{
    constexpr std::size_t kShort = 4096;
    if (line.size() <= kShort || c.font().escapement % 3600 != 0 || c.length_to_device_x(10000) <= 0)
        return line;
    const gdi::Size cell = c.text_extent("W");
    const double reach =
        4.0 * (std::abs(c.length_to_device_x(cell.cx)) + std::abs(c.length_to_device_y(cell.cy))) + 16;
    const double room = c.device_width() + reach - c.to_device_x(x);
    for (std::size_t n = kShort; n < line.size(); n *= 2) {
        std::size_t end = n;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
            ++end;
        const std::string_view part = line.substr(0, end);
        if (!cuts_alike(part))
            return line;
        if (c.length_to_device_x(c.text_extent(part).cx) > room)
            return part;
    }
    return line;
}

// The lines of a paragraph one below the other: one whose top is further above or below
// what the canvas draws on (the device, within its clip when `to_clip`) than a few line
// heights cannot reach it and is not drawn; once a line is off and going away, so is every
// later one, and the paragraph ends there. Level lines only: a turned font writes elsewhere.
class LineRun {
public:
    LineRun(gdi::Canvas& c, bool to_clip) : level_(c.font().escapement % 3600 == 0)
    {
        const gdi::Rect r = to_clip ? c.reachable_device_rect() : gdi::Rect{0, 0, c.device_width(), c.device_height()};
        top_ = r.top;
        bottom_ = r.bottom;
        reach_ = 4.0 * std::abs(c.length_to_device_y(c.text_extent("W").cy)) + 16;
    }
    // Whether the line whose cell starts at the logical y is drawn; past() once no later one can be.
    bool shows(gdi::Canvas& c, int y)
    {
        if (!level_)
            return true;
        const double d = c.to_device_y(y);
        const double off = std::max({top_ - reach_ - d, d - (bottom_ + reach_), 0.0});
        if (off > 0 && last_off_ >= 0 && off > last_off_)
            past_ = true;
        last_off_ = off;
        return off == 0;
    }
    bool past() const { return past_; }

private:
    bool level_;
    double top_ = 0, bottom_ = 0, reach_ = 0;
    double last_off_ = -1;
    bool past_ = false;
};

} // namespace

void draw_paragraph_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box)
{
    ParagraphProps& p = work.paragraph;
    gdi::Canvas& c = *ctx.canvas;

    if (ctx.run_target()) {
        style_for_text(ctx, p);
        // The lines are taken one at a time from where they are held: a paragraph is
        // never copied whole, and the lines past the page are not made at all.
        std::vector<std::string> given;  // a line that is not the record's own
        bool own_lines = true;
        if (p.content_mode == CONTENT_FIELD) {
            const data::FetchResult v = ctx.field_value(index);
            if (v.status == data::FetchStatus::failed) {
                ctx.end_label = true;
                return;
            }
            if (v.status == data::FetchStatus::empty) {
                ctx.leave_object(true);
                return;
            }
            given.push_back(v.text);
            own_lines = false;
        } else if (ctx.on_printer() && p.content_mode == 2) {
            given.push_back(p.prompt.entered_text);
            own_lines = false;
        }
        const std::span<const std::string> source = own_lines
                                                        ? std::span<const std::string>(p.lines.data(), p.lines.size())
                                                        : std::span<const std::string>(given);
        if (source.size() == 1)
            ctx.store_mark(index, source[0]);
        const int h = c.text_extent("b").cy;
        // A header object's single line wider than its box is broken by columns first.
        const bool rebreak = ctx.printer && ctx.printer->header() && p.content_mode != CONTENT_FIXED;
        const auto measure = [&c](std::string_view s) { return static_cast<double>(c.text_extent(s).cx); };
        // The printer's page takes every line that reaches its sheet.
        LineRun run(c, !ctx.on_printer());
        std::size_t i = 0;
        // Draws line i; false once no later line can show.
        const auto draw_line = [&](const std::string& line) {
            const int y = trunc_i(box.y1 + static_cast<double>(i) * h);
            ++i;
            if (!run.shows(c, y))
                return !run.past();
            const int w = c.text_extent(line).cx;
            const std::string shown = p.right_to_left ? mirror_text_lines(line) : line;
            double x = box.x1;
            if (ctx.printer && ctx.printer->header()) {
                // Header objects line up by the page header's alignment.
                const double W = double(box.x2) - box.x1;
                const int a = ctx.printer->header_alignment;
                x = box.x1 - (a == 2 ? trunc_i(w - W) : a == 1 ? trunc_i((w - W) / 2) : 0);
            } else if (p.text_align == TA_CENTRE) {
                x = box.x1 + ((box.x2 - box.x1) - w) * 0.5;
            } else if (p.text_align == TA_RIGHT) {
                x = box.x2 - w;
            }
            c.text_out(trunc_i(x), y, reaching_part(c, shown, trunc_i(x)));
            return true;
        };
        std::vector<std::string> pieces;
        for (std::size_t k = 0; k < source.size(); ++k) {
            std::string processed = k == 0 && p.segment_on
                                        ? apply_special_processing(segment_text(source[0], p.segment_rule,
                                                                                p.segment_separator), index)
                                        : apply_special_processing(source[k], index);
            if (rebreak && processed.find('\n') == std::string::npos
                && c.text_extent(processed).cx > double(box.x2) - box.x1 + 1e-7)
                processed = wrap_text_to_width(processed, trunc_i(double(box.x2) - box.x1), c.text_extent("b").cx);
            for (std::string& part : split_text_lines(processed)) {
                pieces.clear();
                if (p.content_mode != CONTENT_FIXED)
                    wrap_paragraph_line(part, box.x2 - box.x1, c.text_extent("b").cx, measure, pieces);
                else
                    pieces.push_back(std::move(part));
                for (const std::string& piece : pieces)
                    if (!draw_line(piece))
                        return;
            }
        }
        return;
    }

    const bool editing = index == g_view.selected_index && g_view.paragraph_editor_visible;
    if (!editing) {
        const bool field_name = p.content_mode == CONTENT_FIELD && (ctx.preview() || g_view.field_display_mode == 1);
        if (field_name) {
            style_for_text(ctx, p);
            const std::string& name = p.binding.field_name;
            const int w = ctx.preview() ? text_columns(name) * c.text_extent("b").cx : c.text_extent(name).cx;
            double x = box.x1;
            if (p.text_align == TA_CENTRE)
                x = box.x1 + (box.x2 - box.x1 - w) / 2.0;
            else if (p.text_align == TA_RIGHT)
                x = box.x2 - w;
            c.text_out(trunc_i(x), trunc_i(box.y1), name);
        } else {
            // A field value shown instead of the lines, processed once, as a whole.
            std::vector<std::string> value_lines;
            bool field_value = false;
            std::string v;
            if (ctx.designer() && p.content_mode == CONTENT_FIELD && g_view.field_display_mode == 2 &&
                current_field_value(p.binding.source_name, p.binding.field_position, v)) {
                v = apply_special_processing(v, index);
                if (p.segment_on)
                    v = segment_text(v, p.segment_rule, p.segment_separator);
                value_lines = split_text_lines(v);
                field_value = true;
            }
            // The lines one at a time from where they are held, wrapped one at a time:
            // those below the box are never made.
            const std::span<const std::string> source =
                field_value ? std::span<const std::string>(value_lines)
                            : std::span<const std::string>(p.lines.data(), p.lines.size());
            style_for_text(ctx, p);
            const double line_height = c.text_extent("b").cy;
            if (ctx.designer())
                g_view.paragraph_line_height = static_cast<float>(line_height);
            const double bwidth = c.text_extent("b").cx;
            // The composed area: the box's size, 10 units up and left of the box.
            const int ox = trunc_i(box.x1 - 10), oy = trunc_i(box.y1 - 10);
            const gdi::Rect area{ox, oy, ox + trunc_i(box.x2 - box.x1), oy + trunc_i(box.y2 - box.y1)};
            const bool had_clip = c.has_clip();
            if (!had_clip)
                c.set_clip_rect(area.normalised());
            LineRun run(c, true);
            std::size_t i = 0;
            // Draws line i; false once no later line can show.
            const auto draw_line = [&](std::string& line) {
                const double y = static_cast<double>(i) * line_height;
                ++i;
                if (!run.shows(c, oy + trunc_i(y)))
                    return !run.past();
                if (ctx.designer() && !field_value)
                    line = apply_special_processing(line, index);
                const std::string shown = p.right_to_left ? mirror_text_lines(line) : line;
                const double w = ctx.preview() ? text_columns(line) * bwidth : c.text_extent(line).cx;
                double d = 0;
                if (p.text_align == TA_CENTRE)
                    d = ((box.x2 - box.x1) - w) / 2;
                else if (p.text_align == TA_RIGHT)
                    d = (box.x2 - box.x1) - w;
                if (d < -1e-7)
                    d = 20;
                const double x = (p.text_align == TA_CENTRE || p.text_align == TA_RIGHT) ? d + 10 : 10;
                c.text_out(ox + trunc_i(x), oy + trunc_i(y), reaching_part(c, shown, ox + trunc_i(x)));
                return true;
            };
            std::vector<std::string> pieces;
            for (const std::string& line : source) {
                pieces.clear();
                if (ctx.designer())
                    designer_line_pieces(c, line, box.x2 - box.x1, bwidth, pieces);
                else
                    pieces.push_back(line);
                bool more = true;
                for (std::string& piece : pieces) {
                    if (i == 0 && ctx.designer() && !field_value && p.segment_on)
                        piece = segment_text(piece, p.segment_rule, p.segment_separator);
                    if (!(more = draw_line(piece)))
                        break;
                }
                if (!more)
                    break;
            }
            if (!had_clip)
                c.clear_clip();
        }
    }
    if (ctx.designer() ? p.content_mode > 0 : p.content_mode >= 1)
        marker(ctx, box);
}

} // namespace kv::render
