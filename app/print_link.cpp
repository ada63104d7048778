#include "app/print_link.h"

#include "data/counting.h"
#include "data/fetch.h"
#include "data/links.h"
#include "data/quantity.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/print_driver_link.h"
#include "app/services.h"
#include "app/settings.h"
#include "app/translation.h"
#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_ops.h"
#include "barcode/paint/paint_hooks.h"
#include "designer/designer_state.h"
#include "document/file_commands.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/printing/queries.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/processes.h"
#include "print/page_header.h"
#include "print/print_driver.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "render/text_draw.h"
#include "print/print_progress_window.h"
#include "platform/ado/statement_limits.h"
#include "print/print_windows.h"
#include "print/printer/printer_renderer.h"
#include "print/run_data.h"
#include "print/engine/resolution.h"
#include "print/run_data.h"
#include "setup/setup_links.h"

#include <charconv>
#include <cstdlib>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QTextEdit>

#include <cstdio>

namespace kv {

namespace {

QPointer<MainWindow> g_print_window;

template <typename T>
T* main_child(const char* name)
{
    return g_print_window ? g_print_window->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// Set while the label's sources are counted: a count that runs long opens the print
// progress window itself, and closes it again.
bool g_counting = false;
bool g_count_opened_progress = false;

// The seconds one statement of a source may run, from [Database] QueryTimeout; 0: no limit.
// KORVELL_QUERY_TIMEOUT stands in for it where the settings file is shared (tests).
int query_time_limit_setting()
{
    const char* given = std::getenv("KORVELL_QUERY_TIMEOUT");
    const std::string text = given != nullptr && *given != '\0'
                                 ? std::string(given)
                                 : read_setting("Database", "QueryTimeout", std::to_string(ado::kDefaultStatementSeconds));
    int seconds = ado::kDefaultStatementSeconds;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return ec == std::errc() && seconds >= 0 ? seconds : ado::kDefaultStatementSeconds;
}

// A statement that runs long is shown with the print progress window, whose stop
// button ends it; a run without a window (the command line) meets the time limit alone.
void install_statement_watcher()
{
    ado::set_default_statement_seconds(query_time_limit_setting());
    ado::set_statement_watcher([](double seconds) {
        if (print_progress_window() == nullptr) {
            if (!g_counting || seconds < 1.0)
                return false;
            open_print_progress_window();
            g_count_opened_progress = print_progress_window() != nullptr;
            if (!g_count_opened_progress)
                return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return g_print_cancel == 1;
    });
}

void count_sources_with_stop()
{
    ado::set_default_statement_seconds(query_time_limit_setting());
    g_counting = true;
    g_count_opened_progress = false;
    data::count_all_source_records(header_objects_start());
    g_counting = false;
    if (g_count_opened_progress) {
        destroy_print_progress_window();
        g_count_opened_progress = false;
        g_print_cancel = 0;
    }
}

} // namespace

void install_print_links(MainWindow* window)
{
    g_print_window = window;

    ResolutionServices& r = resolution_services();
    r.set_driver_units = [](bool pixel) {
        if (auto* scale = main_child<QComboBox>("条码缩放组合框")) {
            scale->setEnabled(!pixel);
            if (pixel)
                scale->setCurrentIndex(0);
        }
    };
    r.fill_ratio_combo = [](const std::vector<std::string>& entries) {
        if (auto* ratio = main_child<QComboBox>("条码比率组合框")) {
            ratio->clear();
            for (const std::string& e : entries)
                ratio->addItem(QString::fromStdString(e));
        }
    };
    r.new_label_window_open = []() { return call_slot(file_command_hooks().new_label_window_open, "file_command_hooks.new_label_window_open"); };
    r.regenerate_barcode = [](int32_t index) { regenerate_object(g_barcode, index); };
    r.selected_index = []() { return designer::selected_index(); };
    r.show_module_width = [](const std::string& text) {
        call_slot(paint_hooks().show_module_width, "paint_hooks.show_module_width", text);
    };
    r.show_2d_module_size = [](const std::string& text) {
        float size = 0;
        std::from_chars(text.data(), text.data() + text.size(), size);
        designer::services().show_2d_module_size(size);
    };
    r.ask = [](const std::string& text, bool question) {
        return ui::show_message(text, question ? ui::MessageIcon::Question : ui::MessageIcon::Information,
                                question ? ui::MessageButtons::YesNo : ui::MessageButtons::Ok, g_print_window);
    };
    paint_hooks().dot_driver = []() { return g_print_settings.pixel_driver; };
    // The human-readable line of a linear barcode in its multicolour characters' colours.
    paint_hooks().char_colour = [](int object, int position, std::int32_t colour) {
        return render::multicolor_char_colour(object, position, colour);
    };
    setup_links().apply_printer_resolution = [](int mode) { apply_printer_resolution(mode); };

    PrintEngineServices& e = print_engine_services();
    e.remove_header_objects = []() {
        if (header_objects_start() > 0) {
            remove_header_objects();
            draw_all_objects();
        }
    };

    install_statement_watcher();
    PrintEntryServices& p = print_entry_services();
    p.installed_printer_count = []() { return printing::installed_printer_count(); };
    // The data layer counts, prepares and sums the label's sources for a run.
    p.count_all_source_records = []() { count_sources_with_stop(); };
    p.source_count_failures = []() { return data::source_count_failures(); };
    p.count_bound_objects = []() {
        int32_t count = 0;
        data::count_bound_objects(count, true, header_objects_start());
        return count;
    };
    p.find_source_object = [](const std::string& name) { return data::find_source_object(name); };
    p.source_field_position = [](int32_t source, int32_t j) { return data::source_field_position(source, j); };
    print_engine_services().total_print_quantity = []() { return data::total_print_quantity(); };
    p.quantity_source_failure = []() { return data::quantity_source_failure(); };
    print_engine_services().close_source_connections = []() { data::close_source_connections(); };
    install_print_driver_links();
    // A run starts its serial counters; the run's connection cache is the data layer's,
    // and every field value of a run is fetched through it.
    p.prepare_print_run = []() {
        prepare_serial_run();
        data::prepare_print_run();
    };
    run_data_services().fetch_field_value = [](int32_t index, int32_t record) {
        return data::fetch_field_value(index, record, false);
    };
    run_data_services().fetch_quantity_field = [](int32_t, int32_t record) {
        return data::fetch_field_value(0, record, true);
    };
    printer_render_services().fetch_field_value = [](int32_t index, int32_t record) {
        return data::fetch_field_value(index, record, false);
    };
    printer_render_services().header_objects_start = []() { return header_objects_start(); };
    e.serials_committed = []() {
        draw_all_objects();
        // The selected barcode's page shows the start the next job takes.
        const int32_t i = designer::selected_index();
        if (!g_objects.valid_index(i) || !slot_filled(designer::services().load_properties_to_panel, "designer::services.load_properties_to_panel"))
            return;
        const int kind = g_objects[i].shape.kind;
        if (kind == OBJ_BARCODE || kind == OBJ_2D_BARCODE)
            designer::services().load_properties_to_panel(kind);
    };
    print_driver_services().process_events = []() { QCoreApplication::processEvents(); };
    p.open_page_range_window = []() { open_page_range_window(g_print_window); };
    p.open_print_settings_window = []() { open_print_settings_window(g_print_window); };

    PrintWindowLinks& w = print_window_links();
    w.show_help = [](const std::string& page) { ui::open_help_topic(program_folder(), "\\korvell.chm::" + page); };
    w.set_paper_size = [](double width, double height) {
        if (g_page_view != nullptr)
            g_page_view->set_paper_size(static_cast<float>(width), static_cast<float>(height));
    };
    w.printer_dpi = []() { return g_printer_dpi; };
    w.read_setting = [](const std::string& section, const std::string& key, const std::string& fallback) {
        return read_setting(section, key, fallback);
    };
    w.write_setting = [](const std::string& section, const std::string& key, const std::string& value) {
        write_setting(section, key, value);
    };
}

void remove_print_links()
{
    g_print_window = nullptr;
    resolution_services() = ResolutionServices();
    print_entry_services() = PrintEntryServices();
    print_window_links() = PrintWindowLinks();
    print_engine_services().remove_header_objects = nullptr;
    print_engine_services().total_print_quantity = nullptr;
    print_engine_services().close_source_connections = nullptr;
    print_engine_services().serials_committed = nullptr;
    print_engine_services().rewind_serial_object = nullptr;
    print_driver_services() = PrintDriverServices();
    run_data_services() = RunDataServices();
    printer_render_services().fetch_field_value = nullptr;
    printer_render_services().header_objects_start = nullptr;
}

bool run_print_command(int print, int ask_page_range)
{
    auto* editor = main_child<QTextEdit>("文字编辑框");
    if ((editor != nullptr && editor->isVisible()) || !document_open())
        return false;
    start_print_or_preview(print, ask_page_range);
    return true;
}

void run_print_settings_command()
{
    if (!document_open())
        return;
    // The window shows the run's record count: the sources are counted afresh first.
    call_slot(print_entry_services().count_all_source_records, "print_entry_services.count_all_source_records");
    open_print_settings_window(g_print_window);
}

void report_nothing_printed(const std::string& path)
{
    std::fprintf(stderr, "korvell -Print: %s: %s\n", kv::text::quoted_path(path).c_str(),
                 ui_text("没有打印任何标签").c_str());
    std::fflush(stderr);
}

bool print_label_file_from_command_line(const std::string& path)
{
    std::string file = path;
    int32_t is_protected = 0;
    if (g_document.open_label_file(file, is_protected, 0) != 1) {
        report_nothing_printed(path);
        return false;
    }
    g_document_open = true;
    g_label_path = file;
    // The run below merges the header file again and says so when it does not open.
    merge_page_header_file(false);
    apply_printer_resolution(RES_LABEL_LOADED);
    call_slot(print_entry_services().count_all_source_records, "print_entry_services.count_all_source_records");
    g_print_driver.last_job_printed = false;
    // The sources were counted just above: the run takes those counts instead of waiting
    // on a slow source twice. A command-line print opens no settings window to wait in: a
    // layout that does not fit ends the run with its message.
    start_print_or_preview(1, 0, {.sources_counted = true, .settings_window = false});
    if (!g_print_driver.last_job_printed)
        report_nothing_printed(file);
    return g_print_driver.last_job_printed;
}

} // namespace kv
