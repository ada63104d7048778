#pragma once
// Drawing labels, the merged header-file objects and single header objects on
// the printer: the frames of PrintEngine::draw_label_on_printer,
// draw_header_objects_on_printer and draw_object_on_printer, with the label's
// clip and background, the paper clip, the outline and the cut marks. Every
// kind is drawn by the renderer's one routine with the printer as its target.

#include "print/engine/print_engine.h"
#include "print/printer/printer_surface.h"
#include "render/context.h"

#include <functional>
#include <string>

namespace kv {

// How a kind section ended.
enum class SectionEnd { done, skip, fail };

// What the printer frames take from other parts of the program; tests set them.
struct PrinterRenderServices {
    // Index of the first object merged from a page-header file; 0 none.
    std::function<int32_t()> header_objects_start;
    // A field value of object `index` for a record number (header frames); unset: no value.
    std::function<data::FetchResult(int32_t index, int32_t record)> fetch_field_value;
    // Shows the once-per-run message of a picture that cannot be read; unset: nothing shown.
    std::function<void(const std::string& text)> show_error;
    // The hidden canvas "变体字画板" for texts printed as pictures; unset: a private one.
    std::function<gdi::ImageCanvas*()> variant_text_canvas;
    // A barcode that cannot be made this run: shows the text and asks whether to
    // cancel the job (true: cancel). Unset: the job goes on.
    std::function<bool(const std::string& text)> ask_cancel_job;
    // Linear and 2-D barcodes on the printer; unset: the printer barcode section.
    std::function<SectionEnd(render::RenderContext& ctx, int32_t index, ShapeRecord& work, const render::Box& box)>
        draw_barcode;
};
PrinterRenderServices& printer_render_services();

// Size in printer units of what the printer canvas draws a label length with.
render::UnitScale printer_unit_scale();

// Printer units back to 0.01 mm: unchanged without the pixel driver, else at the
// working resolution, rounded.
float printer_round_value(float value);

} // namespace kv
