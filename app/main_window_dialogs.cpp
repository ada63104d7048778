// The main window's small modal windows: settings and feedback.
#include "app/creation_link.h"
#include "app/document_link.h"
#include "app/feedback_window.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/program.h"
#include "app/services.h"
#include "app/settings_window.h"
#include "panels/numbers.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QLineEdit>

namespace kv {

// Both windows are modal locals: exec() blocks until the user closes them, and they are destroyed
// on return. The settings window reports through signals while it is still open, so the designer
// takes over applied values during exec().
void MainWindow::settings_command()
{
    SettingsWindow settings(this);
    // "确认", "置默认值" and OK each give the history its new depth at once.
    connect(&settings, &SettingsWindow::undo_limit_changed, this, [](int limit) { set_undo_limit(limit); });
    // Capturing the local by reference holds because it is also the sender: its connections end
    // when it is destroyed.
    connect(&settings, &SettingsWindow::save_failed, this, [&settings]() {
        ui::show_message(ui_text("设置保存失败！"), ui::MessageIcon::Error, ui::MessageButtons::Ok, &settings);
    });
    connect(&settings, &SettingsWindow::applied, this, [this](const AppSettings& applied) {
        load_startup_settings();
        load_selection_mark_settings();
        // A step of zero or less is refused: with 0 applied, a current step of 5 stays 5 and the
        // box shows 5 again.
        g_nudge_step = applied.nudge_step > 0 ? applied.nudge_step : g_nudge_step;
        if (nudge_box_ != nullptr) {
            const ui::UpdatingControls guard;
            nudge_box_->setText(QString::fromStdString(panels::format_position(g_nudge_step)));
        }
        if (g_page_view != nullptr)
            g_page_view->set_canvas_colour(g_canvas_background);
        draw_all_objects();
    });
    settings.exec();
}

void MainWindow::feedback_command()
{
    FeedbackWindow feedback(this);
    feedback.exec();
}

} // namespace kv
