#include "app/services.h"

#include "platform/ui/ui_state.h"

namespace kv {

std::string ui_text(const std::string& text) { return translate_ui_text(std::string_view(text)); }

void translate_captions(QWidget* window)
{
    if (window == nullptr)
        return;
    const ui::UpdatingControls guard;
    translate_window(window);
}

} // namespace kv
