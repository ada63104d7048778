#include "platform/gdi/testing/recording_canvas.h"

#include <algorithm>
#include <cstdio>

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
    calls.push_back(make("rectangle", r));
    ImageCanvas::rectangle(r);
}

void RecordingCanvas::round_rect(const Rect& r, int corner_w, int corner_h)
{
    DrawCall c = make("round_rect", r);
    c.corner_w = corner_w;
    c.corner_h = corner_h;
    calls.push_back(c);
    ImageCanvas::round_rect(r, corner_w, corner_h);
}

void RecordingCanvas::ellipse(const Rect& r)
{
    calls.push_back(make("ellipse", r));
    ImageCanvas::ellipse(r);
}

void RecordingCanvas::polygon(std::span<const Point> points)
{
    DrawCall c = make("polygon", bounds_of(points));
    c.points.assign(points.begin(), points.end());
    calls.push_back(c);
    ImageCanvas::polygon(points);
}

void RecordingCanvas::polyline(std::span<const Point> points)
{
    DrawCall c = make("polyline", bounds_of(points));
    c.points.assign(points.begin(), points.end());
    calls.push_back(c);
    ImageCanvas::polyline(points);
}

void RecordingCanvas::line_to(int x, int y)
{
    const Point from = current_position();
    DrawCall c = make("line", Rect{from.x, from.y, x, y});
    c.points = {from, Point{x, y}};
    calls.push_back(c);
    ImageCanvas::line_to(x, y);
}

void RecordingCanvas::fill_rect(const Rect& r)
{
    calls.push_back(make("fill_rect", r));
    ImageCanvas::fill_rect(r);
}

void RecordingCanvas::text_out(int x, int y, std::string_view utf8)
{
    DrawCall c = make("text");
    c.text = std::string(utf8);
    c.at = {x, y};
    calls.push_back(c);
    ImageCanvas::text_out(x, y, utf8);
}

void RecordingCanvas::clear()
{
    calls.push_back(make("clear"));
    ImageCanvas::clear();
}

DrawCall RecordingCanvas::make(const std::string& op, const Rect& r) const
{
    DrawCall c;
    c.op = op;
    c.rect = r;
    c.pen = pen();
    c.brush = brush();
    c.font = font();
    c.text_colour = text_colour();
    c.text_background = text_background();
    return c;
}

void RecordingCanvas::gradient_rect(int x, int y, int w, int h, int direction, Rgb c1, Rgb c2)
{
    DrawCall c = make("gradient", Rect{x, y, x + w, y + h});
    c.direction = direction;
    c.first = c1;
    c.second = c2;
    calls.push_back(c);
    ImageCanvas::gradient_rect(x, y, w, h, direction, c1, c2);
}

void RecordingCanvas::draw_image(int x, int y, const QImage& img)
{
    DrawCall c = make("image", Rect{x, y, x + img.width(), y + img.height()});
    c.image_size = img.size();
    calls.push_back(c);
    ImageCanvas::draw_image(x, y, img);
}

void RecordingCanvas::stretch_image(const Rect& dest, const QImage& img, const Rect& src, Rgb transparent)
{
    DrawCall c = make("image", dest);
    c.image_size = img.size();
    c.transparent = transparent;
    calls.push_back(c);
    ImageCanvas::stretch_image(dest, img, src, transparent);
}

void RecordingCanvas::set_clip_rect(const Rect& r)
{
    calls.push_back(make("clip", r));
    ImageCanvas::set_clip_rect(r);
}

void RecordingCanvas::set_clip_region(const Region& r)
{
    DrawCall c = make("clip");
    if (const Region::Node* n = r.root(); n && n->leaf) {
        c.rect = n->shape == Region::Shape::polygon ? bounds_of(n->points) : n->box;
        c.points = n->points;
        c.corner_w = n->corner_w;
        c.corner_h = n->corner_h;
        static const char* const shapes[] = {"rect", "ellipse", "round_rect", "polygon"};
        c.text = shapes[static_cast<int>(n->shape)];
    }
    calls.push_back(c);
    ImageCanvas::set_clip_region(r);
}

void RecordingCanvas::clear_clip()
{
    calls.push_back(make("clear_clip"));
    ImageCanvas::clear_clip();
}

namespace {
std::string hex(Rgb c)
{
    if (c == kNoColour)
        return "none";
    char b[16];
    std::snprintf(b, sizeof b, "%06X", static_cast<unsigned>(c));
    return b;
}
std::string brush_text(const Brush& b)
{
    switch (b.style) {
    case BrushStyle::none: return "none";
    case BrushStyle::solid: return "solid " + hex(b.colour);
    case BrushStyle::hatch: return "hatch" + std::to_string(static_cast<int>(b.hatch)) + " " + hex(b.colour);
    case BrushStyle::pattern: return "pattern " + hex(b.colour);
    case BrushStyle::picture:
        return "picture " + (b.picture ? std::to_string(b.picture->width()) + "x" + std::to_string(b.picture->height())
                                       : std::string("none"));
    }
    return "?";
}
std::string pen_text(const Pen& p)
{
    return "pen" + std::to_string(static_cast<int>(p.style)) + "/" + std::to_string(p.width) + " " + hex(p.colour);
}
} // namespace

std::string describe(const DrawCall& c)
{
    const std::string box = std::to_string(c.rect.left) + "," + std::to_string(c.rect.top) + " " +
                            std::to_string(c.rect.right) + "," + std::to_string(c.rect.bottom);
    if (c.op == "line")
        return "line " + box + " " + pen_text(c.pen);
    if (c.op == "polygon" || c.op == "polyline") {
        std::string s = c.op;
        for (const Point& p : c.points)
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        return s + " " + pen_text(c.pen) + " " + brush_text(c.brush) + " back " + hex(c.text_background);
    }
    if (c.op == "rectangle" || c.op == "ellipse" || c.op == "round_rect" || c.op == "fill_rect") {
        std::string s = c.op + " " + box;
        if (c.op == "round_rect")
            s += " corner " + std::to_string(c.corner_w) + "," + std::to_string(c.corner_h);
        if (c.op != "fill_rect")
            s += " " + pen_text(c.pen);
        return s + " " + brush_text(c.brush) + " back " + hex(c.text_background);
    }
    if (c.op == "text")
        return "text " + std::to_string(c.at.x) + "," + std::to_string(c.at.y) + " \"" + c.text + "\" esc " +
               std::to_string(c.font.escapement) + " " + hex(c.text_colour);
    if (c.op == "gradient")
        return "gradient " + box + " dir " + std::to_string(c.direction) + " " + hex(c.first) + " " + hex(c.second);
    if (c.op == "image")
        return "image " + box + " transparent " + hex(c.transparent);
    if (c.op == "clip")
        return "clip " + (c.text.empty() ? std::string("rect") : c.text) + " " + box;
    return c.op;
}

std::vector<std::string> RecordingCanvas::log(const std::vector<std::string>& ops) const
{
    std::vector<std::string> out;
    for (const DrawCall& c : calls)
        if (ops.empty() || std::find(ops.begin(), ops.end(), c.op) != ops.end())
            out.push_back(describe(c));
    return out;
}

} // namespace kv::gdi::testing
