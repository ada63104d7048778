#include "print/engine/print_engine.h"

#include "document/globals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace kv {

PrintEngine g_print_engine;
int32_t g_working_dpi = 0;
int32_t g_image_dpi = 0;

PrintEngineServices& print_engine_services()
{
    static PrintEngineServices services;
    return services;
}

void PrintEngine::configure(int32_t border_on, int32_t inner_cuts, int32_t landscape_on, int32_t label_quantity,
                            int32_t, float paper_w, float paper_h, float h_gap, float v_gap, float top,
                            float left, int32_t start, int32_t vertical, int32_t mirrored, float h_corr,
                            float v_corr, float h_gap_corr, float v_gap_corr, float outer_offset)
{
    border = border_on;
    inner_cut_lines = inner_cuts;
    landscape = landscape_on;
    record_quantity = label_quantity;
    paper_width = paper_w;
    paper_height = paper_h;
    horizontal_gap = h_gap;
    vertical_gap = v_gap;
    top_margin = top;
    left_margin = left;
    start_position = start;
    vertical_order = vertical;
    mirror = mirrored;
    horizontal_correction = static_cast<float>(double(h_corr) * 100.0);
    vertical_correction = static_cast<float>(double(v_corr) * 100.0);
    horizontal_gap_correction = static_cast<float>(double(h_gap_corr) * 100.0);
    vertical_gap_correction = static_cast<float>(double(v_gap_corr) * 100.0);
    const double offset = double(outer_offset) * 100.0;
    outer_cut_offset = std::isfinite(offset) && std::fabs(offset) < 2e9 ? static_cast<int32_t>(offset) : 0;
    outer_cut_lines = g_print_settings.outer_cut_lines ? 1 : 0;
    cut_points = g_print_settings.cut_points ? 1 : 0;
    cut_line_colour = g_print_settings.cut_line_colour;
}

namespace {

// A truncated quotient that stays a sane count whatever the inputs: a zero or
// negative divisor, or a non-finite result, gives 0 labels.
int32_t fit_count(double room, double step)
{
    if (!(step > 0.0) || !std::isfinite(room))
        return 0;
    const double n = std::trunc(room / step);
    if (!std::isfinite(n) || n < 0.0)
        return 0;
    return n > 1e6 ? 1000000 : static_cast<int32_t>(n);
}

} // namespace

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

int32_t PrintEngine::compute_layout(int32_t& total, int32_t)
{
    if (record_quantity < 1)
        return -1;
    PrintSettings& ps = g_print_settings;
    const bool label_printer = ps.printer_kind == 1;
    const double left = label_printer ? 0.0 : left_margin;
    const double top = label_printer ? 0.0 : top_margin;
    if (ps.auto_layout == 1) {
        const double w = g_page_setup.width;
        const double h = g_page_setup.height;
        const double across = landscape ? paper_height : paper_width;
        const double down = landscape ? paper_width : paper_height;
        grid_columns = fit_count(across * 10 - left * 200 + double(horizontal_gap) * 100,
                                 w * 100 + double(horizontal_gap) * 100);
        grid_rows = fit_count(down * 10 - top * 200 + double(vertical_gap) * 100,
                              h * 100 + double(vertical_gap) * 100);
        if (label_printer) {
            ps.printer_columns = grid_columns;
            grid_rows = 1;
        } else {
            ps.columns = grid_columns;
            ps.rows = grid_rows;
        }
    } else if (label_printer) {
        grid_columns = ps.printer_columns;
        grid_rows = 1;
    } else {
        grid_columns = ps.columns;
        grid_rows = ps.rows;
    }
    if (grid_columns <= 0 || grid_rows <= 0)
        return 0;

    int64_t count = 0;
    if (ps.quantity.from_field == 0) {
        count = static_cast<int64_t>(std::trunc(double(record_quantity) * double(ps.quantity.copies)));
    } else {
        int32_t shown = 0;
        PrintEngineServices& s = print_engine_services();
        if (s.settings_window_total && s.settings_window_total(shown))
            count = shown;
        else
            count = s.total_print_quantity ? s.total_print_quantity() : -2;
    }
    if (count > INT32_MAX)
        count = INT32_MAX;
    total = static_cast<int32_t>(count);
    if (total < 0)
        return -2;
    const int64_t per_page = int64_t(grid_columns) * grid_rows;
    // A start slot a few pages on feeds that many blank sheets first; a damaged
    // label's start of a billion slots would walk and page every one of them.
    const int64_t latest_start = std::min<int64_t>(per_page, INT32_MAX) * kMostPagesBeforeStart;
    if (start_position > latest_start)
        start_position = static_cast<int32_t>(latest_start);
    const int64_t slots = int64_t(total) + start_position - 1;
    int64_t pages = slots / per_page;
    if (slots % per_page != 0)
        ++pages;
    if (pages < 1)
        pages = 1;
    page_count = pages > INT32_MAX ? INT32_MAX : static_cast<int32_t>(pages);
    return page_count;
}

std::string two_decimals(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    const double rounded = std::round(value * 100.0) / 100.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded == 0.0 ? 0.0 : rounded);
    return buffer;
}

std::string PrintEngine::paper_size_text() const
{
    return two_decimals(paper_width / 10.0) + " mm × " + two_decimals(paper_height / 10.0) + " mm";
}

std::string PrintEngine::label_size_text() const
{
    return two_decimals(g_page_setup.width) + " mm × " + two_decimals(g_page_setup.height) + " mm";
}

void PrintEngine::reset_print_state()
{
    picture_error_shown = 0;
    barcode_error_shown = 0;
    scratch_text.clear();
    PrintEngineServices& s = print_engine_services();
    if (s.close_source_connections)
        s.close_source_connections();
    if (s.remove_header_objects)
        s.remove_header_objects();
    if (!s.rewind_serial_object)
        return;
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

namespace {
int32_t round_away(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = std::round(v);
    if (r > INT32_MAX)
        return INT32_MAX;
    if (r < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(r);
}
} // namespace

int32_t to_printer_dots(float value)
{
    if (!g_print_settings.pixel_driver) {
        if (!std::isfinite(value) || std::fabs(value) > 2e9f)
            return 0;
        return static_cast<int32_t>(value);
    }
    return round_away(double(value) / 100.0 * (double(g_working_dpi) / 25.4));
}

int32_t mm100_to_export_pixels(double value)
{
    return round_away(value / 100.0 * g_image_dpi / 25.4);
}

int32_t mm100_to_pixels(double value, int32_t dpi)
{
    return round_away(value / 100.0 * dpi / 25.4);
}

} // namespace kv
