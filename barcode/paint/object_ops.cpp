/*
 * Keeps a linear barcode object's stored rectangle equal to the symbol its data and options
 * produce, and applies edits coming from the property controls. An edit is made on a copy of the
 * object's shape and stored only once the given values have passed their tests, so an early return
 * leaves the object as it was. After storing, the symbol is measured again where its length may
 * have changed; then come the redraw, the undo snapshot and the size display. The painter and the
 * GS1 settings are shared between objects, so measuring first loads them from the object at hand.
 */
#include "barcode/paint/object_ops.h"

#include "barcode/paint/linear_services.h"
#include "barcode/paint/paint_hooks.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/ui/ui_state.h"
#include "platform/text/numbers.h"
#include "print/engine/resolution.h"

#include <charconv>
#include <cmath>

namespace kv {

namespace {

constexpr double kEpsilon = 1e-7;

// The pointer leads into g_objects itself, so writes through it change the stored object. It is
// null for an unknown index and for an object of another kind.
LinearBarcodeProps* linear_props(int index) {
    LabelObject* o = g_objects.find(index);
    if (!o || o->shape.kind != OBJ_BARCODE) return nullptr;
    return &o->shape.barcode;
}

bool is_two_of_five(int type) {
    return type == BC_I2OF5 || type == BC_INDUSTRIAL_2OF5 || type == BC_MATRIX_2OF5 || type == BC_ITF14 ||
           type == BC_SCC14_ITF;
}

// to_chars gives the shortest text that reads back as the same float, with a point whatever the
// locale: 12.992f becomes 12.992.
std::string number_text(float v) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void write_module_box(float width) {
    // While this guard lives the apply functions return at once, so a change event raised by
    // writing the box cannot start another edit.
    ui::UpdatingControls quiet;
    paint_hooks().show_module_width(number_text(width));
}

} // namespace

int magnification_font_size(int step) {
    // Step 3 gives 10, step 4 gives 11 and step 14 gives 21; steps 1 and 2 stay at 9.
    if (step >= 3 && step <= 14) return step + 7;
    return 9;
}

void regenerate_object(BarcodePainter& p, int index) {
    LinearBarcodeProps* b = linear_props(index);
    if (!b) return;
    LabelObject& o = g_objects[index];
    const int t = b->type, r = b->rotation;
    if (type_has_bearer_bars(t)) p.set_bearer_bars(b->bearer);
    if (is_ean_upc_main(t)) p.set_ean_options(b->options.ean);
    p.draw_module_width = b->options.module_width;
    p.set_module_widths(t, b->options.ratio, b->options.module_width);
    const std::string built = b->extra_on ? b->head_text + b->data + b->tail_text : b->data;
    std::string text = built;
    // The completed text has an even number of digits: with the check digit on, 12345 becomes
    // 123457 and 1234 becomes 012348.
    if (is_two_of_five(t)) text = complete_linear_barcode_data(t, built, b->options.check_digit ? 1 : 0, false);
    // Each object is measured with its own GS1 settings, not the last drawn object's.
    if (t == BC_GS1_128_MULTI) set_gs1_ai_list(b->gs1_layout);
    set_gs1_plain_ai_text(b->hide_ai_brackets ? 1 : 0);
    std::string ms;
    encode_linear_barcode(text, t, b->options.check_digit ? 1 : 0, ms, b->options.code128_start);
    const float w = p.measure_module_string(ms, t, built);
    p.symbol_width = w;
    PointF& c1 = o.shape.corners[0];
    PointF& c2 = o.shape.corners[1];
    // The length runs along x at 0 and 180 degrees and along y otherwise. The first corner is the
    // fixed point and the height is not touched.
    if (r == 0 || r == 180) c2.x = c1.x + w;
    else c2.y = c1.y + w;
    // The painter's own preparation gets the uncompleted text, since it completes the data itself,
    // and takes the second corner by reference, so its result can replace the one set above. The
    // module width it reports is dropped.
    if (b->options.check_digit) {
        LinearPaintArgs a = linear_paint_args(*b, 0);
        a.text = built;
        float mw = 0;
        p.prepare_and_measure(c1.x, c1.y, c2.x, c2.y, a, false, mw);
    }
}

ShapeRecord fit_module_width(BarcodePainter& p, double length, const ShapeRecord& shape) {
    ShapeRecord out = shape;
    LinearBarcodeProps& b = out.barcode;
    // Head and tail texts are part of the symbol's data, as on every drawing
    // path: a check character is computed over them and comes last.
    const std::string built = b.extra_on ? b.head_text + b.data + b.tail_text : b.data;
    const std::string text = complete_linear_barcode_data(b.type, built, b.options.check_digit ? 1 : 0, false);
    if (b.type == BC_GS1_128_MULTI) set_gs1_ai_list(b.gs1_layout);
    set_gs1_plain_ai_text(b.hide_ai_brackets ? 1 : 0);
    p.set_bearer_bars(b.bearer);
    // Other symbologies get default options, so those of an EAN object measured earlier do not
    // linger in the painter.
    p.set_ean_options(is_ean_upc_main(b.type) ? b.options.ean : EanOptions{});
    std::string ms;
    encode_linear_barcode(text, b.type, b.options.check_digit ? 1 : 0, ms, b.options.code128_start);
    const double n = p.measure_module_string_in_modules(ms, b.type, b.options.ratio, text);
    // A symbol of no modules cannot be divided into the length: the width stays.
    if (n > kEpsilon) {
        // One unit of module width is 2.54 hundredths of a millimetre: 113 modules over a length
        // of 3000 give 3000 / 113 / 2.54 = 10.452. Snapping to printer dots comes after the
        // rounding and may move the width again.
        const double w = text::round_as_typed(length / n / 2.54, 3);
        b.options.module_width = snap_module_to_printer_dots(static_cast<float>(w));
    }
    {
        ui::UpdatingControls quiet;
        paint_hooks().show_module_width(number_text(b.options.module_width));
        if (is_ean_upc_main(b.type)) paint_hooks().select_scale_entry(magnification_combo_index(b.options.module_width));
    }
    return out;
}

namespace {

// Stores a value unless it equals the stored one; false ends the whole call.
template <typename T, typename U>
bool store(const std::optional<T>& given, U& field) {
    // A value not given counts as success, so the calls can be chained with || and only an
    // unchanged value stops the chain.
    if (!given) return true;
    if (static_cast<U>(*given) == field) return false;
    field = static_cast<U>(*given);
    return true;
}

template <typename T>
bool store_flag(const std::optional<T>& given, bool& field) {
    if (!given) return true;
    // Compared as a truth value, so any non-zero number equals a stored true.
    const bool v = *given != 0;
    if (v == field) return false;
    field = v;
    return true;
}

void after_change(BarcodePainter& p, int current, bool regenerate) {
    // The corners must be final before the redraw and the snapshot, or both would work with the
    // old length.
    if (regenerate) regenerate_object(p, current);
    shell_draw_all_objects();
    push_undo_snapshot();
    shell_show_selection_size();
}

} // namespace

void apply_properties_to_selected(BarcodePainter& p, int current, const LinearPropertyChange& c) {
    if (ui::g_updating_controls == 1) return;
    LabelObject* o = g_objects.find(current);
    if (!o || o->is_hidden) return;
    ShapeRecord w = o->shape;
    LinearBarcodeProps& b = w.barcode;
    if (!store(c.fore_colour, b.fore_colour) || !store(c.back_colour, b.back_colour) ||
        !store_flag(c.show_text, b.show_text))
        return;
    if (c.rotation) {
        if (*c.rotation == b.rotation) return;
        const int from = b.rotation, to = *c.rotation;
        const bool half_turn = (from == 90 && to == 270) || (from == 270 && to == 90) || (from == 0 && to == 180) ||
                               (from == 180 && to == 0);
        // A half turn covers the same rectangle. A quarter turn swaps its sides, so 1900 by 1600
        // becomes 1600 by 1900.
        if (!half_turn) turn_rect_quarter(w.corners[0].x, w.corners[0].y, w.corners[1].x, w.corners[1].y);
        b.rotation = to;
    }
    if (!store(c.font_face, b.font.face) || !store_flag(c.bold, b.font.bold) || !store_flag(c.italic, b.font.italic) ||
        !store(c.font_size, b.font.size) || !store(c.text_alignment, b.text_align) ||
        !store(c.text_gap, b.char_spacing) || !store(c.bar_width_adjustment, b.bar_adjust))
        return;
    const bool linear = is_linear_barcode_type(b.type);
    if (linear) {
        // The box is written before the comparison, so it shows the given width even when that
        // width is already stored and the call ends.
        if (c.module_width) write_module_box(*c.module_width);
        if (!store(c.module_width, b.options.module_width) || !store(c.ratio, b.options.ratio) ||
            !store_flag(c.check_digit, b.options.check_digit) ||
            !store_flag(c.show_start_stop, b.options.show_start_stop) ||
            !store_flag(c.text_above, b.options.text_above) || !store_flag(c.hide_gs1_brackets, b.hide_ai_brackets) ||
            !store(c.code128_start, b.options.code128_start))
            return;
    }
    o->shape = w;
    after_change(p, current, linear);
}

void apply_ean_options_to_selected(BarcodePainter& p, int current, const EanOptionChange& c) {
    if (ui::g_updating_controls == 1) return;
    LabelObject* o = g_objects.find(current);
    if (!o || o->is_hidden) return;
    ShapeRecord w = o->shape;
    LinearBarcodeProps& b = w.barcode;
    EanOptions& e = b.options.ean;
    bool step_zero = false;
    if (c.magnification) {
        const int step = *c.magnification;
        // Step 0 changes nothing in the shape by itself; it only suppresses the measuring and
        // redrawing at the end.
        if (step == 0) {
            step_zero = true;
        } else {
            e.magnification = static_cast<float>(step);
            b.options.module_width = step_module_width(step);
            write_module_box(b.options.module_width);
            b.options.ratio = 2.0f;
            paint_hooks().select_ratio_entry(0);
            const int h = nominal_bar_height(step, b.type);
            // The height lies across the bars' run: along y at 0 and 180 degrees, along x
            // otherwise.
            if (b.rotation == 0 || b.rotation == 180) w.corners[1].y = w.corners[0].y + h;
            else w.corners[1].x = w.corners[0].x + h;
            b.font.size = magnification_font_size(step);
        }
    }
    if (!store_flag(c.quiet_zone_marks, e.quiet_zone_marks) || !store_flag(c.truncated, e.truncated)) return;
    if (c.addon) {
        if (!store_flag(c.addon, e.addon_on)) return;
        // The box's text replaces the data when the add-on is switched off as well as on.
        b.data = paint_hooks().addon_data_box_text();
    }
    if (!store(c.addon_five_digits, e.addon_five) || !store(c.addon_style, e.addon_style)) return;
    if (c.addon_gap) {
        if (std::fabs(float(*c.addon_gap) - e.addon_gap) <= kEpsilon) return;
        e.addon_gap = static_cast<float>(*c.addon_gap);
    }
    if (c.module_width) {
        write_module_box(*c.module_width);
        if (*c.module_width == b.options.module_width) return;
        b.options.module_width = *c.module_width;
        paint_hooks().select_scale_entry(magnification_combo_index(*c.module_width));
    }
    o->shape = w;
    if (!step_zero) {
        regenerate_object(p, current);
        shell_draw_all_objects();
    }
    // Reached for step 0 too, which therefore still records an undo state.
    push_undo_snapshot();
    shell_show_selection_size();
}

} // namespace kv
