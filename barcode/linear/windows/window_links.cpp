#include "barcode/linear/windows/window_links.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QWidget>

namespace kv {

namespace {

int default_selected_index()
{
    return slot_filled(document_hooks().current_view, "document_hooks.current_view") ? document_hooks().current_view().selected_index : 0;
}

void default_type_changed(const std::string& data)
{
    const LinearWindowLinks& links = linear_window_links();
    const int index = links.selected_index();
    LabelObject* object = g_objects.find(index);
    if (object == nullptr || object->shape.kind != OBJ_BARCODE)
        return;
    if (auto* list = qobject_cast<QComboBox*>(find_main_control("条码类型组合框")))
        object->shape.barcode.type = list->currentData().toInt();
    object->shape.barcode.data = data;
    if (auto* check = qobject_cast<QAbstractButton*>(find_main_control("条码自校验选择框")))
        object->shape.barcode.options.check_digit = check->isChecked();
    g_modified = true;
    call_slot(links.regenerate_object, "linear_window_links.regenerate_object", index);
    shell_draw_all_objects();
    push_undo_snapshot();
    shell_show_selection_size();
}

LinearWindowLinks make_defaults()
{
    LinearWindowLinks l;
    l.selected_index = default_selected_index;
    l.on_barcode_type_changed = default_type_changed;
    return l;
}

} // namespace

LinearWindowLinks& linear_window_links()
{
    static LinearWindowLinks links = make_defaults();
    return links;
}

void reset_linear_window_links()
{
    linear_window_links() = make_defaults();
}

QWidget* find_main_control(const char* name)
{
    const QString wanted = QString::fromUtf8(name);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == wanted)
            return top;
        if (auto* w = top->findChild<QWidget*>(wanted))
            return w;
    }
    return nullptr;
}

} // namespace kv
