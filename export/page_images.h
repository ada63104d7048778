#pragma once
// Label pages as images: the prepared run's page walk drawn by the bitmap renderer
// onto one page canvas, each finished page written as a BMP file.

#include "print/engine/print_engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct PageImagesResult {
    int32_t pages = 0;           // pages of the layout
    int32_t written = 0;         // files written
    bool canvas_failed = false;  // the page picture could not be made at that size
    bool draw_failed = false;    // a label could not be drawn (a source failed)
    std::string failed_file;     // the file that could not be written, "" none
    int failed_error = 0;        // the errno of that write, 0 when none is known
};

// The engine's prepared run's pages as BMP files folder + start_name + "_" + n + ".bmp"
// (n from 0), drawn as printed at the larger resolution, stored at dpi_x x dpi_y with
// `depth` bits per pixel. With use_page_list only the listed pages.
PageImagesResult export_pages_as_bitmaps(PrintEngine& engine, const std::string& folder, const std::string& start_name,
                                         int32_t depth, int32_t dpi_x, int32_t dpi_y, std::vector<int32_t>& page_list,
                                         bool use_page_list);

} // namespace kv
