// Resizing the current object to a typed width and height.

#include "designer/designer_canvas.h"

#include "designer/designer_state.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/numbers.h"
#include "platform/text/shell_services.h"
#include "print/engine/resolution.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::designer {

namespace {

// The module width (mils, three decimals) that makes the symbol `length` label units long.
float fitted_module_width(const LinearBarcodeProps& t, const std::string& text, double length)
{
    // The probe measures the text at 10 mils, which is 25.4 label units of 0.01 mm, so dividing
    // gives the module count. A symbol 2413 units long has 95 modules; typing 50 mm asks for 5000
    // units, and 5000 / 95 / 2.54 gives 20.721 mils before snapping.
    constexpr float probe = 10.0f;
    const double modules = services().linear_symbol_width(t, text, probe) / (probe * 2.54);
    // The negated comparison also catches NaN, so a text that cannot be measured keeps its present
    // module width.
    if (!(modules > kTiny) || !std::isfinite(modules))
        return t.options.module_width;
    const double w = text::round_as_typed(length / modules / 2.54, 3);
    if (!std::isfinite(w) || !(w > 0))
        return t.options.module_width;
    return snap_module_to_printer_dots(static_cast<float>(w));
}

} // namespace

// Corner 0 stays fixed and corner 1 moves. Returns 0 only when the size is refused; having no
// selected object returns 1, as a finished resize does.
int DesignerCanvas::resize_to_typed_size(const std::string& width_box, const std::string& height_box)
{
    const double w = read_typed_number(width_box);
    const double h = read_typed_number(height_box);
    const int32_t index = selected_index();
    LabelObject* object = g_objects.find(index);
    if (object == nullptr)
        return 1;
    // The work is done on a copy, so a refusal leaves the object untouched.
    ShapeRecord work = object->shape;
    const float x1 = work.corners[0].x, y1 = work.corners[0].y;
    // The present size is rounded to two decimals, as the boxes show it: a side of 2456.4 units
    // reads 24.56, and typing 24.56 counts as no change.
    const double cw = text::round_as_typed(std::fabs(double(work.corners[1].x) - x1) / 100.0, 2);
    const double ch = text::round_as_typed(std::fabs(double(work.corners[1].y) - y1) / 100.0, 2);
    const bool line = work.kind == OBJ_LINE;
    float x2 = 0, y2 = 0;
    if (line) {
        // A line keeps its direction: with x1 at 5000 and a leftward line, typing 30 puts x2 at
        // 2000. A zero difference counts as positive.
        x2 = static_cast<float>(x1 + (g_line_dx_mm > -kTiny ? 100.0 * w : -100.0 * w));
        y2 = static_cast<float>(y1 + (g_line_dy_mm > -kTiny ? 100.0 * h : -100.0 * h));
    } else {
        x2 = static_cast<float>(x1 + 100.0 * w);
        y2 = static_cast<float>(y1 + 100.0 * h);
    }
    // A line may have one zero side, other kinds none. NaN passes the comparisons and is stopped
    // by the finite checks.
    const bool refused = (std::fabs(w - cw) <= kTiny && std::fabs(h - ch) <= kTiny) ||
                         (!line && (w <= kTiny || h <= kTiny)) ||
                         (line && std::fabs(w) <= kTiny && std::fabs(h) <= kTiny) || object->is_hidden == 1 ||
                         (g_current_tool != TOOL_POINTER && g_current_tool != work.kind) ||
                         !std::isfinite(x2) || !std::isfinite(y2);
    if (refused) {
        services().write_size_boxes(text::two_decimals(cw), text::two_decimals(ch));
        return 0;
    }
    work.corners[1] = {x2, y2};
    switch (work.kind) {
    case OBJ_BARCODE: {
        LinearBarcodeProps& t = work.barcode;
        const bool along_x = t.rotation == 0 || t.rotation == 180;
        const std::string text = linear_display_text(t);
        t.options.module_width = fitted_module_width(t, text, along_x ? 100.0 * w : 100.0 * h);
        // The symbol's own length along the bars, from corner 1.
        const float length = services().linear_symbol_width(t, text, t.options.module_width);
        // Snapping the module to printer dots can miss the typed length, so the corner follows the
        // measured symbol; the other side stays as typed.
        if (std::isfinite(length) && length > 0) {
            if (along_x)
                work.corners[1].x = static_cast<float>(double(x1) + length);
            else
                work.corners[1].y = static_cast<float>(double(y1) + length);
        }
        object->shape = work;
        break;
    }
    case OBJ_POLYGON: fit_polygon_to_rect(index, x1, y1, x2, y2); break;
    case OBJ_CURVE: fit_curve_to_rect(index, x1, y1, x2, y2); break;
    case OBJ_2D_BARCODE: {
        float a = x1, b = y1, c = x2, d = y2;
        scale_2d_barcode_to_size(index, a, b, c, d);
        // The boxes get the size read back from the object, not the typed one.
        const ShapeRecord& now = g_objects[index].shape;
        services().write_size_boxes(text::two_decimals((double(now.corners[1].x) - now.corners[0].x) / 100.0),
                                    text::two_decimals((double(now.corners[1].y) - now.corners[0].y) / 100.0));
        break;
    }
    default: object->shape = work; break;
    }
    switch (work.kind) {
    case OBJ_TEXT: services().refresh_text_object(index); break;
    case OBJ_PARAGRAPH: {
        const ShapeRecord& now = g_objects[index].shape;
        services().reflow_paragraph();
        services().place_inplace_editor(now.corners[0].x, now.corners[0].y, now.corners[1].x, now.corners[1].y);
        services().sync_text_toolbars();
        services().reflow_paragraph();
        break;
    }
    default: break;
    }
    shell_show_selection_size();
    // The snapshot comes after the new shape is stored, so it holds the resized object.
    push_undo_snapshot();
    draw_all_objects();
    return 1;
}

} // namespace kv::designer
