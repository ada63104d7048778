#pragma once
// Linear and 2-D barcode objects in the renderers, and the 2-D redraw cache.
// The symbols themselves come from the barcode painters and encoders, reached
// through the two hooks below.

#include "render/context.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::render {

// ---------------------------------------------------------------- symbol texts

// What a barcode's text comes to on this label.
enum class SymbolText {
    ok,          // `text` holds it
    failed,      // the field's source cannot be read: the label ends (ctx.end_label is set)
    no_value,    // the field has no value for this record
    below_zero,  // a serial number counting down went past zero
};
// The text a barcode of a bitmap or printer run draws by its content mode: its fixed
// data, the record's field, the next serial number (stepping `live_serial`) or the
// text entered at print time. How an object without a text is left out is the caller's.
SymbolText barcode_symbol_text(RenderContext& ctx, int32_t index, const LinearBarcodeProps& p,
                               SerialSettings& live_serial, std::string& text);
SymbolText barcode_symbol_text(RenderContext& ctx, int32_t index, const Barcode2DProps& p,
                               SerialSettings& live_serial, std::string& text);

// What a serial barcode's fetched text is: the counter's value (barcode_symbol_text's)
// or already the barcode's data, its check digit and add-on in place (the value
// vardata::serial_text_for_label gives).
enum class SerialValue { counted, barcode_data };
// The symbol's data from the text barcode_symbol_text fetched: a field's completion,
// the serial number's data, the head and tail characters and the supervision code's AI.
std::string barcode_symbol_data(const LinearBarcodeProps& p, std::string fetched,
                                SerialValue serial = SerialValue::counted);
std::string barcode_symbol_data(const Barcode2DProps& p, std::string fetched);
// The same for a run's object: when it is the page's mark object, its text becomes the
// page's mark (a supervision code's without the AI).
std::string barcode_symbol_data(RenderContext& ctx, int32_t index, const LinearBarcodeProps& p, std::string fetched);
std::string barcode_symbol_data(RenderContext& ctx, int32_t index, const Barcode2DProps& p, std::string fetched);

// ---------------------------------------------------------------- linear symbols

struct LinearSymbolRequest {
    const LinearBarcodeProps* props = nullptr;  // the working copy; `data` holds the symbol text
    Box box;                                     // canvas units
    double scale = 1.0;                          // canvas units per label unit
    int32_t index = 0;                           // the object, for its multicolour setting
    bool measure_only = false;
    double pixel_units = 0;                      // bitmaps: canvas units in one pixel, so that
                                                 // element widths are whole pixels
};
// Draws the symbol into the box (unless measure_only) and returns its length
// along its row of bars, in canvas units. Empty: the barcode painter.
using LinearPainter = std::function<float(gdi::Canvas&, const LinearSymbolRequest&)>;
extern LinearPainter g_linear_painter;

// The symbol through g_linear_painter or the barcode painter; `drawn` false when
// the data could not be encoded.
float paint_linear(gdi::Canvas& canvas, const LinearSymbolRequest& request, bool& drawn);

// Data completion of field texts: check digits of EAN/UPC and the even length of Code 128 C.
std::string complete_field_text(int type, const std::string& text);

void draw_linear_barcode_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box);

// ---------------------------------------------------------------- 2-D symbols

struct Symbol2DEngine {
    // Run-length rows of the text (MaxiCode takes its own record's texts); false on failure.
    std::function<bool(const Barcode2DProps&, const std::string& text, int32_t index, std::vector<std::string>& rows)>
        encode;
    // Draws the rows into the box; `scale` is canvas units per label unit.
    std::function<void(gdi::Canvas&, const Barcode2DProps&, const std::vector<std::string>& rows,
                       float module_size, const Box& box, double scale)>
        draw;
};
extern Symbol2DEngine g_2d_engine;

// The nine change tests of the redraw cache, on a working copy.
bool pdf417_changed(const ShapeRecord& s);
bool pdf417_changed_or_resized(const ShapeRecord& s);
bool qr_changed_or_resized(const ShapeRecord& s);
bool datamatrix_changed(const ShapeRecord& s);
bool datamatrix_changed_or_resized(const ShapeRecord& s);
bool maxicode_changed(const ShapeRecord& s);
bool barcode2d_resized(const ShapeRecord& s);
bool micropdf417_changed(const ShapeRecord& s);
bool micropdf417_changed_or_resized(const ShapeRecord& s);

// The symbol's extent from corner 1 in label units (width, height), rotation applied.
PointF symbol_2d_extent(const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size);

// A MaxiCode symbol's size in bitmap pixels for a cell `cell` pixels wide: wide
// enough for the shifted even rows, which reach past the designer's extent.
void bitmap_maxicode_extent(const std::vector<std::string>& rows, double cell, int rotation, int& w, int& h);
// The size the cells of a MaxiCode take when drawn with cells `cell` pixels wide,
// without the measure's cut to whole pixels at every step; rotation applied.
void maxicode_drawn_size(const std::vector<std::string>& rows, double cell, int rotation, double& w, double& h);

void draw_2d_barcode_object(RenderContext& ctx, int32_t index, ShapeRecord& work, Box box);

// How many 2-D symbols the renderers have encoded since the program started.
std::uint64_t symbol_2d_encode_count();
// Notes drawn so far for symbols that could not be made.
std::uint64_t failure_note_count();

// Whether two records encode a text the same way: the same type and the
// settings that reach its encoder (the module size, row heights, colours and
// rotation do not).
bool same_2d_encoding(const Barcode2DProps& a, const Barcode2DProps& b);

} // namespace kv::render
