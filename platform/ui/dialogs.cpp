#include "platform/ui/dialogs.h"

#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace kv::ui {

namespace {
FileDialogHook& file_hook()
{
    static FileDialogHook instance;
    return instance;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto pos = text.find(sep, start);
        parts.push_back(text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return parts;
}

std::string trimmed(const std::string& text)
{
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string extension_of_pattern(const std::string& pattern)
{
    // Only "*.ext" with a plain extension names one.
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
        return {};
    std::string ext = pattern.substr(2);
    if (ext.find_first_of("*?[]") != std::string::npos)
        return {};
    return ext;
}
} // namespace

std::string translate_filter(const std::string& filter)
{
    const std::string whole = text::ui_text(filter);
    if (whole != filter)
        return whole;
    std::vector<std::string> parts = split(filter, '|');
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '|';
        out += i % 2 == 0 && !parts[i].empty() ? text::ui_text(parts[i]) : parts[i];
    }
    return out;
}

std::vector<FileFilter> parse_file_filter(const std::string& filter)
{
    std::vector<FileFilter> entries;
    if (filter.empty())
        return entries;
    const auto parts = split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter entry;
        entry.description = trimmed(parts[i]);
        for (const auto& p : split(parts[i + 1], ';')) {
            auto pattern = trimmed(p);
            if (!pattern.empty())
                entry.patterns.push_back(pattern);
        }
        if (!entry.patterns.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::string to_qt_filter(const std::string& filter)
{
    std::string out;
    for (const auto& entry : parse_file_filter(filter)) {
        if (!out.empty())
            out += ";;";
        out += entry.description;
        out += " (";
        for (std::size_t i = 0; i < entry.patterns.size(); ++i) {
            if (i != 0)
                out += ' ';
            out += entry.patterns[i];
        }
        out += ')';
    }
    return out;
}

std::string complete_extension(const std::string& path, const std::string& filter, int filter_index,
                               const std::string& default_extension)
{
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).suffix().isEmpty())
        return path;
    const auto entries = parse_file_filter(filter);
    std::string ext;
    if (filter_index >= 1 && filter_index <= static_cast<int>(entries.size()))
        ext = extension_of_pattern(entries[filter_index - 1].patterns.front());
    if (ext.empty() && !default_extension.empty())
        ext = trimmed(split(default_extension, ';').front());
    if (ext.empty())
        return path;
    return path + "." + ext;
}

FileDialogResult run_file_dialog(const FileDialogRequest& request, QWidget* parent)
{
    if (file_hook())
        return file_hook()(request);

    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.folder));
    dialog.setObjectName(QString::fromStdString(request.object_name));
    const QString qt_filter = QString::fromStdString(to_qt_filter(request.filter));
    const QStringList filters = qt_filter.split(";;", Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    if (request.filter_index >= 1 && request.filter_index <= filters.size())
        dialog.selectNameFilter(filters[request.filter_index - 1]);
    if (request.save_mode) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.file_name.empty())
        dialog.selectFile(QString::fromStdString(request.file_name));

    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filter_index < 1)
        result.filter_index = 1;
    result.path = dialog.selectedFiles().front().toStdString();
    if (request.save_mode)
        result.path = complete_extension(result.path, request.filter, result.filter_index, request.default_extension);
    return result;
}

bool choose_colour(std::uint32_t& colour, QWidget* parent)
{
    const QColor start(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, parent);
    if (!chosen.isValid())
        return false;
    colour = static_cast<std::uint32_t>(chosen.red()) | (static_cast<std::uint32_t>(chosen.green()) << 8) |
             (static_cast<std::uint32_t>(chosen.blue()) << 16);
    return true;
}

bool choose_folder(const std::string& title, std::string& folder, QWidget* parent)
{
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QString::fromStdString(title), QString::fromStdString(folder));
    if (chosen.isEmpty())
        return false;
    folder = chosen.toStdString();
    return true;
}

void set_file_dialog_hook(FileDialogHook hook) { file_hook() = std::move(hook); }

} // namespace kv::ui
