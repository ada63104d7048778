#include "app/program.h"
#include "app/print_link.h"

#include "app/command_line.h"
#include "app/document_link.h"
#include "app/file_hooks.h"
#include "document/file_commands.h"
#include "document/label_document.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/modal_drop.h"
#include "app/page_view.h"
#include "app/palette.h"
#include "app/program_password.h"
#include "app/services.h"
#include "app/settings.h"
#include "platform/text/ui_text.h"
#include "setup/new_label_window.h"
#include "app/splash_window.h"
#include "app/tooltip.h"
#include "designer/designer_canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/input_window.h"
#include "panels/numbers.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "vardata/windows/batch_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace kv {

namespace {

QPointer<SplashWindow> g_splash;

// Catches what escapes an event handler, so the user can still save the label.
class KorvellApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            handle_runtime_error(e.what());
        } catch (...) {
            handle_runtime_error("unknown error");
        }
        return false;
    }
};

void finalise_at_exit()
{
    release_instance_lock();
    finalise_program();
}

} // namespace

void load_startup_settings()
{
    g_canvas_background = canvas_background_setting();
    g_field_display_mode = field_display_mode_setting();
    g_mark_line_style = mark_line_style_setting();
    g_mark_line_colour = mark_line_colour_setting();
    g_edit_after_draw = edit_after_draw_setting();
    g_clear_clipboard = clear_clipboard_setting();
}

void load_designer_defaults(MainWindow* window)
{
    const float step = nudge_step_setting();
    g_nudge_step = std::isfinite(step) && step > 0 ? step : 100.0f;
    if (window != nullptr) {
        if (auto* box = window->findChild<QLineEdit*>("微调框")) {
            const ui::UpdatingControls guard;
            box->setText(QString::fromStdString(panels::format_position(g_nudge_step)));
        }
        fill_colour_palette(window->canvas("颜色画板2"));
        add_designer_tooltips(window);
    } else {
        fill_colour_palette(nullptr);
    }
    g_printer_dpi = 0;
}

void on_main_window_destroyed() { destroy_tooltips(); }

void load_view_settings(MainWindow* window)
{
    set_undo_limit(undo_depth_setting() + 1);
    if (window != nullptr)
        window->fill_font_combos();
}

void handle_runtime_error(const std::string& what)
{
    if (!document_open()) {
        ui::show_message(ui_text("程序运行出错：") + what, ui::MessageIcon::Error, ui::MessageButtons::Ok, g_main_window);
        return;
    }
    const int answer = ui::show_message(ui_text("程序运行出错：") + what + "\n" + ui_text("是否先保存标签？"),
                                        ui::MessageIcon::Error, ui::MessageButtons::YesNo, g_main_window);
    if (answer != ui::ANSWER_YES)
        return;
    std::string attempted;
    const std::string copy = save_recovery_copy(&attempted);
    const std::string failed = attempted.empty() ? ui_text("文件保存失败！")
                                                 : save_failure_message(g_document.last_save_error, attempted);
    ui::show_message(copy.empty() ? failed : ui_text("标签已另存为：") + copy,
                     copy.empty() ? ui::MessageIcon::Error : ui::MessageIcon::Information, ui::MessageButtons::Ok,
                     g_main_window);
}

bool unlock_program(MainWindow* window)
{
    if (!program_password_required())
        return true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string password;
        if (ui::ask_text(ui_text("请输入程序密码："), ui_text("程序密码"), "", password, ui::INPUT_PASSWORD, window) == 0)
            break;
        if (check_program_password(password)) {
            g_program_locked = 0;
            return true;
        }
        ui::show_message(ui_text("密码错误！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, window);
    }
    g_program_locked = 1;
    return false;
}

namespace {

// The start-up's new-label window, once start-up has finished. The picture library fill
// at its end lets queued calls run between its thumbnails while it holds the
// updating-controls mark; a window opened there would keep that mark for its whole life,
// and none of its boxes would recompute its layout.
void offer_new_label_window(MainWindow* window, int delay_ms = 0)
{
    QTimer::singleShot(delay_ms, window, [window]() {
        // Asked again a little later, so that waiting does not keep the event loop spinning.
        if (g_startup_done == 0 || ui::g_updating_controls != 0 || ui::g_busy != 0) {
            offer_new_label_window(window, 20);
            return;
        }
        if (document_open() && !g_modified)
            file_command_hooks().open_new_label_window();
    });
}

} // namespace

void on_main_window_created(MainWindow* window)
{
    if (text::edition_language() != 0) {
        const ui::UpdatingControls guard;
        translate_captions(window);
        // The recent files' menu items are file names: shown again as the settings hold them.
        load_recent_files();
    }
    if (g_splash)
        g_splash->deleteLater();
    load_designer_defaults(window);
    accept_drops_under_new_label_window(window);

    // The password comes before the command line, so no argument gets around the lock.
    const StartRequest request = parse_command_line(g_command_line);
    if (!unlock_program(window)) {
        if (request.action == StartAction::PrintLabel)
            report_nothing_printed(request.path);
        QTimer::singleShot(0, qApp, []() { QCoreApplication::exit(1); });
        return;
    }

    switch (request.action) {
    case StartAction::PrintLabel: {
        const bool printed = print_label_file_from_command_line(request.path);
        QTimer::singleShot(0, qApp, [printed]() { QCoreApplication::exit(printed ? 0 : 1); });
        return;
    }
    case StartAction::OpenBatch:
        load_view_settings(window);
        new_label_from_defaults();
        g_pending_batch_file = request.path;
        window->showMaximized();
        // The window takes the file and the name is emptied once used; start-up then ends as usual.
        QTimer::singleShot(0, window, [w = QPointer<MainWindow>(window)]() {
            const std::string path = g_pending_batch_file;
            g_pending_batch_file.clear();
            if (w)
                vardata::open_batch_window(w, path);
        });
        break;
    case StartAction::OpenLabel:
        load_view_settings(window);
        window->showMaximized();
        // Opened whatever the case of its extension (the parser accepted it), by its full path.
        open_dropped_label(QFileInfo(QString::fromStdString(request.path)).absoluteFilePath().toStdString());
        // A file that could not be read leaves the designer with a new label.
        if (!document_open())
            new_label_from_defaults();
        break;
    case StartAction::Normal:
        load_view_settings(window);
        window->showMaximized();
        // A label of the stored defaults is there at once; unless the user turned it
        // off, the new-label window then opens over it.
        new_label_from_defaults();
        if (g_offer_new_label_at_start && read_setting("Open", "newfiles", "0") == "0")
            offer_new_label_window(window);
        break;
    }
    window->show_page_properties();
    designer::g_canvas.fill_layer_combo();
    designer::g_canvas.select_shown_in_layer_combo();
    designer::g_canvas.sync_panel_with_current();
    window->update_title();
    if (g_page_view != nullptr)
        g_page_view->refresh_view();
    window->show_zoom();
    window->fill_picture_library();
    g_startup_done = 1;
}

bool g_offer_new_label_at_start = false;

MainWindow* open_main_window()
{
    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    on_main_window_created(window);
    return window;
}

namespace {

bool started_to_print(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parse_command_line(arguments).action == StartAction::PrintLabel;
}

bool environment_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A "-Print" run from a script: with no display it still prints (printing needs none),
// and every message also goes to standard error. Nobody watches a run without a screen,
// so its boxes are answered at once instead of waiting for a click.
void prepare_command_line_print()
{
    if (!environment_set("QT_QPA_PLATFORM") && !environment_set("DISPLAY") && !environment_set("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void watch_command_line_print()
{
    ui::set_messages_to_stderr(true);
    const QString platform = QGuiApplication::platformName();
    if (platform == "offscreen" || platform == "minimal")
        ui::set_unattended(true);
}

} // namespace

int program_entry(int argc, char** argv)
{
    const bool printing = started_to_print(argc, argv);
    if (printing)
        prepare_command_line_print();
    KorvellApplication app(argc, argv);
    if (printing)
        watch_command_line_print();
    app.setApplicationName("korvell");
    initialise_globals();
    std::atexit(finalise_at_exit);
    g_program_folder = program_folder();
    g_command_line.clear();
    for (int i = 1; i < argc; ++i)
        g_command_line.emplace_back(argv[i]);
    load_startup_settings();
    g_offer_new_label_at_start = true;

    auto* splash = new SplashWindow;
    splash->set_printing_from_command_line(printing);
    g_splash = splash;
    if (!splash->start([]() { open_main_window(); })) {
        delete splash;
        // A refused "-Print" printed nothing: the script that asked must see it failed.
        if (printing)
            report_nothing_printed(parse_command_line(g_command_line).path);
        finalise_at_exit();
        return printing ? 1 : 0;
    }
    const int rc = app.exec();
    delete g_splash.data();
    delete g_main_window.data();
    finalise_at_exit();
    return rc;
}

} // namespace kv
