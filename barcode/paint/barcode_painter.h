#pragma once
// The designer-side painter of linear barcodes: completes the data per type,
// has it encoded into a module string, measures it, and draws bars, guard
// bars, bearer bars, add-ons and the human-readable line on a DrawingTarget.
// It keeps the symbol in hand between calls, so every draw is preceded by
// set_parameters for the object being drawn.

#include "document/barcode_types.h"
#include "document/records.h"
#include "barcode/paint/drawing_target.h"
#include "barcode/paint/linear_paint_args.h"

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// The escapement (tenths of a degree) of the text of a barcode turned by `rotation` degrees.
inline int text_angle_of(int rotation)
{
    switch (rotation) {
    case 90: return 2700;
    case 180: return 1800;
    case 270: return 900;
    default: return 0;
    }
}

bool is_ean_upc_main(int type);      // 23..26

// Nominal EAN/UPC bar height in 0.01 mm for a magnification step; 0 for step 0 or outside 0..14.
int nominal_bar_height(int step, int type);

// The wide/narrow ratio a type is drawn with: 2 to 3 for the two-width types
// (Matrix 2 of 5 from 2.25), 2 for every other type.
double clamp_module_ratio(int type, double ratio);

class BarcodePainter {
public:
    virtual ~BarcodePainter() = default;

    // ---- parameters and state (target units unless said otherwise) ----
    DrawingTarget* target = nullptr;
    double zoom = 1.0;                  // the designer zoom of the target
    // Bitmaps: target units in one pixel. Above 0, the narrow module is rounded to
    // whole pixels once per symbol (halves up, or down where up would make the
    // symbol longer than its box) and the wider elements are built
    // from the rounded wide one.
    double element_pixel = 0;
    // Bitmaps: round the elements down, set while the symbol in hand would outgrow its box.
    bool pixel_round_down = false;
    std::int32_t type = 0;
    std::string data;
    std::int32_t rotation = 0;
    std::int32_t bar_colour = 0;
    std::int32_t background_colour = 0;
    std::int32_t show_text = 0;
    std::string font_face;
    std::int32_t segmented = 0;
    std::string segment_separator;
    std::string segment_lengths;
    float symbol_width = 0;
    std::int32_t bar_height = 0;
    float text_height = 0;
    std::int32_t font_size = 0;
    float draw_module_width = 0;
    std::array<float, 4> element_widths{};
    std::array<float, 4> module_unit_widths{};
    std::int32_t text_above = 0;
    float text_gap = 0;
    BearerBarOptions bearer_bars;
    EanOptions ean_options;
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t plain_ai_text = 0;     // GS1 text without parentheses, for the object in hand
    int multicolor_object = 0;          // object whose multicolour setting colours the text

    // ---- parameters ----
    // The symbol's text, colours and human-readable line (the zoom is the caller's).
    virtual void set_parameters(DrawingTarget* target, const LinearPaintArgs& a);
    void set_bearer_bars(const BearerBarOptions& r) { bearer_bars = r; }
    void set_ean_options(const EanOptions& r) { ean_options = r; }
    // Element widths u1..u4 in target units from the narrow width in mils (times the zoom).
    virtual void set_module_widths(int type, double ratio, float module_width_mils);
    // How much an EAN/UPC element marked "x" or "y" is widened or narrowed: u1 / 13.
    // The EAN/UPC 1/13-module correction; on bitmaps a whole number of pixels,
    // so every element stays whole pixels (none below 6.5-pixel modules).
    virtual double bar_correction() const;
    void fill_background(float x1, float y1, float x2, float y2);

    // ---- drawing and sizing ----
    // Draws the symbol in the box (target units). False when the data could not be
    // encoded (main symbol or add-on): nothing is drawn then, and the caller shows
    // its failure mark. out_width gets the symbol's length along the bars.
    bool prepare_and_draw(float x1, float y1, float x2, float y2, const LinearPaintArgs& args, float& out_width);
    // Sets the object's second corner (label units) from its symbol. False when the data
    // could not be encoded; the corner then follows the empty symbol's fixed parts.
    // out_module_width gets the module width used: args' own, or with fit the one that
    // fills the box, snapped to printer dots.
    bool prepare_and_measure(float x1, float y1, float& x2, float& y2, const LinearPaintArgs& args, bool fit,
                             float& out_module_width);

    // ---- measuring ----
    float measure_module_string(const std::string& module_string, int type, const std::string& addon_source);
    float module_string_width(const std::string& module_string) const;
    float measure_addon(int with_gap, int type, const std::string& addon_source);
    float measure_module_string_in_modules(const std::string& module_string, int type, double ratio,
                                           const std::string& addon_source);
    float module_string_width_in_modules(const std::string& module_string) const;
    float measure_addon_in_modules(int with_gap, int type, const std::string& addon_source);
    // Whole mils that make the symbol fill the rectangle's length; old_width when the
    // symbol measures nothing.
    float module_width_from_size(const std::string& module_string, float x1, float y1, float x2, float y2,
                                 int type, double ratio, int rotation, const std::string& addon_source,
                                 float old_width);

    // ---- module string and text ----
    void draw_module_string(float x1, float y1, float x2, float y2, const std::string& module_string,
                            std::string& text, int show_start_stop, int text_alignment);
    void draw_spread_text(const std::string& text, int width, int text_width, float x, float y, int escapement,
                          int first_number);
    void layout_ean_upc_text(float x, float y, int escapement, const std::string& text, int marks);

private:
    void write_piece(float x, float y, const std::string& piece, int position);
    float width_of(char c, const std::array<float, 4>& table) const;
};

// The program's one designer-side painter.
extern BarcodePainter g_barcode;

} // namespace kv
