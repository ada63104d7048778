#include "app/document_link.h"

#include "app/globals.h"
#include "app/page_view.h"
#include "app/services.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"

namespace kv {

namespace {
struct OpenLabel {
    bool open = false;
    bool modified = false;
    std::string path;
    PageLook page;
    float paper_width = 0.0f;
    float paper_height = 0.0f;
};

OpenLabel& label()
{
    static OpenLabel instance;
    return instance;
}
} // namespace

bool document_open() { return label().open; }
void set_document_open(bool open) { label().open = open; }
bool document_modified() { return label().modified; }
void set_document_modified(bool modified) { label().modified = modified; }
std::string document_path() { return label().path; }
PageLook& page_look() { return label().page; }
float paper_width_mm() { return label().paper_width; }
float paper_height_mm() { return label().paper_height; }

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
        set_document_modified(true);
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
    OpenLabel& l = label();
    l = OpenLabel{};
    l.open = true;
    l.page.width = 80.0f;
    l.page.height = 50.0f;
}

void forget_open_label()
{
    if (designer_passes().empty_designer)
        designer_passes().empty_designer();
    OpenLabel& l = label();
    l.open = false;
    l.modified = false;
    l.path.clear();
}

} // namespace kv
