#include "barcode/paint/barcode_painter.h"

#include "barcode/paint/linear_services.h"
#include "barcode/paint/paint_hooks.h"
#include "barcode/paint/text_helpers.h"
#include "document/barcode_types.h"
#include "platform/text/numbers.h"
#include "print/engine/resolution.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr double kTiny = 1e-7;

using text::trunc_i;

// Maps a point of the symbol's own frame (a along the walk from the start end,
// c across from the top edge) onto the target rectangle.
struct Frame {
    float x1, y1, x2, y2;
    int rotation;
    double x(double a, double c) const {
        switch (rotation) {
        case 0: return x1 + a;
        case 90: return x2 - c;
        case 180: return x2 - a;
        default: return x1 + c;
        }
    }
    double y(double a, double c) const {
        switch (rotation) {
        case 0: return y1 + c;
        case 90: return y1 + a;
        case 180: return y2 - c;
        default: return y2 - a;
        }
    }
    void fill(DrawingTarget& t, double a1, double c1, double a2, double c2) const {
        t.fill_rect(trunc_i(x(a1, c1)), trunc_i(y(a1, c1)), trunc_i(x(a2, c2)), trunc_i(y(a2, c2)));
    }
};

// Unit vectors of the reading direction for an escapement, y axis down.
void along_of(int escapement, double& dx, double& dy) {
    switch (escapement) {
    case 900: dx = 0; dy = -1; break;
    case 1800: dx = -1; dy = 0; break;
    case 2700: dx = 0; dy = 1; break;
    default: dx = 1; dy = 0; break;
    }
}
void across_of(int escapement, double& dx, double& dy) {
    switch (escapement) {
    case 900: dx = 1; dy = 0; break;
    case 1800: dx = 0; dy = -1; break;
    case 2700: dx = -1; dy = 0; break;
    default: dx = 0; dy = 1; break;
    }
}

bool is_gs1_display_type(int type) {
    switch (type) {
    case BC_GS1_128A: case BC_GS1_128B: case BC_GS1_128C: case BC_GS1_128_AUTO: case BC_SSCC18:
    case BC_EAN14: case BC_SCC14_GS1:
        return true;
    default:
        return false;
    }
}

bool honours_corrections(int type) { return type >= BC_EAN8 && type <= BC_UPC_SUPP5; }

} // namespace

BarcodePainter g_barcode;

bool is_ean_upc_main(int type) { return type >= BC_EAN8 && type <= BC_UPCE; }

int nominal_bar_height(int step, int type) {
    static constexpr double kFactors[15] = {0,   0.80, 0.85, 0.90, 1.00, 1.10, 1.20, 1.30,
                                            1.40, 1.50, 1.60, 1.70, 1.80, 1.90, 2.00};
    if (step <= 0 || step > 14) return 0;
    const double base = (type == BC_EAN8) ? 2131.0 : 2593.0;
    return static_cast<int>(text::round_half_up_nudged(base * kFactors[step]));
}

// ---------------------------------------------------------------- parameters

LinearPaintArgs linear_paint_args(const LinearBarcodeProps& p, int object_index) {
    LinearPaintArgs a;
    a.type = p.type;
    a.text = p.data;
    a.rotation = p.rotation;
    a.fore_colour = p.fore_colour;
    a.back_colour = p.back_colour;
    a.show_text = p.show_text ? 1 : 0;
    a.face = p.font.face;
    a.font_size = p.font.size;
    a.bold = p.font.bold;
    a.italic = p.font.italic;
    a.segmented = p.segment_on ? 1 : 0;
    a.segment_separator = p.segment_separator;
    a.segment_lengths = p.segment_rule;
    a.text_above = p.options.text_above ? 1 : 0;
    a.text_gap_mm = p.char_spacing;
    a.ratio = p.options.ratio;
    a.check_digit = p.options.check_digit ? 1 : 0;
    a.module_width = p.options.module_width;
    a.show_start_stop = p.options.show_start_stop ? 1 : 0;
    a.text_alignment = p.text_align;
    a.bearer = p.bearer;
    a.ean = p.options.ean;
    a.gs1_ai_list = p.gs1_layout;
    a.hide_gs1_brackets = p.hide_ai_brackets ? 1 : 0;
    a.code128_start = p.options.code128_start;
    a.object_index = object_index;
    return a;
}

void BarcodePainter::set_parameters(DrawingTarget* t, const LinearPaintArgs& a) {
    target = t;
    type = a.type;
    data = a.text;
    rotation = a.rotation;
    bar_colour = a.fore_colour;
    background_colour = a.back_colour;
    show_text = a.show_text;
    font_face = a.face;
    font_size = a.font_size;
    bold = a.bold ? 1 : 0;
    italic = a.italic ? 1 : 0;
    segmented = a.segmented;
    segment_separator = a.segment_separator;
    segment_lengths = a.segment_lengths;
    text_above = a.text_above;
    text_gap = static_cast<float>(a.text_gap_mm * zoom * 100.0);
}

double clamp_module_ratio(int type, double ratio) {
    double r = ratio;
    switch (type) {
    // EAN/UPC keeps ratio 2: its elements are 1 to 4 modules wide.
    case BC_I2OF5: case BC_INDUSTRIAL_2OF5: case BC_CODE39: case BC_CODE39_EXT: case BC_CODABAR: case BC_ITF14:
    case BC_SCC14_ITF: case BC_CODE11: case BC_TELEPEN: case BC_LOGMARS:
        if (r < 2.0 - kTiny) r = 2.0;
        if (r > 3.0 + kTiny) r = 3.0;
        break;
    case BC_MATRIX_2OF5:
        if (r < 2.25 - kTiny) r = 2.25;
        if (r > 3.0 + kTiny) r = 3.0;
        break;
    default:
        r = 2.0;
    }
    return r;
}

double BarcodePainter::bar_correction() const {
    if (element_pixel > 0) return text::round_half_up(element_widths[0] / element_pixel / 13.0) * element_pixel;
    return element_widths[0] / 13.0;
}

void BarcodePainter::set_module_widths(int type_, double ratio, float module_width_mils) {
    const double r = clamp_module_ratio(type_, ratio);
    if (element_pixel > 0) {
        // In pixels, halves up (or down, when the symbol must not outgrow its box);
        // [3] and [4] from the rounded wide element.
        const bool down = pixel_round_down;
        // Down keeps a width a float's rounding puts a hair below a whole pixel.
        const auto round_px = [down](double v) { return down ? std::floor(v + 1e-3) : text::round_half_up_nudged(v); };
        // A module narrower than a pixel is one pixel: never a bar of no width.
        const double m = std::max(1.0, round_px(module_width_mils * 2.54 / element_pixel));
        const double wide = std::max(m, round_px(m * r));
        element_widths[0] = static_cast<float>(m * element_pixel);
        element_widths[1] = static_cast<float>(wide * element_pixel);
        element_widths[2] = static_cast<float>(round_px(wide * 3.0 / 2.0) * element_pixel);
        element_widths[3] = static_cast<float>(round_px(wide * 2.0) * element_pixel);
        return;
    }
    element_widths[0] = static_cast<float>(module_width_mils * 2.54);
    element_widths[1] = static_cast<float>(element_widths[0] * r);
    element_widths[2] = static_cast<float>(element_widths[1] * 3.0 / 2.0);
    element_widths[3] = static_cast<float>(element_widths[1] * 2.0);
}

void BarcodePainter::fill_background(float x1, float y1, float x2, float y2) {
    if (!target || background_colour == kNoColour) return;
    target->set_fill_colour(background_colour);
    target->fill_rect(trunc_i(x1), trunc_i(y1), trunc_i(x2), trunc_i(y2));
    target->set_fill_colour(0xFFFFFF);
}

// ---------------------------------------------------------------- measuring

float BarcodePainter::width_of(char c, const std::array<float, 4>& table) const {
    switch (c) {
    case '0': case '5': case 'A': return table[0];
    case '1': case '6': case 'B': return table[1];
    case '2': case '7': case 'C': return table[2];
    case '3': case '8': case 'D': return table[3];
    default: return 0;
    }
}

float BarcodePainter::module_string_width(const std::string& ms) const {
    float sum = 0;
    for (char c : ms) sum = static_cast<float>(double(sum) + width_of(c, element_widths));
    return sum;
}

float BarcodePainter::module_string_width_in_modules(const std::string& ms) const {
    float sum = 0;
    for (char c : ms) sum = static_cast<float>(double(sum) + width_of(c, module_unit_widths));
    return sum;
}

namespace {
// Quiet-zone modules the full measure adds per EAN/UPC type.
int ean_quiet_modules(int type) {
    switch (type) {
    case BC_EAN13: return 18;
    case BC_EAN8: return 14;
    case BC_UPCA: return 18;
    case BC_UPCE: return 16;
    default: return 0;
    }
}
// Bearer-bar side modules: list positions count from 0 for "1 X".
int bearer_side_modules(const BearerBarOptions& b) {
    return 2 * ((b.quiet_width + 1) + (b.bar_width + 1));
}
} // namespace

float BarcodePainter::measure_addon(int with_gap, int main_type, const std::string& source) {
    if (!ean_options.addon_on) return 0;
    const int addon_type = ean_options.addon_five ? BC_UPC_SUPP5 : BC_UPC_SUPP2;
    std::string ms;
    float w = 0;
    if (encode_linear_barcode(ean_addon_text(main_type, source, ean_options.addon_five), addon_type, 0, ms,
                              0))
        w = module_string_width(ms);
    if (with_gap == 1) {
        w = static_cast<float>(double(w) + ean_options.addon_gap * element_widths[0]);
        if (ean_options.quiet_zone_marks) w = static_cast<float>(double(w) + 7.0 * element_widths[0]);
    }
    return w;
}

float BarcodePainter::measure_addon_in_modules(int with_gap, int main_type, const std::string& source) {
    if (!ean_options.addon_on) return 0;
    const int addon_type = ean_options.addon_five ? BC_UPC_SUPP5 : BC_UPC_SUPP2;
    std::string ms;
    float w = 0;
    if (encode_linear_barcode(ean_addon_text(main_type, source, ean_options.addon_five), addon_type, 0, ms,
                              0))
        w = module_string_width_in_modules(ms);
    if (with_gap == 1) {
        w = static_cast<float>(double(w) + ean_options.addon_gap * module_unit_widths[0]);
        if (ean_options.quiet_zone_marks) w = static_cast<float>(double(w) + 7.0 * module_unit_widths[0]);
    }
    return w;
}

float BarcodePainter::measure_module_string(const std::string& ms, int type_, const std::string& source) {
    float sum = module_string_width(ms);
    if (type_has_bearer_bars(type_) && bearer_bars.show)
        sum = static_cast<float>(double(sum) + element_widths[0] * double(bearer_side_modules(bearer_bars)));
    if (is_ean_upc_main(type_)) {
        sum = static_cast<float>(double(sum) + ean_quiet_modules(type_) * double(element_widths[0]));
        sum = static_cast<float>(double(sum) + measure_addon(1, type_, source));
    }
    return sum;
}

float BarcodePainter::measure_module_string_in_modules(const std::string& ms, int type_, double ratio,
                                                       const std::string& source) {
    module_unit_widths[0] = 1.0f;
    module_unit_widths[1] = static_cast<float>(ratio);
    module_unit_widths[2] = static_cast<float>(module_unit_widths[1] * 3.0 / 2.0);
    module_unit_widths[3] = static_cast<float>(module_unit_widths[1] * 2.0);
    float sum = module_string_width_in_modules(ms);
    if (type_has_bearer_bars(type_) && bearer_bars.show)
        sum = static_cast<float>(double(sum) + double(bearer_side_modules(bearer_bars)));
    if (is_ean_upc_main(type_)) {
        sum = static_cast<float>(double(sum) + ean_quiet_modules(type_));
        sum = static_cast<float>(double(sum) + measure_addon_in_modules(1, type_, source));
    }
    return sum;
}

float BarcodePainter::module_width_from_size(const std::string& ms, float x1, float y1, float x2, float y2,
                                             int type_, double ratio, int rotation_, const std::string& source,
                                             float old_width) {
    if (std::fabs(x2) <= kTiny) return 10;
    const double length = (rotation_ == 0 || rotation_ == 180) ? double(x2) - x1 : double(y2) - y1;
    const double n = measure_module_string_in_modules(ms, type_, ratio, source);
    // A symbol of no modules cannot give a width: keep the one in use.
    if (n <= kTiny) return old_width;
    if (length - 5.0 * n <= kTiny && !paint_hooks().dot_driver()) return 5;
    return static_cast<float>(std::lround(length / n / 2.54));
}

// ---------------------------------------------------------------- drawing

bool BarcodePainter::prepare_and_draw(float x1, float y1, float x2, float y2, const LinearPaintArgs& args,
                                      float& out_width) {
    const float ratio = args.ratio;
    const int check_digit = args.check_digit;
    const float module_width = args.module_width;
    const int show_start_stop = args.show_start_stop;
    const int text_alignment = args.text_alignment;
    const BearerBarOptions& bearer = args.bearer;
    const EanOptions& ean = args.ean;
    const std::string& gs1_ai_list = args.gs1_ai_list;
    const int hide_gs1_brackets = args.hide_gs1_brackets;
    const int code128_start = args.code128_start;
    const int object_index = args.object_index;
    // EAN/UPC data one digit short gains its check digit first, on every target, so
    // the add-on digits are those after the completed main part.
    const std::string completed =
        complete_linear_barcode_data(type, with_ean_upc_check_digit(type, data), check_digit);
    std::string text = completed;
    multicolor_object = object_index;
    if (target) {
        target->set_fill_colour(0xFFFFFF);
        target->set_font(font_face, trunc_i(font_size * zoom), bold != 0, italic != 0);
        target->set_text_colour(bar_colour);
        text_height = static_cast<float>(target->text_height(text));
    }
    if (is_ean_upc_main(type)) {
        ean_options = ean;
        if (ean_options.addon_on)
            text = completed.substr(0, std::min<std::size_t>(completed.size(), ean_main_length(type)));
    } else {
        ean_options = EanOptions{};
    }
    bearer_bars = bearer;
    if (type == BC_GS1_128_MULTI) set_gs1_ai_list(gs1_ai_list);
    set_gs1_plain_ai_text(hide_gs1_brackets);
    plain_ai_text = hide_gs1_brackets;
    draw_module_width = static_cast<float>(module_width * zoom);
    pixel_round_down = false;
    set_module_widths(type, ratio, draw_module_width);

    std::string ms;   // starts empty for every symbol
    const bool encoded = encode_linear_barcode(text, type, check_digit, ms, code128_start);
    symbol_width = measure_module_string(ms, type, completed);
    if (element_pixel > 0) {
        // Whole-pixel modules rounded up can carry a symbol that fits its box past it, and
        // past the label's edge: rounded down instead, the symbol keeps within its box. A
        // box shorter than the symbol itself (the box's corners truncated to whole pixels
        // take up to a pixel) keeps the nearest widths.
        const double box = (rotation == 0 || rotation == 180) ? double(x2) - x1 : double(y2) - y1;
        if (box > 0 && symbol_width > box + element_pixel * 1e-3) {
            const double pixel = element_pixel;
            element_pixel = 0;
            set_module_widths(type, ratio, draw_module_width);
            const double exact = measure_module_string(ms, type, completed);
            element_pixel = pixel;
            pixel_round_down = exact <= box + 2 * pixel;
            set_module_widths(type, ratio, draw_module_width);
            symbol_width = measure_module_string(ms, type, completed);
        }
    }
    out_width = symbol_width;
    if (rotation == 0 || rotation == 180) {
        bar_height = trunc_i(double(y2) - y1);
        x2 = x1 + symbol_width;
    } else {
        bar_height = trunc_i(double(x2) - x1);
        y2 = y1 + symbol_width;
    }
    if (!encoded || ms.empty()) return false;

    std::string addon_ms, addon_text;
    const bool with_addon = ean_options.addon_on;
    if (with_addon) {
        const int addon_type = ean_options.addon_five ? BC_UPC_SUPP5 : BC_UPC_SUPP2;
        addon_text = ean_addon_text(type, completed, ean_options.addon_five);
        if (!encode_linear_barcode(addon_text, addon_type, 0, addon_ms, code128_start) || addon_ms.empty())
            return false;
    }
    if (!target) return true;

    fill_background(x1, y1, x2, y2);
    if (!with_addon) {
        draw_module_string(x1, y1, x2, y2, ms, text, show_start_stop, text_alignment);
        return true;
    }

    const float a = measure_addon(0, type, completed);
    const float g = static_cast<float>(ean_options.addon_gap * element_widths[0]);
    const float m = ean_options.quiet_zone_marks ? 7.0f * element_widths[0] : 0.0f;
    const float t = a + g + m;
    float ax1 = x1, ay1 = y1, ax2 = x2, ay2 = y2;
    switch (rotation) {
    case 0:
        x2 -= t;
        draw_module_string(x1, y1, x2, y2, ms, text, show_start_stop, text_alignment);
        ax1 = x2 + g; ax2 = ax1 + a; ay1 = y1; ay2 = y2;
        break;
    case 90:
        y2 -= t;
        draw_module_string(x1, y1, x2, y2, ms, text, show_start_stop, text_alignment);
        ay1 = y2 + g; ay2 = ay1 + a; ax1 = x1; ax2 = x2;
        break;
    case 180:
        // Reading runs toward smaller x: the add-on lies at the low end, after the main symbol.
        x1 += t;
        draw_module_string(x1, y1, x2, y2, ms, text, show_start_stop, text_alignment);
        ax2 = x1 - g; ax1 = ax2 - a; ay1 = y1; ay2 = y2;
        break;
    default:
        y1 += t;
        draw_module_string(x1, y1, x2, y2, ms, text, show_start_stop, text_alignment);
        ay2 = y1 - g; ay1 = ay2 - a; ax1 = x1; ax2 = x2;
        break;
    }

    symbol_width = a;
    type = ean_options.addon_five ? BC_UPC_SUPP5 : BC_UPC_SUPP2;
    const float band = text_height + text_gap;
    const int style = ean_options.addon_style;
    if (style == 0 || style == 1) {
        text_above = 1;
        if (style == 0) {
            bar_height = trunc_i(bar_height - band);
        } else {
            const float half = target->text_height(addon_text) / 2.0f;
            bar_height = trunc_i(bar_height - band + half);
        }
        // The add-on keeps the symbol's top edge at every rotation; its far edge moves.
        switch (rotation) {
        case 0: ay2 = ay1 + bar_height; break;
        case 90: ax1 = ax2 - bar_height; break;
        case 180: ay1 = ay2 - bar_height; break;
        default: ax2 = ax1 + bar_height; break;
        }
    } else if (style != 2) {
        return true;
    }
    draw_module_string(ax1, ay1, ax2, ay2, addon_ms, addon_text, show_start_stop, text_alignment);
    return true;
}

bool BarcodePainter::prepare_and_measure(float x1, float y1, float& x2, float& y2, const LinearPaintArgs& args,
                                         bool fit, float& out_module_width) {
    const int type_ = args.type;
    const int rotation_ = args.rotation;
    const float ratio = args.ratio;
    const int check_digit = args.check_digit;
    float& module_width = out_module_width;
    module_width = args.module_width;
    const std::string text =
        complete_linear_barcode_data(type_, with_ean_upc_check_digit(type_, args.text), check_digit);
    bearer_bars = args.bearer;
    ean_options = is_ean_upc_main(type_) ? args.ean : EanOptions{};
    if (type_ == BC_GS1_128_MULTI) set_gs1_ai_list(args.gs1_ai_list);
    set_gs1_plain_ai_text(args.hide_gs1_brackets);
    std::string ms;
    const bool encoded = encode_linear_barcode(text, type_, check_digit, ms, args.code128_start) && !ms.empty();
    if (fit)
        module_width = snap_module_to_printer_dots(
            module_width_from_size(ms, x1, y1, x2, y2, type_, ratio, rotation_, text, module_width));
    set_module_widths(type_, ratio, module_width);
    const float w = measure_module_string(ms, type_, text);
    if (std::fabs(x2) <= kTiny || std::fabs(y2) <= kTiny) {
        int h = is_ean_upc_main(type_) ? nominal_bar_height(trunc_i(ean_options.magnification), type_) : 0;
        if (h == 0) h = 1607;
        if (rotation_ == 0 || rotation_ == 180) {
            x2 = x1 + w;
            y2 = y1 + h;
        } else {
            x2 = x1 + h;
            y2 = y1 + w;
        }
    } else if (rotation_ == 0 || rotation_ == 180) {
        x2 = x1 + w;
    } else {
        y2 = y1 + w;
    }
    return encoded;
}

void BarcodePainter::draw_module_string(float x1, float y1, float x2, float y2, const std::string& ms,
                                        std::string& text, int show_start_stop, int text_alignment) {
    if (!target) return;
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return;
    DrawingTarget& t = *target;
    const Frame frame{x1, y1, x2, y2, rotation};
    const double u1 = element_widths[0];
    const double h_full = bar_height;
    const double along_extent = (rotation == 0 || rotation == 180) ? double(x2) - x1 : double(y2) - y1;

    // 1. Text band.
    double band = 0;
    if (show_text == 1) {
        band = double(text_height) + text_gap;
        if (band >= h_full - kTiny) band = h_full;
    }

    // 2. Frame.
    double walk = 0, bars_start = 0, guard_ext = 0, text_top = 0;
    double h_bars = h_full;
    const bool bearer = type_has_bearer_bars(type) && bearer_bars.show;
    if (bearer) {
        const double thick = (bearer_bars.bar_width + 1) * u1;
        const double inset = ((bearer_bars.quiet_width + 1) + (bearer_bars.bar_width + 1)) * u1;
        const int kind = bearer_bars.style;
        const bool text_inside = kind == 1 || kind == 3;
        const bool box = kind == 0 || kind == 1;
        double f_top = 0, f_bottom = h_full;
        if (!text_inside) {
            if (text_above) f_top = band;
            else f_bottom = h_full - band;
        }
        walk = inset;
        if (!text_above) {
            bars_start = 0;
        } else {
            text_top = text_inside ? thick : 0;
            bars_start = text_top + band;
        }
        h_bars = text_inside ? double(trunc_i(h_full - thick)) : h_full;
        bar_height = static_cast<std::int32_t>(h_bars);
        t.set_fill_colour(bar_colour);
        frame.fill(t, 0, f_top, along_extent, f_top + thick);
        frame.fill(t, 0, f_bottom - thick, along_extent, f_bottom);
        if (box) {
            frame.fill(t, 0, f_top, thick, f_bottom);
            frame.fill(t, along_extent - thick, f_top, along_extent, f_bottom);
        }
    } else if (is_ean_upc_main(type)) {
        switch (type) {
        case BC_EAN13: walk = 11 * u1; break;
        case BC_EAN8: walk = 7 * u1; break;
        default: walk = 9 * u1; break;
        }
        guard_ext = t.text_height(text) / 2.0;
        bars_start = text_above ? band : 0;
    } else {
        bars_start = text_above ? band : 0;
    }
    const double bar_len = h_bars - band;

    // 3. The walk.
    double cursor = walk;
    int corrections = 0;
    double prev_width = 0;
    int prev_kind = 0;   // 0 space, 1 bar, 2 short bar
    const bool corr = honours_corrections(type);
    const bool extend = is_ean_upc_main(type) && show_text == 1 && !ean_options.truncated;
    const std::size_t count = ms.size();
    for (std::size_t idx = 0; idx < count; ++idx) {
        const int i = static_cast<int>(idx) + 1;
        double correction = 0;
        if (corr && idx + 1 < count) {
            if (ms[idx + 1] == 'x') { correction = bar_correction(); ++corrections; }
            else if (ms[idx + 1] == 'y') { correction = -bar_correction(); ++corrections; }
        }
        const char c = ms[idx];
        if (corr && (c == 'x' || c == 'y')) continue;
        double width = prev_width;
        int kind = prev_kind;
        switch (c) {
        case '0': case '1': case '2': case '3': width = element_widths[c - '0']; kind = 0; break;
        case '5': case '6': case '7': case '8': width = element_widths[c - '5']; kind = 1; break;
        case 'A': case 'B': case 'C': case 'D': width = element_widths[c - 'A']; kind = 2; break;
        default: break;
        }
        prev_width = width;
        prev_kind = kind;
        double ext = 0;
        if (extend) {
            const int n = i - corrections;
            bool guard = false;
            switch (type) {
            case BC_EAN13: guard = i <= 3 || (n >= 28 && n <= 31) || (n >= 57 && n <= 59); break;
            case BC_EAN8: guard = i <= 3 || (n >= 20 && n <= 23) || (n >= 41 && n <= 43); break;
            case BC_UPCA: guard = n <= 7 || (n >= 28 && n <= 31) || (n >= 52 && n <= 59); break;
            case BC_UPCE: guard = i <= 3 || (n >= 28 && n <= 33); break;
            default: break;
            }
            if (guard) ext = guard_ext;
        }
        const double w = width + correction;
        t.set_fill_colour(bar_colour);
        if (kind == 1) {
            frame.fill(t, cursor, bars_start, cursor + w, bars_start + bar_len + ext);
        } else if (kind == 2) {
            // Short bars stand on the common baseline with the full bars.
            const double short_len = bar_len * 2.0 / 5.0;
            frame.fill(t, cursor, bars_start + bar_len - short_len, cursor + w, bars_start + bar_len);
        }
        cursor += w;
    }

    // 4. Human-readable text.
    if (show_text != 1) return;
    const double h = text_height;
    // A supervision code shows its 20 digits, without the AI in front of them.
    if (type == BC_ELEC_SUPERVISION) text = supervision_code_text(text);
    if (show_start_stop) text = "*" + text + "*";
    if (is_gs1_display_type(type)) text = format_gs1_text(text, plain_ai_text != 0);
    if (type == BC_GS1_128_MULTI) {
        std::string copy = text;
        text = split_gs1_element_string(copy, 0);
    }
    if (segmented) text = segment_text(text, segment_lengths, segment_separator, 1);
    const int tw = t.text_width(text);
    const int angle = text_angle_of(rotation);
    t.set_text_angle(angle);
    double across = 0;
    if (!text_above) across = h_bars - h;
    else across = (bearer && (bearer_bars.style == 1 || bearer_bars.style == 3)) ? text_top : 0;
    const double w_sym = symbol_width;
    if (is_ean_upc_main(type)) {
        layout_ean_upc_text(static_cast<float>(frame.x(0, across)), static_cast<float>(frame.y(0, across)), angle,
                            text, ean_options.quiet_zone_marks);
        return;
    }
    double offset = 0;
    switch (text_alignment) {
    case 0: offset = (w_sym - tw) / 2.0; break;
    case 1: offset = 0; break;
    case 2: offset = w_sym - tw; break;
    default: offset = 0; break;
    }
    const bool spread = text_alignment < 0 || text_alignment > 2;
    const int avail = spread ? trunc_i(w_sym) : tw;
    draw_spread_text(text, avail, tw, static_cast<float>(frame.x(offset, across)),
                     static_cast<float>(frame.y(offset, across)), angle, 0);
}

void BarcodePainter::write_piece(float x, float y, const std::string& piece, int position) {
    if (piece.empty()) return;
    target->set_text_colour(paint_hooks().char_colour(multicolor_object, position, bar_colour));
    target->write_text(trunc_i(x), trunc_i(y), piece);
}

void BarcodePainter::draw_spread_text(const std::string& text, int width, int text_width_, float x, float y,
                                      int escapement, int first_number) {
    if (!target) return;
    const auto chars = split_characters(text);
    const int n = static_cast<int>(chars.size());
    if (n == 0) return;
    const int gap = n < 2 ? 0 : trunc_i(double(width - text_width_) / n) - 1;
    double dx, dy;
    along_of(escapement, dx, dy);
    int px = trunc_i(x + dx * gap / 2.0);
    int py = trunc_i(y + dy * gap / 2.0);
    for (int j = 0; j < n; ++j) {
        target->set_text_colour(paint_hooks().char_colour(multicolor_object, first_number + j + 1, bar_colour));
        target->write_text(px, py, chars[j]);
        if (j + 1 < n) {
            const int step = target->text_width(chars[j]) + gap;
            px += static_cast<int>(dx * step);
            py += static_cast<int>(dy * step);
        }
    }
}

void BarcodePainter::layout_ean_upc_text(float x, float y, int escapement, const std::string& text, int marks) {
    if (!target) return;
    DrawingTarget& t = *target;
    const double u = element_widths[0];
    const int normal = t.font_size();
    double ax, ay, cx, cy;
    along_of(escapement, ax, ay);
    across_of(escapement, cx, cy);
    auto px = [&](double s, double tt) { return static_cast<float>(x + ax * s + cx * tt); };
    auto py = [&](double s, double tt) { return static_cast<float>(y + ay * s + cy * tt); };
    auto piece = [&](std::size_t from, std::size_t len) {
        return from < text.size() ? text.substr(from, len) : std::string();
    };
    auto spread = [&](const std::string& p, double k, double s, int first) {
        if (p.empty()) return;
        draw_spread_text(p, trunc_i(k * u), t.text_width(p), px(s, 0), py(s, 0), escapement, first);
    };
    double addon_allowance = 0;
    if (ean_options.addon_on) addon_allowance = measure_addon(1, type, data);
    const double s_mark = (ean_options.addon_on && ean_options.addon_style != 2) ? text_height - bar_height : 0;
    const int outer = marks ? normal : normal - 3;
    const auto set_size = [&](int size) { t.set_font(font_face, size, bold != 0, italic != 0); };
    double d = 0;
    if (outer != normal) {
        const int hn = t.text_height(text);
        set_size(outer);
        d = hn - t.text_height(text);
        set_size(normal);
    }
    auto write_outer = [&](const std::string& p, double s, int position, bool from_end, double end_at) {
        if (p.empty()) return;
        set_size(outer);
        const double pos = from_end ? end_at - t.text_width(p) : s;
        write_piece(px(pos, d), py(pos, d), p, position);
        set_size(normal);
    };

    switch (type) {
    case BC_EAN13:
        write_piece(px(0, 0), py(0, 0), piece(0, 1), 1);
        spread(piece(1, 6), 43, 14 * u, 1);
        spread(piece(7, 6), 43, 60 * u, 7);
        if (marks == 1) {
            const double s = 106 * u + 7 * u - t.text_width(">") + addon_allowance;
            write_piece(px(s, s_mark), py(s, s_mark), ">", 14);
        }
        break;
    case BC_EAN8: {
        const int base = marks == 1 ? 1 : 0;
        if (marks == 1) write_piece(px(0, 0), py(0, 0), "<", 1);
        spread(piece(0, 4), 29, 10 * u, base);
        const std::string last = text.size() >= 4 ? text.substr(text.size() - 4) : std::string();
        spread(last, 29, 42 * u, base + 4);
        if (marks == 1) {
            const double s = 74 * u + 7 * u - t.text_width(">") + addon_allowance;
            write_piece(px(s, s_mark), py(s, s_mark), ">", 10);
        }
        break;
    }
    case BC_UPCA: {
        write_outer(piece(0, 1), 0, 1, false, 0);
        spread(piece(1, 5), 36, 19 * u, 1);
        spread(piece(6, 5), 36, 58 * u, 6);
        const std::string last = text.empty() ? "" : text.substr(text.size() - 1);
        if (text.size() > 1) write_outer(last, 0, 12, true, 104 * u + 9 * u);
        break;
    }
    case BC_UPCE: {
        write_outer("0", 0, 1, false, 0);
        spread(piece(0, 6), 43, 12 * u, 1);
        const std::string last = text.empty() ? "" : text.substr(text.size() - 1);
        write_outer(last, 0, 8, true, 60 * u + 7 * u);
        break;
    }
    default:
        break;
    }
}

} // namespace kv
