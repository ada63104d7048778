#pragma once
// What the property panels share: the services of the window around them and the controls
// by name. The flags they share with the main window are the designer's globals.

#include "document/records.h"
#include "platform/ui/messages.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kv::panels {

struct PanelServices {
    std::function<void()> focus_main_canvas;
    // The label page's store (width, height, shape, colour, pattern, pattern colour; each
    // with its given flag); 1 when something was stored.
    std::function<int(float, int, float, int, int, int, int32_t, int, int32_t, int, int32_t, int)> update_page_setup;
    std::function<bool()> label_open;
    std::function<void(const std::string& text, ui::MessageIcon icon)> show_message;
    // A question with Yes and No; true for Yes.
    std::function<bool(const std::string& question)> ask_yes_no;
    std::function<bool(float step)> store_nudge_step;  // [Move_mm] Default
    std::function<bool()> picture_link_setting;        // [Pic] read is not "0"
};
PanelServices& panel_services();
void reset_panel_services();

// An object locked with a password takes no change from any path and shows page "无".
bool password_locked(const LabelObject& object);
// The current object for an apply: there, not hidden and not locked with a password.
LabelObject* editable_current_object();
// The current object as the index names it, or null.
LabelObject* current_object();

// Controls of the property area by object name. Every control the panels make or use is
// registered when the area is built; lookups fall back to the window's children.
void set_panel_root(QWidget* root);
void register_control(QObject* control);
QObject* find_control(const QString& name);
template <typename T>
T* ctl(const char* name)
{
    return qobject_cast<T*>(find_control(QString::fromUtf8(name)));
}
void clear_controls();

// The end of every accepted change: redraw, one undo step, the focus on the main canvas.
void finish_change();

// The panel side of the designer: what the canvas calls when the current object changes,
// when a drawing starts and when a template is built.
void load_properties_to_panel(int kind);
void reset_property_panel(int kind);
int build_new_object_record(int kind);

} // namespace kv::panels
