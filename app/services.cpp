#include "app/services.h"

#include "platform/ui/ui_state.h"

#include <QString>

namespace kv {

std::string ui_text(const std::string& text) { return translate_ui_text(std::string_view(text)); }

void translate_captions(QWidget* window)
{
    if (window == nullptr)
        return;
    const ui::UpdatingControls guard;
    translate_window(window);
}

std::string setting_text(const std::string& section, const std::string& key, const std::string& default_value)
{
    return read_setting(section, key, default_value);
}

int setting_int(const std::string& section, const std::string& key, int default_value)
{
    const std::string text = setting_text(section, key, std::to_string(default_value));
    bool ok = false;
    const int value = QString::fromStdString(text).trimmed().toInt(&ok);
    return ok ? value : default_value;
}

double setting_number(const std::string& section, const std::string& key, double default_value)
{
    const std::string text = setting_text(section, key, std::to_string(default_value));
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    return ok ? value : default_value;
}

} // namespace kv
