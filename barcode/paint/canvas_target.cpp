#include "barcode/paint/canvas_target.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {
gdi::Rgb rgb_of(std::int32_t c) { return static_cast<gdi::Rgb>(c); }
} // namespace

double CanvasTarget::units_per_point_of(const gdi::Canvas& canvas) {
    const gdi::Mapping& m = canvas.mapping();
    return m.unit == gdi::MapUnit::mm100 ? 2540.0 / 72.0 : m.dpi_y / 72.0;
}

CanvasTarget::CanvasTarget(gdi::Canvas& canvas, double units_per_point, bool draws)
    : canvas_(canvas), units_per_point_(units_per_point), draws_(draws) {
    canvas_.set_text_background(gdi::kNoColour);
    set_font("宋体", 9, false, false);
}

void CanvasTarget::fill_rect(int x1, int y1, int x2, int y2) {
    if (!draws_ || fill_colour_ == kNoColour) return;
    const gdi::Rect r = gdi::Rect{x1, y1, x2, y2}.normalised();
    if (r.width() == 0 || r.height() == 0) return;
    canvas_.fill_rect(r, gdi::Brush::solid(rgb_of(fill_colour_)));
}

void CanvasTarget::set_text_colour(std::int32_t colour) { canvas_.set_text_colour(rgb_of(colour)); }

void CanvasTarget::set_font(const std::string& face, int size, bool bold, bool italic) {
    font_size_ = size;
    gdi::Font f = canvas_.font();
    f.face = face;
    f.height = -std::max(1, int(std::lround(std::abs(size) * units_per_point_)));
    f.weight = bold ? 700 : 400;
    f.italic = italic;
    canvas_.set_font(f);
}

void CanvasTarget::set_text_angle(int tenths) {
    gdi::Font f = canvas_.font();
    if (f.escapement == tenths) return;
    f.escapement = tenths;
    canvas_.set_font(f);
}

int CanvasTarget::text_width(const std::string& text) { return canvas_.text_extent(text).cx; }

int CanvasTarget::text_height(const std::string& text) { return canvas_.text_cell_height(text); }

void CanvasTarget::write_text(int x, int y, const std::string& text) {
    if (!draws_ || text.empty()) return;
    canvas_.text_out(x, y, text);
}

void CanvasTarget::apply_shape_style() {
    gdi::Pen pen;
    pen.style = pen_style_ == 0 ? gdi::PenStyle::null : gdi::PenStyle::solid;
    pen.width = std::max(0, pen_width_);
    pen.colour = rgb_of(pen_colour_);
    canvas_.set_pen(pen);
    if (fill_style_ == 0 || fill_colour_ == kNoColour)
        canvas_.set_brush(gdi::Brush::none());
    else
        canvas_.set_brush(gdi::Brush::solid(rgb_of(fill_colour_)));
}

void CanvasTarget::draw_ellipse(int x1, int y1, int x2, int y2) {
    if (!draws_) return;
    apply_shape_style();
    canvas_.ellipse(gdi::Rect{x1, y1, x2, y2}.normalised());
}

void CanvasTarget::draw_polygon(const std::vector<std::pair<int, int>>& points) {
    if (!draws_ || points.empty()) return;
    apply_shape_style();
    std::vector<gdi::Point> pts;
    pts.reserve(points.size());
    for (const auto& [x, y] : points) pts.push_back({x, y});
    canvas_.polygon(pts);
}

void CanvasTarget::fill_rects(const std::vector<Box>& boxes) {
    if (!draws_ || fill_colour_ == kNoColour || boxes.empty()) return;
    std::vector<gdi::Rect> rects;
    rects.reserve(boxes.size());
    for (const Box& b : boxes) {
        const gdi::Rect r = gdi::Rect{b.x1, b.y1, b.x2, b.y2}.normalised();
        if (r.width() != 0 && r.height() != 0) rects.push_back(r);
    }
    canvas_.fill_rects(rects, gdi::Brush::solid(rgb_of(fill_colour_)));
}

void CanvasTarget::draw_polygons(const std::vector<std::pair<int, int>>& points, const std::vector<int>& counts) {
    if (!draws_ || counts.empty()) return;
    // draw_polygon leaves an empty list out before touching the canvas.
    std::vector<gdi::Point> pts;
    pts.reserve(points.size());
    std::vector<int> kept;
    kept.reserve(counts.size());
    std::size_t at = 0;
    for (const int n : counts) {
        const std::size_t k = std::min<std::size_t>(std::size_t(std::max(0, n)), points.size() - at);
        for (std::size_t i = at; i < at + k; ++i) pts.push_back({points[i].first, points[i].second});
        if (k > 0) kept.push_back(int(k));
        at += k;
    }
    if (kept.empty()) return;
    apply_shape_style();
    canvas_.polygons(pts, kept);
}

} // namespace kv
