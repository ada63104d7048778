#include "export/page_images.h"

#include "document/globals.h"
#include "document/page_header_objects.h"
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
    if (PageHeaderObjects::shows_text(ps)) {
        draw_page_header(surface, number);
    } else if (PageHeaderObjects::is_on(ps) && !header_refused) {
        header_refused = true;
        ui::show_message(text::ui_text(PageHeaderObjects::shows_object(ps) ? "目前不支持页眉图形！"
                                                                           : "目前不支持页眉文件！"),
                         ui::MessageIcon::Warning, ui::MessageButtons::Ok);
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
    const EngineRunLoan loan(e, run, g_image_dpi, false);
    return render::draw_label_on_bitmap(*g_page_run->page, run, bits_per_pixel, copy_number);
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

    // The page as the preview shows it: the labels are drawn on the page as printed,
    // and a turned one is written as it comes out.
    const RunPage sheet = run_page(e);
    const double across = std::trunc(sheet.across);
    const double down = std::trunc(sheet.down);
    const int canvas_w = mm100_to_export_pixels(across);
    const int canvas_h = mm100_to_export_pixels(down);
    const int file_w = mm100_to_pixels(across, dpi_x);
    const int file_h = mm100_to_pixels(down, dpi_y);

    gdi::DibCanvas page;
    gdi::DibCanvas turned_back;
    const auto create = [&](gdi::DibCanvas& c, int w, int h) {
        return c.create(w, h, 0xFFFFFF, depth, g_image_dpi, g_image_dpi) == gdi::DibResult::ok;
    };
    // A side the picture would cut, or more pixels than it can hold, is no page.
    if (canvas_w < 1 || canvas_h < 1 || file_w > 32767 || file_h > 32767 ||
        int64_t(file_w) * file_h > gdi::ImageCanvas::kMaxPixels ||
        !(sheet.turned ? create(page, canvas_h, canvas_w) && create(turned_back, canvas_w, canvas_h)
                       : create(page, canvas_w, canvas_h))) {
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
        if (sheet.turned)
            turned_back.set_image(page_as_it_comes_out(sheet, page.image()));
        const std::string bytes =
            (sheet.turned ? turned_back : page).get_image_bytes(file_w, file_h, dpi_x, dpi_y);
        const std::string name = start_name + "_" + std::to_string(file_number) + ".bmp";
        const std::string path = exporting::path_in_folder(folder, name);
        page.clear_clip();
        page.clear();
        if (path.empty() || bytes.empty() || !exporting::write_picture_file(path, bytes, &result.failed_error)) {
            result.failed_file = exporting::with_final_separator(folder) + name;
            return false;
        }
        ++file_number;
        ++result.written;
        return true;
    };

    PageWalk walk(e, copies_for_record, use_page_list ? &page_list : nullptr);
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
    turned_back.release();
    return result;
}

} // namespace kv
