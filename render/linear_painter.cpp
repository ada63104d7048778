// The renderers' way into the barcode painter, drawing through the painter's
// one canvas layer.
#include "render/linear_painter.h"

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/canvas_target.h"

#include <algorithm>
#include <cmath>

namespace kv::render {

float paint_linear_symbol(gdi::Canvas& canvas, const LinearPaintArgs& a, float x1, float y1, float x2, float y2,
                          bool measure_only, bool& drawn)
{
    kv::CanvasTarget target(canvas, kv::CanvasTarget::units_per_point_of(canvas), !measure_only);
    kv::BarcodePainter painter;
    painter.zoom = a.zoom;
    painter.element_pixel = a.pixel_units;
    painter.set_parameters(&target, a.type, a.text, a.rotation, a.fore_colour, a.back_colour, a.show_text, a.face,
                           a.font_size, a.bold, a.italic, a.segmented, a.segment_separator, a.segment_lengths,
                           a.text_above, a.text_gap_mm);
    kv::BearerBarOptions bearer;
    bearer.show = a.bearer_show;
    bearer.style = a.bearer_kind;
    bearer.quiet_width = a.bearer_quiet;
    bearer.bar_width = a.bearer_bar;
    kv::EanOptions ean;
    ean.magnification = a.ean_magnification;
    ean.quiet_zone_marks = a.ean_quiet_marks;
    ean.truncated = a.ean_truncated;
    ean.addon_on = a.ean_addon;
    ean.addon_five = a.ean_addon_five;
    ean.addon_style = a.ean_addon_style;
    ean.addon_gap = a.ean_addon_gap;
    float length = 0;
    drawn = painter.prepare_and_draw(x1, y1, x2, y2, a.ratio, a.check_digit, a.module_width, a.show_start_stop,
                                     a.text_alignment, bearer, ean, a.gs1_ai_list, a.hide_gs1_brackets,
                                     a.code128_start, length, a.object_index);
    return length;
}

} // namespace kv::render
