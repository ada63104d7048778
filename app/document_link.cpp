#include "app/document_link.h"

#include "app/globals.h"
#include "app/page_view.h"
#include "app/services.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"

namespace kv {

DesignerPasses& designer_passes()
{
    static DesignerPasses passes;
    return passes;
}

void draw_all_objects()
{
    if (designer_passes().draw_all_objects) {
        designer_passes().draw_all_objects();
        return;
    }
    if (g_back_buffer == nullptr || g_main_canvas == nullptr || g_page_view == nullptr)
        return;
    g_back_buffer->clear();
    if (document_open())
        g_page_view->draw_page();
    g_main_canvas->copy_from(*g_back_buffer);
    if (g_work_canvas2 != nullptr)
        g_work_canvas2->copy_from(*g_back_buffer);
    g_main_canvas->present();
}

void push_undo_snapshot()
{
    if (designer_passes().push_undo_snapshot)
        designer_passes().push_undo_snapshot();
    else
        g_modified = true;
}

bool save_open_label(QWidget* parent)
{
    if (designer_passes().save_label)
        return designer_passes().save_label(parent);
    ui::show_message(ui_text("标签保存功能尚未安装，标签未保存！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok,
                     parent);
    return false;
}

void open_default_label()
{
    reset_document_globals();
    g_page_setup.width = 80.0f;
    g_page_setup.height = 50.0f;
    g_page_setup.colour = 0xFFFFFF;
    g_page_setup.pattern = HATCH_NONE;
    g_page_setup.pattern_colour = COLOUR_NONE;
    g_document_open = true;
    g_modified = false;
}

void forget_open_label()
{
    if (designer_passes().empty_designer)
        designer_passes().empty_designer();
    reset_document_globals();
}

} // namespace kv
