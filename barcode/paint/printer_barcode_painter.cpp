#include "barcode/paint/printer_barcode_painter.h"

#include "platform/text/numbers.h"

namespace kv {

void PrinterBarcodePainter::set_parameters(DrawingTarget* t, const LinearPaintArgs& a) {
    zoom = 1.0;
    BarcodePainter::set_parameters(t, a);
    if (to_units) text_gap = static_cast<float>(to_units(static_cast<float>(double(a.text_gap_mm) * 100.0)));
}

void PrinterBarcodePainter::set_module_widths(int type_, double ratio, float module_width_mils) {
    if (!module_dots) {
        BarcodePainter::set_module_widths(type_, ratio, module_width_mils);
        return;
    }
    // Every element a whole number of dots, each rounded before the next is made from it.
    const double r = clamp_module_ratio(type_, ratio);
    element_widths[0] = static_cast<float>(module_dots(module_width_mils));
    element_widths[1] = static_cast<float>(text::round_half_up(element_widths[0] * r));
    element_widths[2] = static_cast<float>(text::round_half_up(element_widths[1] * 3.0 / 2.0));
    element_widths[3] = static_cast<float>(text::round_half_up(element_widths[1] * 2.0));
}

double PrinterBarcodePainter::bar_correction() const {
    const double c = BarcodePainter::bar_correction();
    return module_dots ? text::round_half_up(c) : c;
}

} // namespace kv
