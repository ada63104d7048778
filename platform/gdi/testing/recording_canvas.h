#pragma once
// An image canvas that also logs each outline, fill and text call, so tests can
// check what was drawn and in which order, not only the pixels.

#include "platform/gdi/canvas.h"

#include <string>
#include <vector>

namespace kv::gdi::testing {

struct DrawCall {
    std::string op;              // "rectangle", "ellipse", "round_rect", "polygon", "text", "line", ...
    Rect rect{};                 // the box, or the bounds of the points
    std::vector<Point> points;   // polygon and polyline points
    std::string text;            // text_out's text
    Point at{};                  // text_out's point
    int corner_w = 0;
    int corner_h = 0;
    // The drawing state the call was made with.
    Pen pen;
    Brush brush;
    Font font;
    Rgb text_colour = 0;
    Rgb text_background = kNoColour;
    int direction = 0;           // gradient_rect
    Rgb first = 0, second = 0;   // gradient_rect colours
    Rgb transparent = kNoColour; // stretch_image
    QSize image_size;            // stretch_image, draw_image
};

// One line per call for golden logs: the op, its geometry and what it was drawn with.
std::string describe(const DrawCall& call);

class RecordingCanvas : public ImageCanvas {
public:
    using ImageCanvas::ImageCanvas;

    std::vector<DrawCall> calls;
    // The calls of one kind, in order.
    std::vector<DrawCall> of(const std::string& op) const;

    void rectangle(const Rect& r) override;
    void round_rect(const Rect& r, int corner_w, int corner_h) override;
    void ellipse(const Rect& r) override;
    void polygon(std::span<const Point> points) override;
    void polyline(std::span<const Point> points) override;
    void line_to(int x, int y) override;
    using ImageCanvas::fill_rect;
    using ImageCanvas::fill_rects;
    // Batches are logged call by call, as the one-at-a-time drawing would make them.
    void fill_rects(std::span<const Rect> rects) override { Canvas::fill_rects(rects); }
    void polygons(std::span<const Point> points, std::span<const int> counts) override
    {
        Canvas::polygons(points, counts);
    }
    void fill_rect(const Rect& r) override;
    void text_out(int x, int y, std::string_view utf8) override;
    void clear() override;
    void gradient_rect(int x, int y, int w, int h, int direction, Rgb c1, Rgb c2) override;
    void draw_image(int x, int y, const QImage& img) override;
    void stretch_image(const Rect& dest, const QImage& img, const Rect& src = {},
                       Rgb transparent = kNoColour) override;
    // "clip" with the bounds of the region's first shape, or "clear_clip".
    void set_clip_rect(const Rect& r) override;
    void set_clip_region(const Region& r) override;
    void clear_clip() override;
    // The calls described, in order, leaving out ops not in `ops` (all when empty).
    std::vector<std::string> log(const std::vector<std::string>& ops = {}) const;

private:
    DrawCall make(const std::string& op, const Rect& r = {}) const;
};

} // namespace kv::gdi::testing
