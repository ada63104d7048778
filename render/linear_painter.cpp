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
    painter.set_parameters(&target, a);
    float length = 0;
    drawn = painter.prepare_and_draw(x1, y1, x2, y2, a, length);
    return length;
}

} // namespace kv::render
