#pragma once
// Keeping a linear barcode object in step with its symbol, and the property-page
// operations that change a barcode object (rotation, colours, text, font,
// symbology and EAN/UPC options). They work on g_objects; the caller names the
// current object.

#include "barcode/paint/barcode_painter.h"
#include "document/records.h"

#include <optional>
#include <string>

namespace kv {

// Moves the object's second corner so that it is exactly as long as its symbol.
// An index that names no linear barcode object is left alone.
void regenerate_object(BarcodePainter& painter, int index);

// The object's narrow module width set so that its symbol is length (0.01 mm) long;
// shown in the module box. Returns the changed copy. A symbol of no modules keeps
// the width it has.
ShapeRecord fit_module_width(BarcodePainter& painter, double length, const ShapeRecord& shape);

// One property of the linear-barcode page; callers give one.
struct LinearPropertyChange {
    std::optional<int> rotation{};                // 1
    std::optional<std::int32_t> fore_colour{};    // 2
    std::optional<std::int32_t> back_colour{};    // 3
    std::optional<int> show_text{};               // 4
    std::optional<int> text_above{};              // 8
    std::optional<int> show_start_stop{};         // 9
    std::optional<int> check_digit{};             // 10
    std::optional<float> ratio{};                 // 11
    std::optional<std::string> font_face{};       // 12
    std::optional<float> module_width{};          // 13
    std::optional<int> font_size{};               // 14
    std::optional<int> text_alignment{};          // 15
    bool additional_chars_changed = false;        // 16
    std::optional<float> text_gap{};              // 17
    std::optional<int> hide_gs1_brackets{};       // 18
    std::optional<int> bold{};                    // 19
    std::optional<int> italic{};                  // 20
    std::optional<int> code128_start{};           // 21
    std::optional<int> bar_width_adjustment{};    // 22
};

void apply_properties_to_selected(BarcodePainter& painter, int current, const LinearPropertyChange& change);

struct EanOptionChange {
    std::optional<int> magnification{};     // 1: step 0..14
    std::optional<int> quiet_zone_marks{};  // 2
    std::optional<int> truncated{};         // 3
    std::optional<int> addon{};             // 4: the data box's text becomes the data
    std::optional<int> addon_five_digits{};   // 5
    std::optional<int> addon_style{};       // 6
    std::optional<int> addon_gap{};         // 7
    std::optional<float> module_width{};    // 8
};

void apply_ean_options_to_selected(BarcodePainter& painter, int current, const EanOptionChange& change);

// Font size of the human-readable text at a magnification step 1..14 (9 otherwise).
int magnification_font_size(int step);

} // namespace kv
