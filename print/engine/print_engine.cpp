/*
 * Turns print settings and a label's size into a print job, works out how many labels fit a page
 * and how many pages the run takes, and converts hundredths of a millimetre to device dots.
 * make_print_job fills a PrintJob, lay_out works out grid and pages from it without touching
 * shared state, and compute_layout copies that result into the engine. The engine then moves from
 * label to label with advance_slot. Work that belongs elsewhere, such as summing a quantity field,
 * goes through the slots of print_engine_services.
 */
#include "print/engine/print_engine.h"

#include "document/globals.h"
#include "platform/text/slots.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace kv {

PrintEngine g_print_engine;
// Still 0 until a run sets it; to_printer_dots then gives 0 for every finite value when the pixel
// driver is on.
int32_t g_working_dpi = 0;
int32_t g_image_dpi = 0;

// Returns the one shared instance by reference, so slots filled by one caller are seen by the
// rest. It is built at the first call, which makes it usable from other static initialisers.
PrintEngineServices& print_engine_services()
{
    static PrintEngineServices services;
    return services;
}

namespace {

// A truncated quotient that stays a sane count whatever the inputs: a zero or
// negative divisor, or a non-finite result, gives 0 labels.
int32_t fit_count(double room, double step)
{
    // Written as a negated comparison so that a NaN step is refused too.
    if (!(step > 0.0) || !std::isfinite(room))
        return 0;
    // A tiny step can still overflow the quotient to infinity, hence the second finite check
    // before the cast.
    const double n = std::trunc(room / step);
    if (!std::isfinite(n) || n < 0.0)
        return 0;
    return n > 1e6 ? 1000000 : static_cast<int32_t>(n);
}

} // namespace

// Order 0 fills a row before going down; any other order fills a column before going across.
// Nothing wraps at the page's end: on a 2 x 2 grid in order 0 the slot after (1,1) is row 2, and
// PageWalk::next puts both indexes back to 0 before the next page.
void PrintEngine::advance_slot()
{
    if (vertical_order == 0) {
        if (column_index >= grid_columns - 1) {
            column_index = 0;
            ++row_index;
        } else {
            ++column_index;
        }
    } else if (row_index >= grid_rows - 1) {
        row_index = 0;
        ++column_index;
    } else {
        ++row_index;
    }
}

// The result is the page count, or a code: -1 without records, 0 when no label fits, -2 when the
// total is negative. The checks run in that order, so columns and rows are worked out for each
// result but -1.
PrintLayout lay_out(const PrintJob& job)
{
    PrintLayout out;
    out.start_position = job.start_position;
    if (job.record_quantity < 1) {
        out.result = -1;
        return out;
    }
    const double left = job.label_printer ? 0.0 : job.left_margin;
    const double top = job.label_printer ? 0.0 : job.top_margin;
    if (job.auto_layout) {
        const double w = job.label_width;
        const double h = job.label_height;
        const double across = job.landscape ? job.paper_height : job.paper_width;
        const double down = job.landscape ? job.paper_width : job.paper_height;
        // Everything is brought to 0.01 mm: paper comes in tenths, margins and gaps in
        // millimetres. One gap is added to the room because the last label needs none after it.
        // Paper of 80 mm, margins of 5, gaps of 2 and labels of 34 give 7200 / 3600, so 2 columns.
        out.columns = fit_count(across * 10 - left * 200 + double(job.horizontal_gap) * 100,
                                w * 100 + double(job.horizontal_gap) * 100);
        out.rows = job.label_printer ? 1
                                     : fit_count(down * 10 - top * 200 + double(job.vertical_gap) * 100,
                                                 h * 100 + double(job.vertical_gap) * 100);
    } else {
        out.columns = job.fixed_columns;
        out.rows = job.label_printer ? 1 : job.fixed_rows;
    }
    if (out.columns <= 0 || out.rows <= 0)
        return out;

    out.total = job.label_total;
    if (out.total < 0) {
        out.result = -2;
        return out;
    }
    const int64_t per_page = int64_t(out.columns) * out.rows;
    // A start slot a few pages on feeds that many blank sheets first; a damaged
    // label's start of a billion slots would walk and page every one of them.
    const int64_t latest_start = std::min<int64_t>(per_page, INT32_MAX) * kMostPagesBeforeStart;
    if (out.start_position > latest_start)
        out.start_position = static_cast<int32_t>(latest_start);
    // Empty slots before the start take up room as labels do: 4 labels from slot 6 make 9 slots,
    // which is 3 pages of 4.
    const int64_t slots = int64_t(out.total) + out.start_position - 1;
    int64_t pages = slots / per_page;
    if (slots % per_page != 0)
        ++pages;
    // A run of no labels still counts as one page.
    if (pages < 1)
        pages = 1;
    out.result = pages > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pages);
    return out;
}

// How much is stored depends on the result: -1 changes nothing, 0 stores only the grid, -2 also
// hands back the negative total, and only a real page count updates start_position and page_count.
int32_t PrintEngine::compute_layout(int32_t& total)
{
    const PrintLayout layout = lay_out(*this);
    if (layout.result == -1)
        return -1;
    grid_columns = layout.columns;
    grid_rows = layout.rows;
    if (layout.result == 0)
        return 0;
    total = layout.total;
    if (layout.result < 0)
        return layout.result;
    start_position = layout.start_position;
    page_count = layout.result;
    return page_count;
}

void keep_worked_out_grid(PrintSettings& ps, const PrintJob& job, const PrintLayout& layout)
{
    // With result -1 the layout stopped before working out a grid, so there is nothing to keep.
    if (!job.auto_layout || layout.result == -1)
        return;
    if (job.label_printer) {
        ps.printer_columns = layout.columns;
    } else {
        ps.columns = layout.columns;
        ps.rows = layout.rows;
    }
}

// Settings are in millimetres, the returned width and height in tenths; the margins stay in
// millimetres.
JobPaper job_paper(const PrintSettings& ps, const PageSetup& label, bool label_printer, bool landscape, int32_t columns)
{
    JobPaper paper;
    paper.top_margin = ps.top_margin;
    paper.left_margin = ps.left_margin;
    if (!label_printer) {
        paper.width = static_cast<float>(double(ps.paper_width) * 10);
        paper.height = static_cast<float>(double(ps.paper_height) * 10);
        return paper;
    }
    // A label printer's page is its row of labels across the roll; turned, the
    // label's height runs across.
    if (columns < 1)
        columns = 1;
    const double across = landscape ? label.height : label.width;
    const double down = landscape ? label.width : label.height;
    const double gap = ps.horizontal_gap;
    // Gaps lie only between labels: two labels of 34 mm with a gap of 2 give 700 tenths.
    paper.width = static_cast<float>((across * columns + gap * (columns - 1)) * 10);
    paper.height = static_cast<float>(down * 10);
    if (landscape)
        std::swap(paper.top_margin, paper.left_margin);
    return paper;
}

namespace {

float to_mm100(float mm) { return static_cast<float>(double(mm) * 100.0); }

// The labels a job makes. The quantity field is summed only when the layout will
// count (a quantity and a grid), as summing may report a source that cannot be read.
int32_t job_total(const PrintJob& job, const PrintQuantity& q, const std::optional<int32_t>& field_total)
{
    int64_t count = 0;
    if (q.from_field == 0) {
        count = static_cast<int64_t>(std::trunc(double(job.record_quantity) * double(q.copies)));
    } else if (field_total) {
        count = *field_total;
    } else {
        // The job's own total is not filled in yet, so this call serves only to see whether there
        // are records and a grid.
        if (lay_out(job).result <= 0)
            return 0;
        const PrintEngineServices& s = print_engine_services();
        // -2 marks a total that could not be had; lay_out answers a negative total with its own
        // -2.
        count = slot_filled(s.total_print_quantity, "print_engine_services.total_print_quantity")
                    ? s.total_print_quantity()
                    : -2;
    }
    // More labels than a run counts is no total: refused, never printed as fewer.
    return count > INT32_MAX ? -2 : static_cast<int32_t>(count);
}

} // namespace

PrintJob make_print_job(const PrintSettings& ps, const PageSetup& label, const PrintJobRequest& request)
{
    PrintJob job;
    job.border = ps.print_border ? 1 : 0;
    // A border is drawn instead of the cut lines between labels.
    job.inner_cut_lines = ps.inner_cut_lines && !ps.print_border ? 1 : 0;
    job.outer_cut_lines = ps.outer_cut_lines ? 1 : 0;
    job.cut_points = ps.cut_points ? 1 : 0;
    job.cut_line_colour = ps.cut_line_colour;
    job.landscape = ps.landscape;
    job.record_quantity = request.label_quantity;
    const JobPaper paper =
        job_paper(ps, label, ps.printer_kind != 0, ps.printer_kind == 1 && ps.landscape == 1, request.columns);
    job.paper_width = paper.width;
    job.paper_height = paper.height;
    job.top_margin = paper.top_margin;
    job.left_margin = paper.left_margin;
    job.horizontal_gap = ps.horizontal_gap;
    job.vertical_gap = ps.vertical_gap;
    job.start_position = request.start_position;
    job.vertical_order = ps.vertical_order;
    job.mirror = ps.mirror ? 1 : 0;
    job.horizontal_correction = to_mm100(ps.horizontal_correction);
    job.vertical_correction = to_mm100(ps.vertical_correction);
    job.horizontal_gap_correction = to_mm100(ps.horizontal_gap_correction);
    job.vertical_gap_correction = to_mm100(ps.vertical_gap_correction);
    const double offset = double(ps.outer_cut_offset) * 100.0;
    // The range is checked first because casting a double that does not fit an int32_t is
    // undefined.
    job.outer_cut_offset = std::isfinite(offset) && std::fabs(offset) < 2e9 ? static_cast<int32_t>(offset) : 0;
    job.label_printer = ps.printer_kind == 1 ? 1 : 0;
    job.auto_layout = ps.auto_layout == 1 ? 1 : 0;
    job.fixed_columns = job.label_printer ? ps.printer_columns : ps.columns;
    job.fixed_rows = job.label_printer ? 1 : ps.rows;
    job.label_width = label.width;
    job.label_height = label.height;
    // Must come last: job_total may lay out this same job, and so reads the quantity, paper,
    // margins, gaps, grid and label size set above.
    job.label_total = job_total(job, ps.quantity, request.field_total);
    return job;
}

std::string PrintEngine::paper_size_text() const
{
    // The engine holds paper in tenths of a millimetre, so 800 is shown as 80 mm; the label size
    // below is already in millimetres.
    return text::two_decimals(paper_width / 10.0) + " mm × " + text::two_decimals(paper_height / 10.0) + " mm";
}

std::string PrintEngine::label_size_text() const
{
    return text::two_decimals(g_page_setup.width) + " mm × " + text::two_decimals(g_page_setup.height) + " mm";
}

void PrintEngine::reset_print_state()
{
    picture_error_shown = 0;
    barcode_error_shown = 0;
    scratch_text.clear();
    const PrintEngineServices& s = print_engine_services();
    call_slot(s.close_source_connections, "print_engine_services.close_source_connections");
    call_slot(s.remove_header_objects, "print_engine_services.remove_header_objects");
    if (!slot_filled(s.rewind_serial_object, "print_engine_services.rewind_serial_object"))
        return;
    // Objects are numbered from 1, and the loop runs after the header objects' slot has been
    // called, over what g_objects then holds.
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const ShapeRecord& shape = g_objects[i].shape;
        int32_t mode = -1;
        if (shape.kind == OBJ_TEXT)
            mode = shape.text.content_mode;
        else if (shape.kind == OBJ_BARCODE)
            mode = shape.barcode.content_mode;
        else if (shape.kind == OBJ_2D_BARCODE)
            mode = shape.barcode_2d.content_mode;
        if (mode == CONTENT_SERIAL)
            s.rewind_serial_object(i);
    }
}

int32_t to_printer_dots(float value)
{
    // Without the pixel driver the value stays in 0.01 mm and is only truncated; one that is not
    // finite or would not fit becomes 0.
    if (!g_print_settings.pixel_driver) {
        if (!std::isfinite(value) || std::fabs(value) > 2e9f)
            return 0;
        return static_cast<int32_t>(value);
    }
    // From 0.01 mm to inches to dots: 2540 at 300 dpi is 300.
    return text::round_half_away(double(value) / 100.0 * (double(g_working_dpi) / 25.4));
}

int32_t mm100_to_export_pixels(double value)
{
    return text::round_half_away(value / 100.0 * g_image_dpi / 25.4);
}

// Same conversion with the resolution passed in, so it does not depend on g_image_dpi: 500 at 300
// dpi is 59.06, rounded to 59.
int32_t mm100_to_pixels(double value, int32_t dpi)
{
    return text::round_half_away(value / 100.0 * dpi / 25.4);
}

} // namespace kv
