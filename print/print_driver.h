#pragma once
// The print and preview drivers: a run of the engine's page walk onto the printer
// job, with its progress window, or page by page onto the preview canvas; and the
// links they ask of the window layer and that tests watch.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/printing/printer.h"
#include "print/engine/page_walk.h"

#include <QImage>

namespace kv {

class PrintEngine;
class PrinterFrames;
namespace gdi {
class ImageCanvas;
}

class PrintDriver {
public:
    PrintDriver(PrintEngine& run, PrinterFrames& printer_frames) : engine(run), frames(printer_frames) {}
    PrintDriver(const PrintDriver&) = delete;
    PrintDriver& operator=(const PrintDriver&) = delete;

    PrintEngine& engine;
    PrinterFrames& frames;

    // The printer component jobs start, page and end on; null: nothing can print.
    printing::Printer* job = nullptr;
    // The last print_pages ended its job and the printer took it.
    bool last_job_printed = false;
    // One run of labels on the printer: every page, or with use_page_list 1 only the
    // pages in the list, each printed one taken out of it.
    void print_pages(std::vector<int32_t>& page_list, int32_t use_page_list);
    void update_progress_window(int32_t page);
    void close_progress_window();

    // The hidden page canvas of the preview window, and the resolution it draws at
    // (dots per inch; 0: the screen's). With the printer-dot driver it draws at the
    // working resolution, dot for dot, as the printer does.
    gdi::ImageCanvas* preview_canvas = nullptr;
    int32_t preview_dpi = 0;
    void set_preview_canvas(gdi::ImageCanvas* canvas, int32_t dpi = 0);
    // Draws page `page` of the prepared run on the preview canvas, walking the slots
    // as print_pages does. 0 when a label could not be drawn.
    int32_t render_preview_page(int32_t page);
    // The resolution the preview canvas's pixels have.
    int32_t preview_canvas_dpi() const;
};

// The driver of g_print_engine's runs, drawing with g_printer_frames.
extern PrintDriver g_print_driver;

// Set by InputAndPrintWindow: it was cancelled or closed, or it asks to show again
// after the job.
extern int32_t g_input_cancelled;
extern int32_t g_input_keep_showing;

struct PrintDriverServices {
    // Lets window events (the stop button) through during the walk.
    std::function<void()> process_events;
};
PrintDriverServices& print_driver_services();

// What a test puts in place of the driver's own windows and message box, and its
// watch on the walk. The program sets none: each empty one leaves the driver's own.
struct PrintDriverStandIns {
    // Instead of the modal InputAndPrintWindow.
    std::function<void()> open_input_window;
    // Instead of the error message box (the text is already translated).
    std::function<void(const std::string& text)> show_error;
    // After each label was drawn, with its record and copy.
    std::function<void(int32_t record, int32_t copy)> label_drawn;
    // Instead of opening and closing the PrintProgressWindow.
    std::function<void()> open_progress;
    std::function<void()> close_progress;
};
PrintDriverStandIns& print_driver_stand_ins();

// The paper kind of a page of width x height (0.1 mm), matched in this orientation only.
printing::PaperKind paper_kind_for(double width, double height);

// The driver's print of the run's pages (all of them, or the list when use_list is 1).
void print_page_list(const std::vector<int32_t>& pages, int32_t use_list);
// The serial counters started for a run from the label's stored values.
void prepare_serial_run();

// The printed page as it comes out of the printer: a turned page a quarter turn
// anticlockwise, any other as it is.
QImage page_as_it_comes_out(const RunPage& page, const QImage& printed);

} // namespace kv
