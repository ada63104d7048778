// What lies under the mouse: the shape tests of every kind, the handles of the current
// object and the guide lines.

#include "designer/designer_canvas.h"

#include "designer/designer_state.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"
#include "render/geometry.h"

#include <QPolygon>
#include <QRegion>

#include <cmath>

namespace kv::designer {

namespace {

constexpr double kHandleHalf = 150;   // canvas units
constexpr double kFrameMargin = 240;  // canvas units
constexpr double kCentreHalf = 250;   // canvas units
constexpr double kLineBody = 150;     // label units
constexpr double kGuideReach = 50;    // label units

using render::trunc_i;

bool le(double a, double b) { return a - b <= kTiny; }

// Even-odd fill, as the region test of a closed outline.
bool in_polygon_region(const std::vector<int32_t>& ints, int x, int y)
{
    if (ints.size() < 6)
        return false;
    QPolygon poly;
    for (std::size_t i = 0; i + 1 < ints.size(); i += 2)
        poly << QPoint(ints[i], ints[i + 1]);
    return QRegion(poly, Qt::OddEvenFill).contains(QPoint(x, y));
}

} // namespace

int DesignerCanvas::hit_ellipse(int x, int y, PointF a, PointF b)
{
    const int rx = trunc_i((double(b.x) - a.x) / 2.0);
    const int ry = trunc_i((double(b.y) - a.y) / 2.0);
    const int dx = trunc_i(x - (double(a.x) + (double(b.x) - a.x) / 2.0));
    const int dy = trunc_i(y - (double(a.y) + (double(b.y) - a.y) / 2.0));
    // A flat ellipse: its zero axis admits only points on that axis.
    double q = 0;
    if (rx == 0) {
        if (dx != 0)
            return HIT_MISS;
    } else {
        q += double(dx) * dx / (double(rx) * rx);
    }
    if (ry == 0) {
        if (dy != 0)
            return HIT_MISS;
    } else {
        q += double(dy) * dy / (double(ry) * ry);
    }
    return q - 1.0 <= kTiny ? 2 : HIT_MISS;
}

int DesignerCanvas::hit_rectangle(int x, int y, PointF a, PointF b)
{
    const double lx = std::min(a.x, b.x), hx = std::max(a.x, b.x);
    const double ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
    return le(lx, x) && le(x, hx) && le(ly, y) && le(y, hy) ? 0 : HIT_MISS;
}

int DesignerCanvas::hit_diamond(int x, int y, PointF a, PointF b)
{
    const auto v = render::diamond_points(a.x, a.y, b.x, b.y, render::DiamondRounding::float_extent);
    return in_polygon_region({v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y}, x, y) ? 0 : HIT_MISS;
}

int DesignerCanvas::hit_polygon(int x, int y, const PolygonProps& polygon)
{
    return in_polygon_region(points_to_ints(polygon.points), x, y) ? 0 : HIT_MISS;
}

int DesignerCanvas::distance_to_segment(int x, int y, PointF a, PointF b)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const double len = std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
    // Coinciding ends: only that point lies on the segment.
    if (!(len > 0))
        return (x == trunc_i(ax) && y == trunc_i(ay)) || (double(x) == ax && double(y) == ay) ? 0 : HIT_MISS;
    const double num = std::fabs((bx - ax) * (y - ay) + (ay - by) * (x - ax));
    const double dot = (x - ax) * (bx - x) + (y - ay) * (by - y);
    if (dot < -kTiny)
        return HIT_MISS;
    const double d = num / len;
    if (!std::isfinite(d) || d >= HIT_MISS)
        return HIT_MISS;
    return trunc_i(d);
}

int DesignerCanvas::hit_polyline(int x, int y, const std::vector<PointF>& points, int roughness, bool roughness_given)
{
    if (!roughness_given)
        roughness = 4;
    if (points.size() <= 2)
        return HIT_MISS;
    const std::vector<PointF> w = smooth_curve_points(points, roughness);
    for (std::size_t k = 0; k + 1 < w.size(); ++k)
        if (distance_to_segment(x, y, w[k], w[k + 1]) < kLineBody)
            return 0;
    return HIT_MISS;
}

int DesignerCanvas::hit_object(int x, int y, const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_LINE: return distance_to_segment(x, y, s.corners[0], s.corners[1]);
    case OBJ_ELLIPSE: return hit_ellipse(x, y, s.corners[0], s.corners[1]);
    case OBJ_DIAMOND: return hit_diamond(x, y, s.corners[0], s.corners[1]);
    case OBJ_POLYGON: return hit_polygon(x, y, s.polygon);
    case OBJ_CURVE: return hit_polyline(x, y, s.curve.points, s.curve.roughness, true);
    default: return hit_rectangle(x, y, s.corners[0], s.corners[1]);
    }
}

int DesignerCanvas::guide_line_under_cursor(int x, int y) const
{
    const PointF l = device_to_label({float(x), float(y)});
    const int32_t n = g_guide_lines.size();
    for (int32_t i = 1; i <= n; ++i) {
        const GuideLine& g = g_guide_lines[i];
        const double d = g.orientation == 1 ? std::fabs(double(l.x) - g.position) : std::fabs(double(l.y) - g.position);
        if (d - kGuideReach < -kTiny)
            return i;
    }
    return 0;
}

int DesignerCanvas::handle_under_cursor(int x, int y)
{
    const LabelObject* o = g_objects.find(selected_index());
    if (o == nullptr)
        return HANDLE_NONE;
    const std::array<PointF, 2>& m = mark_corners();
    const double x1 = m[0].x, y1 = m[0].y, x2 = m[1].x, y2 = m[1].y;
    const PointF c = device_to_canvas({float(x), float(y)});
    const double X = c.x, Y = c.y;
    const PointF l = canvas_to_label(c);
    const auto near = [&](double px, double py) {
        return le(std::fabs(X - px), kHandleHalf) && le(std::fabs(Y - py), kHandleHalf);
    };
    if (o->shape.kind == OBJ_LINE) {
        const int d = distance_to_segment(trunc_i(l.x), trunc_i(l.y), o->shape.corners[0], o->shape.corners[1]);
        if (d < kLineBody)
            return HANDLE_LINE_BODY;
        int first = HANDLE_LEFT, second = HANDLE_RIGHT;
        if ((x2 > x1 && y2 > y1) || (x2 < x1 && y2 < y1)) {
            first = HANDLE_TOP_LEFT;
            second = HANDLE_BOTTOM_RIGHT;
        } else if ((y2 > y1 && x2 < x1) || (y2 < y1 && x2 > x1)) {
            first = HANDLE_TOP_RIGHT;
            second = HANDLE_BOTTOM_LEFT;
        } else if (x1 == x2) {
            first = HANDLE_TOP;
            second = HANDLE_BOTTOM;
        }
        if (near(x1, y1)) {
            grabbed_line_end() = 1;
            return first;
        }
        if (near(x2, y2)) {
            grabbed_line_end() = 0;
            return second;
        }
        return HANDLE_NONE;
    }
    const int left = trunc_i(x1 - kFrameMargin), top = trunc_i(y1 - kFrameMargin);
    const int w = trunc_i((x2 + kFrameMargin) - (x1 - kFrameMargin));
    const int h = trunc_i((y2 + kFrameMargin) - (y1 - kFrameMargin));
    const int w2 = w / 2, h2 = h / 2;
    const double handles[8][2] = {{double(left), double(top)},       {double(left) + w2, double(top)},
                                  {double(left) + w, double(top)},   {double(left), double(top) + h2},
                                  {double(left), double(top) + h},   {double(left) + w, double(top) + h2},
                                  {double(left) + w, double(top) + h}, {double(left) + w2, double(top) + h}};
    for (int k = 0; k < 8; ++k)
        if (near(handles[k][0], handles[k][1]))
            return k + 1;
    const double cx = x1 + (x2 - x1) / 2, cy = y1 + (y2 - y1) / 2;
    if (le(std::fabs(X - cx), kCentreHalf) && le(std::fabs(Y - cy), kCentreHalf))
        return HANDLE_CENTRE;
    if (o->shape.kind == OBJ_ELLIPSE) {
        if (hit_ellipse(trunc_i(l.x), trunc_i(l.y), o->shape.corners[0], o->shape.corners[1]) < HIT_LIMIT)
            return HANDLE_INSIDE;
    } else if (le(left, X) && le(X, double(left) + w) && le(top, Y) && le(Y, double(top) + h)) {
        return HANDLE_INSIDE;
    }
    return HANDLE_NONE;
}

int DesignerCanvas::hit_test_right_press(int x, int y, int32_t index) const
{
    const LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return 0;
    const PointF l = device_to_label({float(x), float(y)});
    return hit_object(trunc_i(l.x), trunc_i(l.y), o->shape) < HIT_LIMIT ? 1 : 0;
}

} // namespace kv::designer
