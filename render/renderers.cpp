#include "render/renderers.h"

#include "barcode/linear/linear_data.h"
#include "document/globals.h"
#include "platform/gdi/dib_canvas.h"
#include "render/barcodes.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/paragraph_draw.h"
#include "render/picture_draw.h"
#include "render/shapes.h"
#include "render/symbol2d.h"
#include "render/text_draw.h"

#include <algorithm>
#include <cmath>

namespace kv::render {

void draw_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box)
{
    switch (work.kind) {
    case OBJ_LINE: case OBJ_ELLIPSE: case OBJ_RECTANGLE: case OBJ_FILLED_RECT: case OBJ_DIAMOND:
    case OBJ_DATA_SOURCE: case OBJ_CURVE: case OBJ_POLYGON:
        draw_shape_object(ctx, index, work, box);
        break;
    case OBJ_PARAGRAPH: draw_paragraph_object(ctx, index, work, box); break;
    case OBJ_PICTURE: draw_picture_object(ctx, index, work, box); break;
    case OBJ_BARCODE: draw_linear_barcode_object(ctx, index, work, box); break;
    case OBJ_TEXT: draw_text_object(ctx, index, work, box); break;
    case OBJ_2D_BARCODE: draw_2d_barcode_object(ctx, index, work, box); break;
    default: break;
    }
}

void draw_label_page(gdi::Canvas& c, const UnitScale& units, double ox, double oy, double scale)
{
    const PageSetup& ps = g_page_setup;
    const int w = trunc_i(ps.width * 100.0), h = trunc_i(ps.height * 100.0);
    CanvasStyle s;
    s.brush_style = ps.pattern;
    s.brush_colour = ps.pattern == 1 ? ps.colour : ps.pattern_colour;
    s.text_back = ps.colour;
    if (ps.shape >= 1 && ps.shape <= 3)
        s.pen_colour = ps.colour;
    apply_canvas_style(c, s, units);
    const gdi::Rect r{trunc_i(ox), trunc_i(oy), trunc_i(ox + w * scale), trunc_i(oy + h * scale)};
    switch (ps.shape) {
    case 0: c.fill_rect(r); break;
    case 1: c.ellipse(r); break;
    case 2: {
        const int corner = trunc_i(gdi::mm_to_device_units(ps.corner, 3) * scale);
        c.round_rect(r, corner, corner);
        break;
    }
    case 3: {
        const auto d = diamond_points(r.left, r.top, r.right, r.bottom);
        const gdi::Point pts[4] = {{d[0].x, d[0].y}, {d[1].x, d[1].y}, {d[2].x, d[2].y}, {d[3].x, d[3].y}};
        c.polygon(pts);
        break;
    }
    default: break;
    }
}

PointF designer_view_offset()
{
    const PointF scroll = g_view.scroll_origin ? g_view.scroll_origin() : PointF{};
    const double z = g_view.zoom;
    return {static_cast<float>((g_view.canvas_origin.x + static_cast<double>(scroll.x)) * z * 100.0),
            static_cast<float>((g_view.canvas_origin.y + static_cast<double>(scroll.y)) * z * 100.0)};
}

namespace {

UnitScale screen_units()
{
    return {false, gdi::screen_dpi()};
}

void guide_line(gdi::Canvas& c, const GuideLine& g, const PointF& offset, int32_t colour)
{
    CanvasStyle s;
    s.pen_style = g_view.mark_line_style;
    s.pen_colour = colour;
    apply_canvas_style(c, s, screen_units());
    const int W = c.length_to_logical_x(c.device_width());
    const int H = c.length_to_logical_y(c.device_height());
    if (g.orientation != 0) {
        const float x = static_cast<float>(g.position * static_cast<double>(g_view.zoom) + offset.x);
        c.line(trunc_i(x), 0, trunc_i(x), H);
    } else {
        const float y = static_cast<float>(g.position * static_cast<double>(g_view.zoom) + offset.y);
        c.line(0, trunc_i(y), W, trunc_i(y));
    }
}

void copy_whole(gdi::ImageCanvas& from, gdi::Canvas& to)
{
    if (&from == &to)
        return;
    if (auto* img = dynamic_cast<gdi::ImageCanvas*>(&to)) {
        img->set_image(from.image());
        return;
    }
    to.clear_clip();
    to.draw_image(to.to_logical_x(0), to.to_logical_y(0), from.image());
}

} // namespace

void draw_all_objects(int keep_screen)
{
    auto* back = dynamic_cast<gdi::ImageCanvas*>(g_view.back_buffer);
    if (!back)
        return;
    back->clear_clip();
    back->clear();
    const PointF offset = designer_view_offset();
    if (g_view.draw_page)
        g_view.draw_page(*back, offset);
    else
        draw_label_page(*back, screen_units(), offset.x, offset.y, g_view.zoom);

    RenderContext ctx;
    ctx.target = Target::designer;
    ctx.canvas = back;
    ctx.units = screen_units();
    ctx.zoom = g_view.zoom;
    ctx.view_offset = offset;
    const int32_t n = g_objects.size();
    ShapeRecord work;
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        if (g_objects[i].is_hidden)
            continue;
        work = g_objects[i].shape;
        const Box box = ctx.box_of(work);
        draw_object(ctx, i, work, box);
    }

    const int32_t m = g_guide_lines.size();
    for (int32_t j = 1; j <= m; ++j) {
        if (j == g_view.current_guide)
            continue;
        guide_line(*back, g_guide_lines[j], offset, g_view.mark_line_colour);
    }
    if (keep_screen != 0)
        return;
    if (g_view.main_canvas)
        copy_whole(*back, *g_view.main_canvas);
    if (g_view.work_canvas2)
        copy_whole(*back, *g_view.work_canvas2);
    if (g_view.current_guide >= 1) {
        draw_guide_lines(g_view.current_guide, offset);
        return;
    }
    if (!g_view.draw_selection_marks)
        return;
    if (g_view.selected_index != 0)
        g_view.draw_selection_marks(g_view.selected_index);
    for (int32_t k : g_view.selection)
        g_view.draw_selection_marks(k);
}

void draw_guide_lines(int32_t index, const PointF& offset)
{
    if (!g_view.main_canvas || !g_guide_lines.valid_index(index))
        return;
    guide_line(*g_view.main_canvas, g_guide_lines[index], offset, 0xFFFF00);
}

QImage render_label_preview(gdi::ImageCanvas& canvas)
{
    const int dpi = gdi::screen_dpi();
    canvas.clear_clip();
    canvas.set_background_colour(0xD9DFDA);
    const int w = trunc_i(g_page_setup.width * 100.0), h = trunc_i(g_page_setup.height * 100.0);
    canvas.resize(gdi::mm_to_device_units(w, 1), gdi::mm_to_device_units(h, 2));
    canvas.set_mm100_mapping(dpi, dpi);
    canvas.clear();
    const UnitScale units{false, dpi};
    draw_label_page(canvas, units, 0, 0, 1.0);
    RenderContext ctx;
    ctx.target = Target::preview;
    ctx.canvas = &canvas;
    ctx.units = units;
    const int32_t n = g_objects.size();
    ShapeRecord work;
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        work = g_objects[i].shape;
        if (g_objects[i].is_hidden)
            continue;
        draw_object(ctx, i, work, ctx.box_of(work));
    }
    canvas.clear_clip();
    return canvas.image();
}

namespace {

struct LabelBox {
    int L, T, R, B;
};

LabelBox label_box(const BitmapRun& run)
{
    const int dpi = run.dpi;
    return {mm100_to_pixels(run.label_origin_x, dpi), mm100_to_pixels(run.label_origin_y, dpi),
            mm100_to_pixels(run.label_origin_x + g_page_setup.width * 100.0, dpi),
            mm100_to_pixels(run.label_origin_y + g_page_setup.height * 100.0, dpi)};
}

gdi::Region shape_region(int shape, const gdi::Rect& r, int corner)
{
    switch (shape) {
    case 1: return gdi::Region::ellipse(r);
    case 2: return gdi::Region::round_rect(r, corner, corner);
    case 3: {
        const auto d = diamond_points(r.left, r.top, r.right, r.bottom);
        const gdi::Point pts[4] = {{d[0].x, d[0].y}, {d[1].x, d[1].y}, {d[2].x, d[2].y}, {d[3].x, d[3].y}};
        return gdi::Region::polygon(pts);
    }
    default: return gdi::Region::rect(r);
    }
}

std::string header_key(const LabelObject& o)
{
    return o.shape.alias.empty() ? o.name : o.name + "(" + o.shape.alias + ")";
}

void closing_steps(gdi::ImageCanvas& c, const BitmapRun& run)
{
    const int dpi = run.dpi;
    c.set_clip_rect({0, 0, mm100_to_pixels(g_print_settings.paper_width * 100.0, dpi),
                     mm100_to_pixels(g_print_settings.paper_height * 100.0, dpi)});
    enum { none, border, inner, points, outer } kind = none;
    if (run.print_border)
        kind = border;
    else if (run.inner_cut_lines)
        kind = inner;
    else if (run.cut_points)
        kind = points;
    else if (run.outer_cut_lines)
        kind = outer;
    if (kind == none)
        return;
    const UnitScale units{true, dpi};
    CanvasStyle s;
    s.pen_style = kind == points ? 0 : 1;
    s.pen_width = 1;
    s.pen_colour = run.cut_line_colour;
    if (kind == points) {
        s.brush_colour = run.cut_line_colour;
    } else {
        s.brush_style = 0;
        s.brush_colour = COLOUR_NONE;
    }
    apply_canvas_style(c, s, units);
    const LabelBox b = label_box(run);
    const int n = mm100_to_pixels(300, dpi);
    switch (kind) {
    case border: {
        const gdi::Rect r{b.L, b.T, b.R, b.B};
        const int k = mm100_to_pixels(gdi::mm_to_device_units(g_page_setup.corner, 3), dpi);
        switch (g_page_setup.shape) {
        case 0: c.rectangle(r); break;
        case 1: c.ellipse(r); break;
        case 2: c.round_rect(r, k, k); break;
        case 3: {
            const auto d = diamond_points(b.L, b.T, b.R, b.B);
            const gdi::Point pts[4] = {{d[0].x, d[0].y}, {d[1].x, d[1].y}, {d[2].x, d[2].y}, {d[3].x, d[3].y}};
            c.polygon(pts);
            break;
        }
        default: break;
        }
        break;
    }
    case inner:
        for (const Segment& seg : inner_cut_lines(b.L, b.T, b.R, b.B, n))
            c.line(seg.from.x, seg.from.y, seg.to.x, seg.to.y);
        break;
    case points: {
        const int r = mm100_to_pixels(gdi::mm_to_device_units(2, 3) / 2.0, dpi);
        const gdi::Point centres[4] = {{b.L, b.T}, {b.L, b.B}, {b.R, b.T}, {b.R, b.B}};
        for (const gdi::Point& p : centres)
            c.ellipse({p.x - r, p.y - r, p.x + r, p.y + r});
        break;
    }
    case outer: {
        const SlotPosition slot =
            previous_slot(run.row_index, run.column_index, run.row_count, run.column_count, run.vertical_order);
        for (const Segment& seg : outer_cut_lines(b.L, b.T, b.R, b.B, n, run.outer_cut_offset, slot, run.row_count,
                                                  run.column_count, run.mirrored))
            c.line(seg.from.x, seg.from.y, seg.to.x, seg.to.y);
        break;
    }
    default: break;
    }
}

} // namespace

int draw_label_on_bitmap(gdi::ImageCanvas& c, BitmapRun& run, int bits_per_pixel, int copy_number)
{
    run.bits_per_pixel = bits_per_pixel;
    const int dpi = run.dpi > 0 ? run.dpi : 300;
    run.dpi = dpi;
    if (c.mapping().unit != gdi::MapUnit::pixel) {
        gdi::Mapping m;
        m.unit = gdi::MapUnit::pixel;
        m.dpi_x = m.dpi_y = dpi;
        c.set_mapping(m);
    }
    const LabelBox b = label_box(run);
    const PageSetup& ps = g_page_setup;
    const int dx = gdi::mm_to_device_units(1, 3), dy = gdi::mm_to_device_units(1, 4);
    const int hx = mm100_to_pixels(dx / 2.0, dpi), hy = mm100_to_pixels(dy / 2.0, dpi);
    const int cw = mm100_to_pixels(gdi::mm_to_device_units(ps.corner, 3), dpi);
    if (ps.shape >= 0 && ps.shape <= 3)
        c.set_clip_region(shape_region(ps.shape, {b.L - hx, b.T - hy, b.R + hx, b.B + hy}, cw));
    const UnitScale units{true, dpi};
    if (!(ps.colour == 0xFFFFFF && ps.pattern == 1) && ps.shape >= 0 && ps.shape <= 3) {
        CanvasStyle s;
        s.pen_style = 0;
        s.brush_style = ps.pattern;
        s.brush_colour = ps.pattern == 1 ? ps.colour : ps.pattern_colour;
        s.text_back = ps.colour;
        apply_canvas_style(c, s, units);
        const gdi::Rect r{b.L, b.T, b.R, b.B};
        switch (ps.shape) {
        case 0: c.fill_rect(r); break;
        case 1: c.ellipse(r); break;
        case 2: c.round_rect(r, cw, cw); break;
        case 3: {
            const auto d = diamond_points(b.L, b.T, b.R, b.B);
            const gdi::Point pts[4] = {{d[0].x, d[0].y}, {d[1].x, d[1].y}, {d[2].x, d[2].y}, {d[3].x, d[3].y}};
            c.polygon(pts);
            break;
        }
        }
    }

    RenderContext ctx;
    ctx.target = Target::bitmap;
    ctx.canvas = &c;
    ctx.units = units;
    ctx.run = &run;
    ctx.copy_number = copy_number;
    const PrintSettings& pset = g_print_settings;
    const int32_t n = g_objects.size();
    ShapeRecord work;
    for (int32_t i = 1; i <= n && i <= g_objects.size(); ++i) {
        if (pset.page_header_on == 1 && pset.page_header.header_kind == 2 && run.header_objects_start != 0 &&
            i == run.header_objects_start)
            break;
        const LabelObject& o = g_objects[i];
        if (o.is_hidden || o.not_printable)
            continue;
        if (pset.page_header_on == 1 && pset.page_header.header_kind == 1 &&
            header_key(o) == pset.page_header.object_name)
            continue;
        work = o.shape;
        if (work.kind == OBJ_DATA_SOURCE || work.kind == OBJ_TABLE)
            continue;
        draw_object(ctx, i, work, ctx.box_of(work));
        if (ctx.end_label)
            return 0;
    }
    closing_steps(c, run);
    return 1;
}

namespace {

// Quiet zones in modules beyond what the painter measures: EAN and UPC carry
// theirs in the measured width; other linear symbols take ten modules a side.
int linear_quiet_modules(int type) { return type >= 23 && type <= 29 ? 0 : 10; }

int quiet_modules_2d(int type)
{
    switch (type) {
    case 50: return 2;
    case 51: return 4;
    default: return 1;
    }
}

} // namespace

std::string render_barcode_bitmap(gdi::DibCanvas& canvas, int32_t index, const LabelObject& object, int dpi)
{
    const ShapeRecord& shape = object.shape;
    if ((shape.kind != OBJ_BARCODE && shape.kind != OBJ_2D_BARCODE) || shape.corners.size() < 2)
        return {};
    if (dpi < 1)
        dpi = gdi::screen_dpi();
    ShapeRecord work = shape;
    BitmapRun run;
    run.dpi = dpi;
    RenderContext ctx;
    ctx.target = Target::bitmap;
    ctx.units = UnitScale{true, dpi};
    ctx.run = &run;
    ctx.canvas = &canvas;
    const PointF a = shape.corners[0], b = shape.corners[1];
    const int w = std::max(1, mm100_to_pixels(std::fabs(b.x - a.x), dpi));
    const int h = std::max(1, mm100_to_pixels(std::fabs(b.y - a.y), dpi));
    const int margin = 2;  // pixels across the bars
    int width = 0, height = 0;
    Box box;
    if (shape.kind == OBJ_BARCODE) {
        LinearBarcodeProps& p = work.barcode;
        // The stored data, whatever the content: the export draws what the object holds.
        p.content_mode = CONTENT_FIXED;
        LinearBarcodeProps measured = p;
        std::string text = p.data;
        if (p.extra_on)
            text = p.head_text + text + p.tail_text;
        if (p.type == 35)
            text = supervision_symbol_data(p.data, text);
        measured.data = text;
        const double to_label = 2540.0 / dpi;
        gdi::ImageCanvas scratch(1, 1, 0xFFFFFF);
        scratch.set_mm100_mapping(dpi, dpi);
        bool drawn = false;
        LinearSymbolRequest req{&measured,
                                {0, 0, static_cast<float>(w * to_label), static_cast<float>(h * to_label)},
                                1.0, index, true, to_label};
        const float len_mm100 = paint_linear(scratch, req, drawn);
        if (!drawn)
            return {};
        const int len = std::max(1, gdi::round_half_away(len_mm100 / to_label));
        const int module = std::max(1, gdi::round_half_away(p.options.module_width * 2.54 / to_label));
        const int quiet = linear_quiet_modules(p.type) * module;
        if (p.rotation == 90 || p.rotation == 270) {
            width = w + 2 * margin;
            height = len + 2 * quiet;
            box = {float(margin), float(quiet), float(margin + w), float(quiet + len)};
        } else {
            width = len + 2 * quiet;
            height = h + 2 * margin;
            box = {float(quiet), float(margin), float(quiet + len), float(margin + h)};
        }
    } else {
        Barcode2DProps& p = work.barcode_2d;
        if (p.type < 50 || p.type > 54)
            return {};
        p.content_mode = CONTENT_FIXED;
        std::string text = p.data;
        if (p.extra_on)
            text = p.head_text + text + p.tail_text;
        std::vector<std::string> rows;
        if (!encode_2d_symbol(p, text, index, rows) || rows.empty())
            return {};
        int sw = 0, sh = 0, module = module_pixels(p.module_size, dpi);
        if (p.type == 53) {
            const double cell = p.module_size * 2.54 * dpi / 2540.0;
            bitmap_maxicode_extent(rows, cell, p.rotation, sw, sh);
            module = std::max(1, static_cast<int>(std::ceil(cell)));
        } else {
            symbol_2d_pixel_size(p, rows, module, sw, sh);
        }
        const int quiet = quiet_modules_2d(p.type) * module;
        width = sw + 2 * quiet;
        height = sh + 2 * quiet;
        box = {float(quiet), float(quiet), float(quiet + sw), float(quiet + sh)};
    }
    if (canvas.create(width, height, 0xFFFFFF, 24, dpi, dpi) != gdi::DibResult::ok)
        return {};
    draw_object(ctx, index, work, box);
    canvas.clear_clip();
    return canvas.get_image_bytes();
}

} // namespace kv::render
