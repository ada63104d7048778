// The selected barcode as a picture: drawn alone by the bitmap painter at the
// screen's resolution and shown on the export canvas.
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib_canvas.h"
#include "render/renderers.h"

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
    gdi::DibCanvas picture;
    std::string bytes = render::render_barcode_bitmap(picture, index, object, gdi::screen_dpi());
    if (!bytes.empty()) {
        canvas.clear_clip();
        canvas.set_image(picture.image());
    }
    return bytes;
}

} // namespace kv::designer
