#pragma once
// The page view: where the label page sits in the designer, scrolling, zoom and the rulers.
// Lengths: label units are 0.01 mm; the origin and the scroll origin are millimetres; the
// canvases are pixels at the view's screen resolution.

#include "app/globals.h"

#include <cstdint>

class QLineEdit;
class QScrollBar;

namespace kv {

namespace ui {
class CanvasControl;
}

class PageView {
public:
    static constexpr float kMinimumExtentMm = 320.0f;
    static constexpr int kScrollRange = 32767;
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 10.0f;

    // The controls the view works on; any of them may be null (then that part is skipped).
    struct Controls {
        ui::CanvasControl* main_canvas = nullptr;
        ui::CanvasControl* back_buffer = nullptr;
        ui::CanvasControl* work_canvas = nullptr;
        ui::CanvasControl* horizontal_ruler = nullptr;
        ui::CanvasControl* vertical_ruler = nullptr;
        QScrollBar* horizontal_bar = nullptr;
        QScrollBar* vertical_bar = nullptr;
        QLineEdit* corner_box = nullptr; // "标签圆角角度"
    };
    void attach(const Controls& controls) { controls_ = controls; }
    const Controls& controls() const { return controls_; }

    // Screen resolution of the canvases.
    double dpi() const { return dpi_; }
    // Pixels per millimetre at the current zoom.
    double pixels_per_mm() const;

    // Draws the label page (shadow, shape, colour, pattern, picture, outline) onto the back
    // buffer at the designer origin, then copies the back buffer onto the work canvas. Does
    // not clear the back buffer first.
    void draw_page();
    // The page colour around the label.
    void set_canvas_colour(std::uint32_t colour);

    // The work canvases take the main canvas's size.
    void fit_work_canvases();
    // Paper size in mm; refits the work canvases.
    void set_paper_size(float width_mm, float height_mm);

    // The view extent becomes the paper size (never smaller than the label, at least 320 mm per
    // axis) and the origin puts the label in its middle.
    void centre_label();
    PointF extent() const { return extent_; }

    // Scroll-bar scale per axis: 32767 / (extent in pixels - canvas pixels). An axis whose
    // extent fits the canvas is not scrolled: its bar is disabled and its scale is 0.
    void update_scroll_scale();
    PointF scroll_scale() const { return scale_; }

    // The scroll origin in mm: 0 unscrolled, negative as the view is scrolled right or down.
    // An axis that fits the canvas is centred, which makes its origin positive.
    PointF get_scroll_origin() const { return scroll_origin_; }
    // Reads the scroll bars, sets the scroll origin, redraws rulers and canvas (only while a
    // label is open).
    void sync_scroll_bars();
    // Scroll bars to the middle: the label in the middle of the canvas.
    void centre_scroll_bars();

    // Zoom: set (clamped to 0.1 .. 10), steps in and out, fit the label to the canvas, and to
    // the rectangle two canvas points span.
    void set_zoom(float zoom);
    void zoom_in();
    void zoom_out();
    void zoom_to_fit();
    void zoom_to_rect(PointF p1, PointF p2);

    // Label units to canvas pixels and back, through origin, scroll origin and zoom.
    PointF label_to_canvas_px(PointF label_units) const;
    PointF canvas_px_to_label(PointF px) const;

    void draw_rulers();

    // Stores the given values of the label page. Pairs of value and "given" flag: width and
    // height (mm, 0 < size <= 2000), shape, background colour, pattern style, pattern colour.
    // Returns 0 without effect while no label is open or controls are being written, or when
    // the first given value is unchanged or out of range; once anything was stored the label
    // is redrawn, an undo snapshot recorded and 1 returned.
    int update_page_setup(float width, int width_given, float height, int height_given, int shape, int shape_given,
                          std::int32_t colour, int colour_given, int pattern, int pattern_given,
                          std::int32_t pattern_colour, int pattern_colour_given);

    // The whole view after a new label or a new size: paper, centre, scale, bars, redraw.
    void refresh_view();

private:
    void scroll_to_view_point(PointF view_mm);
    PointF canvas_size_px() const;

    Controls controls_;
    double dpi_ = 96.0;
    PointF paper_;
    PointF extent_{kMinimumExtentMm, kMinimumExtentMm};
    PointF scale_;
    PointF scroll_origin_;
    std::uint32_t shadow_colour_ = 0x404040;
};

} // namespace kv
