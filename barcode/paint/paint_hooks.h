#pragma once
// Services the painter needs from layers above it (print settings, property
// panel, multicolour text). Those layers install their functions here at
// start-up; the defaults keep the painter usable on its own (tests, tools).

#include <cstdint>
#include <functional>
#include <string>

namespace kv {

struct PaintHooks {
    // True when the label's print settings drive the printer in dots.
    std::function<bool()> dot_driver;
    // Colour of the character at a 1-based position of the object's visible text.
    std::function<std::int32_t(int object_index, int position, std::int32_t default_colour)> char_colour;
    // Property-page writes made while a barcode is fitted or changed.
    std::function<void(const std::string&)> show_module_width;   // "条码窄单元值"
    std::function<void(int)> select_scale_entry;                  // "条码缩放组合框"
    std::function<void(int)> select_ratio_entry;                  // "条码比率组合框"
    std::function<std::string()> addon_data_box_text;             // "条码数字编辑框"
    // Module width of a magnification step outside 1..14 (the module box's number).
    std::function<float()> module_box_value;
};

PaintHooks& paint_hooks();
// Puts every hook back to its stand-alone default.
void reset_paint_hooks();

// Narrow module width (mils) of a magnification step: the standard width of
// steps 1..14, the module box's number for any other step.
float step_module_width(int step);
// The step 1..14 whose standard width equals the width exactly, 0 ("Auto") when none does.
int magnification_combo_index(float module_width);

} // namespace kv
