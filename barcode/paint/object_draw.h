#pragma once
// A barcode object drawn alone: the 2-D encoding of an object, and the vector
// export of a linear or 2-D barcode object into a metafile.

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/symbol2d.h"
#include "document/records.h"
#include "platform/gdi/canvas.h"

#include <string>

namespace kv {

// Encodes a 2-D object's data (or the given data) with its options into rows.
// False, with rows emptied, when no symbol can be built.
bool encode_2d_rows(const Barcode2DProps& props, const std::string& data, SymbolRows& rows);

// The export's description of the barcode being drawn (lengths in 0.01 mm).
struct MetafileBarcodeState {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::int32_t type = 0;
    std::string data;
    std::string data_override;
    std::int32_t rotation = 0;
    std::int32_t show_text = 0;
    FontProps font;
    std::int32_t bar_colour = 0;
    std::int32_t text_colour = 0;
    std::int32_t background_colour = 0xFFFFFF;
    std::int32_t segmented = 0;
    std::string segment_lengths;
    std::string segment_separator;
    float text_gap = 0;
    std::int32_t text_above = 0;
    std::int32_t text_alignment = 0;
    std::string gs1_ai_list;
    std::int32_t plain_ai_text = 0;
    BearerBarOptions bearer_bars;
    EanOptions ean_options;
    SymbolRows rows;   // 2-D symbols: the rows drawn
};

// The one export state.
MetafileBarcodeState& export_barcode_state();

// Describes the object in the state and sizes the drawing to its symbol. A non-empty
// override replaces the object's data (with its head and tail texts). A 2-D symbol is
// encoded from the text drawn, never taken from the object's row cache. False when
// the object is no barcode or its symbol cannot be generated.
bool prepare_export_object(MetafileBarcodeState& state, const LabelObject& object, const std::string& data_override);

// Draws the described object on a canvas whose logical units are 0.01 mm.
bool draw_barcode_object_to_metafile(gdi::Canvas& canvas, MetafileBarcodeState& state, const LabelObject& object,
                                     int object_index);

// The whole export: prepare, draw and save an EMF (old_style false) or WMF file.
// False when the symbol cannot be generated or the file cannot be written; `not_written`,
// when given, tells the second from the first, and `write_error` the errno of the second.
bool export_barcode_object_as_metafile(const LabelObject& object, const std::string& path, bool old_style,
                                       const std::string& data_override, int object_index = 0,
                                       bool* not_written = nullptr, int* write_error = nullptr);

} // namespace kv
