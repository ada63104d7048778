#pragma once
// The few drawing operations the bar and module drawing needs of a surface.
// The designer canvas, previews, bitmaps and metafiles each give one of these,
// so one drawing routine serves them all. Coordinates are whole target units.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Windows RGB value 0x00BBGGRR; this value means "no colour".
constexpr std::int32_t kNoColour = static_cast<std::int32_t>(0xFF000000u);

class DrawingTarget {
public:
    virtual ~DrawingTarget() = default;

    virtual void set_fill_colour(std::int32_t colour) = 0;
    // Corners in any order; filled without an outline.
    virtual void fill_rect(int x1, int y1, int x2, int y2) = 0;

    virtual void set_text_colour(std::int32_t colour) = 0;
    // Size in points; the target scales it to its own units.
    virtual void set_font(const std::string& face, int size, bool bold, bool italic) = 0;
    virtual int font_size() const = 0;
    // Escapement in tenths of a degree, counter-clockwise.
    virtual void set_text_angle(int tenths) = 0;
    virtual int text_width(const std::string& text) = 0;
    virtual int text_height(const std::string& text) = 0;
    // The text cell's top-left corner (before rotation) stands at (x, y).
    virtual void write_text(int x, int y, const std::string& text) = 0;
    virtual bool exists() const { return true; }

    // Used by the 2-D symbols: pen style 0 none, 1 solid; fill style 0 none, 1 solid.
    virtual void set_pen_style(int style) = 0;
    virtual void set_pen_width(int width) = 0;
    virtual void set_pen_colour(std::int32_t colour) = 0;
    virtual void set_fill_style(int style) = 0;
    virtual void draw_ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void draw_polygon(const std::vector<std::pair<int, int>>& points) = 0;

    // Many modules at once, drawn as the one-at-a-time calls would draw them in
    // order: rectangles in the fill colour, polygons of counts[i] points each.
    struct Box {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };
    virtual void fill_rects(const std::vector<Box>& boxes)
    {
        for (const Box& b : boxes) fill_rect(b.x1, b.y1, b.x2, b.y2);
    }
    virtual void draw_polygons(const std::vector<std::pair<int, int>>& points, const std::vector<int>& counts)
    {
        std::vector<std::pair<int, int>> one;
        std::size_t at = 0;
        for (const int n : counts) {
            const std::size_t k = std::min<std::size_t>(std::size_t(std::max(0, n)), points.size() - at);
            one.assign(points.begin() + std::ptrdiff_t(at), points.begin() + std::ptrdiff_t(at + k));
            at += k;
            draw_polygon(one);
        }
    }
};

} // namespace kv
