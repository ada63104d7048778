#pragma once
// The linear symbol as the barcode painter draws it, reached with plain values
// so that this header needs neither the painter's nor the label's records.

#include "platform/gdi/canvas.h"

#include <cstdint>
#include <string>

namespace kv::render {

struct LinearPaintArgs {
    int type = 0;
    std::string text;  // the symbol text, completed by the renderer
    int rotation = 0;
    std::int32_t fore_colour = 0;
    std::int32_t back_colour = 0;
    int show_text = 0;
    std::string face = "宋体";
    int font_size = 9;
    bool bold = false;
    bool italic = false;
    int segmented = 0;
    std::string segment_separator;
    std::string segment_lengths;
    int text_above = 0;
    float text_gap_mm = 0;
    float ratio = 2;
    int check_digit = 0;
    float module_width = 10;  // mils
    int show_start_stop = 0;
    int text_alignment = 0;
    int bearer_show = 0, bearer_kind = 0, bearer_quiet = 0, bearer_bar = 0;
    float ean_magnification = 0;
    int ean_quiet_marks = 0, ean_truncated = 0, ean_addon = 0, ean_addon_five = 0, ean_addon_style = 0;
    float ean_addon_gap = 0;
    std::string gs1_ai_list;
    int hide_gs1_brackets = 0;
    int code128_start = 0;
    int object_index = 0;
    double zoom = 1.0;  // canvas units per label unit
    double pixel_units = 0;  // above 0: canvas units in one pixel; element widths are whole pixels
};

// Draws the symbol into the box (canvas units) unless measure_only; returns the
// symbol's length along its row of bars in canvas units. `drawn` tells whether
// the data could be encoded.
float paint_linear_symbol(gdi::Canvas& canvas, const LinearPaintArgs& args, float x1, float y1, float x2, float y2,
                          bool measure_only, bool& drawn);

} // namespace kv::render
