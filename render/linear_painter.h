#pragma once
// The linear symbol as the barcode painter draws it.

#include "barcode/paint/linear_paint_args.h"
#include "platform/gdi/canvas.h"

#include <cstdint>
#include <string>

namespace kv::render {

using LinearPaintArgs = kv::LinearPaintArgs;

// Draws the symbol into the box (canvas units) unless measure_only; returns the
// symbol's length along its row of bars in canvas units. `drawn` tells whether
// the data could be encoded.
float paint_linear_symbol(gdi::Canvas& canvas, const LinearPaintArgs& args, float x1, float y1, float x2, float y2,
                          bool measure_only, bool& drawn);

} // namespace kv::render
