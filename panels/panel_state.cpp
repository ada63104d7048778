/*
 * Holds what the property panels share: a replaceable set of window services and a cache of
 * controls by name over one root widget. Handlers find their controls here, take the current
 * object through a filter for hidden and locked ones, and end a change with redraw, undo snapshot
 * and focus, in that order.
 */
#include "panels/panel_state.h"

#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"

#include <QWidget>

namespace kv::panels {

namespace {

PanelServices default_panel_services()
{
    // Until the window replaces these, a question counts as No, messages vanish and a page store
    // reports 0, nothing stored.
    PanelServices s;
    s.focus_main_canvas = [] {};
    s.update_page_setup = [](float, int, float, int, int, int, int32_t, int, int32_t, int, int32_t, int) { return 0; };
    s.label_open = [] { return g_document_open; };
    s.show_message = [](const std::string&, ui::MessageIcon) {};
    s.ask_yes_no = [](const std::string&) { return false; };
    s.store_nudge_step = [](float) { return true; };
    s.picture_link_setting = [] { return false; };
    return s;
}

QPointer<QWidget> g_root;
QHash<QString, QPointer<QObject>> g_controls;

} // namespace

PanelServices& panel_services()
{
    static PanelServices s = default_panel_services();
    return s;
}

void reset_panel_services() { panel_services() = default_panel_services(); }

// A lock with an empty password does not count, so such an object still passes
// editable_current_object.
bool password_locked(const LabelObject& object) { return object.is_locked && !object.lock_password.empty(); }

LabelObject* current_object() { return g_objects.find(designer::selected_index()); }

LabelObject* editable_current_object()
{
    LabelObject* o = current_object();
    if (o == nullptr || o->is_hidden || password_locked(*o))
        return nullptr;
    return o;
}

void set_panel_root(QWidget* root) { g_root = root; }

void register_control(QObject* control)
{
    if (control != nullptr && !control->objectName().isEmpty())
        g_controls.insert(control->objectName(), control);
}

QObject* find_control(const QString& name)
{
    auto it = g_controls.find(name);
    // A QPointer turns null once its control is destroyed, so a stale entry falls through to a new
    // search and is overwritten. Misses are not cached, so a control created later can still be
    // found.
    if (it != g_controls.end() && !it->isNull())
        return it->data();
    if (g_root.isNull())
        return nullptr;
    QObject* found = g_root->findChild<QObject*>(name);
    if (found != nullptr)
        g_controls.insert(name, found);
    return found;
}

void clear_controls()
{
    g_controls.clear();
    g_root.clear();
}

void finish_change()
{
    shell_draw_all_objects();
    push_undo_snapshot();
    panel_services().focus_main_canvas();
}

} // namespace kv::panels
