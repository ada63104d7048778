/*
 * Lets the user pick a save folder, tells why a folder can't take files, and builds and writes the
 * picture files in it. Folder refusals and failed writes come back as translated text for the
 * caller to show. A file name passes through path_in_folder, which accepts just names that
 * sanitise_file_name leaves unchanged, and the resulting path then goes to write_picture_file. The
 * dialog hook and the last start folder are state shared by the whole process.
 */
#include "export/export_paths.h"

#include "platform/profile/profile.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"
#include "platform/text/write_failure.h"
#include "platform/ui/dialogs.h"
#include "render/ui_text.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::exporting {

std::string g_browse_start_folder;

namespace {

FolderDialogHook& hook()
{
    static FolderDialogHook h;
    return h;
}

std::string trimmed(const std::string& s)
{
    // Strips spaces only, so tabs and line breaks stay; a string of nothing but spaces gives "".
    const auto a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

} // namespace

void set_folder_dialog_hook(FolderDialogHook h) { hook() = std::move(h); }

std::string browse_for_folder(QWidget* owner, const std::string& start_folder, const std::string& prompt)
{
    const std::string title = prompt.empty() ? text::ui_text("请选择一个文件夹") : prompt;
    g_browse_start_folder = start_folder;
    // An installed hook gets the start folder unchecked, and its answer is trimmed like the
    // dialog's.
    if (hook())
        return trimmed(hook()(g_browse_start_folder, title));
    // A start folder that is gone leaves the dialog on its own choice.
    std::string folder = QFileInfo(QString::fromStdString(start_folder)).isDir() ? start_folder : std::string();
    if (!ui::choose_folder(title, folder, owner))
        return {};
    return trimmed(folder);
}

std::string with_final_separator(const std::string& folder)
{
    // An empty folder must stay empty, since adding "/" would turn it into the root directory.
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

std::string folder_refusal(const std::string& folder)
{
    // Stays null while the folder passes; the first check that fails sets it.
    const char* cause = nullptr;
    struct stat st {};
    // Without its final "/": a file there is no folder, not a missing one.
    std::string bare = folder;
    // "/a//" becomes "/a", while the size test keeps the root "/" from becoming empty.
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    if (folder.empty() || ::stat(bare.c_str(), &st) != 0)
        cause = errno == ELOOP ? "路径中的符号链接构成循环：" : errno == ENAMETOOLONG ? "文件名或路径太长：" : "保存目录不存在：";
    else if (!S_ISDIR(st.st_mode))
        cause = "保存目录不是文件夹：";
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        cause = errno == EROFS ? "保存目录是只读的：" : errno == EACCES ? "没有写入保存目录的权限：" : "保存目录不能写入：";
    if (cause == nullptr)
        return {};
    return text::ui_text("保存目录不存在或不能写入！") + "\n" + text::ui_text(cause) + text::quoted_path(folder);
}

std::string write_failure_line(const std::string& path, int error)
{
    std::string line = text::ui_text("无法写入文件：") + path;
    if (const std::string reason = text::write_failure_reason(error); !reason.empty())
        line += "\n" + reason;
    return line;
}

std::string sanitise_file_name(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as below 0x20 and pass through whole.
    for (unsigned char c : name) {
        const bool bad = c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                         c == '"' || c == '<' || c == '>' || c == '|';
        out.push_back(bad ? '_' : static_cast<char>(c));
    }
    // No ".." anywhere: a run of dots becomes one "_".
    std::string folded;
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] == '.' && i + 1 < out.size() && out[i + 1] == '.') {
            // Eats the whole run, so "a...b" becomes "a_b"; a single dot, as before an extension,
            // is kept.
            while (i < out.size() && out[i] == '.')
                ++i;
            folded.push_back('_');
        } else {
            folded.push_back(out[i++]);
        }
    }
    const auto a = folded.find_first_not_of(" .");
    if (a == std::string::npos)
        return {};
    const auto b = folded.find_last_not_of(" .");
    folded = folded.substr(a, b - a + 1);
    // Nothing but separators stood there.
    if (folded.find_first_not_of('_') == std::string::npos && name.find_first_not_of("/\\:.") == std::string::npos)
        return {};
    return folded;
}

std::string path_in_folder(const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty() || name != sanitise_file_name(name))
        return {};
    const QString dir = QDir::cleanPath(QString::fromStdString(folder));
    const QString path = QDir::cleanPath(dir + "/" + QString::fromStdString(name));
    // Both sides are parent folders: "/x" stands in for a file directly inside, so a different
    // parent means the name led elsewhere.
    if (QFileInfo(path).absolutePath() != QFileInfo(dir + "/x").absolutePath())
        return {};
    return with_final_separator(folder) + name;
}

bool write_picture_file(const std::string& path, std::string_view bytes, int* error)
{
    return profile::write_file_atomic(path, bytes, error, {.new_file_mode = 0666, .through_link = true});
}

} // namespace kv::exporting
