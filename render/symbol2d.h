#pragma once
// The built-in 2-D engine of the renderers: the barcode painter's encoding and
// its drawing routines, so every target draws a symbol the same way.

#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"

#include <string>
#include <vector>

namespace kv::render {

bool encode_2d_symbol(const Barcode2DProps& p, const std::string& text, int32_t index, std::vector<std::string>& rows);

// Dark modules in the colour of the canvas's brush (no brush: none drawn), the
// background in back_colour (none: left clear), laid out from the box's corners
// by the rotation; QR Code modules take the object's colour style. `scale` is
// canvas units per label unit. The canvas's drawing state is kept.
void draw_2d_symbol(gdi::Canvas& canvas, const Barcode2DProps& p, const std::vector<std::string>& rows,
                    float module_size, const Box& box, double scale);

// Bitmaps: a module of `module_mils` at `dpi` as whole pixels, at least one.
int module_pixels(float module_mils, int dpi);
// The symbol's size in pixels with modules of module_px pixels, rotation applied
// (PDF417 rows of their row height; not for MaxiCode).
void symbol_2d_pixel_size(const Barcode2DProps& p, const std::vector<std::string>& rows, int module_px, int& w,
                          int& h);
// The symbol with every module a square of module_px pixels (PDF417 rows their
// row height of them), its top-left corner at pixel (x, y) of a pixel canvas.
void draw_2d_symbol_in_pixels(gdi::Canvas& canvas, const Barcode2DProps& p, const std::vector<std::string>& rows,
                              int module_px, int x, int y);

} // namespace kv::render
