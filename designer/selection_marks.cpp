// The marks of a selected object on the main canvas: handles, lock and paragraph
// pictures, the centre cross and the assistance lines.

#include "designer/designer_canvas.h"

#include "designer/designer_state.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"
#include "render/env.h"
#include "render/style.h"

#include <QImage>

#include <cmath>

namespace kv::designer {

namespace {

using render::trunc_i;

// One character per pixel; '.' transparent.
QImage picture(const char* const rows[8], QRgb (*colour)(char))
{
    // The loop skips '.', so the transparent fill must come first: a new QImage has undefined
    // pixels. The loop reads eight characters from each of eight rows without checking their
    // length.
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (rows[y][x] != '.')
                img.setPixel(x, y, colour(rows[y][x]));
    return img;
}

QRgb lock_colour(char c)
{
    // The letter 'k' in the lock picture has no case and takes the black of the default.
    switch (c) {
    case 'g': return qRgb(128, 128, 128);
    case 'n': return qRgb(0, 0, 128);
    case 'o': return qRgb(128, 128, 0);
    case 'p': return qRgb(128, 0, 128);
    case 'c': return qRgb(0, 255, 255);
    case 'y': return qRgb(255, 255, 0);
    case 'w': return qRgb(255, 255, 255);
    default: return qRgb(0, 0, 0);
    }
}

// Green 'f' pixels mean that the text does not fit. ParagraphBottomTabFollowsTheOpenEditor
// searches the canvas for exactly this colour, so change both together.
QRgb tab_colour(char c) { return c == 'f' ? qRgb(36, 255, 36) : qRgb(0, 84, 124); }

const QImage& lock_mark_picture()
{
    static const char* const rows[8] = {"..gnng..", ".o....o.", ".p....p.", ".g....g.",
                                        ".kkkkkk.", "kgcywgkk", ".kgggkk.", "........"};
    // Built on the first call and kept, so the returned reference stays valid and later paints
    // reuse the image.
    static const QImage img = picture(rows, lock_colour);
    return img;
}

const QImage& paragraph_top_mark_picture()
{
    static const char* const rows[8] = {"xxxxxxxx", "x......x", "x......x", "x......x",
                                        "x......x", "xxxxxxxx", "........", "xxxxxxxx"};
    static const QImage img = picture(rows, tab_colour);
    return img;
}

const QImage& paragraph_bottom_mark_picture()
{
    static const char* const rows[8] = {"xxxxxxxx", "........", "xxxxxxxx", "x......x",
                                        "x......x", "x......x", "x......x", "xxxxxxxx"};
    static const QImage img = picture(rows, tab_colour);
    return img;
}

const QImage& paragraph_full_mark_picture()
{
    // The frame of the bottom picture with its inside of 6 by 4 pixels filled.
    static const char* const rows[8] = {"xxxxxxxx", "........", "xxxxxxxx", "xffffffx",
                                        "xffffffx", "xffffffx", "xffffffx", "xxxxxxxx"};
    static const QImage img = picture(rows, tab_colour);
    return img;
}

constexpr int kDataSourceIcon = 24;  // pixels

gdi::Rgb state_colour(const LabelObject& o)
{
    // The order of the tests is the priority: a hidden barcode is grey, and one that is also not
    // printable is red.
    if (o.not_printable != 0)
        return gdi::rgb(255, 0, 0);
    if (o.is_hidden != 0)
        return gdi::rgb(192, 192, 192);
    if (o.shape.kind == OBJ_BARCODE || o.shape.kind == OBJ_2D_BARCODE)
        return gdi::rgb(0, 128, 0);
    return gdi::rgb(0, 0, 128);
}

} // namespace

// Draws assistance lines, then handles, then the centre cross, so later parts cover earlier ones.
// It also changes state: g_canvas.line_height for a paragraph, the second corner of a data-source
// object, and mark_corners().
void paint_selection_marks(int32_t index)
{
    LabelObject* o = g_objects.find(index);
    gdi::Canvas* c = render::g_view.main_canvas;
    if (o == nullptr || c == nullptr || o->shape.kind == TOOL_GUIDE_LINE)
        return;
    ShapeRecord& s = o->shape;
    render::apply_canvas_style(*c, render::CanvasStyle{});
    const double z = g_zoom;
    if (s.kind == OBJ_PARAGRAPH) {
        render::CanvasStyle f;
        FontProps font = render::default_font();
        // The font is scaled by the zoom before it is measured, so line_height is in canvas units
        // and can be compared with the zoomed box height below.
        font.size = trunc_i(double(s.paragraph.font.size) * z);
        f.font = font;
        render::apply_canvas_style(*c, f);
        g_canvas.line_height = static_cast<float>(c->text_extent("b").cy);
    }
    const int d2 = gdi::pixels_to_label_x(2), d3 = gdi::pixels_to_label_x(3);
    const int d4 = gdi::pixels_to_label_x(4), d10 = gdi::pixels_to_label_x(10);
    const gdi::Rgb white = gdi::rgb(255, 255, 255);
    const gdi::Rgb fill = state_colour(*o);
    const PointF p1 = g_canvas.label_to_canvas(s.corners[0]);
    PointF p2 = g_canvas.label_to_canvas(s.corners[1]);
    const bool locked = o->is_locked != 0;

    // A data-source object is as large as its icon on screen.
    if (s.kind == OBJ_DATA_SOURCE) {
        // The icon keeps its 24 pixels at any zoom, so the stored box has to shrink as the zoom
        // grows. At 96 dpi 24 pixels are 635 canvas units; at zoom 2 the stored width becomes
        // 317.5 label units.
        const int wi = gdi::pixels_to_label_x(kDataSourceIcon), hi = gdi::pixels_to_label_y(kDataSourceIcon);
        p2 = {static_cast<float>(double(p1.x) + wi), static_cast<float>(double(p1.y) + hi)};
        s.corners[1] = {static_cast<float>(s.corners[0].x + wi / z), static_cast<float>(s.corners[0].y + hi / z)};
    }
    const double X1 = p1.x, Y1 = p1.y, X2 = p2.x, Y2 = p2.y;
    const double Xm = X1 + (X2 - X1) / 2, Ym = Y1 + (Y2 - Y1) / 2;

    if (s.kind != OBJ_DATA_SOURCE && !services().inplace_editor_visible() && assistance_line_style() >= 1 &&
        assistance_line_style() <= 3) {
        c->set_pen(gdi::Pen{gdi::PenStyle::dot, 0, static_cast<gdi::Rgb>(assistance_line_colour())});
        const int W = c->to_logical_x(c->device_width()), H = c->to_logical_y(c->device_height());
        const int x1 = trunc_i(X1), y1 = trunc_i(Y1), x2 = trunc_i(X2 - 31), y2 = trunc_i(Y2 - 31);
        switch (assistance_line_style()) {
        case 1:
            c->line(0, y1, W, y1);
            c->line(x1, 0, x1, H);
            break;
        case 2:
            c->line(0, y1, W, y1);
            c->line(x1, 0, x1, H);
            c->line(0, y2, W, y2);
            c->line(x2, 0, x2, H);
            break;
        // The check above admits styles 1 to 3, so this is style 3: lines that run from the canvas
        // edges and stop at the object.
        default:
            if (s.kind == OBJ_LINE) {
                c->line(0, y1, x1, y1);
                c->line(x1, 0, x1, y1);
                c->line(0, y2, x2, y2);
                c->line(x2, 0, x2, y2);
            } else if (s.kind == OBJ_ELLIPSE) {
                // The corners of the box do not lie on the ellipse, so the lines run on along the
                // box sides to reach the points where the curve touches them.
                c->line(0, y1, x2, y1);
                c->line(x1, 0, x1, y2);
                c->line(0, y2, x2, y2);
                c->line(x2, 0, x2, y2);
            } else {
                c->line(0, y1, x1, y1);
                c->line(x1, 0, x1, y1);
                c->line(0, y2, x1, y2);
                c->line(x2, 0, x2, y1);
            }
            break;
        }
    }
    // Set after the assistance lines, which leave a dotted pen behind.
    c->set_pen(gdi::Pen{gdi::PenStyle::solid, 0, white});
    c->set_brush(gdi::Brush::solid(fill));
    // Handles are 8 pixels wide, the size of the lock picture, so a locked object shows the
    // picture in the same place instead of a filled square.
    const auto square = [&](double l, double t, double r, double b) {
        if (locked)
            c->draw_image(trunc_i(l), trunc_i(t), lock_mark_picture());
        else
            c->rectangle(gdi::Rect{trunc_i(l), trunc_i(t), trunc_i(r), trunc_i(b)});
    };

    if (s.kind == OBJ_LINE) {
        for (const auto& [x, y] : {std::pair{X1, Y1}, std::pair{X2, Y2}})
            square(x - d4, y - d4, x + d4, y + d4);
        mark_corners() = {PointF{float(X1), float(Y1)}, PointF{float(X2), float(Y2)}};
        return;
    }
    // Canvas positions of the object painted last; painting several selected objects in turn
    // leaves the corners of the final one here.
    mark_corners() = {PointF{float(X1), float(Y1)}, PointF{float(X2), float(Y2)}};
    // A hidden or locked paragraph gets the ordinary middle handles at top and bottom instead of
    // the tab pictures.
    const bool tabs = s.kind == OBJ_PARAGRAPH && o->is_hidden == 0 && !locked;
    // The squares lie 2 to 10 pixels outside the box, so they leave its edge visible.
    square(X1 - d10, Y1 - d10, X1 - d2, Y1 - d2);
    square(X2 + d2, Y1 - d10, X2 + d10, Y1 - d2);
    if (!tabs) {
        square(Xm - d4, Y1 - d10, Xm + d4, Y1 - d2);
        square(Xm - d4, Y2 + d2, Xm + d4, Y2 + d10);
    }
    square(X1 - d10, Ym - d4, X1 - d2, Ym + d4);
    square(X2 + d2, Ym - d4, X2 + d10, Ym + d4);
    square(X2 + d2, Y2 + d2, X2 + d10, Y2 + d10);
    square(X1 - d10, Y2 + d2, X1 - d2, Y2 + d10);
    if (tabs) {
        bool overflows = false;
        if (services().inplace_editor_visible()) {
            // While the text is being typed the editor's own lines decide: the stored
            // wrapped lines are those of the text before the edit.
            const auto [n, E] = services().inplace_editor_extent();
            const int h = trunc_i(gdi::label_to_pixels_x(c->text_extent("b").cy));
            // Whole pixels on both sides. Text that exactly reaches the editor's height counts as
            // full here, while the stored lines below must exceed the box by more than kTiny.
            overflows = double(n) * h - E >= -kTiny;
        } else {
            const double lines = static_cast<double>(s.paragraph.lines.size());
            overflows = lines * g_canvas.line_height - (double(s.corners[1].y) - s.corners[0].y) * z > kTiny;
        }
        c->draw_image(trunc_i(Xm - d4), trunc_i(Y1 - d10), paragraph_top_mark_picture());
        c->draw_image(trunc_i(Xm - d4), trunc_i(Y2 + d2),
                      overflows ? paragraph_full_mark_picture() : paragraph_bottom_mark_picture());
    }
    // A box that is flat in either direction gets no cross. The limit of 7 is in canvas units,
    // well under one pixel, and fabs lets the corners be stored in reverse order.
    if (!locked && s.kind != OBJ_PARAGRAPH && s.kind != OBJ_TEXT && s.kind != OBJ_DATA_SOURCE &&
        std::fabs(X2 - X1) - 7 > kTiny && std::fabs(Y2 - Y1) - 7 > kTiny) {
        c->set_pen(gdi::Pen{gdi::PenStyle::solid, d2, fill});
        c->line(trunc_i(Xm - d3), trunc_i(Ym - d3), trunc_i(Xm + d3), trunc_i(Ym + d3));
        c->line(trunc_i(Xm - d3), trunc_i(Ym + d3), trunc_i(Xm + d3), trunc_i(Ym - d3));
        c->set_pen(gdi::Pen{gdi::PenStyle::solid, 0, white});
    }
}

} // namespace kv::designer
