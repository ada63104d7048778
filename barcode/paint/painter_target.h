#pragma once
// DrawingTarget over a QPainter: bitmaps, widgets and printers alike.
// Target units are mapped to the device by the painter's own transform;
// font sizes are taken as points at the scale of 0.01 mm target units.

#include "barcode/paint/drawing_target.h"

#include <QFont>
#include <QPainter>

namespace kv {

// Windows RGB (0x00BBGGRR) to QColor.
QColor colour_from_rgb(std::int32_t rgb);

class PainterTarget : public DrawingTarget {
public:
    // units_per_point: target units in one typographic point (2540/72 for 0.01 mm).
    explicit PainterTarget(QPainter* painter, double units_per_point = 2540.0 / 72.0);

    void set_fill_colour(std::int32_t colour) override;
    void fill_rect(int x1, int y1, int x2, int y2) override;
    void set_text_colour(std::int32_t colour) override;
    void set_font(const std::string& face, int size, bool bold, bool italic) override;
    int font_size() const override { return font_size_; }
    void set_text_angle(int tenths) override { angle_ = tenths; }
    int text_width(const std::string& text) override;
    int text_height(const std::string& text) override;
    void write_text(int x, int y, const std::string& text) override;
    bool exists() const override { return painter_ != nullptr && painter_->isActive(); }
    void set_pen_style(int style) override { pen_style_ = style; }
    void set_pen_width(int width) override { pen_width_ = width; }
    void set_pen_colour(std::int32_t colour) override { pen_colour_ = colour; }
    void set_fill_style(int style) override { fill_style_ = style; }
    void draw_ellipse(int x1, int y1, int x2, int y2) override;
    void draw_polygon(const std::vector<std::pair<int, int>>& points) override;

    std::int32_t fill_colour() const { return fill_colour_; }

private:
    void apply_shape_style();

    QPainter* painter_;
    double units_per_point_;
    std::int32_t fill_colour_ = 0xFFFFFF;
    std::int32_t text_colour_ = 0;
    std::int32_t pen_colour_ = 0;
    int pen_style_ = 1;
    int pen_width_ = 0;
    int fill_style_ = 1;
    int angle_ = 0;
    int font_size_ = 9;
    QFont font_;
};

} // namespace kv
