#include "barcode/paint/paint_hooks.h"

#include "document/label_format.h"

namespace kv {

namespace {

constexpr float kStepWidths[14] = {10.393f, 11.045f, 11.693f, 12.992f, 14.288f, 15.591f, 16.891f,
                                   18.189f, 19.49f,  20.786f, 22.086f, 23.385f, 24.685f, 25.984f};

PaintHooks make_defaults() {
    PaintHooks h;
    h.dot_driver = [] { return false; };
    h.char_colour = [](int, int, std::int32_t c) { return c; };
    h.show_module_width = [](const std::string&) {};
    h.select_scale_entry = [](int) {};
    h.select_ratio_entry = [](int) {};
    h.addon_data_box_text = [] { return std::string(); };
    h.module_box_value = [] { return 10.0f; };
    return h;
}

} // namespace

PaintHooks& paint_hooks() {
    static PaintHooks hooks = make_defaults();
    return hooks;
}

void reset_paint_hooks() { paint_hooks() = make_defaults(); }

float step_module_width(int step) {
    if (step >= 1 && step <= 14) return module_width_by_index(step);
    return paint_hooks().module_box_value();
}

int magnification_combo_index(float module_width) {
    for (int i = 0; i < 14; ++i)
        if (kStepWidths[i] == module_width) return i + 1;
    return 0;
}

} // namespace kv
