#pragma once
// Geometry shared by everything that draws, prints or hit-tests curves and polygons:
// the curve smoothing, and refitting or moving a point list with its rectangle.

#include "document/records.h"
#include "render/shapes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kv::designer {

// The curve smoothing is the renderer's, so what is drawn and what is measured agree.
using render::smooth_curve_points;
using render::smoothing_passes;

// Bounding box of the smoothed polyline; false (nothing written) for two points or fewer.
bool smoothed_bounds(const std::vector<PointF>& points, int roughness, PointF& first, PointF& second);

// Scales points about (ox1, oy1) from the old extent to the new one. An axis whose old
// extent is zero keeps its coordinates, so no point becomes NaN or infinite.
void fit_points(std::vector<PointF>& points, PointF old_first, PointF old_second, float x1, float y1, float x2,
                float y2);

// Moves points by (x1 - old_first.x, y1 - old_first.y).
void move_points(std::vector<PointF>& points, PointF old_first, float x1, float y1);

} // namespace kv::designer
