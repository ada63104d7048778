#pragma once
// The built-in 2-D engine: the encoder wrappers of the 2-D symbologies and the
// drawing of their rows as modules on a canvas.

#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"

#include <string>
#include <vector>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t index, std::vector<std::string>& rows);

// Dark modules in the canvas's brush, the background in back_colour (none: left clear),
// laid out from the box's top-left corner turned by the rotation. `scale` is
// canvas units per label unit.
void draw_2d_symbol(gdi::Canvas& canvas, const Barcode2DProps& p, const std::vector<std::string>& rows,
                    float module_size, const Box& box, double scale);

} // namespace kv::render
