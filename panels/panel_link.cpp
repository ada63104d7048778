/*
 * Ties the main window to the property panels: it builds them, passes a typed size into their
 * boxes, opens the editor that suits an object kind and finally drops the control lookups.
 * attach_panels has to run first, because controls are then reached by name through the root it
 * sets; detach_panels empties that lookup again.
 */
#include "panels/panel_link.h"

#include "barcode/linear/windows/barcode_char_input_window.h"

#include "panels/font_window.h"
#include "panels/linear_page.h"
#include "panels/page_2d.h"
#include "panels/pages.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "designer/designer_state.h"
#include "designer/panel_defaults.h"
#include "document/globals.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace kv::panels {

void attach_panels(QWidget* window, QTabWidget* pages, QWidget* size_group)
{
    // The root is set before the builders run, so a name not yet registered can already be found
    // among the window's children.
    set_panel_root(window);
    if (size_group != nullptr)
        build_size_group(size_group);
    build_pages(window, pages);
}

void write_size_boxes(const std::string& width, const std::string& height)
{
    const ui::UpdatingControls guard;
    if (auto* w = ctl<QLineEdit>("属性_总宽框"))
        w->setText(QString::fromStdString(width));
    if (auto* h = ctl<QLineEdit>("属性_总高框"))
        h->setText(QString::fromStdString(height));
}

void open_object_editor(int kind)
{
    if (kind == OBJ_TEXT) {
        open_font_properties_window();
        return;
    }
    if (kind == OBJ_BARCODE) {
        const LabelObject* o = editable_current_object();
        if (o != nullptr && o->shape.kind == OBJ_BARCODE)
            open_barcode_input_window(shell_main_window());
        return;
    }
    if (kind == OBJ_2D_BARCODE) {
        open_2d_input_window();
        return;
    }
    if (kind != OBJ_PARAGRAPH)
        return;
    const LabelObject* o = editable_current_object();
    auto* e = ctl<QTextEdit>("文字编辑框");
    if (o == nullptr || e == nullptr)
        return;
    // The earlier value is put back at the end, so a caller that was already suppressing growth
    // still does so afterwards.
    const int kept = g_suppress_editor_growth;
    g_suppress_editor_growth = 1;
    g_property_panel.place_inplace_editor(o->shape.corners[0].x, o->shape.corners[0].y, o->shape.corners[1].x,
                                          o->shape.corners[1].y, true);
    shell_draw_all_objects();
    e->show();
    g_property_panel.sync_text_toolbars();
    e->setFocus();
    g_suppress_editor_growth = kept;
}

void localise_panels()
{
    auto* sizes = ctl<QComboBox>("字号组合框");
    // The count of 38 also makes this run once: the loop below leaves 23 entries, so a second call
    // returns here.
    if (sizes == nullptr || text::edition_language() == 0 || sizes->count() != 38)
        return;
    for (int i = 0; i < 15; ++i)
        sizes->removeItem(sizes->count() - 1);
    sizes->setCurrentIndex(8);
}

void detach_panels() { clear_controls(); }

} // namespace kv::panels
