#include "print/print_driver.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/gdi/canvas.h"
#include "platform/printing/queries.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "print/page_header.h"
#include "print/input_print_window.h"
#include "print/page_marks.h"
#include "print/engine/page_walk.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_preview_window.h"
#include "print/print_progress_window.h"
#include "print/print_windows.h"
#include "print/printer/printer_renderer.h"
#include "print/engine/resolution.h"
#include "print/run_data.h"
#include "vardata/core/serial_counter.h"

#include <QImage>
#include <QTransform>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kv {

PrintDriver g_print_driver(g_print_engine, g_printer_frames);

int32_t g_input_cancelled = 0;
int32_t g_input_keep_showing = 0;

PrintDriverServices& print_driver_services()
{
    static PrintDriverServices services;
    return services;
}

PrintDriverStandIns& print_driver_stand_ins()
{
    static PrintDriverStandIns stand_ins;
    return stand_ins;
}

namespace {

int32_t g_labels_printed = 0;

void show_error(const std::string& text)
{
    const PrintDriverStandIns& s = print_driver_stand_ins();
    if (s.show_error)
        s.show_error(text);
    else
        ui::show_message(text, ui::MessageIcon::Error);
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-7; }

// Window events (the stop button) get through at most every 50 ms of the walk.
bool stop_requested()
{
    using clock = std::chrono::steady_clock;
    static clock::time_point last;
    const clock::time_point now = clock::now();
    if (now - last >= std::chrono::milliseconds(50)) {
        last = now;
        call_slot(print_driver_services().process_events, "print_driver_services.process_events");
    }
    return g_print_cancel == 1;
}

// Why a finished job did not print, in the user's language.
std::string job_failure_text(const printing::Printer& job)
{
    switch (job.last_job_failure()) {
    case printing::JobFailure::server_unreachable: return text::ui_text("打印服务没有响应，打印任务未能送出");
    case printing::JobFailure::queue_refused: return text::ui_text("打印机拒绝了打印任务");
    case printing::JobFailure::output_not_written: return text::ui_text("打印文件无法写入");
    case printing::JobFailure::none: break;
    }
    return job.last_error();
}

// Why a job did not start, naming the printer it was to go to, in the user's language.
std::string start_failure_text(const printing::Printer& job)
{
    const std::string printer = job.intended_printer();
    if (printer.empty())
        return text::ui_text("没有安装打印机，无法开始打印！");
    std::string why;
    switch (job.last_start_failure()) {
    case printing::StartFailure::printer_gone:
    case printing::StartFailure::no_printer: why = text::ui_text("找不到这台打印机，它可能已被删除"); break;
    case printing::StartFailure::job_running: why = text::ui_text("已有打印任务正在进行"); break;
    case printing::StartFailure::invalid_paper: why = text::ui_text("打印机不接受这个纸张尺寸"); break;
    case printing::StartFailure::output_failed: why = text::ui_text("无法建立打印文件"); break;
    case printing::StartFailure::none: why = job.last_error(); break;
    }
    return text::ui_text("打印机“") + printer + text::ui_text("”无法开始打印：") + why;
}

void open_progress()
{
    const PrintDriverStandIns& s = print_driver_stand_ins();
    if (s.open_progress)
        s.open_progress();
    else
        open_print_progress_window();
}

} // namespace

printing::PaperKind paper_kind_for(double width, double height)
{
    if (near(width, 2970) && near(height, 4200))
        return printing::PaperKind::a3;
    if (near(width, 2100) && near(height, 2970))
        return printing::PaperKind::a4;
    if (near(width, 1480) && near(height, 2100))
        return printing::PaperKind::a5;
    return printing::PaperKind::custom;
}

void PrintDriver::update_progress_window(int32_t page)
{
    if (PrintProgressWindow* w = print_progress_window())
        w->show_progress(page, g_labels_printed);
}

void PrintDriver::close_progress_window()
{
    const PrintDriverStandIns& s = print_driver_stand_ins();
    if (s.close_progress)
        s.close_progress();
    else
        destroy_print_progress_window();
}

namespace {

void finish_page(PrinterFrames& f, int32_t page)
{
    if (f.printer != nullptr) {
        draw_page_numbers(*f.printer, page);
        draw_page_header(*f.printer, page);
    }
    f.release_clip_region();
}

// Runs the job with the entries asked first (or after it started). False: stop here.
bool start_job(PrintDriver& d)
{
    const PrintEngine& e = d.engine;
    printing::Printer& p = *d.job;
    printing::JobSetup setup;
    setup.paper = paper_kind_for(e.paper_width, e.paper_height);
    setup.width_mm10 = static_cast<int>(e.paper_width);
    setup.height_mm10 = static_cast<int>(e.paper_height);
    setup.landscape = e.landscape == 1;
    p.set_drawing_unit(g_print_settings.pixel_driver ? printing::DrawingUnit::device_dots
                                                     : printing::DrawingUnit::mm100);
    if (p.start_job(setup))
        return true;
    show_error(start_failure_text(p));
    return false;
}

bool resolution_accepted(PrintDriver& d)
{
    if (!g_print_settings.pixel_driver)
        return true;
    g_job_printer_dpi = printing::snap_printer_resolution(d.job->print_quality());
    if (g_job_printer_dpi == g_print_settings.printer_dpi)
        return true;
    if (apply_printer_resolution(RES_PRINTING) == 0)
        return true;
    d.job->cancel_job();
    d.close_progress_window();
    g_input_keep_showing = 0;
    return false;
}

bool ask_entries()
{
    const PrintDriverStandIns& s = print_driver_stand_ins();
    // Nobody is there to type the entries: the run ends instead of waiting.
    if (!s.open_input_window && ui::unattended()) {
        show_error(text::ui_text("标签含有打印时输入的内容，无人输入时无法打印！"));
        g_input_keep_showing = 0;
        return false;
    }
    if (s.open_input_window)
        s.open_input_window();
    else
        open_input_and_print_window();
    if (g_input_cancelled == 1) {
        g_input_cancelled = 0;
        g_input_keep_showing = 0;
        return false;
    }
    return true;
}

// One job; true when it ran to its end and the entry window asks for another.
bool run_job(PrintDriver& d, std::vector<int32_t>& page_list, int32_t use_page_list)
{
    PrintEngine& e = d.engine;
    const std::vector<int32_t> given = use_page_list ? page_list : std::vector<int32_t>();
    int32_t total = 0;
    const int32_t pages = e.compute_layout(total);
    if (pages <= 0 || d.job == nullptr)
        return false;
    // A page list that names no page of this layout prints nothing: no job starts and
    // no serial number moves on.
    if (use_page_list
        && std::none_of(page_list.begin(), page_list.end(), [pages](int32_t p) { return p >= 1 && p <= pages; })) {
        show_error(text::ui_text("页码范围无效！"));
        return false;
    }
    printing::Printer& job = *d.job;
    // Only a job whose entries were asked can ask them again after it.
    const bool with_entries = collect_print_time_inputs();
    if (with_entries) {
        if (g_input_keep_showing == 1) {
            if (!ask_entries() || !start_job(d))
                return false;
        } else {
            if (!start_job(d))
                return false;
            if (!ask_entries()) {
                job.cancel_job();
                return false;
            }
        }
        if (!resolution_accepted(d))
            return false;
    } else {
        if (!start_job(d) || !resolution_accepted(d))
            return false;
    }
    // Its stop button ends the run, a run that repeats with its entries too.
    open_progress();

    g_labels_printed = 0;
    const PrintDriverStandIns& s = print_driver_stand_ins();

    auto stop = [&]() {
        // Nothing of a stopped job prints, so no serial number moves on.
        job.cancel_job();
        d.close_progress_window();
        g_print_cancel = 0;
        g_input_keep_showing = 0;
        return false;
    };

    PageWalk walk(e, copies_for_record, use_page_list ? &page_list : nullptr);
    PageWalkStep step;
    for (;;) {
        if (stop_requested())
            return stop();
        if (!walk.next(step))
            break;
        if (step.page_begins && step.wanted)
            d.update_progress_window(step.page);
        if (step.texts_needed)
            build_record_texts(step.record);
        if (step.draws()) {
            if (d.frames.draw_label_on_printer(step.copy) == 0) {
                d.frames.release_clip_region();
                job.cancel_job();
                d.close_progress_window();
                return false;
            }
            ++g_labels_printed;
            if (s.label_drawn)
                s.label_drawn(step.record, step.copy);
        }
        if (step.page_ends)
            finish_page(d.frames, step.page);
        // The page that empties the page list is the last one the job takes. An output
        // that refuses a page has failed: the job ends, and its end says why.
        if (step.page_full && step.wanted && !(use_page_list && page_list.empty()) && !job.new_page())
            break;
    }

    g_print_cancel = 0;
    // The queue the job went to, read while it runs: the default queue's name cannot
    // be asked of a server that has gone.
    const std::string device = job.device_name();
    if (!job.end_job()) {
        d.close_progress_window();
        show_error(text::ui_text("打印机“") + device + text::ui_text("”无法打印：") + job_failure_text(job));
        return false;
    }
    d.last_job_printed = true;
    vardata::commit_serial_numbers(e.record_quantity, given);
    call_slot(print_engine_services().serials_committed, "print_engine_services.serials_committed");
    if (!with_entries || g_input_keep_showing != 1)
        return false;
    // The entry window comes next: the main window it stands on is enabled again.
    d.close_progress_window();
    return true;
}

} // namespace

void PrintDriver::print_pages(std::vector<int32_t>& page_list, int32_t use_page_list)
{
    // The window that asks to show again repeats the job with fresh counters that
    // start where the last job's committed serial numbers left off.
    last_job_printed = false;
    // The entry window's wish to show again belongs to this run alone: whatever ended an
    // earlier run (a refused job, a stop), this one starts as a first showing and ends
    // with the flag clear.
    g_input_keep_showing = 0;
    if (run_job(*this, page_list, use_page_list)) {
        for (;;) {
            vardata::reset_serial_counters();
            vardata::prepare_serial_counters(g_print_settings.quantity);
            std::vector<int32_t> none;
            if (!run_job(*this, none, 0))
                break;
        }
    }
    g_input_keep_showing = 0;
    close_progress_window();
}

void PrintDriver::set_preview_canvas(gdi::ImageCanvas* canvas, int32_t dpi)
{
    preview_canvas = canvas;
    preview_dpi = dpi;
}

int32_t PrintDriver::preview_canvas_dpi() const
{
    if (g_print_settings.pixel_driver && g_working_dpi > 0)
        return g_working_dpi;
    return preview_dpi > 0 ? preview_dpi : gdi::screen_dpi();
}

int32_t PrintDriver::render_preview_page(int32_t wanted_page)
{
    if (preview_canvas == nullptr)
        return 0;
    gdi::ImageCanvas& shown = *preview_canvas;
    const int32_t dpi = preview_canvas_dpi();
    // The preview draws the page as printed and shows it as it comes out: a turned
    // page a quarter turn anticlockwise.
    const RunPage page = run_page(engine);
    const double across = std::trunc(page.across);
    const double down = std::trunc(page.down);
    const bool turned = page.turned;
    gdi::ImageCanvas printed_page;
    gdi::ImageCanvas& canvas = turned ? printed_page : shown;
    gdi::Mapping m;
    // Printer units: 0.01 mm, or dots with the printer-dot driver.
    m.unit = g_print_settings.pixel_driver ? gdi::MapUnit::pixel : gdi::MapUnit::mm100;
    m.dpi_x = dpi;
    m.dpi_y = dpi;
    const int across_px = gdi::mm_to_device_units(int(across), 1, dpi, dpi);
    const int down_px = gdi::mm_to_device_units(int(down), 2, dpi, dpi);
    const auto blank = [&m](gdi::ImageCanvas& c, int w, int h) {
        c.resize(w, h);
        c.set_mapping(m);
        c.clear_clip();
        c.set_background_colour(0xFFFFFF);
        c.set_background_image(QImage());
        c.clear();
    };
    blank(shown, across_px, down_px);
    if (turned)
        blank(printed_page, down_px, across_px);
    struct ShowTurned {
        const RunPage& page;
        gdi::ImageCanvas& printed;
        gdi::ImageCanvas& shown;
        ~ShowTurned()
        {
            if (page.turned)
                shown.set_image(page_as_it_comes_out(page, printed.image()));
        }
    } show_turned{page, printed_page, shown};
    const PrintDriverStandIns& s = print_driver_stand_ins();
    call_slot(print_driver_services().process_events, "print_driver_services.process_events");

    int32_t total = 0;
    if (engine.compute_layout(total) <= 0)
        return 1;
    // The labels are drawn by the printer frames onto the page canvas, so the preview
    // is the printed page.
    CanvasSurface surface(canvas);
    PrinterSurface* const job_surface = frames.printer;
    frames.printer = &surface;
    frames.previewing = true;
    struct Restore {
        PrinterFrames& f;
        PrinterSurface* p;
        ~Restore()
        {
            f.printer = p;
            f.previewing = false;
        }
    } restore{frames, job_surface};

    // The walk of the whole run with only the shown page wanted; it ends with that page.
    std::vector<int32_t> shown_page{wanted_page};
    PageWalk walk(engine, copies_for_record, &shown_page);
    PageWalkStep step;
    while (walk.next(step)) {
        if (step.texts_needed)
            build_record_texts(step.record);
        if (step.draws()) {
            if (frames.draw_label_on_printer(step.copy) == 0)
                return 0;
            if (s.label_drawn)
                s.label_drawn(step.record, step.copy);
        }
        if (step.page_ends) {
            finish_page(frames, step.page);
            return 1;
        }
    }
    return 1;
}

QImage page_as_it_comes_out(const RunPage& page, const QImage& printed)
{
    return page.turned ? printed.transformed(QTransform().rotate(-90)) : printed;
}

void print_page_list(const std::vector<int32_t>& pages, int32_t use_list)
{
    std::vector<int32_t> list = pages;
    g_print_driver.print_pages(list, use_list);
}

void prepare_serial_run()
{
    vardata::reset_serial_counters();
    vardata::prepare_serial_counters(g_print_settings.quantity);
}

} // namespace kv
