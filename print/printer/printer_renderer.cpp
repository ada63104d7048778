/*
 * Draws whole labels, merged header objects and single objects on a printer canvas through the
 * shared renderer. Each drawing lends the engine's label state to a BitmapRun by way of
 * EngineRunLoan, builds a Frame around the target canvas, and passes a working shape per object to
 * Frame::section, whose SectionEnd tells the caller whether to go on. A whole label runs through
 * render::draw_label_page, which calls back into PrinterLabelPage for units, clips and objects.
 * Unit conversions read g_print_settings.pixel_driver and g_working_dpi at the time of each call,
 * so both must be settled before drawing starts and stay put until it ends.
 */
#include "print/printer/printer_renderer.h"

#include "print/printer/printer_barcodes.h"

#include "print/engine/page_walk.h"

#include "document/globals.h"
#include "render/env.h"
#include "render/geometry.h"
#include "render/label_page.h"
#include "render/renderers.h"
#include "render/style.h"

#include <cmath>
#include <utility>

namespace kv {

// Construction only binds a reference, so it does not matter whether g_print_engine has been
// constructed yet.
PrinterFrames g_printer_frames(g_print_engine);

PrinterRenderServices& printer_render_services()
{
    // Created on the first call, so a slot can be filled from another file's static
    // initialisation. Callers share this one object.
    static PrinterRenderServices services;
    return services;
}

render::UnitScale printer_unit_scale()
{
    return {g_print_settings.pixel_driver, g_working_dpi};
}

float printer_round_value(float value)
{
    // Without the pixel driver printer units are already 0.01 mm. The resolution test also keeps
    // the division below away from zero.
    if (!g_print_settings.pixel_driver || g_working_dpi <= 0)
        return value;
    // At 300 dpi, 1 dot is 8.47 units and comes back as 8, while 300 dots give 2540. Small lengths
    // therefore do not survive a round trip exactly.
    return static_cast<float>(gdi::round_half_away(double(value) / (g_working_dpi / 25.4) * 100.0));
}

namespace {

// ctx holds pointers to params, the run and the canvas. A copied or moved Frame would still point
// at the old params, so build it in place and let the run and target outlive it.
struct Frame {
    render::PrinterParams params;
    render::RenderContext ctx;

    Frame(PrinterSurface& target, render::BitmapRun& run, render::PrinterFrame kind, int copy_number)
    {
        params.frame = kind;
        params.to_units = [](float v) { return to_printer_dots(v); };
        params.to_mm100 = printer_round_value;
        params.header_alignment = g_print_settings.page_header.alignment;
        const PrinterRenderServices& s = printer_render_services();
        if (slot_filled(s.variant_text_canvas, "printer_render_services.variant_text_canvas"))
            params.picture_canvas = s.variant_text_canvas();
        ctx.target = render::Target::printer;
        ctx.canvas = &target.canvas();
        ctx.units = printer_unit_scale();
        ctx.run = &run;
        ctx.copy_number = copy_number;
        ctx.printer = &params;
    }

    void header_fields(const PrintEngine& e)
    {
        params.header_record_number = e.header_record_number;
        const int32_t record = e.header_record_number;
        // The record number is captured by value, so the callback needs no engine. The service
        // slot is looked up at each fetch, so a slot replaced later takes effect.
        params.fetch_field = [record](int32_t index) {
            const auto& fetch = printer_render_services().fetch_field_value;
            return call_slot(fetch, "printer_render_services.fetch_field_value", index, record);
        };
    }

    // One kind section on the working shape.
    SectionEnd section(int32_t index, ShapeRecord& work, const render::Box& box)
    {
        // One context serves a whole series of objects. Without this reset, an object that ended
        // the label or was skipped would pass its result on to the next.
        ctx.end_label = false;
        ctx.skipped = false;
        switch (work.kind) {
        case OBJ_LINE: case OBJ_CURVE: case OBJ_ELLIPSE: case OBJ_RECTANGLE: case OBJ_FILLED_RECT:
        case OBJ_POLYGON: case OBJ_DIAMOND: case OBJ_PARAGRAPH: case OBJ_TEXT: case OBJ_PICTURE:
            render::draw_object(ctx, index, work, box);
            break;
        case OBJ_BARCODE: case OBJ_2D_BARCODE: {
            // Barcodes report their own SectionEnd and bypass the two context flags tested below.
            return draw_barcode_on_printer(ctx, index, work, box);
        }
        // An unknown kind counts as done, so it does not stop the rest of the label.
        default: return SectionEnd::done;
        }
        // Tested before skipped, so a failure wins when both flags are set.
        if (ctx.end_label)
            return SectionEnd::fail;
        return ctx.skipped ? SectionEnd::skip : SectionEnd::done;
    }
};

// An object whose content is entered at print time; in the preview it shows its stored
// content instead of the entry not made yet.
bool shows_stored_entry(ShapeRecord& work)
{
    switch (work.kind) {
    case OBJ_TEXT:
        if (work.text.content_mode != CONTENT_PROMPT)
            return false;
        work.text.prompt.entered_text = work.text.text;
        return true;
    case OBJ_PARAGRAPH:
        if (work.paragraph.content_mode != CONTENT_PROMPT_PARAGRAPH)
            return false;
        // Lines are appended below, so text already in the entry must go first. Lines "Para" and
        // "two" become "Para\r\ntwo", and no lines give an empty entry.
        work.paragraph.prompt.entered_text.clear();
        for (std::size_t k = 0; k < work.paragraph.lines.size(); ++k)
            work.paragraph.prompt.entered_text += (k > 0 ? "\r\n" : "") + work.paragraph.lines[k];
        return true;
    case OBJ_BARCODE:
        if (work.barcode.content_mode != CONTENT_PROMPT_BARCODE)
            return false;
        work.barcode.prompt.entered_text = work.barcode.data;
        return true;
    case OBJ_2D_BARCODE:
        if (work.barcode_2d.content_mode != CONTENT_PROMPT_BARCODE)
            return false;
        work.barcode_2d.prompt.entered_text = work.barcode_2d.data;
        return true;
    default: return false;
    }
}

// Red, dotted, half a millimetre outside the object's box.
void draw_entry_frame(PrinterSurface& target, const render::PrinterParams& params, const render::Box& box)
{
    gdi::Canvas& c = target.canvas();
    render::CanvasStyle s;
    s.pen_style = 3;
    // Red sits in the low byte of a colour, so 0xFF is pure red.
    s.pen_colour = 0xFF;
    s.brush_style = 0;
    render::apply_canvas_style(c, s, printer_unit_scale());
    // The box is already in printer units, so the margin has to be converted too: with the pixel
    // driver at 203 dpi, 50 is about 4 dots.
    const int32_t pad = params.units(50);
    c.rectangle({render::trunc_i(box.x1) - pad, render::trunc_i(box.y1) - pad, render::trunc_i(box.x2) + pad,
                 render::trunc_i(box.y2) + pad});
}

int32_t header_start()
{
    const auto& f = printer_render_services().header_objects_start;
    return call_slot(f, "printer_render_services.header_objects_start");
}

} // namespace

// Mark texts and record values are moved, not copied, so the engine's own are not usable while the
// loan lives. A second loan on the same engine must wait until the first has ended.
EngineRunLoan::EngineRunLoan(PrintEngine& e, render::BitmapRun& run, int dpi, bool previewing)
    : e_(e), run_(run), previewing_(previewing)
{
    run.label_origin_x = e.label_x;
    run.label_origin_y = e.label_y;
    run.dpi = dpi;
    run.record_number = e.record_number;
    run.first_on_page = e.first_on_page;
    run.first_mark_text = std::move(e.first_mark_text);
    run.last_mark_text = std::move(e.last_mark_text);
    run.record_values = std::move(e.record_values);
    run.picture_error_shown = e.picture_error_shown;
    // The preview asks nothing about a barcode that cannot be made: it shows the
    // label without it.
    run.barcode_error_shown = previewing ? 1 : e.barcode_error_shown;
    run.print_border = e.border != 0;
    run.inner_cut_lines = e.inner_cut_lines != 0;
    run.cut_points = e.cut_points != 0;
    run.outer_cut_lines = e.outer_cut_lines != 0;
    run.cut_line_colour = e.cut_line_colour;
    run.outer_cut_offset = e.outer_cut_offset;
    run.vertical_order = e.vertical_order != 0;
    run.mirrored = e.mirror != 0;
    run.column_count = e.grid_columns;
    run.row_count = e.grid_rows;
    run.row_index = e.row_index;
    run.column_index = e.column_index;
    run.header_objects_start = header_start();
    const RunPage page = run_page(e);
    run.printed_across = page.printed_across();
    run.printed_down = page.printed_down();
    run.show_error = printer_render_services().show_error;
}

EngineRunLoan::~EngineRunLoan()
{
    // Only what a drawing may change goes back. Changes to the run's origin, grid or guide fields
    // are dropped.
    e_.first_mark_text = std::move(run_.first_mark_text);
    e_.last_mark_text = std::move(run_.last_mark_text);
    e_.record_values = std::move(run_.record_values);
    e_.picture_error_shown = run_.picture_error_shown;
    // A preview starts with this flag forced to 1. Handing that back would silence the question in
    // the real print that follows.
    if (!previewing_)
        e_.barcode_error_shown = run_.barcode_error_shown;
}

namespace {

// The printer's side of a label page: printer units, the frames' clip, the preview's
// frame around print-time entries, the barcodes by the printer section.
class PrinterLabelPage final : public render::LabelPageSurface {
public:
    PrinterLabelPage(PrinterFrames& f, PrinterSurface& target, render::BitmapRun& run, int copy_number)
        : f_(f), target_(target), frame_(target, run, render::PrinterFrame::label, copy_number)
    {
    }
    gdi::Canvas& canvas() override { return target_.canvas(); }
    render::UnitScale units() const override { return printer_unit_scale(); }
    int to_units(double mm100) const override { return to_printer_dots(static_cast<float>(mm100)); }
    void clip_to_label(int shape, const gdi::Rect& r, int corner) override
    {
        f_.set_clip_region(target_, shape, r.left, r.top, r.right, r.bottom, corner, corner);
    }
    bool draw_object(int32_t index, const LabelObject& o) override
    {
        const render::WorkingCopy lent(work_, o, index);
        // previewing is tested first because the call overwrites the entry in the working shape.
        // In a real print that would replace what the user typed.
        const bool stored_entry = f_.previewing && shows_stored_entry(work_);
        const render::Box box = frame_.ctx.box_of(work_);
        // A skipped object still counts as success here, so only a failure ends the label.
        if (frame_.section(index, work_, box) == SectionEnd::fail)
            return false;
        // Drawn after the object so the frame lies on top, and also when the object was skipped.
        if (stored_entry)
            draw_entry_frame(target_, frame_.params, box);
        return true;
    }
    void clip_to_paper() override { f_.clip_to_paper(); }
    bool outlines_label_shape() const override { return true; }
    int cut_point_pixels() const override { return 1; }

private:
    PrinterFrames& f_;
    PrinterSurface& target_;
    Frame frame_;
    ShapeRecord work_;
};

} // namespace

int32_t PrinterFrames::draw_label_on_printer(int32_t copy_number, int32_t)
{
    if (!printer || printer->job_aborted())
        return 0;
    render::BitmapRun run;
    // Declared after run so that it is destroyed first and can still move the values out of it.
    const EngineRunLoan loan(engine, run, g_working_dpi, previewing);
    // The outer cut marks' offset in printer units.
    run.outer_cut_offset = to_printer_dots(float(engine.outer_cut_offset));
    PrinterLabelPage page(*this, *printer, run, copy_number);
    return render::draw_label_page(page, run);
}

int32_t PrinterFrames::draw_header_objects_on_printer(PrinterSurface& target, float x, float y)
{
    const int32_t first = header_start();
    // Object indexes start at 1, so anything lower means no header. The result 0 is the same as
    // for a failed drawing.
    if (first < 1)
        return 0;
    render::BitmapRun run;
    const EngineRunLoan loan(engine, run, g_working_dpi, previewing);
    Frame frame(target, run, render::PrinterFrame::header_objects, 1);
    frame.params.ox = x;
    frame.params.oy = y;
    frame.header_fields(engine);
    const int32_t n = g_objects.size();
    ShapeRecord work;
    // The size is read again on each pass, so a list that shrinks while drawing cannot be overrun.
    // Objects added meanwhile lie beyond n and are not drawn.
    for (int32_t i = first; i <= n && i <= g_objects.size(); ++i) {
        // A hidden header object is left out; the rest of the header still prints.
        const LabelObject& o = g_objects[i];
        if (o.is_hidden || o.not_printable)
            continue;
        const render::WorkingCopy lent(work, o, i);
        const render::Box box = frame.ctx.box_of(work);
        // Objects drawn before the failure stay on the page, and the loan still returns the
        // engine's state.
        if (frame.section(i, work, box) == SectionEnd::fail)
            return 0;
    }
    return 1;
}

int32_t PrinterFrames::draw_object_on_printer(PrinterSurface& target, int32_t index, float x, float y)
{
    const LabelObject* o = g_objects.find(index);
    if (!o || o->is_hidden || o->not_printable)
        return 0;
    render::BitmapRun run;
    const EngineRunLoan loan(engine, run, g_working_dpi, previewing);
    Frame frame(target, run, render::PrinterFrame::one_object, 1);
    frame.params.ox = x;
    frame.params.oy = y;
    frame.header_fields(engine);
    // A copy, so changes made while drawing do not reach the document's object.
    ShapeRecord work = o->shape;
    frame.params.first_corner = work.corners[0];
    const render::Box box = frame.ctx.box_of(work);
    // Unlike in the label and header loops, a skipped object returns 0 here, just as a failed one
    // does.
    return frame.section(index, work, box) == SectionEnd::done ? 1 : 0;
}

int32_t PrinterFrames::to_printer_units_chunked(int32_t value, int32_t mode, int32_t os_type) const
{
    // With no printer the value passes through unchanged.
    const auto convert = [this](int32_t v, int32_t m) { return printer ? printer->convert_units(v, m) : v; };
    if (os_type == 3 || value <= 32767)
        return convert(value, mode);
    // For 70000, q is 2 and r is 4466: twice the converted 32767 plus the converted 4466. With no
    // printer this adds up to 70000 again.
    const int32_t q = value / 32767;
    const int32_t r = value - q * 32767;
    const double k = convert(32767, mode);
    return static_cast<int32_t>(std::trunc(q * k)) + convert(r, mode);
}

void PrinterFrames::release_clip_region()
{
    // The page keeps the clip it has; only the engine's hold on it ends.
    clip_region = 0;
}

void PrinterFrames::set_clip_region(PrinterSurface& target, int32_t kind, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom, int32_t corner_w, int32_t corner_h)
{
    release_clip_region();
    gdi::Canvas& c = target.canvas();
    const auto region = render::label_shape_region(kind, {left, top, right, bottom}, corner_w, corner_h);
    // No region means no clipping at all. clip_region was already set to 0 above and stays so.
    if (!region) {
        c.clear_clip();
        return;
    }
    c.set_clip_region(*region);
    clip_region = 1;
}

void PrinterFrames::clip_to_paper()
{
    if (!printer)
        return;
    // The page as printed: a turned page has its sides exchanged.
    const RunPage page = run_page(engine);
    const float W = static_cast<float>(page.printed_across());
    const float H = static_cast<float>(page.printed_down());
    const int px = gdi::pixels_to_label_x(1), py = gdi::pixels_to_label_y(1);
    // With a screen pixel of 26 units and paper 8000 wide, the clip runs from -13 to 8013.
    int left = render::trunc_i(0 - px / 2.0), top = render::trunc_i(0 - py / 2.0);
    int right = render::trunc_i(W + px / 2.0), bottom = render::trunc_i(H + py / 2.0);
    // Converted after widening, so the margin is scaled as well: at 203 dpi, -13 to 8013 becomes
    // roughly -1 to 640 dots.
    if (g_print_settings.pixel_driver) {
        // Printer units are dots here: the paper in 0.01 mm is converted like any length.
        left = to_printer_dots(float(left));
        top = to_printer_dots(float(top));
        right = to_printer_dots(float(right));
        bottom = to_printer_dots(float(bottom));
    }
    // Takes the place of the label's clip and leaves clip_region at 1 if a region results.
    set_clip_region(*printer, 0, left, top, right, bottom);
}

} // namespace kv
