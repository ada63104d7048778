/*
 * Turns one barcode object of a label into marks on the printer canvas and tells the caller how
 * the section ended. draw_barcode_on_printer clears the end_label and skipped flags, applies an
 * empty canvas style and picks the linear or the 2-D path by object kind. Both paths resolve the
 * text for this label, pass it through barcode_symbol_data and then draw; a text that cannot be
 * had ends in section_end, which reads those flags. A symbol that cannot be drawn goes to
 * report_failure, which asks at most one question a run.
 */
#include "print/printer/printer_barcodes.h"

#include "barcode/linear/input_rules.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/windows/window_text.h"
#include "barcode/paint/canvas_target.h"
#include "barcode/paint/object_draw.h"
#include "barcode/paint/printer_barcode_painter.h"
#include "barcode/paint/qr_content.h"
#include "barcode/paint/symbol2d.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"
#include "print/engine/resolution.h"
#include "render/barcodes.h"
#include "render/env.h"
#include "render/style.h"
#include "render/text_draw.h"
#include "render/ui_text.h"

#include <algorithm>
#include <cmath>

namespace kv {

// One mil is 0.0254 mm, or 2.54 units of 0.01 mm, so a 10 mil module comes out as 25.4. With the
// pixel driver the result counts dots instead.
double printer_module_units(float mils)
{
    if (g_print_settings.pixel_driver)
        return module_in_printer_dots(mils);
    return double(mils) * 2.54;
}

namespace {

SectionEnd section_end(const render::RenderContext& ctx)
{
    // end_label wins when both flags are set, so a label that has to end is not passed off as a
    // mere skip.
    if (ctx.end_label)
        return SectionEnd::fail;
    return ctx.skipped ? SectionEnd::skip : SectionEnd::done;
}

// Once per run: tells what could not be printed, and why when the data holds characters
// the symbol cannot carry, and lets the user cancel the job.
SectionEnd report_failure(render::RenderContext& ctx, int32_t index, const std::string& what,
                          const std::string& cause = {})
{
    // Without run state, or once the question has been put, a failure counts as done: the box
    // stays empty and the label goes on.
    if (!ctx.run || ctx.run->barcode_error_shown)
        return SectionEnd::done;
    // Set before asking, so that later failures stay silent when the user chooses to go on.
    ctx.run->barcode_error_shown = 1;
    // An object that is no longer in g_objects is named by its index.
    const LabelObject* o = g_objects.find(index);
    const std::string name = o ? o->name : std::to_string(index);
    const auto& ask = printer_render_services().ask_cancel_job;
    const std::string text = text::ui_text("不能生成条码") + ": " + kv::text::quoted_value(name) + " \"" +
                             kv::text::quoted_value(what) + "\"\n" +
                             (cause.empty() ? std::string() : translate_fixed_message(cause) + "\n") +
                             text::ui_text("是否取消打印？");
    return call_slot(ask, "printer_render_services.ask_cancel_job", text) ? SectionEnd::fail : SectionEnd::done;
}

// A counter counted down below zero: the object is left off like an empty field. It
// is no failure, so nothing is asked and the run goes on.
SectionEnd below_zero(render::RenderContext& ctx, bool skip_in_header)
{
    if (skip_in_header && ctx.printer->frame == render::PrinterFrame::header_objects)
        ctx.skipped = true;
    else
        ctx.leave_object();
    return section_end(ctx);
}

SectionEnd draw_linear(render::RenderContext& ctx, int32_t index, ShapeRecord& work, const render::Box& box)
{
    LinearBarcodeProps& p = work.barcode;
    LabelObject* live = g_objects.find(index);
    // The serial settings come from the live object, not from work. With no live object this local
    // copy stands in, and work's own settings stay as they are.
    SerialSettings scratch = p.serial;
    std::string text;
    switch (render::barcode_symbol_text(ctx, index, p, live ? live->shape.barcode.serial : scratch, text)) {
    case render::SymbolText::failed: return section_end(ctx);
    case render::SymbolText::no_value:
        ctx.leave_object(true);
        return section_end(ctx);
    case render::SymbolText::below_zero: return below_zero(ctx, p.type == BC_GS1_128_MULTI);
    case render::SymbolText::ok: break;
    }
    text = render::barcode_symbol_data(ctx, index, p, std::move(text));

    gdi::Canvas& c = *ctx.canvas;
    CanvasTarget target(c, CanvasTarget::units_per_point_of(c));
    PrinterBarcodePainter painter;
    if (g_print_settings.pixel_driver)
        painter.module_dots = [](float mils) { return module_in_printer_dots(mils); };
    painter.to_units = [&ctx](float mm100) { return ctx.printer->to_units(mm100); };
    LinearPaintArgs args = linear_paint_args(p, index);
    args.text = text;
    painter.set_parameters(&target, args);
    float length = 0;
    // The cause is worked out only after a refusal; when it comes back empty, the message has no
    // cause line.
    if (!painter.prepare_and_draw(box.x1, box.y1, box.x2, box.y2, args, length))
        return report_failure(ctx, index, text, linear_character_refusal(p.type, text));
    return SectionEnd::done;
}

SectionEnd draw_2d(render::RenderContext& ctx, int32_t index, ShapeRecord& work, const render::Box& box)
{
    Barcode2DProps& p = work.barcode_2d;
    if (!is_2d_barcode_type(p.type))
        return SectionEnd::done;
    LabelObject* live = g_objects.find(index);
    SerialSettings scratch = p.serial;
    std::string text;
    switch (render::barcode_symbol_text(ctx, index, p, live ? live->shape.barcode_2d.serial : scratch, text)) {
    case render::SymbolText::failed: return section_end(ctx);
    case render::SymbolText::no_value:
        ctx.leave_object(true);
        return section_end(ctx);
    case render::SymbolText::below_zero: return below_zero(ctx, false);
    case render::SymbolText::ok: break;
    }
    text = render::barcode_symbol_data(ctx, index, p, std::move(text));
    // The resolved text replaces the stored data in work, so the encoder and the drawing below see
    // the same content.
    p.data = text;

    SymbolRows rows;
    if (!encode_2d_rows(p, text, rows))
        return report_failure(ctx, index, text);

    gdi::Canvas& c = *ctx.canvas;
    render::apply_canvas_style(c, {}, ctx.units);
    const gdi::CanvasState saved = c.state();
    {
        CanvasTarget target(c, CanvasTarget::units_per_point_of(c));
        const double m = printer_module_units(p.module_size);
        // The corners may come in either order; the drawing gets them as top left and bottom
        // right.
        const float x1 = std::min(box.x1, box.x2), y1 = std::min(box.y1, box.y2);
        const float x2 = std::max(box.x1, box.x2), y2 = std::max(box.y1, box.y2);
        const std::int32_t bar = p.fore_colour, back = p.back_colour;
        draw_2d_symbol_in_units(target, p, rows, m, p.rotation, x1, y1, x2, y2, bar, back);
    }
    // The inner block has ended the CanvasTarget by now, so nothing it does can follow this
    // restore.
    c.set_state(saved);
    return SectionEnd::done;
}

} // namespace

SectionEnd draw_barcode_on_printer(render::RenderContext& ctx, int32_t index, ShapeRecord& work,
                                   const render::Box& box)
{
    ctx.end_label = false;
    ctx.skipped = false;
    render::apply_canvas_style(*ctx.canvas, {}, ctx.units);
    // Every other kind goes to draw_2d, which draws nothing for a type that is not a 2-D barcode.
    if (work.kind == OBJ_BARCODE)
        return draw_linear(ctx, index, work, box);
    return draw_2d(ctx, index, work, box);
}

} // namespace kv
