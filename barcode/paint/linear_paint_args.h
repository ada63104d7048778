#pragma once
// Everything the barcode painter takes to draw one linear symbol, in one record.

#include "document/records.h"

#include <cstdint>
#include <string>

namespace kv {

struct LinearPaintArgs {
    int type = 0;
    std::string text{};  // the symbol text, completed by the renderer
    int rotation = 0;
    std::int32_t fore_colour = 0;
    std::int32_t back_colour = 0;
    int show_text = 0;
    std::string face = "宋体";
    int font_size = 9;
    bool bold = false;
    bool italic = false;
    int segmented = 0;
    std::string segment_separator{};
    std::string segment_lengths{};
    int text_above = 0;
    float text_gap_mm = 0;
    float ratio = 2;
    int check_digit = 0;
    float module_width = 10;  // mils
    int show_start_stop = 0;
    int text_alignment = 0;
    BearerBarOptions bearer{};
    EanOptions ean{};
    std::string gs1_ai_list{};
    int hide_gs1_brackets = 0;
    int code128_start = 0;
    int object_index = 0;  // the object whose multicolour setting colours the text
    double zoom = 1.0;  // canvas units per label unit
    double pixel_units = 0;  // above 0: canvas units in one pixel; element widths are whole pixels
};

// The record of an object's linear barcode, its stored data as the text.
LinearPaintArgs linear_paint_args(const LinearBarcodeProps& p, int object_index);

} // namespace kv
