/*
 * Draws the label page and its rulers, and controls how the page is zoomed, scrolled and changed.
 * Distances are millimetres in an extent that holds the paper and the label: g_canvas_origin
 * places the label in it, and scroll_origin_ shifts it against the canvas. Any change of size or
 * zoom must run in order: centre_label() if the extent changes, update_scroll_scale() for the bar
 * ranges, then a bar position. The last step ends in sync_scroll_bars(), which turns the bar
 * values into scroll_origin_ and redraws.
 */
#include "app/page_view.h"
#include "document/label_document.h"
#include "document/label_limits.h"

#include "app/document_link.h"
#include "render/label_page.h"
#include "render/renderers.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/ui_state.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <cmath>

namespace kv {

namespace {

// Must stay in ascending order: zoom_in() takes the first larger step and zoom_out() searches from
// the end for the first smaller one.
constexpr std::array<float, 13> kZoomSteps = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f,
                                              2.0f, 3.0f,  4.0f,  6.0f, 8.0f,  10.0f};

float clamp_zoom(float z)
{
    // Tested before the clamp because NaN compares false with both limits and would pass through
    // std::clamp unchanged.
    if (!std::isfinite(z))
        return 1.0f;
    return std::clamp(z, PageView::kMinZoom, PageView::kMaxZoom);
}

// Tick spacing on the rulers: the smallest of 1, 2, 5, 10, ... mm that keeps ticks 5 pixels apart.
double ruler_step_mm(double pixels_per_mm, double& label_every_mm)
{
    static const double steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    // Stays at 1000 mm when even that spacing is under 5 pixels.
    double step = steps[std::size(steps) - 1];
    for (double s : steps) {
        if (s * pixels_per_mm >= 5.0) {
            step = s;
            break;
        }
    }
    // lead is the leading digit of the step, 1, 2 or 5, and picks a label distance that is a power
    // of ten. At 3.78 pixels per mm, 1 mm is too tight and 2 mm gives 7.56 pixels, so the step is
    // 2, lead is 2 and labels come every 10 mm. A step of 5 also gives 10, and 20 gives 100.
    const double lead = step / std::pow(10.0, std::floor(std::log10(step)));
    label_every_mm = step * (lead < 1.5 ? 10 : lead < 3 ? 5 : 2);
    return step;
}

// zero_px is where the label's edge falls on the ruler and may be negative or beyond the end when
// scrolled. ppm is pixels per millimetre at the current zoom.
void draw_ruler(ui::CanvasControl* ruler, bool horizontal, double zero_px, double label_len_px, double ppm)
{
    if (ruler == nullptr)
        return;
    QPainter* painter = ruler->canvas().painter();
    if (painter == nullptr)
        return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int length = horizontal ? ruler->canvas_width() : ruler->canvas_height();
    const int depth = horizontal ? ruler->canvas_height() : ruler->canvas_width();
    p.fillRect(QRect(0, 0, ruler->canvas_width(), ruler->canvas_height()), QColor(226, 226, 226));
    // The white band shows the stretch covered by the label, cut to the visible ruler. A label
    // scrolled out of sight, or a length of 0, gives no band.
    const double band_start = std::max(0.0, zero_px), band_end = std::min<double>(length, zero_px + label_len_px);
    if (band_end > band_start) {
        if (horizontal)
            p.fillRect(QRectF(band_start, 0, band_end - band_start, depth), Qt::white);
        else
            p.fillRect(QRectF(0, band_start, depth, band_end - band_start), Qt::white);
    }
    double label_every = 10;
    const double step = ruler_step_mm(ppm, label_every);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(64, 64, 64));
    // Tick numbers count steps from the label's edge, so those before it are negative. With
    // zero_px 100, 4 pixels per mm, a 2 mm step and a length of 800, they run from floor(-12.5) =
    // -13 to ceil(87.5) = 88. The loop stops after 100000 ticks at most.
    const long long first = static_cast<long long>(std::floor(-zero_px / ppm / step));
    const long long last = static_cast<long long>(std::ceil((length - zero_px) / ppm / step));
    for (long long i = first; i <= last && i - first < 100000; ++i) {
        const double mm = static_cast<double>(i) * step;
        const int pos = static_cast<int>(std::lround(zero_px + mm * ppm));
        // A tick is labelled when its distance is a whole multiple of label_every, with a small
        // tolerance for rounding in the division. With a 1 mm step, labels fall on 0, 10, 20 and
        // half ticks on 5, 15. With a 2 mm step no tick lands on 5, so only long and short ones
        // appear.
        const double in_labels = mm / label_every;
        const bool labelled = std::fabs(in_labels - std::round(in_labels)) < 1e-9;
        const double in_halves = mm / (label_every / 2);
        const bool half = std::fabs(in_halves - std::round(in_halves)) < 1e-9;
        const int tick = labelled ? depth - 2 : half ? depth / 2 : depth / 4;
        if (horizontal) {
            p.drawLine(pos, depth - tick, pos, depth - 1);
            if (labelled)
                p.drawText(pos + 2, 9, QString::number(static_cast<long long>(std::llround(mm))));
        } else {
            p.drawLine(depth - tick, pos, depth - 1, pos);
            if (labelled) {
                // The turned text runs down the vertical ruler. The inner save and restore keep
                // the shift and rotation from affecting the ticks that follow.
                p.save();
                p.translate(9, pos + 2);
                p.rotate(90);
                p.drawText(0, 0, QString::number(static_cast<long long>(std::llround(mm))));
                p.restore();
            }
        }
    }
    p.setPen(QColor(128, 128, 128));
    if (horizontal)
        p.drawLine(0, depth - 1, length, depth - 1);
    else
        p.drawLine(depth - 1, 0, depth - 1, length);
    p.restore();
    ruler->canvas().end_painting();
    ruler->present();
}

} // namespace

double PageView::pixels_per_mm() const { return dpi_ / 25.4 * static_cast<double>(g_zoom); }

PointF PageView::canvas_size_px() const
{
    if (controls_.main_canvas == nullptr)
        return {};
    return {static_cast<float>(controls_.main_canvas->canvas_width()),
            static_cast<float>(controls_.main_canvas->canvas_height())};
}

// Label units are hundredths of a millimetre, 2540 to the inch. With the label 10 mm into the
// extent, a scroll of -5 mm, zoom 1 and 96 dpi, a point at 1000 units lands at (1000 + 500) * 96 /
// 2540, about 56.7 pixels.
PointF PageView::label_to_canvas_px(PointF u) const
{
    const double scale = static_cast<double>(g_zoom) * dpi_ / 2540.0;
    return {static_cast<float>((u.x + (g_canvas_origin.x + scroll_origin_.x) * 100.0) * scale),
            static_cast<float>((u.y + (g_canvas_origin.y + scroll_origin_.y) * 100.0) * scale)};
}

// Exact reverse of label_to_canvas_px(); both must use the same scale and origin, or points would
// not map back to where they were drawn.
PointF PageView::canvas_px_to_label(PointF px) const
{
    const double scale = static_cast<double>(g_zoom) * dpi_ / 2540.0;
    return {static_cast<float>(px.x / scale - (g_canvas_origin.x + scroll_origin_.x) * 100.0),
            static_cast<float>(px.y / scale - (g_canvas_origin.y + scroll_origin_.y) * 100.0)};
}

// Paints from back to front: shadow, colour, pattern, picture, outline. Zoom is multiplied into
// the coordinates here, so the canvas receives sizes that are already scaled.
void PageView::draw_page()
{
    ui::CanvasControl* back = controls_.back_buffer;
    if (back == nullptr)
        return;
    const PageSetup& page = page_look();
    gdi::Canvas& c = back->canvas();
    const double zoom = g_zoom;
    const int x0 = gdi::round_half_away((g_canvas_origin.x + scroll_origin_.x) * zoom * 100.0);
    const int y0 = gdi::round_half_away((g_canvas_origin.y + scroll_origin_.y) * zoom * 100.0);
    // Width and height are rounded apart from the corner position, so the page keeps the same size
    // while it scrolls.
    const gdi::Rect r{x0, y0, x0 + gdi::round_half_away(page.width * 100.0 * zoom),
                      y0 + gdi::round_half_away(page.height * 100.0 * zoom)};
    // The corner is kept in screen pixels; the shadow lies 4 pixels right and down.
    const int corner = gdi::round_half_away(c.pixels_to_label_x(page.corner) * zoom);
    const int sx = c.pixels_to_label_x(4), sy = c.pixels_to_label_y(4);

    auto shape = [&](const gdi::Rect& box) {
        render::draw_label_shape(c, page.shape, box, corner, render::LabelShapeDraw::outline);
    };

    c.set_raster_op(gdi::RasterOp::copy_pen);
    c.set_text_background(gdi::kNoColour);
    // The fills are drawn without a pen; otherwise each pass would add its own outline.
    c.set_pen({gdi::PenStyle::null, 0, 0});
    c.set_brush(gdi::Brush::solid(shadow_colour_));
    shape({r.left + sx, r.top + sy, r.right + sx, r.bottom + sy});

    const auto colour = static_cast<gdi::Rgb>(page.colour);
    if (colour != gdi::kNoColour) {
        c.set_brush(gdi::Brush::solid(colour));
        shape(r);
    }
    const auto pattern_colour = static_cast<gdi::Rgb>(page.pattern_colour);
    // Drawn over the colour, so a page may have either, both or neither.
    if (page.pattern != HATCH_NONE && pattern_colour != gdi::kNoColour) {
        c.set_brush(gdi::brush_from_code(page.pattern, pattern_colour));
        shape(r);
    }
    // Picture data that cannot be decoded is skipped and the rest of the page is still drawn. The
    // image is stretched to the whole box and clipped to the label's shape, or to the box if the
    // shape yields no region. The clip is cleared so that it does not cut the outline.
    if (!page.picture.empty()) {
        const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(page.picture.data()),
                                                static_cast<int>(page.picture.size()));
        if (!picture.isNull()) {
            const auto region = render::label_shape_region(page.shape, r, corner, corner);
            c.set_clip_region(region.value_or(gdi::Region::rect(r)));
            c.stretch_image(r, picture);
            c.clear_clip();
        }
    }
    c.set_pen({gdi::PenStyle::solid, 0, 0});
    c.set_brush(gdi::Brush::none());
    shape(r);

    // A repaint of a damaged part of the buffer (a base clip) leaves the copy to the
    // designer pass, which brings that part over when it is done: a whole copy here
    // would also make the buffer copy itself before its next drawing.
    if (controls_.work_canvas != nullptr && !back->canvas().base_clip())
        controls_.work_canvas->copy_from(*back);
}

// Compares with what the main canvas really shows, so repeating the same colour costs no redraw.
void PageView::set_canvas_colour(std::uint32_t colour)
{
    if (controls_.main_canvas != nullptr && controls_.main_canvas->background() == colour)
        return;
    g_canvas_background = colour;
    for (ui::CanvasControl* c : {controls_.main_canvas, controls_.back_buffer, controls_.work_canvas})
        if (c != nullptr)
            c->set_background(colour);
    draw_all_objects();
}

// The two work canvases follow the main canvas, since the page is drawn into one and copied to the
// others at the same pixel positions.
void PageView::fit_work_canvases()
{
    if (controls_.main_canvas == nullptr)
        return;
    const int w = controls_.main_canvas->canvas_width(), h = controls_.main_canvas->canvas_height();
    for (ui::CanvasControl* c : {controls_.back_buffer, controls_.work_canvas})
        if (c != nullptr)
            c->set_canvas_size(w, h);
}

void PageView::set_paper_size(float width_mm, float height_mm)
{
    // A negative or non-finite size becomes 0, and centre_label() then falls back on the label's
    // own size or the minimum extent.
    paper_ = {std::isfinite(width_mm) ? std::max(width_mm, 0.0f) : 0.0f,
              std::isfinite(height_mm) ? std::max(height_mm, 0.0f) : 0.0f};
    fit_work_canvases();
}

void PageView::centre_label()
{
    const PageSetup& page = page_look();
    // A label larger than its paper must still fit the extent, or part of it could never be
    // scrolled into view.
    extent_.x = std::max({paper_.x, page.width, kMinimumExtentMm});
    extent_.y = std::max({paper_.y, page.height, kMinimumExtentMm});
    // Half the spare room goes on each side: a 100 mm label in a 210 mm extent starts at 55 mm.
    g_canvas_origin.x = (extent_.x - page.width) / 2.0f;
    g_canvas_origin.y = (extent_.y - page.height) / 2.0f;
}

// Sets scale_, the number of bar units per hidden pixel; 0 marks an axis that fits on the canvas.
// An extent of 300 mm at 4 pixels per mm is 1200 pixels, so on an 800 pixel canvas 400 are hidden
// and the scale is kScrollRange / 400. It must run after each change of zoom or extent, before a
// bar is positioned.
void PageView::update_scroll_scale()
{
    const PointF canvas = canvas_size_px();
    const double ppm = pixels_per_mm();
    auto axis = [&](float extent_mm, float canvas_px, QScrollBar* bar) -> float {
        const double room = extent_mm * ppm - canvas_px;
        float scale = 0.0f;
        if (room >= 1.0)
            scale = static_cast<float>(kScrollRange / room);
        if (bar != nullptr) {
            // Changing the range can move the value. Blocking the signals stops listeners from
            // reacting while only one axis has its new scale.
            const QSignalBlocker block(bar);
            if (scale > 0.0f) {
                bar->setRange(0, kScrollRange);
                bar->setPageStep(std::clamp(static_cast<int>(canvas_px * scale), 1, kScrollRange));
                // One arrow step moves about 5 mm at the current zoom, and at least one bar unit.
                bar->setSingleStep(std::clamp(static_cast<int>(5.0 * ppm * scale), 1, kScrollRange));
                bar->setEnabled(true);
            } else {
                bar->setRange(0, 0);
                bar->setEnabled(false);
            }
        }
        return scale;
    };
    scale_.x = axis(extent_.x, canvas.x, controls_.horizontal_bar);
    scale_.y = axis(extent_.y, canvas.y, controls_.vertical_bar);
}

// Needs a current scale_. On a scrolling axis the bar value becomes hidden pixels and then a
// negative shift in mm. On one that fits, the extent is centred: 100 mm at 4 pixels per mm on an
// 800 pixel canvas gives (800 - 400) / 2 / 4 = 50 mm.
void PageView::sync_scroll_bars()
{
    if (!document_open())
        return;
    const PointF canvas = canvas_size_px();
    const double ppm = pixels_per_mm();
    auto axis = [&](float scale, float extent_mm, float canvas_px, QScrollBar* bar) -> float {
        if (scale > 0.0f) {
            const int value = bar != nullptr ? bar->value() : 0;
            return static_cast<float>(-(value / scale) / ppm);
        }
        return static_cast<float>((canvas_px - extent_mm * ppm) / 2.0 / ppm);
    };
    scroll_origin_.x = axis(scale_.x, extent_.x, canvas.x, controls_.horizontal_bar);
    scroll_origin_.y = axis(scale_.y, extent_.y, canvas.y, controls_.vertical_bar);
    draw_rulers();
    draw_all_objects();
}

void PageView::centre_scroll_bars()
{
    for (QScrollBar* bar : {controls_.horizontal_bar, controls_.vertical_bar}) {
        if (bar != nullptr) {
            // Signals are held back so that both bars are set first and the view is redrawn once,
            // by the call at the end. A disabled bar has the range 0 to 0 and stays at 0.
            const QSignalBlocker block(bar);
            bar->setValue((bar->minimum() + bar->maximum() + 1) / 2);
        }
    }
    sync_scroll_bars();
}

// The point is in mm from the extent's corner, not the label's. It is brought to the middle of the
// canvas as far as the range allows: 150 mm at 4 pixels per mm is 600, less half of 800 leaves 200
// pixels, which is mid-range when 400 are hidden.
void PageView::scroll_to_view_point(PointF v)
{
    const PointF canvas = canvas_size_px();
    const double ppm = pixels_per_mm();
    auto axis = [&](float scale, float view_mm, float canvas_px, QScrollBar* bar) {
        if (bar == nullptr || scale <= 0.0f)
            return;
        const double value = (view_mm * ppm - canvas_px / 2.0) * scale;
        const QSignalBlocker block(bar);
        bar->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, double(kScrollRange)))));
    };
    axis(scale_.x, v.x, canvas.x, controls_.horizontal_bar);
    axis(scale_.y, v.y, canvas.y, controls_.vertical_bar);
    sync_scroll_bars();
}

void PageView::set_zoom(float zoom)
{
    zoom = clamp_zoom(zoom);
    const PointF canvas = canvas_size_px();
    const double ppm = pixels_per_mm();
    // Taken before g_zoom changes, because it needs the old scale to find the point now in the
    // middle. That point is put back there after the zoom.
    const PointF centre{static_cast<float>(canvas.x / 2.0 / ppm - scroll_origin_.x),
                           static_cast<float>(canvas.y / 2.0 / ppm - scroll_origin_.y)};
    g_zoom = zoom;
    update_scroll_scale();
    scroll_to_view_point(centre);
}

void PageView::zoom_in()
{
    for (float step : kZoomSteps)
        if (step > g_zoom * 1.001f) {
            set_zoom(step);
            return;
        }
    set_zoom(kMaxZoom);
}

void PageView::zoom_out()
{
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
        if (*it < g_zoom * 0.999f) {
            set_zoom(*it);
            return;
        }
    set_zoom(kMinZoom);
}

void PageView::zoom_to_fit()
{
    const PageSetup& page = page_look();
    const PointF canvas = canvas_size_px();
    // 40 pixels are set aside as a margin, 20 on each side. A canvas no larger than that, or an
    // empty page, leaves the zoom as it was.
    if (page.width <= 0 || page.height <= 0 || canvas.x <= 40 || canvas.y <= 40)
        return;
    const double base = dpi_ / 25.4;
    // base is pixels per mm at zoom 1, so each result is the zoom that fills one axis, and the
    // smaller shows the whole page. At 96 dpi a 100 mm width is about 378 pixels; a canvas 796
    // wide leaves 756 and gives a zoom of 2.
    const double zx = (canvas.x - 40) / (page.width * base), zy = (canvas.y - 40) / (page.height * base);
    g_zoom = clamp_zoom(static_cast<float>(std::min(zx, zy)));
    update_scroll_scale();
    scroll_to_view_point({g_canvas_origin.x + page.width / 2, g_canvas_origin.y + page.height / 2});
}

// Both corners are canvas pixels and may come in any order. The centre is worked out before the
// zoom changes, while ppm and scroll_origin_ still describe what is on screen.
void PageView::zoom_to_rect(PointF p1, PointF p2)
{
    const PointF canvas = canvas_size_px();
    const double ppm = pixels_per_mm();
    const double w = std::fabs(p2.x - p1.x), h = std::fabs(p2.y - p1.y);
    const PointF centre_px{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const PointF centre{static_cast<float>(centre_px.x / ppm - scroll_origin_.x),
                           static_cast<float>(centre_px.y / ppm - scroll_origin_.y)};
    float zoom = g_zoom;
    if (w < 4 && h < 4) {
        // A click rather than a frame: one step in, around the click.
        for (float step : kZoomSteps)
            if (step > g_zoom * 1.001f) {
                zoom = step;
                break;
            }
    } else {
        // The tighter axis decides, so the whole frame stays visible: 200 by 100 on an 800 by 600
        // canvas enlarges 4 times, not 6. A side under one pixel counts as 1, which avoids
        // dividing by zero for a straight line.
        zoom = static_cast<float>(g_zoom * std::min(canvas.x / std::max(w, 1.0), canvas.y / std::max(h, 1.0)));
    }
    g_zoom = clamp_zoom(zoom);
    update_scroll_scale();
    scroll_to_view_point(centre);
}

void PageView::draw_rulers()
{
    const PageSetup& page = page_look();
    const bool open = document_open();
    const double ppm = pixels_per_mm();
    const double zero_x = (g_canvas_origin.x + scroll_origin_.x) * ppm;
    const double zero_y = (g_canvas_origin.y + scroll_origin_.y) * ppm;
    // Without a document the label length is 0, so the rulers show ticks but no white band.
    draw_ruler(controls_.horizontal_ruler, true, zero_x, open ? page.width * ppm : 0.0, ppm);
    draw_ruler(controls_.vertical_ruler, false, zero_y, open ? page.height * ppm : 0.0, ppm);
}

// Each value has a flag saying whether it was given. Returns 1 if anything was stored and 0 if
// not, in which case there is no redraw and no undo snapshot.
int PageView::update_page_setup(float width, int width_given, float height, int height_given, int shape,
                                int shape_given, std::int32_t colour, int colour_given, int pattern,
                                int pattern_given, std::int32_t pattern_colour, int pattern_colour_given)
{
    // While the program itself is filling the controls, their values are not taken as edits.
    if (!document_open() || ui::g_updating_controls != 0)
        return 0;
    PageSetup& page = page_look();
    bool stored = false, size_changed = false;
    auto valid_size = [](float v) { return std::isfinite(v) && v > 0.0f && v <= MAX_LABEL_SIZE_MM; };

    // Every given value that differs from the stored one is stored; an unchanged or invalid
    // value is skipped without dropping the values after it.
    if (width_given != 0 && valid_size(width) && width != page.width) {
        page.width = width;
        stored = size_changed = true;
    }
    if (height_given != 0 && valid_size(height) && height != page.height) {
        page.height = height;
        stored = size_changed = true;
    }
    if (shape_given != 0 && shape >= PAGE_RECTANGLE && shape <= PAGE_DIAMOND) {
        if (shape == PAGE_ROUNDED_RECT && controls_.corner_box != nullptr) {
            // The corner box is read again each time the rounded shape is given.
            QString text = controls_.corner_box->text();
            text.remove(' ');
            bool ok = false;
            const double corner = text.toDouble(&ok);
            // The corner is cut to a whole number before comparing, so 2.9 is stored as 2 and
            // entering it again changes nothing. Text that is no number, or out of range, keeps
            // the old corner while the shape is still applied.
            if (ok && std::isfinite(corner) && corner >= 0 && corner <= MAX_LABEL_CORNER &&
                static_cast<int>(corner) != page.corner) {
                page.corner = static_cast<int>(corner);
                stored = true;
            }
        }
        if (shape != page.shape) {
            page.shape = shape;
            stored = true;
        }
    }
    if (colour_given != 0 && colour != page.colour) {
        page.colour = colour;
        stored = true;
    }
    if (pattern_given != 0 && pattern != page.pattern) {
        page.pattern = pattern;
        stored = true;
    }
    if (pattern_colour_given != 0 && pattern_colour != page.pattern_colour) {
        page.pattern_colour = pattern_colour;
        stored = true;
    }
    if (!stored)
        return 0;
    // A new size moves the label within its extent, so origin, scale and bars are worked out again
    // in that order. Other changes keep the scroll position.
    if (size_changed) {
        centre_label();
        update_scroll_scale();
        centre_scroll_bars();
    }
    draw_all_objects();
    // Taken once, after all values are in, so a call that changes several of them makes a single
    // undo step.
    push_undo_snapshot();
    if (controls_.main_canvas != nullptr)
        controls_.main_canvas->setFocus();
    return 1;
}

// Rebuilds the view from the paper size onwards, recentres it and keeps the zoom.
void PageView::refresh_view()
{
    set_paper_size(paper_width_mm(), paper_height_mm());
    centre_label();
    update_scroll_scale();
    centre_scroll_bars();
    // sync_scroll_bars() returns early when no document is open, so the scroll shift is reset and
    // the empty view drawn here.
    if (!document_open()) {
        scroll_origin_ = {};
        draw_rulers();
        draw_all_objects();
    }
}

} // namespace kv
