#include "document/globals.h"
#include "export/export_paths.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "print/print_driver.h"
#include "print/print_engine.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Holds what the page walk reads and puts it back on every exit.
struct PageRunScope {
    PrintEngine& engine;
    gdi::ImageCanvas* canvas;
    int32_t dpi;
    int32_t pixel_driver;
    std::function<void()> process_events;
    PageRunScope(PrintEngine& e, gdi::ImageCanvas& page, int32_t at_dpi)
        : engine(e), canvas(e.preview_canvas), dpi(e.preview_dpi), pixel_driver(g_print_settings.pixel_driver),
          process_events(print_driver_services().process_events)
    {
        // Pages are drawn in 0.01 mm at the export resolution, whatever the printer's
        // dot driver does, and no window event gets in while they are.
        g_print_settings.pixel_driver = 0;
        print_driver_services().process_events = nullptr;
        e.set_preview_canvas(&page, at_dpi);
    }
    ~PageRunScope()
    {
        engine.set_preview_canvas(canvas, dpi);
        g_print_settings.pixel_driver = pixel_driver;
        print_driver_services().process_events = std::move(process_events);
    }
};

} // namespace

PrintEngine::PageImagesResult PrintEngine::export_pages_as_bitmaps(const std::string& folder,
                                                                   const std::string& start_name, int32_t depth,
                                                                   int32_t dpi_x, int32_t dpi_y,
                                                                   std::vector<int32_t>& page_list, bool use_page_list)
{
    PageImagesResult result;
    int32_t total = 0;
    const int32_t pages = compute_layout(total);
    if (pages <= 0 || dpi_x < 1 || dpi_y < 1)
        return result;
    result.pages = pages;
    g_image_dpi = std::max(dpi_x, dpi_y);

    // The page as the preview walk draws it: the paper, turned for a sheet printer in
    // landscape; a label printer's page is its whole row of columns.
    double across = std::trunc(double(paper_width) * 10), down = std::trunc(double(paper_height) * 10);
    if (landscape == 1 && g_print_settings.printer_kind != 1)
        std::swap(across, down);
    const int canvas_w = gdi::mm_to_device_units(int(across), 1, g_image_dpi, g_image_dpi);
    const int canvas_h = gdi::mm_to_device_units(int(down), 2, g_image_dpi, g_image_dpi);
    const int file_w = mm100_to_pixels(across, dpi_x);
    const int file_h = mm100_to_pixels(down, dpi_y);

    gdi::ImageCanvas page;
    // A side the picture would cut, or more pixels than it can hold, is no page.
    if (canvas_w < 1 || canvas_h < 1 || canvas_w > 32767 || canvas_h > 32767 || file_w > 32767 || file_h > 32767 ||
        int64_t(canvas_w) * canvas_h > gdi::ImageCanvas::kMaxPixels ||
        int64_t(file_w) * file_h > gdi::ImageCanvas::kMaxPixels || !page.resize(canvas_w, canvas_h)) {
        result.canvas_failed = true;
        return result;
    }

    const PageRunScope scope(*this, page, g_image_dpi);
    image::BmpOptions bmp;
    bmp.bits_per_pixel = depth;
    bmp.dpi_x = dpi_x;
    bmp.dpi_y = dpi_y;
    int32_t file_number = 0;
    for (int32_t k = 1; k <= pages; ++k) {
        if (use_page_list) {
            if (page_list.empty())
                break;
            if (take_page_from_list(page_list, k) == 0)
                continue;
        }
        if (render_preview_page(k) == 0) {
            result.draw_failed = true;
            break;
        }
        QImage picture = page.image();
        if (picture.width() != file_w || picture.height() != file_h)
            picture = picture.scaled(file_w, file_h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const std::string name = start_name + "_" + std::to_string(file_number) + ".bmp";
        const std::string path = exporting::path_in_folder(folder, name);
        const std::string bytes = image::encode_bmp(picture, bmp);
        if (path.empty() || bytes.empty() || !image::save_bytes(path, bytes)) {
            result.failed_file = exporting::with_final_separator(folder) + name;
            break;
        }
        ++file_number;
        ++result.written;
    }
    release_clip_region();
    return result;
}

} // namespace kv
