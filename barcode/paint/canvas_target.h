#pragma once
// The one DrawingTarget over a platform canvas: the designer's canvases and back
// buffers, previews, bitmaps, printers and metafiles alike. Font sizes are points
// at the scale given, so a label drawn at zoom z gets its text at the same zoom.

#include "barcode/paint/drawing_target.h"
#include "platform/gdi/canvas.h"

namespace kv {

class CanvasTarget : public DrawingTarget {
public:
    // Target units in one typographic point for a canvas as it is mapped: 0.01 mm
    // units under the label mapping, device pixels otherwise.
    static double units_per_point_of(const gdi::Canvas& canvas);

    // units_per_point: target units in one typographic point. A target that does
    // not draw measures only: fills, text, ellipses and polygons leave the canvas
    // alone while fonts and text extents still answer.
    explicit CanvasTarget(gdi::Canvas& canvas, double units_per_point = 2540.0 / 72.0, bool draws = true);

    void set_fill_colour(std::int32_t colour) override { fill_colour_ = colour; }
    void fill_rect(int x1, int y1, int x2, int y2) override;
    void set_text_colour(std::int32_t colour) override;
    void set_font(const std::string& face, int size, bool bold, bool italic) override;
    int font_size() const override { return font_size_; }
    void set_text_angle(int tenths) override;
    int text_width(const std::string& text) override;
    int text_height(const std::string& text) override;
    void write_text(int x, int y, const std::string& text) override;
    void set_pen_style(int style) override { pen_style_ = style; }
    void set_pen_width(int width) override { pen_width_ = width; }
    void set_pen_colour(std::int32_t colour) override { pen_colour_ = colour; }
    void set_fill_style(int style) override { fill_style_ = style; }
    void draw_ellipse(int x1, int y1, int x2, int y2) override;
    void draw_polygon(const std::vector<std::pair<int, int>>& points) override;
    void fill_rects(const std::vector<Box>& boxes) override;
    void draw_polygons(const std::vector<std::pair<int, int>>& points, const std::vector<int>& counts) override;

    gdi::Canvas& canvas() { return canvas_; }

private:
    void apply_shape_style();

    gdi::Canvas& canvas_;
    double units_per_point_;
    bool draws_;
    std::int32_t fill_colour_ = 0xFFFFFF;
    std::int32_t pen_colour_ = 0;
    int pen_style_ = 1;
    int pen_width_ = 0;
    int fill_style_ = 1;
    int font_size_ = 9;
};

} // namespace kv
