#include "platform/gdi/testing/recording_canvas.h"

#include <algorithm>

namespace kv::gdi::testing {

namespace {
Rect bounds_of(std::span<const Point> points)
{
    if (points.empty())
        return {};
    Rect r{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}
} // namespace

std::vector<DrawCall> RecordingCanvas::of(const std::string& op) const
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

void RecordingCanvas::rectangle(const Rect& r)
{
    calls.push_back({"rectangle", r});
    ImageCanvas::rectangle(r);
}

void RecordingCanvas::round_rect(const Rect& r, int corner_w, int corner_h)
{
    DrawCall c{"round_rect", r};
    c.corner_w = corner_w;
    c.corner_h = corner_h;
    calls.push_back(c);
    ImageCanvas::round_rect(r, corner_w, corner_h);
}

void RecordingCanvas::ellipse(const Rect& r)
{
    calls.push_back({"ellipse", r});
    ImageCanvas::ellipse(r);
}

void RecordingCanvas::polygon(std::span<const Point> points)
{
    DrawCall c{"polygon", bounds_of(points)};
    c.points.assign(points.begin(), points.end());
    calls.push_back(c);
    ImageCanvas::polygon(points);
}

void RecordingCanvas::polyline(std::span<const Point> points)
{
    DrawCall c{"polyline", bounds_of(points)};
    c.points.assign(points.begin(), points.end());
    calls.push_back(c);
    ImageCanvas::polyline(points);
}

void RecordingCanvas::line_to(int x, int y)
{
    const Point from = current_position();
    DrawCall c{"line", Rect{from.x, from.y, x, y}};
    c.points = {from, Point{x, y}};
    calls.push_back(c);
    ImageCanvas::line_to(x, y);
}

void RecordingCanvas::fill_rect(const Rect& r)
{
    calls.push_back({"fill_rect", r});
    ImageCanvas::fill_rect(r);
}

void RecordingCanvas::text_out(int x, int y, std::string_view utf8)
{
    DrawCall c{"text"};
    c.text = std::string(utf8);
    c.at = {x, y};
    calls.push_back(c);
    ImageCanvas::text_out(x, y, utf8);
}

void RecordingCanvas::clear()
{
    calls.push_back({"clear"});
    ImageCanvas::clear();
}

} // namespace kv::gdi::testing
