#include "render/shapes.h"

#include "render/geometry.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace kv::render {

namespace {

// The style of ellipses, rectangles, diamonds and polygons.
template <typename P>
CanvasStyle outline_and_fill(const RenderContext& ctx, const P& p)
{
    CanvasStyle s;
    s.pen_style = p.pen_style;
    s.pen_colour = p.border_colour;
    if (p.pen_style == 1)
        s.pen_width = ctx.designer() ? trunc_i(p.width * static_cast<double>(ctx.zoom)) : p.width;
    if (p.hatch_style == 1) {
        s.brush_style = p.fill_colour != COLOUR_NONE ? 1 : 0;
        s.brush_colour = p.fill_colour;
    } else {
        // Hatch lines or pattern in the hatch colour over the fill colour (or over
        // what lies beneath), on every target, exported bitmaps included.
        s.brush_style = p.hatch_style;
        s.brush_colour = p.hatch_colour;
        s.text_back = p.fill_colour;
    }
    return s;
}

gdi::Rect rect_of(const Box& b)
{
    return {trunc_i(b.x1), trunc_i(b.y1), trunc_i(b.x2), trunc_i(b.y2)};
}

void draw_points(gdi::Canvas& c, const std::vector<gdi::Point>& pts)
{
    for (std::size_t i = 1; i < pts.size(); ++i)
        c.line(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
}

QImage make_icon(bool connected)
{
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    const QColor grid = connected ? QColor(40, 150, 60) : QColor(220, 180, 20);
    p.fillRect(2, 3, 18, 15, QColor(255, 255, 255));
    p.setPen(grid);
    for (int i = 0; i <= 3; ++i) {
        p.drawLine(2, 3 + i * 5, 20, 3 + i * 5);
        p.drawLine(2 + i * 6, 3, 2 + i * 6, 18);
    }
    p.fillRect(2, 3, 19, 4, grid);
    // The database drum over the lower right corner.
    p.setPen(QColor(30, 30, 30));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(13, 14, 9, 8);
    p.drawEllipse(13, 12, 9, 4);
    p.drawEllipse(13, 20, 9, 3);
    return img;
}

} // namespace

int smoothing_passes(int roughness)
{
    // A roughness of 0 or below is no smoothing rather than the most smoothing.
    if (roughness <= 0)
        return 0;
    return static_cast<int>(std::floor(200.0 / roughness));
}

std::vector<PointF> smooth_curve_points(const std::vector<PointF>& points, int roughness)
{
    if (points.size() < 3)
        return points;
    const auto midpoint = [](const PointF& a, const PointF& b) {
        return PointF{static_cast<float>((double(a.x) + double(b.x)) / 2.0),
                      static_cast<float>((double(a.y) + double(b.y)) / 2.0)};
    };
    const int passes = smoothing_passes(roughness);
    std::vector<PointF> work;
    work.reserve(4 * points.size() - 6 + static_cast<std::size_t>(passes));
    work.push_back(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        work.insert(work.end(), 4, points[i]);
    work.push_back(points.back());

    std::vector<PointF> next;
    next.reserve(work.capacity());
    for (int pass = 0; pass < passes; ++pass) {
        next.clear();
        next.push_back(work.front());
        for (std::size_t i = 1; i < work.size(); ++i)
            next.push_back(midpoint(work[i - 1], work[i]));
        next.push_back(work.back());
        work.swap(next);
    }
    return work;
}

const QImage& data_source_icon(bool connected)
{
    static const QImage green = make_icon(true);
    static const QImage yellow = make_icon(false);
    return connected ? green : yellow;
}

void draw_shape_object(RenderContext& ctx, int32_t, const ShapeRecord& shape, const Box& box)
{
    gdi::Canvas& c = *ctx.canvas;
    const UnitScale& u = ctx.units;
    switch (shape.kind) {
    case OBJ_LINE: {
        const LineProps& p = shape.line;
        CanvasStyle s;
        s.pen_style = p.pen_style;
        s.pen_colour = p.colour;
        if (p.pen_style == 1)
            s.pen_width = ctx.designer() ? trunc_i(p.width * static_cast<double>(ctx.zoom)) : p.width;
        apply_canvas_style(c, s, u);
        const int x1 = trunc_i(box.x1), y1 = trunc_i(box.y1), x2 = trunc_i(box.x2), y2 = trunc_i(box.y2);
        c.line(x1, y1, x2, y2);
        if (!ctx.bitmap()) {
            // The heads keep their size at every zoom; the printer takes it in its own units.
            int len = gdi::pixels_to_label_x(p.arrow_size * 10);
            if (ctx.on_printer())
                len = static_cast<int>(ctx.length(len));
            if (p.head_arrow)
                draw_arrow_head(c, x1, y1, x2, y2, len);
            if (p.tail_arrow)
                draw_arrow_head(c, x2, y2, x1, y1, len);
        }
        break;
    }
    case OBJ_CURVE: {
        const CurveProps& p = shape.curve;
        CanvasStyle s;
        s.pen_style = p.pen_style;
        s.pen_colour = p.colour;
        if (p.pen_style == 1)
            s.pen_width = ctx.designer() ? trunc_i(p.width * static_cast<double>(ctx.zoom)) : p.width;
        apply_canvas_style(c, s, u);
        if (p.points.size() < 2)
            break;
        std::vector<gdi::Point> pts;
        if (ctx.designer()) {
            std::vector<PointF> screen;
            for (const PointF& q : p.points) {
                screen.push_back({static_cast<float>(q.x * static_cast<double>(ctx.zoom) + ctx.view_offset.x),
                                  static_cast<float>(q.y * static_cast<double>(ctx.zoom) + ctx.view_offset.y)});
            }
            for (const PointF& q : smooth_curve_points(screen, p.roughness))
                pts.push_back({trunc_i(q.x), trunc_i(q.y)});
        } else if (ctx.on_printer()) {
            // Placed first, then smoothed in printer units.
            std::vector<PointF> placed;
            for (const PointF& q : p.points) {
                const gdi::Point d = ctx.point(q);
                placed.push_back({static_cast<float>(d.x), static_cast<float>(d.y)});
            }
            for (const PointF& q : smooth_curve_points(placed, p.roughness))
                pts.push_back({trunc_i(q.x), trunc_i(q.y)});
        } else {
            for (const PointF& q : smooth_curve_points(p.points, p.roughness))
                pts.push_back(ctx.point(q));
        }
        draw_points(c, pts);
        break;
    }
    case OBJ_RECTANGLE: {
        const RectangleProps& p = shape.rectangle;
        apply_canvas_style(c, outline_and_fill(ctx, p), u);
        if (p.rounded) {
            const int corner = ctx.bitmap()       ? mm100_to_pixels(p.corner_width, u.dpi)
                               : ctx.on_printer() ? static_cast<int>(ctx.length(p.corner_width))
                                                  : trunc_i(p.corner_width * (ctx.designer() ? ctx.zoom : 1.0));
            c.round_rect(rect_of(box), corner, corner);
        } else {
            c.rectangle(rect_of(box));
        }
        break;
    }
    case OBJ_ELLIPSE:
        apply_canvas_style(c, outline_and_fill(ctx, shape.ellipse), u);
        c.ellipse(rect_of(box));
        break;
    case OBJ_DIAMOND: {
        apply_canvas_style(c, outline_and_fill(ctx, shape.diamond), u);
        const auto d = diamond_points(box.x1, box.y1, box.x2, box.y2);
        const gdi::Point pts[4] = {{d[0].x, d[0].y}, {d[1].x, d[1].y}, {d[2].x, d[2].y}, {d[3].x, d[3].y}};
        c.polygon(pts);
        break;
    }
    case OBJ_POLYGON: {
        const PolygonProps& p = shape.polygon;
        apply_canvas_style(c, outline_and_fill(ctx, p), u);
        if (p.points.size() < 2)
            break;
        std::vector<gdi::Point> pts;
        for (const PointF& q : p.points)
            pts.push_back(ctx.point(q));
        // The screen canvases fill a self-crossing outline wherever it winds; the
        // export bitmap fills it even-odd.
        const gdi::FillMode kept = c.fill_mode();
        c.set_fill_mode(ctx.bitmap() ? gdi::FillMode::alternate : gdi::FillMode::winding);
        c.polygon(pts);
        c.set_fill_mode(kept);
        break;
    }
    case OBJ_FILLED_RECT: {
        apply_canvas_style(c, {}, u);
        const FilledRectProps& p = shape.filled_rect;
        int x1 = trunc_i(box.x1), y1 = trunc_i(box.y1), x2 = trunc_i(box.x2), y2 = trunc_i(box.y2);
        if (ctx.on_printer()) {
            // Corners stored right to left or bottom to top still give the rectangle.
            if (x2 < x1)
                std::swap(x1, x2);
            if (y2 < y1)
                std::swap(y1, y2);
        }
        c.gradient_rect(x1, y1, x2 - x1, y2 - y1, p.mode,
                        static_cast<gdi::Rgb>(p.colours[0]), static_cast<gdi::Rgb>(p.colours[1]));
        break;
    }
    case OBJ_DATA_SOURCE:
        if (ctx.run_target())
            break;
        apply_canvas_style(c, {}, u);
        c.draw_image(trunc_i(box.x1), trunc_i(box.y1), data_source_icon(shape.data_source.kind != SRC_NONE));
        break;
    default: break;
    }
}

} // namespace kv::render
