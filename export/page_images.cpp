#include "export/page_images.h"

#include "document/globals.h"
#include "export/export_paths.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib_canvas.h"
#include "platform/image/image.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "print/page_marks.h"
#include "print/print_driver.h"
#include "print/engine/page_walk.h"
#include "print/engine/print_engine.h"
#include "print/printer/printer_renderer.h"
#include "print/printer/printer_surface.h"
#include "print/run_data.h"
#include "render/renderers.h"
#include "render/ui_text.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// The page canvas and the renderer's run state of the export going on; null
// outside a run.
struct PageRun {
    gdi::DibCanvas* page = nullptr;
    render::BitmapRun run;
};
PageRun* g_page_run = nullptr;

// Holds what the page walk changes and puts it back on every exit.
struct PageRunScope {
    PageRun* previous;
    int32_t pixel_driver;
    PageRunScope(PageRun& run) : previous(g_page_run), pixel_driver(g_print_settings.pixel_driver)
    {
        // The page marks are written in 0.01 mm at the export resolution, whatever
        // the printer's dot driver does.
        g_print_settings.pixel_driver = 0;
        g_page_run = &run;
    }
    ~PageRunScope()
    {
        g_page_run = previous;
        g_print_settings.pixel_driver = pixel_driver;
    }
};

// Page numbers and the text header on the page canvas, in 0.01 mm at the export
// resolution as on a printed page. A header the bitmap cannot draw says so once.
void draw_page_marks(gdi::DibCanvas& page, int32_t number, bool& header_refused)
{
    const PrintSettings& ps = g_print_settings;
    const gdi::Mapping pixels = page.mapping();
    page.clear_clip();
    page.set_mm100_mapping(g_image_dpi, g_image_dpi);
    CanvasSurface surface(page);
    draw_page_numbers(surface, number);
    if (ps.page_header_on == 1) {
        if (ps.page_header.header_kind == HEADER_TEXT) {
            draw_page_header(surface, number);
        } else if (!header_refused) {
            header_refused = true;
            ui::show_message(text::ui_text(ps.page_header.header_kind == HEADER_OBJECT
                                                           ? "目前不支持页眉图形！"
                                                           : "目前不支持页眉文件！"),
                             ui::MessageIcon::Warning, ui::MessageButtons::Ok);
        }
    }
    page.set_mapping(pixels);
}

// One label at the engine's label origin on the page canvas of the export going on,
// by the bitmap renderer at g_image_dpi: 1 drawn to its end, 0 stopped (a source
// failed, or no run is going).
int32_t draw_label_on_bitmap(PrintEngine& e, int32_t bits_per_pixel, int32_t copy_number)
{
    if (g_page_run == nullptr || g_page_run->page == nullptr)
        return 0;
    render::BitmapRun& run = g_page_run->run;
    run.label_origin_x = e.label_x;
    run.label_origin_y = e.label_y;
    run.dpi = g_image_dpi;
    run.record_number = e.record_number;
    run.first_on_page = e.first_on_page;
    run.first_mark_text = std::move(e.first_mark_text);
    run.last_mark_text = std::move(e.last_mark_text);
    run.record_values = std::move(e.record_values);
    run.picture_error_shown = e.picture_error_shown;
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
    const auto& start = printer_render_services().header_objects_start;
    run.header_objects_start = start ? start() : 0;
    run.show_error = printer_render_services().show_error;
    const int drawn = render::draw_label_on_bitmap(*g_page_run->page, run, bits_per_pixel, copy_number);
    e.first_mark_text = std::move(run.first_mark_text);
    e.last_mark_text = std::move(run.last_mark_text);
    e.record_values = std::move(run.record_values);
    e.picture_error_shown = run.picture_error_shown;
    return drawn;
}

} // namespace

PageImagesResult export_pages_as_bitmaps(PrintEngine& e, const std::string& folder, const std::string& start_name,
                                         int32_t depth, int32_t dpi_x, int32_t dpi_y, std::vector<int32_t>& page_list,
                                         bool use_page_list)
{
    PageImagesResult result;
    int32_t total = 0;
    const int32_t pages = e.compute_layout(total);
    if (pages <= 0 || dpi_x < 1 || dpi_y < 1)
        return result;
    result.pages = pages;
    g_image_dpi = std::max(dpi_x, dpi_y);

    // The page as the preview shows it: the paper, turned for a sheet printer in
    // landscape; a label printer's page is its whole row of columns.
    double across = std::trunc(double(e.paper_width) * 10);
    double down = std::trunc(double(e.paper_height) * 10);
    if (e.landscape == 1 && g_print_settings.printer_kind != 1)
        std::swap(across, down);
    const int canvas_w = mm100_to_export_pixels(across);
    const int canvas_h = mm100_to_export_pixels(down);
    const int file_w = mm100_to_pixels(across, dpi_x);
    const int file_h = mm100_to_pixels(down, dpi_y);

    gdi::DibCanvas page;
    // A side the picture would cut, or more pixels than it can hold, is no page.
    if (canvas_w < 1 || canvas_h < 1 || file_w > 32767 || file_h > 32767 ||
        int64_t(file_w) * file_h > gdi::ImageCanvas::kMaxPixels ||
        page.create(canvas_w, canvas_h, 0xFFFFFF, depth, g_image_dpi, g_image_dpi) != gdi::DibResult::ok) {
        result.canvas_failed = true;
        return result;
    }

    PageRun page_run;
    page_run.page = &page;
    page_run.run.dpi = g_image_dpi;
    const PageRunScope scope(page_run);
    // The cut line's outer offset is drawn in export pixels.
    const int32_t kept_cut_offset = e.outer_cut_offset;
    e.outer_cut_offset = mm100_to_export_pixels(e.outer_cut_offset);

    int32_t file_number = 0;
    bool header_refused = false;
    auto write_page = [&]() {
        const std::string bytes = page.get_image_bytes(file_w, file_h, dpi_x, dpi_y);
        const std::string name = start_name + "_" + std::to_string(file_number) + ".bmp";
        const std::string path = exporting::path_in_folder(folder, name);
        page.clear_clip();
        page.clear();
        if (path.empty() || bytes.empty() || !image::save_bytes(path, bytes)) {
            result.failed_file = exporting::with_final_separator(folder) + name;
            return false;
        }
        ++file_number;
        ++result.written;
        return true;
    };

    PageWalk walk(e, copies_for_record, use_page_list ? &page_list : nullptr, true);
    PageWalkStep step;
    while (walk.next(step)) {
        if (step.texts_needed)
            build_record_texts(step.record);
        if (step.draws() && draw_label_on_bitmap(e, depth, step.copy) == 0) {
            result.draw_failed = true;
            break;
        }
        if (step.page_ends) {
            draw_page_marks(page, step.page, header_refused);
            if (!write_page())
                break;
        }
    }
    e.outer_cut_offset = kept_cut_offset;
    page.release();
    return result;
}

} // namespace kv
