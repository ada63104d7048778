/*
 * Turns a linear or 2-D barcode object into an EMF or WMF file. The export first fills a shared
 * state with the text, colours and measured size, then creates a canvas of that size, draws the
 * background and the symbol on it, and saves last, so a symbol that cannot be encoded leaves no
 * file. Drawing relies on the state prepared from the same object and must follow the preparation.
 * 2-D types find their encoder in a table by type, and linear ones go through the barcode painter
 * for both measuring and drawing.
 */
#include "barcode/paint/object_draw.h"

#include "document/barcode_types.h"
#include "barcode/matrix/wrappers.h"
#include "barcode/paint/canvas_target.h"
#include "barcode/paint/qr_content.h"
#include "platform/metafile/metafile_canvas.h"

#include <cmath>
#include <iterator>

namespace kv {

namespace {

// The encoders sit above the symbology table, so their column stands here, one row a
// 2-D type.
using Encode2D = bool (*)(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out);

bool encode_pdf417(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out)
{
    const Pdf417Options& o = p.pdf417;
    return matrix::encode_pdf417_rows(data, o.error_level, o.rows, o.columns, o.truncated ? 1 : 0, out);
}

bool encode_qr(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out)
{
    const QrOptions& o = p.qr;
    return matrix::encode_qr_rows(data, o.error_level, o.version, o.auto_grow ? 1 : 0, o.mask, o.utf8, out);
}

bool encode_data_matrix(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out)
{
    return matrix::encode_datamatrix_rows(data, p.data_matrix.size, p.data_matrix.scheme, out);
}

// A carrier message: its fields are the data. A field, serial or print-time entry gives
// each label its own text, which holds the fields; a fixed one keeps those it was given.
bool encode_maxicode(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out)
{
    // A copy, because the fields may be overwritten from the text of this label and the object
    // itself must stay as it is.
    MaxiCodeOptions m = p.maxicode;
    if (p.content_mode != CONTENT_FIXED)
        take_maxicode_fields(m, data);
    matrix::MaxiCodeOptions o;
    o.postal_code = m.postal_code;
    o.country = m.country_code;
    o.service_class = m.service_class;
    o.mode = m.mode;
    o.primary_text = m.primary_message;
    o.secondary_message = m.secondary_message;
    o.special_message = m.special_message;
    o.fixed_size = m.fixed_size;
    return matrix::encode_maxicode_rows(o, out);
}

bool encode_micropdf417(const Barcode2DProps& p, const std::string& data, matrix::RowsArray& out)
{
    return matrix::encode_micropdf417_rows(data, p.micro_pdf417.input.rows, p.micro_pdf417.input.columns, out);
}

// One row ties a 2-D type to its encoder. The functions share one signature, so encode_2d_rows can
// call them without knowing the type.
struct Encoder2D {
    int32_t type;
    Encode2D encode;
};
constexpr Encoder2D kEncoders[] = {
    {BC_PDF417, encode_pdf417},   {BC_QR, encode_qr},
    {BC_DATAMATRIX, encode_data_matrix}, {BC_MAXICODE, encode_maxicode},
    {BC_MICROPDF417, encode_micropdf417},
};
// This compares the number of rows only; a new row must also carry the right type, since
// encoder_of finds it by that value.
static_assert(std::size(kEncoders) == std::size(k2DTypes), "an encoder for every 2-D type");

// Gives null for a type without a row, which encode_2d_rows turns into a failed encoding.
Encode2D encoder_of(int32_t type)
{
    for (const Encoder2D& e : kEncoders)
        if (e.type == type)
            return e.encode;
    return nullptr;
}

}  // namespace

// The rows are replaced in both outcomes: by the new symbol, or by nothing on failure, so old rows
// never outlive a failed call. An encoder that succeeds without producing a row counts as failed
// too.
bool encode_2d_rows(const Barcode2DProps& p, const std::string& data, SymbolRows& rows) {
    matrix::RowsArray out;
    const Encode2D encode = encoder_of(p.type);
    const bool ok = encode != nullptr && encode(p, data, out);
    rows = ok ? out : SymbolRows{};
    return ok && !rows.empty();
}

// One state for the whole program. The next export overwrites it, so a reference kept from an
// earlier call then shows the later object.
MetafileBarcodeState& export_barcode_state() {
    static MetafileBarcodeState state;
    return state;
}

// Fills the state with what the drawing needs, placed at the origin and not at the object's
// position on the label. Returns false for other kinds of object and for a text that cannot be
// encoded.
bool prepare_export_object(MetafileBarcodeState& s, const LabelObject& object, const std::string& data_override) {
    // Clears what the last object left; a 2-D object, for example, does not set the segment or
    // add-on fields.
    s = MetafileBarcodeState{};
    s.data_override = data_override;
    const ShapeRecord& shape = object.shape;
    s.x2 = shape.corners[1].x - shape.corners[0].x;
    s.y2 = shape.corners[1].y - shape.corners[0].y;
    if (shape.kind == OBJ_BARCODE) {
        const LinearBarcodeProps& b = shape.barcode;
        s.type = b.type;
        s.data = b.extra_on ? b.head_text + b.data + b.tail_text : b.data;
        // An override replaces the whole text, the head and tail texts included.
        if (!data_override.empty()) s.data = data_override;
        s.rotation = b.rotation;
        s.show_text = b.show_text ? 1 : 0;
        s.font = b.font;
        s.font.escapement = text_angle_of(b.rotation);
        s.bar_colour = s.text_colour = b.fore_colour;
        // The background is filled in every case, so "none" has to become a real colour here.
        s.background_colour = b.back_colour == COLOUR_NONE ? 0xFFFFFF : b.back_colour;
        s.segmented = b.segment_on ? 1 : 0;
        s.segment_lengths = b.segment_rule;
        s.segment_separator = b.segment_separator;
        // Kept in 0.01 mm, so 0.5 mm is stored as 50; the drawing divides by 100 again.
        s.text_gap = b.char_spacing * 100.0f;
        s.text_above = b.options.text_above ? 1 : 0;
        s.text_alignment = b.text_align;
        s.gs1_ai_list = b.gs1_layout;
        s.plain_ai_text = b.hide_ai_brackets ? 1 : 0;
        s.bearer_bars = b.bearer;
        // Other types get empty options, so an add-on setting left in the object has no effect on
        // them.
        s.ean_options = is_ean_upc_main(b.type) ? b.options.ean : EanOptions{};
        // The drawing is as long as the symbol and as high as the object.
        BarcodePainter measurer;
        LinearPaintArgs measured = linear_paint_args(b, 0);
        // The record is built from the stored data, while the length must be that of the text
        // really drawn, with its head, tail or override.
        measured.text = s.data;
        float module = 0;
        // Corners may be given in either order, so the differences can be negative; only the size
        // counts.
        float x2 = std::fabs(s.x2), y2 = std::fabs(s.y2);
        // A tiny rest from float arithmetic is made an exact zero, which the measuring takes as a
        // request for the default size.
        if (x2 <= 1e-7f) x2 = 0;
        if (y2 <= 1e-7f) y2 = 0;
        const bool ok = measurer.prepare_and_measure(0, 0, x2, y2, measured, false, module);
        s.x2 = x2;
        s.y2 = y2;
        return ok;
    }
    if (shape.kind == OBJ_2D_BARCODE) {
        const Barcode2DProps& b = shape.barcode_2d;
        s.type = b.type;
        s.data = !data_override.empty() ? data_override : b.extra_on ? b.head_text + b.data + b.tail_text : b.data;
        s.rotation = b.rotation;
        s.bar_colour = s.text_colour = b.fore_colour;
        s.background_colour = b.back_colour == COLOUR_NONE ? 0xFFFFFF : b.back_colour;
        // Always encoded from the text drawn: the object's row cache is the designer's
        // and may hold another text (a batch record's, or one it could not encode).
        if (!encode_2d_rows(b, s.data, s.rows)) return false;
        const Symbology2D& sym = symbology_2d(b.type);
        // The extent comes from the symbol and not from the object's corners, in one of three
        // ways: a fixed hexagonal symbol, rows with their own height, or square modules.
        if (sym.hexagonal) {
            float w = 0, h = 0;
            maxicode_symbol_extent(b.module_size, w, h);
            // The extent is given for the upright symbol, so width and height change places at 90
            // and 270 degrees.
            const bool flat = b.rotation == 0 || b.rotation == 180;
            s.x2 = flat ? w : h;
            s.y2 = flat ? h : w;
        } else if (sym.row_height != nullptr) {
            measure_pdf417_symbol(b.module_size, symbol_row_height(b), b.rotation, s.rows, 0, 0, s.x2, s.y2);
        } else {
            measure_qr_symbol(b.module_size, b.rotation, s.rows, 0, 0, s.x2, s.y2);
        }
        return true;
    }
    return false;
}

// Draws what prepare_export_object left in the state; the object must be the same one, because
// some options are still read from it.
bool draw_barcode_object_to_metafile(gdi::Canvas& canvas, MetafileBarcodeState& s, const LabelObject& object,
                                     int object_index) {
    CanvasTarget target(canvas);
    // The background always; the set-up made "none" white.
    target.set_fill_colour(s.background_colour);
    // The fill comes before the bars, or it would cover them.
    target.fill_rect(int(s.x1), int(s.y1), int(std::trunc(s.x2)), int(std::trunc(s.y2)));
    target.set_fill_colour(s.bar_colour);
    const ShapeRecord& shape = object.shape;
    if (shape.kind == OBJ_2D_BARCODE) {
        const Barcode2DProps& b = shape.barcode_2d;
        // The hexagons are outlined in the bar colour.
        if (symbology_2d(b.type).hexagonal) target.set_pen_colour(s.bar_colour);
        // No background colour is passed on, since the whole area has just been filled.
        return draw_2d_symbol_in_units(target, b, s.rows, module_units(b.module_size, 1.0), s.rotation, s.x1, s.y1,
                                       s.x2, s.y2, s.bar_colour, kNoColour, false);
    }
    if (shape.kind != OBJ_BARCODE || !is_linear_barcode_type(s.type)) return false;
    const LinearBarcodeProps& b = shape.barcode;
    BarcodePainter painter;
    painter.zoom = 1.0;
    // The text, colours and font come from the state, so the symbol drawn is the one that was
    // measured. The ratio, check digit, module width and start options were not copied there and
    // come from the object.
    LinearPaintArgs a;
    a.type = s.type;
    a.text = s.data;
    a.rotation = s.rotation;
    a.fore_colour = s.bar_colour;
    a.back_colour = kNoColour;
    a.show_text = s.show_text;
    a.face = s.font.face;
    a.font_size = s.font.size;
    a.bold = s.font.bold;
    a.italic = s.font.italic;
    a.segmented = s.segmented;
    a.segment_separator = s.segment_separator;
    a.segment_lengths = s.segment_lengths;
    a.text_above = s.text_above;
    a.text_gap_mm = s.text_gap / 100.0f;
    a.ratio = b.options.ratio;
    a.check_digit = b.options.check_digit ? 1 : 0;
    a.module_width = b.options.module_width;
    a.show_start_stop = b.options.show_start_stop ? 1 : 0;
    a.text_alignment = s.text_alignment;
    a.bearer = s.bearer_bars;
    a.ean = s.ean_options;
    a.gs1_ai_list = s.gs1_ai_list;
    a.hide_gs1_brackets = s.plain_ai_text;
    a.code128_start = b.options.code128_start;
    a.object_index = object_index;
    painter.set_parameters(&target, a);
    float width = 0;
    return painter.prepare_and_draw(s.x1, s.y1, s.x2, s.y2, a, width);
}

// Returns true only when the file was saved. After a false, not_written tells the two causes
// apart: true means the symbol was drawn but saving failed, false that it could not be prepared or
// drawn.
bool export_barcode_object_as_metafile(const LabelObject& object, const std::string& path, bool old_style,
                                       const std::string& data_override, int object_index, bool* not_written,
                                       int* write_error) {
    if (not_written != nullptr) *not_written = false;
    if (write_error != nullptr) *write_error = 0;
    MetafileBarcodeState& s = export_barcode_state();
    if (!prepare_export_object(s, object, data_override)) return false;
    // Sizes are rounded up so that a fraction of a unit at the far edge still fits: a length of
    // 2870.2 gets a canvas of 2871.
    metafile::MetafileCanvas canvas(old_style ? metafile::Format::wmf : metafile::Format::emf,
                                    int(std::ceil(s.x2)), int(std::ceil(s.y2)));
    if (!canvas.ok()) return false;
    if (!draw_barcode_object_to_metafile(canvas, s, object, object_index)) return false;
    if (canvas.save(path, write_error)) return true;
    if (not_written != nullptr) *not_written = true;
    return false;
}

} // namespace kv
