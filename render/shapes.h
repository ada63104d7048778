#pragma once
// Drawing the shape kinds: lines with arrow heads, curves, rectangles, ellipses,
// gradient rectangles, diamonds, polygons and the data-source icon.

#include "render/context.h"

#include <QImage>

#include <vector>

namespace kv::render {

void draw_shape_object(RenderContext& ctx, int32_t index, const ShapeRecord& shape, const Box& box);

// Passes of the curve smoothing for a roughness: floor(200 / r); none for r <= 0 or r > 200.
int smoothing_passes(int roughness);

// The polyline drawn for a curve's control points. Inner points weigh four times, then
// smoothing_passes(roughness) midpoint passes. Fewer than three points come back as they are.
std::vector<PointF> smooth_curve_points(const std::vector<PointF>& points, int roughness);

// The 24 x 24 data-source icon: green when a connection is set, yellow when not.
const QImage& data_source_icon(bool connected);

} // namespace kv::render
