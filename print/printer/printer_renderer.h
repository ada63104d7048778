#pragma once
// Drawing labels, the merged header-file objects and single header objects on
// the printer: the frames of PrinterFrames::draw_label_on_printer,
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
};
PrinterRenderServices& printer_render_services();

// Lends the engine's state of one label (origin, record, marks, fetched values,
// guides, reported errors) to a renderer run for one drawing, and takes it back when
// the drawing ends, whatever the way out. previewing: a barcode that cannot be made
// is not asked about.
class EngineRunLoan {
public:
    EngineRunLoan(PrintEngine& engine, render::BitmapRun& run, int dpi, bool previewing);
    ~EngineRunLoan();
    EngineRunLoan(const EngineRunLoan&) = delete;
    EngineRunLoan& operator=(const EngineRunLoan&) = delete;

private:
    PrintEngine& e_;
    render::BitmapRun& run_;
    bool previewing_;
};

// The printer frames of a run: each label at the engine's label origin, with the
// record, copy and marks the engine's walk holds, on the printer component.
class PrinterFrames {
public:
    explicit PrinterFrames(PrintEngine& run) : engine(run) {}
    PrinterFrames(const PrinterFrames&) = delete;
    PrinterFrames& operator=(const PrinterFrames&) = delete;

    PrintEngine& engine;
    // The printer component the job draws on; null: no job can be drawn.
    PrinterSurface* printer = nullptr;
    // 1 while the frames hold a clip region on the printer page.
    int32_t clip_region = 0;
    // Set while the preview draws: print-time entries are not made yet, so their
    // objects show their stored content in a red dotted frame.
    bool previewing = false;

    // One label at (label_x, label_y): 1 drawn to its end, 0 stopped (job aborted, a source failed).
    int32_t draw_label_on_printer(int32_t copy_number, int32_t unused = 1);
    // The merged header-file objects with the header label's origin at (x, y), printer units.
    int32_t draw_header_objects_on_printer(PrinterSurface& target, float x, float y);
    // Object `index` with its first corner at (x, y), printer units.
    int32_t draw_object_on_printer(PrinterSurface& target, int32_t index, float x, float y);
    // Printer units to device pixels and back (modes 1..4) in pieces of 32767 where
    // the system is not of type 3; this one always is.
    int32_t to_printer_units_chunked(int32_t value, int32_t mode, int32_t os_type = 3) const;
    void release_clip_region();
    // Region kind 0 rectangle, 1 ellipse, 2 rounded rectangle, 3 diamond, in printer units.
    void set_clip_region(PrinterSurface& target, int32_t kind, int32_t left, int32_t top, int32_t right,
                         int32_t bottom, int32_t corner_w = 0, int32_t corner_h = 0);
    // The whole paper, widened by half a screen pixel, as the clip region.
    void clip_to_paper();
};

// The frames of g_print_engine's runs.
extern PrinterFrames g_printer_frames;

// Size in printer units of what the printer canvas draws a label length with.
render::UnitScale printer_unit_scale();

// Printer units back to 0.01 mm: unchanged without the pixel driver, else at the
// working resolution, rounded.
float printer_round_value(float value);

} // namespace kv
