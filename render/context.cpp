/*
 * Turns label coordinates into the units of the current target and routes field values, failures
 * and page marks to the run or printer state that owns them. Lengths, boxes and points each switch
 * on the target, so a drawing routine can use the same calls for all of them. On the printer, the
 * frame also decides where a point lands and which source supplies field values.
 */
#include "render/context.h"

#include "document/globals.h"
#include "render/env.h"
#include "render/geometry.h"

#include <cmath>

namespace kv::render {

data::FetchResult BitmapRun::record_value(int32_t index) const
{
    // Indexes start at 1: with three values, 3 reads element 2, while 0 and 4 give an empty
    // result.
    if (index < 1 || static_cast<std::size_t>(index) > record_values.size())
        return {};
    return record_values[static_cast<std::size_t>(index - 1)];
}

int32_t PrinterParams::units(double mm100) const
{
    // Without a converter the label unit is kept and cut toward zero, so 12.9 gives 12 and -12.9
    // gives -12.
    return to_units ? to_units(static_cast<float>(mm100)) : trunc_i(mm100);
}

void RenderContext::leave_object(bool no_value)
{
    // A header frame is stopped through end_label, except when an object merely lacks a value in
    // the header_objects pass; that case, like any label object, only sets skipped.
    if (printer && printer->header() && !(no_value && printer->frame == PrinterFrame::header_objects))
        end_label = true;
    else
        skipped = true;
}

data::FetchResult RenderContext::field_value(int32_t index) const
{
    // A header frame never falls back to the run's values, even when it has no fetch function.
    if (printer && printer->header())
        return printer->fetch_field ? printer->fetch_field(index) : data::FetchResult{};
    return run ? run->record_value(index) : data::FetchResult{};
}

void RenderContext::store_mark(int32_t index, const std::string& text)
{
    // Later calls overwrite the same mark, so the last matching text stored while first_on_page
    // keeps its value wins.
    if (!run || (printer && printer->header()) || g_print_settings.page_numbers.mark_object != index)
        return;
    (run->first_on_page == 1 ? run->first_mark_text : run->last_mark_text) = text;
}

double RenderContext::length(double mm100) const
{
    switch (target) {
    case Target::designer: return mm100 * zoom;
    case Target::preview: return mm100;
    case Target::bitmap: return mm100_to_pixels(mm100, units.dpi);
    case Target::printer: return printer ? printer->units(mm100) : mm100;
    }
    return mm100;
}

Box RenderContext::box_of(const ShapeRecord& s) const
{
    const PointF a = s.corners[0], b = s.corners[1];
    switch (target) {
    case Target::designer:
        return {static_cast<float>(a.x * static_cast<double>(zoom) + view_offset.x),
                static_cast<float>(a.y * static_cast<double>(zoom) + view_offset.y),
                static_cast<float>(b.x * static_cast<double>(zoom) + view_offset.x),
                static_cast<float>(b.y * static_cast<double>(zoom) + view_offset.y)};
    case Target::preview: return {a.x, a.y, b.x, b.y};
    case Target::bitmap: {
        // The origin keeps its fraction here, unlike in point(): origin 10.6 and x 5.2 convert
        // 15.8 here but 15.2 there.
        const double ox = run ? run->label_origin_x : 0, oy = run ? run->label_origin_y : 0;
        return {static_cast<float>(mm100_to_pixels(a.x + ox, units.dpi)),
                static_cast<float>(mm100_to_pixels(a.y + oy, units.dpi)),
                static_cast<float>(mm100_to_pixels(b.x + ox, units.dpi)),
                static_cast<float>(mm100_to_pixels(b.y + oy, units.dpi))};
    }
    case Target::printer: {
        if (printer && printer->frame == PrinterFrame::one_object) {
            // Moved as a whole: the first corner lands on the offset, the size kept.
            const auto dx = static_cast<float>(double(b.x) - a.x), dy = static_cast<float>(double(b.y) - a.y);
            // The size is converted apart from the position: corners at 200 and 500 with ox 40
            // give 40 and 40 + units(300).
            return {printer->ox, printer->oy, static_cast<float>(printer->ox + printer->units(dx)),
                    static_cast<float>(printer->oy + printer->units(dy))};
        }
        // Going through point() keeps box corners on the same whole units as curve and polygon
        // points in these frames.
        const gdi::Point p1 = point(a), p2 = point(b);
        return {static_cast<float>(p1.x), static_cast<float>(p1.y), static_cast<float>(p2.x),
                static_cast<float>(p2.y)};
    }
    }
    return {};
}

gdi::Point RenderContext::point(const PointF& p) const
{
    switch (target) {
    case Target::designer:
        return {trunc_i(p.x * static_cast<double>(zoom) + view_offset.x),
                trunc_i(p.y * static_cast<double>(zoom) + view_offset.y)};
    case Target::preview: return {trunc_i(p.x), trunc_i(p.y)};
    case Target::bitmap: {
        // The label origin is added in whole label units before converting.
        const double ox = run ? std::trunc(run->label_origin_x) : 0, oy = run ? std::trunc(run->label_origin_y) : 0;
        return {mm100_to_pixels(p.x + ox, units.dpi), mm100_to_pixels(p.y + oy, units.dpi)};
    }
    case Target::printer: {
        if (!printer)
            return {trunc_i(p.x), trunc_i(p.y)};
        switch (printer->frame) {
        case PrinterFrame::label: {
            // Absolute page positions are converted, so every edge lands on the dot grid.
            const double ox = run ? run->label_origin_x : 0, oy = run ? run->label_origin_y : 0;
            return {printer->units(static_cast<float>(p.x + ox)), printer->units(static_cast<float>(p.y + oy))};
        }
        case PrinterFrame::header_objects:
            return {trunc_i(printer->ox + printer->units(p.x)), trunc_i(printer->oy + printer->units(p.y))};
        case PrinterFrame::one_object:
            // Distances are taken from the stored first corner: with it at 200, a point at 250
            // lands on ox + units(50).
            return {trunc_i(printer->ox + printer->units(static_cast<float>(double(p.x) - printer->first_corner.x))),
                    trunc_i(printer->oy + printer->units(static_cast<float>(double(p.y) - printer->first_corner.y)))};
        }
        return {};
    }
    }
    return {};
}

} // namespace kv::render
