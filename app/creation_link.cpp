/*
 * Connects the designer and the renderer to the window's widgets by filling the shared
 * render::g_view and designer::services() with canvas pointers and callbacks. Designer code can
 * then redraw, move the in-place editor or ask for a picture without knowing the widgets.
 * link_creation installs the hooks and the layer list, and unlink_creation drops the canvases, the
 * selection mark hook and the layer list. Selection mark settings are loaded during linking and
 * can be reloaded on their own.
 */
#include "app/creation_link.h"

#include "app/document_link.h"
#include "app/globals.h"
#include "app/page_view.h"
#include "app/services.h"
#include "app/settings.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_combo.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "render/env.h"
#include "vardata/text_eval.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace kv {

namespace {

// Owned here, while the designer receives only a raw pointer through set_layer_list.
std::unique_ptr<designer::ComboLayerList> g_layer_combo;

const char* const kPictureFilter =
    "所有图片文件(*.bmp;*.jpg;*.gif;*.png;*.kvm)|*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.kvm|BMP位图|*.bmp|JPG图片|*.jpg;*."
    "jpeg|GIF图片|*.gif|PNG图片|*.png|Korvell图片|*.kvm|";

} // namespace

void link_creation(const CreationControls& c)
{
    // g_page_view is read at call time, so the hook follows a page view that is created or removed
    // later; without one the origin is a default PointF.
    render::g_view.scroll_origin = [] { return g_page_view != nullptr ? g_page_view->get_scroll_origin() : PointF{}; };

    render::g_view.main_canvas = c.main_canvas != nullptr ? &c.main_canvas->canvas() : nullptr;
    render::g_view.back_buffer = c.back_buffer != nullptr ? &c.back_buffer->canvas() : nullptr;
    render::g_view.work_canvas2 = c.work_canvas != nullptr ? &c.work_canvas->canvas() : nullptr;

    designer::DesignerServices& s = designer::services();
    s.variant_text_canvas = c.variant_text_canvas != nullptr ? &c.variant_text_canvas->canvas() : nullptr;
    // The lambdas below capture these pointers by value and so don't depend on c after this
    // function returns. The widgets themselves must outlive any call through the hooks.
    ui::CanvasControl* main = c.main_canvas;
    QTextEdit* editor = c.text_editor;
    QWidget* window = c.window;
    s.present_main_canvas = [main] {
        if (main != nullptr)
            main->present();
    };
    s.redraw = [] { draw_all_objects(); };
    s.refresh_text_object = [](int32_t index) { vardata::refresh_text_object(index, false); };
    s.measure_text_from_font = [](int32_t index) { vardata::refresh_text_object(index, true); };
    s.label_open = [] { return document_open(); };
    // With no main canvas the answer is true, so its absence doesn't block an operation that asks.
    s.canvas_enabled = [main] { return main == nullptr || main->isEnabled(); };
    // This and the next three callbacks are optional: an empty one leaves the service's present
    // value in place instead of overwriting it.
    if (c.select_pointer_tool)
        s.select_pointer_tool = c.select_pointer_tool;
    if (c.set_cursor)
        s.set_cursor = c.set_cursor;
    if (c.restore_tool_cursor)
        s.restore_tool_cursor = c.restore_tool_cursor;
    if (c.show_page_properties)
        s.show_page_properties = c.show_page_properties;
    s.focus_main_canvas = [main] {
        if (main != nullptr)
            main->setFocus();
    };
    s.clear_position_boxes = [window] {
        if (window == nullptr)
            return;
        // The boxes are looked up by object name on each call, and one that isn't found is
        // skipped.
        for (const char* name : {"状左边框", "状顶边框"})
            if (auto* box = window->findChild<QLineEdit*>(QString::fromUtf8(name)))
                box->setText("0.00 mm");
    };
    render::g_view.draw_selection_marks = [](int32_t index) { designer::paint_selection_marks(index); };
    load_selection_mark_settings();
    s.choose_picture_file = [window](const std::string& folder) -> std::optional<std::string> {
        ui::FileDialogRequest r;
        r.object_name = "图片对话框";
        r.filter = ui::translate_filter(kPictureFilter);
        r.folder = folder;
        const ui::FileDialogResult result = ui::run_file_dialog(r, window);
        // Cancelling gives nullopt, which the caller can tell apart from a chosen path.
        if (!result.accepted)
            return std::nullopt;
        return result.path;
    };
    if (editor != nullptr) {
        s.place_inplace_editor = [editor](float x1, float y1, float x2, float y2) {
            // Both corners go from label to canvas coordinates, lose their fraction towards zero
            // (12.9 becomes 12) and are then turned into pixels. Width and height are taken from
            // the converted corners.
            const PointF a = designer::g_canvas.label_to_canvas({x1, y1});
            const PointF b = designer::g_canvas.label_to_canvas({x2, y2});
            const int left = gdi::label_to_pixels_x(static_cast<int>(std::trunc(a.x)));
            const int top = gdi::label_to_pixels_y(static_cast<int>(std::trunc(a.y)));
            const int right = gdi::label_to_pixels_x(static_cast<int>(std::trunc(b.x)));
            const int bottom = gdi::label_to_pixels_y(static_cast<int>(std::trunc(b.y)));
            // At least 8 pixels each way keeps a tiny or reversed rectangle usable: left 100 and
            // right 103 give a width of 8, not 3.
            editor->setGeometry(left, top, std::max(right - left, 8), std::max(bottom - top, 8));
        };
        s.reset_inplace_editor = [editor] {
            editor->clear();
            editor->show();
            editor->setFocus();
        };
        s.hide_inplace_editor = [editor] { editor->hide(); };
        s.inplace_editor_visible = [editor] { return editor->isVisible(); };
        s.inplace_editor_extent = [editor] {
            int lines = 0;
            // Counts lines as wrapped on screen, not paragraphs. A block with no layout or no
            // laid-out lines counts as one, so blocks of 2, 0 and 1 lines give 4.
            for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next())
                lines += b.layout() != nullptr && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
            return std::pair<int, int>(lines, editor->height());
        };
        s.inplace_editor_text = [editor] { return editor->toPlainText().toStdString(); };
        s.focus_inplace_editor = [editor] { editor->setFocus(); };
    }
    if (c.layer_combo != nullptr) {
        g_layer_combo = std::make_unique<designer::ComboLayerList>(c.layer_combo);
        designer::set_layer_list(g_layer_combo.get());
        // activated fires on the user's choice, not when code changes the index, so refilling the
        // combo doesn't select a layer. With the combo as context object, the connection ends when
        // it is destroyed.
        QObject::connect(c.layer_combo, &QComboBox::activated, c.layer_combo,
                         [](int position) { designer::g_canvas.choose_layer_entry(position); });
    }
}

void load_selection_mark_settings()
{
    designer::assistance_line_style() = assistance_line_style_setting();
    designer::assistance_line_colour() = static_cast<std::int32_t>(assistance_line_colour_setting());
}

void unlink_creation()
{
    render::g_view.draw_selection_marks = nullptr;
    // The designer must let go of the list before the next line destroys it, or it would keep a
    // dangling pointer.
    designer::set_layer_list(nullptr);
    g_layer_combo.reset();
    designer::reset_designer_state();
    // Cleared so that the renderer keeps no pointers to canvases belonging to the window's
    // controls.
    render::g_view.main_canvas = render::g_view.back_buffer = render::g_view.work_canvas2 = nullptr;
}

} // namespace kv
