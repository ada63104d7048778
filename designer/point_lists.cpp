#include "designer/point_lists.h"

#include "render/context.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

bool smoothed_bounds(const std::vector<PointF>& points, int roughness, PointF& first, PointF& second)
{
    if (points.size() <= 2)
        return false;
    const std::vector<PointF> line = smooth_curve_points(points, roughness);
    PointF lo = line.front(), hi = line.front();
    for (const PointF& p : line) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    first = lo;
    second = hi;
    return true;
}

void fit_points(std::vector<PointF>& points, PointF old_first, PointF old_second, float x1, float y1, float x2,
                float y2)
{
    const double old_w = double(old_second.x) - double(old_first.x);
    const double old_h = double(old_second.y) - double(old_first.y);
    // A flat axis has no scale: its points stay on the first corner's line.
    const bool scale_x = old_w != 0.0 && std::isfinite(old_w);
    const bool scale_y = old_h != 0.0 && std::isfinite(old_h);
    const float sx = scale_x ? static_cast<float>((double(x2) - double(x1)) / old_w) : 1.0f;
    const float sy = scale_y ? static_cast<float>((double(y2) - double(y1)) / old_h) : 1.0f;
    for (PointF& p : points) {
        if (scale_x)
            p.x = static_cast<float>(double(old_first.x) + double(sx) * (double(p.x) - double(old_first.x)));
        if (scale_y)
            p.y = static_cast<float>(double(old_first.y) + double(sy) * (double(p.y) - double(old_first.y)));
    }
}

void move_points(std::vector<PointF>& points, PointF old_first, float x1, float y1)
{
    const float dx = static_cast<float>(double(x1) - double(old_first.x));
    const float dy = static_cast<float>(double(y1) - double(old_first.y));
    for (PointF& p : points) {
        p.x = static_cast<float>(double(p.x) + double(dx));
        p.y = static_cast<float>(double(p.y) + double(dy));
    }
}

} // namespace kv::designer
