#pragma once
// The barcode painter on the printer page. Lengths are printer units: 0.01 mm
// with the standard driver, whole printer dots with the pixel driver. It differs
// from the designer painter only in its units: module widths snapped to whole
// dots (each wider element rounded to whole dots as well) and the text gap
// converted like every printer length. EAN/UPC width corrections are whole dots
// (none below 7 dots a module).

#include "barcode/paint/barcode_painter.h"

#include <functional>

namespace kv {

class PrinterBarcodePainter : public BarcodePainter {
public:
    // Set under the pixel driver: a module width in mils as whole printer dots.
    std::function<int(float mils)> module_dots;
    // A label length (0.01 mm) in printer units; unset: unchanged.
    std::function<int(float mm100)> to_units;

    // At zoom 1, the text gap converted like every printer length.
    void set_parameters(DrawingTarget* target, const LinearPaintArgs& a) override;
    void set_module_widths(int type, double ratio, float module_width_mils) override;
    // In whole dots too: a fraction of a dot would put every later bar off by one.
    double bar_correction() const override;
};

} // namespace kv
