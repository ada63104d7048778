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
};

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
    void fill_rect(const Rect& r) override;
    void text_out(int x, int y, std::string_view utf8) override;
    void clear() override;
};

} // namespace kv::gdi::testing
