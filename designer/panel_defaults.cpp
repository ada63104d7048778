#include "designer/panel_defaults.h"

#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "print/engine/resolution.h"
#include "render/env.h"
#include "render/picture.h"
#include "render/style.h"
#include "render/ui_text.h"

namespace kv::designer {

namespace {

constexpr int32_t kNone = static_cast<int32_t>(0xFF000000u);

// The back buffer draws the previews with the new object's own attributes.
void style_back_buffer(int pen_style, int width, int32_t pen_colour, int32_t fill)
{
    if (render::g_view.back_buffer == nullptr)
        return;
    render::CanvasStyle s;
    s.pen_style = pen_style;
    s.pen_width = width;
    s.pen_colour = pen_colour;
    s.brush_style = fill == kNone ? 0 : 1;
    if (fill != kNone)
        s.brush_colour = fill;
    render::apply_canvas_style(*render::g_view.back_buffer, s);
}

void reset_back_buffer_style()
{
    if (render::g_view.back_buffer != nullptr)
        render::apply_canvas_style(*render::g_view.back_buffer, render::CanvasStyle{});
}

} // namespace

TextProps start_text_template()
{
    TextProps t;
    t.text = "000001";
    t.font.face = render::ui_font_face("Arial");
    t.font.size = 18;
    t.font_size = 18.0f;
    t.text_colour = 0;
    t.back_colour = kNone;
    t.content_mode = CONTENT_FIXED;
    t.multicolor.colours.clear();
    t.multicolor.range = "-65535";
    return t;
}

int build_default_record(int kind)
{
    switch (kind) {
    case OBJ_LINE:
        g_default_line_style = LineProps{PEN_SOLID, 1, 0, false, false, 1};
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    case OBJ_ELLIPSE:
        g_default_ellipse_style = EllipseProps{PEN_SOLID, 1, 0, kNone, HATCH_NONE, 0};
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    case OBJ_RECTANGLE: {
        RectangleProps r;
        r.pen_style = PEN_SOLID;
        r.width = 1;
        r.fill_colour = kNone;
        r.hatch_style = HATCH_NONE;
        g_default_rect_style = r;
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    }
    case OBJ_FILLED_RECT:
        // Direction 0 is no gradient: both colours the same.
        g_default_gradient_style = FilledRectProps{{0xFF0000, 0xFFFFFF}, GRADIENT_LEFT_RIGHT};
        return 1;
    case OBJ_DIAMOND:
        g_default_diamond_style = DiamondProps{PEN_SOLID, 1, 0, kNone, HATCH_NONE, 0};
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    case OBJ_PARAGRAPH: {
        ParagraphProps& p = g_default_paragraph_style;
        p.lines.clear();
        p.text.clear();
        p.text_align = 0;
        p.text_colour = 0;
        p.back_colour = kNone;
        p.font = FontProps{};
        p.font.face = "宋体";
        p.font.size = 12;
        p.content_mode = CONTENT_FIXED;
        p.right_to_left = false;
        reset_back_buffer_style();
        return 1;
    }
    case OBJ_TEXT: {
        const int32_t spacing = g_default_text_style.char_spacing;
        g_default_text_style = start_text_template();
        g_default_text_style.char_spacing = spacing;
        reset_back_buffer_style();
        return 1;
    }
    case OBJ_PICTURE: {
        PictureProps p;
        p.path = g_picture_dialog_file;
        p.image = render::load_picture_file(p.path);
        p.transparent_colour = kNone;
        p.source = PIC_EMBEDDED;
        g_default_picture_style = p;
        return 1;
    }
    case OBJ_BARCODE: {
        LinearBarcodeProps b;
        b.type = BC_CODE128_AUTO;
        b.data = "123456789012";
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.show_text = true;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.module_width = snap_module_to_printer_dots(10.0f);
        b.options.ratio = 2.0f;
        b.char_spacing = 0.2f;
        b.text_align = BTA_CENTRE;
        b.multicolor.colours.clear();
        b.multicolor.range = "-65535";
        g_default_barcode_style = b;
        return 1;
    }
    case OBJ_DATA_SOURCE:
        g_editing_source = DataSourceProps{};
        return 1;
    case OBJ_CURVE: {
        CurveProps c;
        c.pen_style = PEN_SOLID;
        c.width = 1;
        c.roughness = 4;
        g_curve_points = c;
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    }
    case OBJ_POLYGON: {
        PolygonProps p;
        p.pen_style = PEN_SOLID;
        p.width = 1;
        p.fill_colour = kNone;
        p.hatch_style = HATCH_NONE;
        g_polygon_points = p;
        style_back_buffer(PEN_SOLID, 1, 0, kNone);
        return 1;
    }
    case OBJ_2D_BARCODE: {
        Barcode2DProps q;
        q.type = BC_QR;
        q.data = "Korvell";
        q.fore_colour = 0;
        q.back_colour = 0xFFFFFF;
        q.module_size = snap_module_to_printer_dots(20.0f);
        q.qr.error_level = 1;
        q.qr.auto_grow = true;
        q.qr.mask = -1;
        q.qr.utf8 = 1;
        q.pdf417 = Pdf417Options{-1, -1, -1, 3, false};
        q.data_matrix.size = -1;
        q.micro_pdf417.row_height = 2;
        q.multicolor.colours.clear();
        q.multicolor.range = "1";
        g_default_2d_barcode_style = q;
        return 1;
    }
    default:
        return 1;
    }
}

} // namespace kv::designer
