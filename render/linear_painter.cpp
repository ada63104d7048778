// The only file of this folder that includes the barcode painter: its option
// records share names with the label records, so the two never meet in one file.
#include "render/linear_painter.h"

#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/drawing_target.h"
#include "barcode/paint/paint_hooks.h"

#include <algorithm>
#include <cmath>

namespace kv::render {

int32_t multicolor_char_colour(int32_t index, int k, int32_t default_colour);

namespace {

// The painter's drawing surface over a canvas, in the canvas's logical units.
class CanvasTarget : public kv::DrawingTarget {
public:
    explicit CanvasTarget(gdi::Canvas& c, bool draw) : c_(c), draw_(draw) {}

    void set_fill_colour(std::int32_t colour) override { fill_ = colour; }
    void fill_rect(int x1, int y1, int x2, int y2) override
    {
        if (!draw_ || fill_ == kv::kNoColour)
            return;
        c_.fill_rect(gdi::Rect{x1, y1, x2, y2}.normalised(), gdi::Brush::solid(static_cast<gdi::Rgb>(fill_)));
    }
    void set_text_colour(std::int32_t colour) override { text_ = colour; }
    void set_font(const std::string& face, int size, bool bold, bool italic) override
    {
        size_ = size;
        gdi::Font f;
        f.face = face;
        const double units_per_point = c_.mapping().unit == gdi::MapUnit::mm100 ? 2540.0 / 72.0
                                                                                : c_.mapping().dpi_y / 72.0;
        f.height = -std::max(1, static_cast<int>(std::lround(std::abs(size) * units_per_point)));
        f.weight = bold ? 700 : 400;
        f.italic = italic;
        f.escapement = angle_;
        c_.set_font(f);
    }
    int font_size() const override { return size_; }
    void set_text_angle(int tenths) override
    {
        angle_ = tenths;
        gdi::Font f = c_.font();
        f.escapement = tenths;
        c_.set_font(f);
    }
    int text_width(const std::string& text) override { return c_.text_extent(text).cx; }
    int text_height(const std::string& text) override { return c_.text_extent(text.empty() ? "0" : text).cy; }
    void write_text(int x, int y, const std::string& text) override
    {
        if (!draw_)
            return;
        c_.set_text_colour(static_cast<gdi::Rgb>(text_));
        c_.set_text_background(gdi::kNoColour);
        c_.text_out(x, y, text);
    }
    void set_pen_style(int style) override { pen_.style = style == 0 ? gdi::PenStyle::null : gdi::PenStyle::solid; }
    void set_pen_width(int width) override { pen_.width = width; }
    void set_pen_colour(std::int32_t colour) override { pen_.colour = static_cast<gdi::Rgb>(colour); }
    void set_fill_style(int style) override { fill_style_ = style; }
    void draw_ellipse(int x1, int y1, int x2, int y2) override
    {
        if (!draw_)
            return;
        apply_shape();
        c_.ellipse(gdi::Rect{x1, y1, x2, y2}.normalised());
    }
    void draw_polygon(const std::vector<std::pair<int, int>>& points) override
    {
        if (!draw_)
            return;
        apply_shape();
        std::vector<gdi::Point> pts;
        for (const auto& [x, y] : points)
            pts.push_back({x, y});
        c_.polygon(pts);
    }

private:
    void apply_shape()
    {
        c_.set_pen(pen_);
        c_.set_brush(fill_style_ == 0 || fill_ == kv::kNoColour ? gdi::Brush::none()
                                                                : gdi::Brush::solid(static_cast<gdi::Rgb>(fill_)));
    }

    gdi::Canvas& c_;
    bool draw_;
    std::int32_t fill_ = 0;
    std::int32_t text_ = 0;
    int size_ = 9;
    int angle_ = 0;
    gdi::Pen pen_;
    int fill_style_ = 1;
};

} // namespace

float paint_linear_symbol(gdi::Canvas& canvas, const LinearPaintArgs& a, float x1, float y1, float x2, float y2,
                          bool measure_only, bool& drawn)
{
    if (!kv::paint_hooks().char_colour)
        kv::paint_hooks().char_colour = [](int index, int position, std::int32_t colour) {
            return multicolor_char_colour(index, position, colour);
        };
    CanvasTarget target(canvas, !measure_only);
    kv::BarcodePainter painter;
    painter.zoom = a.zoom;
    painter.set_parameters(&target, a.type, a.text, a.rotation, a.fore_colour, a.back_colour, a.show_text, a.face,
                           a.font_size, a.bold, a.italic, a.segmented, a.segment_separator, a.segment_lengths,
                           a.text_above, a.text_gap_mm);
    kv::BearerBarOptions bearer;
    bearer.show = a.bearer_show;
    bearer.style = a.bearer_kind;
    bearer.quiet_width = a.bearer_quiet;
    bearer.bar_width = a.bearer_bar;
    kv::EanOptions ean;
    ean.magnification = a.ean_magnification;
    ean.quiet_zone_marks = a.ean_quiet_marks;
    ean.truncated = a.ean_truncated;
    ean.addon_on = a.ean_addon;
    ean.addon_five = a.ean_addon_five;
    ean.addon_style = a.ean_addon_style;
    ean.addon_gap = a.ean_addon_gap;
    float length = 0;
    drawn = painter.prepare_and_draw(x1, y1, x2, y2, a.ratio, a.check_digit, a.module_width, a.show_start_stop,
                                     a.text_alignment, bearer, ean, a.gs1_ai_list, a.hide_gs1_brackets,
                                     a.code128_start, length, a.object_index);
    return length;
}

} // namespace kv::render
