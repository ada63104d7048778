#include "setup/template_preview.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/text/numbers.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "print/engine/print_engine.h"
#include "render/renderers.h"
#include "render/ui_text.h"

#include <QLabel>
#include <QPixmap>

namespace kv {

std::string template_info_text()
{
    const int32_t quantity = g_print_settings.label_quantity == 0 ? 1 : g_print_settings.label_quantity;
    return text::ui_text("标签尺寸: ") + text::two_decimals(g_page_setup.width) + "mm × " +
           text::two_decimals(g_page_setup.height) + "mm\r\n" + text::ui_text("纸张尺寸: ") +
           text::two_decimals(g_print_settings.paper_width) + "mm × " + text::two_decimals(g_print_settings.paper_height) +
           "mm\r\n" + text::ui_text("打印数量: ") + std::to_string(quantity);
}

namespace {

void show_protected(QLabel* canvas)
{
    const int w = std::max(1, canvas->width());
    const int h = std::max(1, canvas->height());
    gdi::ImageCanvas picture(w, h, kTemplatePreviewColour);
    picture.set_text_antialias(true);
    gdi::Font font;
    font.face = render::ui_font_face("宋体");
    font.height = 9;
    picture.set_font(font);
    picture.set_text_colour(0x0000FF);
    picture.set_text_background(gdi::kNoColour);
    const std::string text = text::ui_text("加密标签！");
    const gdi::Size size = picture.text_extent(text);
    picture.text_out((w - size.cx) / 2, (h - size.cy) / 2, text);
    canvas->setPixmap(QPixmap::fromImage(picture.image()));
}

} // namespace

int preview_template_file(std::string path, QLabel* canvas, QLabel* info)
{
    // The reader installs what it reads into the open label's records; they are
    // put back whatever happens, with the view (zoom included) and the flags. The
    // preview renderer draws at real size whatever zoom the template was saved with.
    const LabelContent saved = capture_open_label();
    const bool modified = g_modified;
    const bool document_open = g_document_open;
    int32_t is_protected = 0;
    const int32_t result = g_document.open_label_file(path, is_protected, 1);
    if (result == 1) {
        if (is_protected) {
            if (canvas != nullptr)
                show_protected(canvas);
        } else if (canvas != nullptr) {
            gdi::ImageCanvas work;
            work.set_text_antialias(true); // shown on the screen only
            QImage picture = render::render_label_preview(work);
            // A label larger than the canvas is shrunk to it: centred at its real size it
            // would lose both of its sides.
            const QSize room = canvas->size();
            if (!picture.isNull() && !room.isEmpty() &&
                (picture.width() > room.width() || picture.height() > room.height()))
                picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            canvas->setPixmap(QPixmap::fromImage(picture));
        }
        if (info != nullptr)
            info->setText(QString::fromStdString(template_info_text()));
    }
    install_open_label(saved);
    g_modified = modified;
    g_document_open = document_open;
    return result;
}

} // namespace kv
