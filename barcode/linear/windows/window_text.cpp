#include "barcode/linear/windows/window_text.h"

#include "barcode/linear/windows/window_links.h"
#include "document/globals.h"

#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QLabel>

#include <string_view>

namespace kv {

std::string translate_fixed_message(const std::string& message)
{
    // Messages built from a fixed head, a value and sometimes a fixed tail.
    static const char* const heads[] = {"条码数目错误！应该是 ", "条码字符长度输入错误！应为 ", "条码长度应该是",
                                        "条码字符是"};
    static const char* const tails[] = {" 个条码数字！", " 之间。"};
    for (const char* head : heads) {
        const std::string_view h(head);
        if (message.compare(0, h.size(), h) != 0)
            continue;
        std::string rest = message.substr(h.size());
        std::string tail;
        for (const char* t : tails) {
            const std::string_view tv(t);
            if (rest.size() >= tv.size() && rest.compare(rest.size() - tv.size(), tv.size(), tv) == 0) {
                tail = text::ui_text(std::string(tv));
                rest.erase(rest.size() - tv.size());
                break;
            }
        }
        return text::ui_text(std::string(h)) + rest + tail;
    }
    return text::ui_text(message);
}

void show_linear_message(const std::string& translated_text, int icon, QWidget* parent)
{
    const ui::MessageIcon i = icon == 1   ? ui::MessageIcon::Error
                              : icon == 2 ? ui::MessageIcon::Warning
                                          : ui::MessageIcon::Information;
    ui::show_message(translated_text, i, ui::MessageButtons::Ok, parent);
}

LabelObject* selected_barcode()
{
    LabelObject* o = g_objects.find(linear_window_links().selected_index());
    return o != nullptr && o->shape.kind == OBJ_BARCODE ? o : nullptr;
}

QLabel* window_label(QWidget* parent, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, 20);
    return l;
}

} // namespace kv
