#include "render/symbol2d.h"

#include "barcode/matrix/rows.h"
#include "barcode/paint/canvas_target.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/symbol2d.h"

#include <algorithm>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t, std::vector<std::string>& rows)
{
    // One encoding of a 2-D record for every target: the barcode painter's.
    return kv::encode_2d_rows(p, text, rows);
}

void draw_2d_symbol(gdi::Canvas& c, const Barcode2DProps& p, const std::vector<std::string>& rows, float module_size,
                    const Box& box, double scale)
{
    if (rows.empty())
        return;
    // The modules take the brush the object's style set: none leaves them out.
    const gdi::Brush dark = c.brush();
    const std::int32_t bar = dark.style == gdi::BrushStyle::none ? kNoColour : static_cast<std::int32_t>(dark.colour);
    const std::int32_t back = p.back_colour;
    const float x1 = std::min(box.x1, box.x2), y1 = std::min(box.y1, box.y2);
    const float x2 = std::max(box.x1, box.x2), y2 = std::max(box.y1, box.y2);
    // The painters change pen, brush and font; the object after this one starts
    // from its own style, but the caller's state is put back all the same.
    const gdi::CanvasState saved = c.state();
    {
        CanvasTarget target(c);
        switch (p.type) {
        case 50:
            draw_run_length_rows(target, rows, module_size, scale, std::max(1, p.pdf417.row_height), p.rotation, x1, y1,
                                 x2, y2, bar, back);
            break;
        case 54:
            draw_run_length_rows(target, rows, module_size, scale, std::max(1, p.micro_pdf417.row_height), p.rotation,
                                 x1, y1, x2, y2, bar, back);
            break;
        case 52:
            draw_datamatrix_rows(target, rows, module_size, scale, p.rotation, x1, y1, x2, y2, bar, back);
            break;
        case 51: {
            QrColouring colouring(p.multicolor, rows);
            draw_qr_matrix(target, rows, module_size, scale, p.rotation, x1, y1, x2, y2, bar, back, &colouring);
            break;
        }
        case 53:
            draw_maxicode_symbol(target, rows, module_size, scale, p.rotation, x1, y1, x2, y2, bar, back);
            break;
        default:
            break;
        }
    }
    c.set_state(saved);
}

} // namespace kv::render
