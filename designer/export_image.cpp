// The selected barcode as a picture: drawn alone at 100 % on the export canvas.
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "render/renderers.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

std::string DesignerCanvas::render_selected_barcode_image(gdi::ImageCanvas& canvas) const
{
    const int32_t index = selected_index();
    if (index < 1 || index > g_objects.size())
        return {};
    // A copy: drawing may touch the work record, never the label.
    const LabelObject object = g_objects[index];
    if (object.is_hidden)
        return {};
    const int kind = object.shape.kind;
    if (kind != OBJ_BARCODE && kind != OBJ_2D_BARCODE)
        return {};

    const int dpi = gdi::screen_dpi();
    // A margin of 2 device pixels, in label units.
    const float left = static_cast<float>(gdi::mm_to_device_units(2, 3));
    const float top = static_cast<float>(gdi::mm_to_device_units(2, 4));
    const PointF a = object.shape.corners[0], b = object.shape.corners[1];
    const float w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);

    canvas.clear_clip();
    canvas.set_background_colour(0xFFFFFF);
    canvas.resize(gdi::mm_to_device_units(static_cast<int>(w), 1) + 4,
                  gdi::mm_to_device_units(static_cast<int>(h), 2) + 4);
    canvas.set_mm100_mapping(dpi, dpi);
    canvas.clear();

    render::RenderContext ctx;
    ctx.target = render::Target::preview;
    ctx.canvas = &canvas;
    ctx.units = render::UnitScale{false, dpi};
    ShapeRecord work = object.shape;
    // The stored corner order decides the drawing direction; keep it, moved to the margin.
    const render::Box box{a.x <= b.x ? left : left + w, a.y <= b.y ? top : top + h,
                          a.x <= b.x ? left + w : left, a.y <= b.y ? top + h : top};
    render::draw_object(ctx, index, work, box);
    canvas.clear_clip();
    return image::encode_bmp(canvas.image());
}

} // namespace kv::designer
