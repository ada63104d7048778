#include "app/services.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>

namespace kv {

// Until the settings file and the translation database are wired in, captions stay in
// Simplified Chinese and every setting reads its default.

std::string ui_text(const std::string& text) { return text; }

void translate_captions(QWidget*) {}

int current_ui_language() { return 0; }

std::string setting_text(const std::string&, const std::string&, const std::string& default_value)
{
    return default_value;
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

bool write_setting(const std::string&, const std::string&, const std::string&) { return false; }

std::string program_folder()
{
    if (const char* dir = std::getenv("KORVELL_PROGRAM_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath().toStdString();
    return ".";
}

} // namespace kv
