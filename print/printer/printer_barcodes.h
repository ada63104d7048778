#pragma once
// Linear and 2-D barcode objects on the printer page: the text for this label by
// content mode, then the symbol through the printer barcode painter (linear) or
// the shared 2-D drawing, in printer units. A symbol that cannot be made leaves
// its box empty and is reported once per run, with the choice to cancel the job.

#include "print/printer/printer_renderer.h"

namespace kv {

// The module width of a printer symbol in printer units: whole dots with the pixel
// driver, mils x 2.54 otherwise.
double printer_module_units(float mils);

SectionEnd draw_barcode_on_printer(render::RenderContext& ctx, int32_t index, ShapeRecord& work,
                                   const render::Box& box);

} // namespace kv
