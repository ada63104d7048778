/*
 * Paints linear and 2-D barcode objects for the designer, the preview and the label bitmap. A draw
 * first settles the symbol's text (stored data, field value, serial or prompt entry, then head and
 * tail), writes it into the working record, and only then encodes and paints. In the designer the
 * live object keeps its 2-D rows with the settings they were made from, so a pass can skip
 * encoding or just refit the far corner; a bitmap run keeps a similar cache per object in ctx.run.
 * When set, g_linear_painter and g_2d_engine stand in for the built-in painter and encoder.
 */
#include "render/barcodes.h"

#include "barcode/linear/linear_data.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/text/ui_text.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/linear_painter.h"
#include "render/symbol2d.h"
#include "render/text_draw.h"
#include "render/ui_text.h"
#include "vardata/core/serial_counter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kv::render {

namespace {

// A far corner fitted to its symbol replaces the stored one only when it moved by more
// than float rounding: creation, a typed size or an earlier build may have rounded the
// same sum once more or less, and an object nobody changed keeps its stored bytes.
void refit_edge(float& stored, float origin, double fitted)
{
    // The tolerance follows the largest of the three values because float spacing grows with
    // magnitude: near 1000 one step is about 0.00006, so a difference up to about 0.00024 leaves
    // the stored corner alone. A stored value that is not finite fails the test below and is
    // replaced.
    const double magnitude = std::max({std::fabs(double(origin)), std::fabs(fitted), std::fabs(double(stored))});
    const float m = static_cast<float>(magnitude);
    const double ulp = double(std::nextafter(m, std::numeric_limits<float>::infinity())) - m;
    if (std::isfinite(stored) && std::isfinite(fitted) && std::fabs(fitted - stored) <= 4 * ulp)
        return;
    stored = static_cast<float>(fitted);
}

std::uint64_t g_failure_notes = 0;
// Every encoding the renderers ask for, counted for the row caches' tests.
std::uint64_t g_2d_encodes = 0;
} // namespace

// While this is empty, paint_linear uses the built-in painter.
LinearPainter g_linear_painter;
// The encode and draw hooks are tested separately, so one can be replaced while the other stays
// built in.
Symbol2DEngine g_2d_engine;

namespace {

// The frame lies 50 units outside the box on every side, so callers pass the box after any refit;
// otherwise it would surround the old size. A null name_of gives the frame without a field name.
void variable_frame(RenderContext& ctx, const Box& b, const FieldBinding* name_of)
{
    gdi::Canvas& c = *ctx.canvas;
    CanvasStyle s;
    s.pen_style = 3;
    s.pen_colour = 0x0000FF;
    s.brush_style = 0;
    if (ctx.designer()) {
        s.text_colour = 0x0000FF;
        s.text_back = 0xFFFFFF;
    }
    apply_canvas_style(c, s, ctx.units);
    c.rectangle({trunc_i(b.x1 - 50), trunc_i(b.y1 - 50), trunc_i(b.x2 + 50), trunc_i(b.y2 + 50)});
    if (name_of) {
        const gdi::Size sz = c.text_extent(name_of->field_name);
        c.text_out(trunc_i(b.x1 + (b.x2 - b.x1 - sz.cx) / 2.0), trunc_i(b.y1 + sz.cy / 2.0), name_of->field_name);
    }
}

void failure_display(RenderContext& ctx, const Box& b);

double scale_of(const RenderContext& ctx)
{
    // The factor turns 0.01 mm into the target's units: a bitmap at 300 dpi gets 300 / 2540, about
    // 0.118 pixels. A printer needs it only when its units are pixels.
    switch (ctx.target) {
    case Target::designer: return ctx.zoom;
    case Target::preview: return 1.0;
    case Target::bitmap: return ctx.units.dpi / 2540.0;
    case Target::printer: return ctx.units.pixels ? ctx.units.dpi / 2540.0 : 1.0;
    }
    return 1.0;
}

template <typename P>
SymbolText symbol_text_of(RenderContext& ctx, int32_t index, const P& p, SerialSettings& live_serial, std::string& text)
{
    // Both barcode kinds share this choice. A failed fetch leaves text untouched and sets
    // end_label, which concerns the whole label; a missing value is only reported, and the caller
    // leaves out that one object.
    switch (p.content_mode) {
    case CONTENT_FIELD: {
        const data::FetchResult v = ctx.field_value(index);
        if (v.status == data::FetchStatus::failed) {
            ctx.end_label = true;
            return SymbolText::failed;
        }
        text = v.text;
        // An empty string counts as no value even when the fetch itself succeeded.
        return v.status == data::FetchStatus::ok && !text.empty() ? SymbolText::ok : SymbolText::no_value;
    }
    case CONTENT_SERIAL:
        text = bitmap_serial_text(live_serial, p.serial, ctx);
        // With a direction set, "-1" reports a serial that ran below zero; with direction 0 the
        // same text is ordinary data.
        return p.serial.direction != 0 && text == "-1" ? SymbolText::below_zero : SymbolText::ok;
    case CONTENT_PROMPT_BARCODE: text = p.prompt.entered_text; return SymbolText::ok;
    default: text = p.data; return SymbolText::ok;
    }
}

} // namespace

SymbolText barcode_symbol_text(RenderContext& ctx, int32_t index, const LinearBarcodeProps& p,
                               SerialSettings& live_serial, std::string& text)
{
    return symbol_text_of(ctx, index, p, live_serial, text);
}

SymbolText barcode_symbol_text(RenderContext& ctx, int32_t index, const Barcode2DProps& p,
                               SerialSettings& live_serial, std::string& text)
{
    return symbol_text_of(ctx, index, p, live_serial, text);
}

float paint_linear(gdi::Canvas& canvas, const LinearSymbolRequest& req, bool& drawn)
{
    if (g_linear_painter) {
        // A painter set from outside gets no drawn flag to fill in, so its symbol always counts as
        // drawn and the caller shows no failure mark.
        drawn = true;
        return g_linear_painter(canvas, req);
    }
    const LinearBarcodeProps& p = *req.props;
    LinearPaintArgs a = linear_paint_args(p, req.index);
    a.zoom = req.scale;
    a.pixel_units = req.pixel_units;
    return paint_linear_symbol(canvas, a, req.box.x1, req.box.y1, req.box.x2, req.box.y2, req.measure_only, drawn);
}

// For Code 128 C, "123" becomes "0123" while "1234" stays as it is; every other type is handed to
// the EAN/UPC check digit step.
std::string complete_field_text(int type, const std::string& text)
{
    // Code 128 C data of odd length gets a "0" in front; GS1-128 C data of odd
    // length keeps its digits: the encoder ends it in set B.
    if (type == BC_CODE128C)
        return text.size() % 2 == 1 ? "0" + text : text;
    return with_ean_upc_check_digit(type, text);
}

std::string barcode_symbol_data(const LinearBarcodeProps& p, std::string text, SerialValue serial)
{
    // The order matters: the bare value is completed before head and tail go round it. Code 128 C
    // with the field value "123" and the head "45" gives "450123"; joined first, the five digits
    // would be padded to "045123". The supervision text comes last because it is built from the
    // joined result.
    if (p.content_mode == CONTENT_FIELD)
        text = complete_field_text(p.type, text);
    if (p.content_mode == CONTENT_SERIAL && serial == SerialValue::counted)
        text = vardata::serial_barcode_data(p, text);
    if (p.extra_on)
        text = p.head_text + text + p.tail_text;
    // The AI comes from the object's own data, never from a default.
    if (p.type == BC_ELEC_SUPERVISION)
        text = supervision_symbol_data(p.data, text);
    return text;
}

std::string barcode_symbol_data(const Barcode2DProps& p, std::string text)
{
    // 2-D data gets the head and tail only; there is no check digit or padding step.
    if (p.extra_on)
        text = p.head_text + text + p.tail_text;
    return text;
}

std::string barcode_symbol_data(RenderContext& ctx, int32_t index, const LinearBarcodeProps& p, std::string text)
{
    text = barcode_symbol_data(p, std::move(text));
    // The mark and the return value can differ: for a supervision code the mark is the text
    // supervision_code_text makes of the symbol data, while the caller goes on to draw the full
    // data.
    ctx.store_mark(index, p.type == BC_ELEC_SUPERVISION ? supervision_code_text(text) : text);
    return text;
}

std::string barcode_symbol_data(RenderContext& ctx, int32_t index, const Barcode2DProps& p, std::string text)
{
    text = barcode_symbol_data(p, std::move(text));
    ctx.store_mark(index, text);
    return text;
}

void draw_linear_barcode_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box)
{
    // The final text goes into work, while live is the stored object, whose far corner the
    // designer may move. live is null when the index is not found, so each use tests it first.
    LinearBarcodeProps& p = work.barcode;
    gdi::Canvas& c = *ctx.canvas;
    apply_canvas_style(c, {}, ctx.units);
    LabelObject* live = g_objects.find(index);
    std::string text;
    if (ctx.bitmap()) {
        // Without a live object the serial step writes to this copy instead, and the working
        // record's own serial settings stay unchanged.
        SerialSettings scratch = p.serial;
        // A failed source has ended the label; a missing value or serial leaves the object out.
        if (barcode_symbol_text(ctx, index, p, live ? live->shape.barcode.serial : scratch, text) != SymbolText::ok)
            return;
        text = barcode_symbol_data(ctx, index, p, std::move(text));
    } else {
        // Outside a bitmap run, serial and prompt objects show their stored data; only a field
        // object in the designer can show a fetched value, in display mode 2.
        text = p.data;
        std::string value;
        // The current record's value becomes the symbol the print draws of it (a
        // supervision code's AI included); the stored data already is one.
        if (ctx.designer() && p.content_mode == CONTENT_FIELD && g_view.field_display_mode == 2 &&
            current_field_value(p.binding.source_name, p.binding.field_position, value))
            text = barcode_symbol_data(p, value);
        else if (p.extra_on)
            text = p.head_text + text + p.tail_text;
    }
    // The painter reads the text from the request's props, so it has to be in place before a
    // request is built.
    p.data = text;
    if (ctx.bitmap()) {
        // Straight onto the bitmap in 0.01 mm at its resolution, every element a
        // whole number of pixels from the box's corner: never stretched, which
        // would round bar by bar.
        const int dpi = ctx.units.dpi;
        // At 300 dpi a pixel is 2540 / 300, about 8.47 units, so pixel 30 becomes 254. The box is
        // cut to whole pixels before this conversion, which is what puts the symbol's corner
        // exactly on a pixel.
        const double to_label = 2540.0 / dpi;
        const gdi::Rect dest = gdi::Rect{trunc_i(box.x1), trunc_i(box.y1), trunc_i(box.x2), trunc_i(box.y2)}.normalised();
        bool drawn = false;
        // The canvas is shared with whatever is drawn next, so its mapping is saved here and put
        // back before returning; later drawing would otherwise be measured in 0.01 mm.
        const gdi::Mapping saved = c.mapping();
        c.set_mm100_mapping(dpi, dpi);
        LinearSymbolRequest req{&p,
                                {static_cast<float>(dest.left * to_label), static_cast<float>(dest.top * to_label),
                                 static_cast<float>(dest.right * to_label), static_cast<float>(dest.bottom * to_label)},
                                1.0, index, false, to_label};
        paint_linear(c, req, drawn);
        c.set_mapping(saved);
        return;
    }
    bool drawn = false;
    LinearSymbolRequest req{&p, box, scale_of(ctx), index, false};
    const float L = paint_linear(c, req, drawn);
    if (!drawn) {
        failure_display(ctx, box);
        return;
    }
    if (ctx.designer() && live) {
        // The box is as long as the symbol; the bar height stays the user's.
        PointF& c2 = live->shape.corners[1];
        const PointF& c1 = live->shape.corners[0];
        // L is in zoomed units while the stored corners are not: L = 300 at zoom 2 moves the
        // stored corner to 150 past its origin, and box, already zoomed, takes the full 300. A
        // zoom of zero or less counts as 1, which avoids dividing by zero.
        const double zoom = ctx.zoom > 0 ? ctx.zoom : 1.0;
        // A quarter turn makes the symbol's length run down the label, so y is fitted instead of
        // x.
        if (p.rotation == 90 || p.rotation == 270) {
            refit_edge(c2.y, c1.y, c1.y + L / zoom);
            box.y2 = box.y1 + L;
        } else {
            refit_edge(c2.x, c1.x, c1.x + L / zoom);
            box.x2 = box.x1 + L;
        }
    }
    // Mode 0 is fixed data and gets no frame. This comes after the refit so that the frame
    // surrounds the new box.
    if (p.content_mode > 0) {
        const bool name = ctx.designer() && p.content_mode == CONTENT_FIELD && g_view.field_display_mode == 1;
        variable_frame(ctx, box, name ? &p.binding : nullptr);
    }
}

// ---------------------------------------------------------------- 2-D

// The cache tests' names for the table's comparisons, one symbology each.
bool pdf417_changed(const ShapeRecord& s) { return rows_out_of_date(symbology_2d(BC_PDF417), s.barcode_2d); }

bool pdf417_changed_or_resized(const ShapeRecord& s)
{
    return layout_out_of_date(symbology_2d(BC_PDF417), s.barcode_2d);
}

bool qr_changed_or_resized(const ShapeRecord& s) { return layout_out_of_date(symbology_2d(BC_QR), s.barcode_2d); }

bool datamatrix_changed(const ShapeRecord& s) { return rows_out_of_date(symbology_2d(BC_DATAMATRIX), s.barcode_2d); }

bool datamatrix_changed_or_resized(const ShapeRecord& s)
{
    return layout_out_of_date(symbology_2d(BC_DATAMATRIX), s.barcode_2d);
}

bool maxicode_changed(const ShapeRecord& s) { return rows_out_of_date(symbology_2d(BC_MAXICODE), s.barcode_2d); }

bool barcode2d_resized(const ShapeRecord& s)
{
    // Only the module size counts here; a changed row height shows up in the layout checks of
    // PDF417 and MicroPDF417.
    return s.barcode_2d.module_size != s.barcode_2d.cached_module_size;
}

bool micropdf417_changed(const ShapeRecord& s)
{
    return rows_out_of_date(symbology_2d(BC_MICROPDF417), s.barcode_2d);
}

bool micropdf417_changed_or_resized(const ShapeRecord& s)
{
    return layout_out_of_date(symbology_2d(BC_MICROPDF417), s.barcode_2d);
}

bool same_2d_encoding(const Barcode2DProps& a, const Barcode2DProps& b)
{
    if (a.type != b.type)
        return false;
    const Symbology2D& s = symbology_2d(a.type);
    // A symbology without a comparison function counts as unchanged whenever the types match. One
    // whose options alter the code words therefore needs such a function, or bitmap_rows would
    // reuse rows made with the old options.
    return s.same_encoding == nullptr || s.same_encoding(a, b);
}

std::uint64_t failure_note_count() { return g_failure_notes; }

std::uint64_t symbol_2d_encode_count()
{
    return g_2d_encodes;
}

namespace {

double row_modules(const std::string& row)
{
    // A row is a comma-separated list of widths whose sign does not matter here: "3,-1,1" gives 5.
    // Empty parts and parts that are not numbers add nothing.
    double sum = 0;
    std::size_t start = 0;
    while (start < row.size()) {
        std::size_t comma = row.find(',', start);
        if (comma == std::string::npos)
            comma = row.size();
        std::string_view part(row.data() + start, comma - start);
        if (!part.empty() && part.front() == '-')
            part.remove_prefix(1);
        long v = 0;
        if (std::from_chars(part.data(), part.data() + part.size(), v).ec == std::errc{})
            sum += std::abs(static_cast<double>(v));
        start = comma + 1;
    }
    return sum;
}

int row_count(const std::vector<std::string>& rows)
{
    // Empty rows are skipped so that they add no height to the symbol.
    int n = 0;
    for (const std::string& r : rows)
        if (!r.empty())
            ++n;
    return n;
}

} // namespace

PointF symbol_2d_extent(const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size)
{
    // The module size is in thousandths of an inch, each 2.54 units of 0.01 mm. With size 10, a
    // row of 5 modules is 127 units wide, and 4 rows of 3 modules are 304.8 high.
    const double unit = module_size * 2.54;
    double w = 0, h = 0;
    if (symbology_2d(p.type).hexagonal) {
        // The hexagonal symbol has a fixed size whatever the rows hold: 30 cells with 29 gaps of a
        // quarter cell, and 33 rows that each overlap the one before by a twelfth. A unit of 25.4
        // gives a width of 762 + 184.15 = 946.15.
        w = 30 * unit + 29 * unit / 4;
        h = 33 * (unit / std::sqrt(3.0) * 2) - 32 * unit / 12;
    } else {
        const double first = rows.empty() ? 0 : row_modules(rows.front());
        w = first * unit;
        h = row_height_modules(p) * unit * row_count(rows);
    }
    // The size returned is that of the box on the label, so a quarter turn exchanges width and
    // height.
    if (p.rotation == 90 || p.rotation == 270)
        std::swap(w, h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void bitmap_maxicode_extent(const std::vector<std::string>& rows, double cell, int rotation, int& w, int& h)
{
    // Each step along the first row is cut to whole pixels, as the bitmap canvas measures.
    const double gap = cell / 4, tip = cell / 12, hex = cell / std::sqrt(3.0) * 2;
    // With a cell of 10 and a gap of 2.5, each step of 12.5 is cut to 12, so three cells bring e
    // to 36 rather than 37.5 and the width to 53. Empty parts of the row do not advance it.
    double e = 0;
    if (!rows.empty()) {
        std::size_t start = 0;
        const std::string& first = rows.front();
        while (start <= first.size()) {
            const std::size_t comma = first.find(',', start);
            const std::size_t end = comma == std::string::npos ? first.size() : comma;
            if (end > start)
                e = std::trunc(e + cell + gap);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    const double r = static_cast<double>(rows.size());
    w = trunc_i(e + 2 * cell - gap);
    h = trunc_i(std::trunc(r * hex - r * tip) + hex / 2);
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
}

void maxicode_drawn_size(const std::vector<std::string>& rows, double cell, int rotation, double& w, double& h)
{
    // This is the same geometry as bitmap_maxicode_extent without the cutting: three cells of 10
    // are 3 * 12.5 + 20 - 2.5 = 55 wide instead of 53. The two must agree on cell, gap and
    // overlap, so change them together.
    const double gap = cell / 4, tip = cell / 12, hex = cell / std::sqrt(3.0) * 2;
    double cells = 0;
    if (!rows.empty()) {
        const std::string& first = rows.front();
        for (std::size_t start = 0; start <= first.size();) {
            const std::size_t comma = first.find(',', start);
            const std::size_t end = comma == std::string::npos ? first.size() : comma;
            if (end > start)
                ++cells;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    const double r = static_cast<double>(rows.size());
    w = cells * (cell + gap) + 2 * cell - gap;
    h = r * hex - r * tip + hex / 2;
    if (rotation == 90 || rotation == 270)
        std::swap(w, h);
}

namespace {

void failure_display(RenderContext& ctx, const Box& b)
{
    ++g_failure_notes;
    gdi::Canvas& c = *ctx.canvas;
    // The canvas still carries the style set for the symbol, so the mark sets its own before
    // drawing the crossed box and the message.
    CanvasStyle s;
    s.brush_style = 0;
    s.text_colour = 0x0000FF;
    apply_canvas_style(c, s, ctx.units);
    c.rectangle({trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2)});
    c.line(trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2));
    c.line(trunc_i(b.x1), trunc_i(b.y2), trunc_i(b.x2), trunc_i(b.y1));
    const std::string t = text::ui_text("不能生成条码");
    const gdi::Size sz = c.text_extent(t);
    c.text_out(trunc_i(b.x1 + (b.x2 - b.x1 - sz.cx) / 2.0), trunc_i(b.y1 + sz.cy / 2.0), t);
}

void style_2d(RenderContext& ctx, const Barcode2DProps& p)
{
    CanvasStyle s;
    // COLOUR_NONE switches the brush to style 0, so its value is not painted as a colour.
    s.brush_style = p.fore_colour == COLOUR_NONE ? 0 : 1;
    s.brush_colour = p.fore_colour;
    apply_canvas_style(*ctx.canvas, s, ctx.units);
}

bool encode_2d(const Barcode2DProps& p, const std::string& text, int32_t index, std::vector<std::string>& rows)
{
    // Counting happens before the attempt, so failed encodings are included.
    ++g_2d_encodes;
    return g_2d_engine.encode ? g_2d_engine.encode(p, text, index, rows) : encode_2d_symbol(p, text, index, rows);
}

// The bitmap run's rows of the object: those of its last label when its text
// and settings are unchanged, else a new encoding kept for the next label.
const Symbol2DRows& bitmap_rows(RenderContext& ctx, int32_t index, const Barcode2DProps& p, const std::string& text)
{
    static Symbol2DRows scratch;
    // Without a run, or with a negative index, nothing is kept from one label to the next: the
    // result sits in the static scratch, which the next such call overwrites.
    if (!ctx.run || index < 0) {
        scratch.ok = encode_2d(p, text, index, scratch.rows);
        return scratch;
    }
    auto& cache = ctx.run->symbols_2d;
    // Growing the cache may move its entries, so a returned reference has to be used before rows
    // are requested for another object.
    if (cache.size() <= static_cast<std::size_t>(index))
        cache.resize(static_cast<std::size_t>(index) + 1);
    Symbol2DRows& e = cache[static_cast<std::size_t>(index)];
    // A failed encoding is kept too: the next label with the same text and settings gets ok ==
    // false back without another attempt.
    if (e.made_from.type == p.type && e.text == text && same_2d_encoding(e.made_from, p))
        return e;
    e.made_from = p;
    e.text = text;
    e.rows.clear();
    e.ok = encode_2d(p, text, index, e.rows);
    return e;
}

void draw_2d(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size,
             const Box& b, double scale)
{
    if (g_2d_engine.draw)
        g_2d_engine.draw(c, p, rows, module_size, b, scale);
    else
        draw_2d_symbol(c, p, rows, module_size, b, scale);
}

void draw_2d_on_bitmap(RenderContext& ctx, gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows,
                       const Box& box, double scale)
{
    const gdi::Rect dest = gdi::Rect{trunc_i(box.x1), trunc_i(box.y1), trunc_i(box.x2), trunc_i(box.y2)}.normalised();
    // Symbols with square modules go straight to the pixel painter, so g_2d_engine.draw does not
    // see them on a bitmap.
    if (!symbology_2d(p.type).hexagonal) {
        // Every module a square of whole pixels from the box's corner, at least one
        // pixel: the symbol takes its own size, never stretched into the box.
        draw_2d_symbol_in_pixels(c, p, rows, module_pixels(p.module_size, ctx.units.dpi), dest.left, dest.top);
        return;
    }
    // MaxiCode's hexagons cannot be whole pixels: they keep their own size, a cell
    // of the module's width in pixels, from the box's corner, never stretched into
    // the box (a stretched symbol squeezes its cells apart and does not scan).
    // The cells advance by fractions of a pixel: the rectangle is the size they
    // take, not the measure cut to whole pixels at every step, so the bull's-eye
    // stays in the middle of the cells.
    double w = 0, h = 0;
    // Module size 10 at 300 dpi gives a cell of 25.4 * 300 / 2540 = 3 pixels.
    maxicode_drawn_size(rows, p.module_size * 2.54 * ctx.units.dpi / 2540.0, p.rotation, w, h);
    if (w < 1 || h < 1 || w > 20000 || h > 20000)
        return;
    draw_2d(c, p, rows, p.module_size,
            {static_cast<float>(dest.left), static_cast<float>(dest.top), static_cast<float>(dest.left + w),
             static_cast<float>(dest.top + h)},
            scale);
}

} // namespace

void draw_2d_barcode_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box)
{
    Barcode2DProps& p = work.barcode_2d;
    // This test comes first because the later steps look the type up in the symbology table.
    if (!is_2d_barcode_type(p.type))
        return;
    LabelObject* live = g_objects.find(index);
    std::string text;
    if (ctx.bitmap()) {
        SerialSettings scratch = p.serial;
        if (barcode_symbol_text(ctx, index, p, live ? live->shape.barcode_2d.serial : scratch, text) != SymbolText::ok)
            return;
        text = barcode_symbol_data(ctx, index, p, std::move(text));
    } else {
        text = p.data;
        std::string value;
        if (ctx.designer() && p.content_mode == CONTENT_FIELD && g_view.field_display_mode == 2 &&
            current_field_value(p.binding.source_name, p.binding.field_position, value))
            text = value;
        text = barcode_symbol_data(p, std::move(text));
    }
    // The out-of-date checks below compare this data with the cached text, so it must already be
    // the joined text, head and tail included.
    p.data = text;
    style_2d(ctx, p);
    gdi::Canvas& c = *ctx.canvas;
    const double scale = scale_of(ctx);

    if (ctx.designer() && live) {
        // The checks read p, while new rows and settings are written to lp, the stored object,
        // which is how they last until the next pass.
        Barcode2DProps& lp = live->shape.barcode_2d;
        const Symbology2D& sym = symbology_2d(p.type);
        if (rows_out_of_date(sym, p)) {
            std::vector<std::string> rows;
            const bool ok = encode_2d(p, text, index, rows);
            if (ok) {
                lp.rows = rows;
            } else if (sym.failure_mark) {
                // Returning before the cached settings are written keeps them out of date, so a
                // later pass tries again. Where the symbology asks for it, the old rows go too, so
                // they cannot be drawn for data they do not match.
                if (sym.drop_rows_on_failure)
                    lp.rows.clear();
                failure_display(ctx, box);
                return;
            }
        }
        // p still carries the old cached settings even when lp.rows were replaced just above, so a
        // new encoding also leads to a new fit.
        const bool must_fit = layout_out_of_date(sym, p);
        float module_size = p.module_size;
        // A standard size above zero replaces the object's own for measuring and drawing. The
        // cache still records p.module_size, since that is the value the next pass compares.
        if (const float standard = standard_module_size(p, g_print_settings.pixel_driver); standard > 0)
            module_size = standard;
        if (must_fit) {
            lp.cached_pdf417 = p.pdf417;
            lp.cached_qr = p.qr;
            lp.cached_data_matrix = p.data_matrix;
            lp.cached_maxicode = p.maxicode;
            lp.cached_micro_pdf417 = p.micro_pdf417;
            // The text is cached as encoded rather than as stored; with the bare data, an object
            // with a head or tail would look changed on every pass.
            lp.cached_data = text;
            lp.cached_module_size = p.module_size;
            const PointF ext = symbol_2d_extent(p, lp.rows, module_size);
            const PointF c1 = live->shape.corners[0];
            refit_edge(live->shape.corners[1].x, c1.x, c1.x + ext.x);
            refit_edge(live->shape.corners[1].y, c1.y, c1.y + ext.y);
            // The box passed in was made from the old corners, so it is built again for the symbol
            // and its frame.
            box = ctx.box_of(live->shape);
        }
        draw_2d(c, p, lp.rows, module_size, box, scale);
        if (p.content_mode > 0) {
            const bool name = p.content_mode == CONTENT_FIELD && g_view.field_display_mode == 1;
            variable_frame(ctx, box, name ? &p.binding : nullptr);
        }
        return;
    }

    if (ctx.bitmap()) {
        const Symbol2DRows& cached = bitmap_rows(ctx, index, p, text);
        // A symbol that cannot be encoded is left out of the label, with no failure mark.
        if (!cached.ok)
            return;
        draw_2d_on_bitmap(ctx, c, p, cached.rows, box, scale);
        return;
    }
    // The preview has no cache: it encodes on every draw and uses the box as given, without
    // refitting the object.
    std::vector<std::string> rows;
    const bool ok = encode_2d(p, text, index, rows);
    if (ctx.preview()) {
        if (ok)
            draw_2d(c, p, rows, p.module_size, box, scale);
        else if (symbology_2d(p.type).failure_mark)
            failure_display(ctx, box);
        // Here only prompt objects are framed, and without a name, whereas the designer frames
        // every object whose content mode is above 0.
        if (p.content_mode == CONTENT_PROMPT_BARCODE)
            variable_frame(ctx, box, nullptr);
        return;
    }
}

} // namespace kv::render
