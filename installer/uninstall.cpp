/*
 * Undoes an install from the record kept in its folder. uninstall_product turns the folder into an
 * absolute path without a trailing slash, loads the record, then hands the recorded paths to one
 * Remover, which decides path by path whether each may go. The default applications and the key
 * store entry are dropped along the way, and the places made for the install come last.
 * run_uninstall_command wraps this in a question before and a report after.
 */
#include "installer/uninstall.h"

#include "installer/install_state.h"
#include "installer/made_places.h"
#include "installer/registration.h"
#include "installer/uninstall_record.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/ui/messages.h"

#include <filesystem>
#include <vector>

namespace kv::installer {

namespace fs = std::filesystem;

namespace {

// True only strictly below the folder: the added slash keeps "/opt/app2" out of "/opt/app", and
// the folder itself does not count. An empty folder would turn into "/" and match absolute paths
// everywhere, so it matches nothing.
bool inside(const std::string& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const std::string f = folder.back() == '/' ? folder : folder + "/";
    return path.rfind(f, 0) == 0 && path.size() > f.size();
}

// inside() compares text only, so "/opt/app/../x" would pass as lying below "/opt/app". Whole
// components are compared here, so a name such as "a..b" is still accepted.
bool has_dot_dot(const std::string& path)
{
    for (const auto& part : fs::path(path))
        if (part == "..")
            return true;
    return false;
}

// The record is a file anyone who can write the folder could edit: only paths where the
// install puts things are removed.
class Remover {
public:
    explicit Remover(std::string dir) : dir_(std::move(dir))
    {
        const std::string data = shell::data_home();
        roots_ = {dir_, shell::applications_folder(), shell::desktop_folder()};
        if (!data.empty()) {
            for (const char* sub : {"/mime/packages", "/icons", "/fonts", "/korvell"})
                roots_.push_back(data + sub);
            // The launcher's folder is the installer's own: it goes with its last file.
            own_folder_ = data + "/korvell";
        }
    }

    void remove(const std::string& path)
    {
        if (path.empty() || path[0] != '/' || has_dot_dot(path))
            return;
        std::error_code ec;
        // The link itself is looked at, not its target: a dangling link still counts as existing,
        // and a link to a folder is removed as a link.
        const fs::file_status st = fs::symlink_status(path, ec);
        if (ec || !fs::exists(st))
            return;
        if (fs::is_directory(st)) {
            // Folders go only when empty; the install folder and the folders made for it
            // count too.
            if (!allowed(path) && !(dir_ == path || inside(dir_, path)) && path != own_folder_)
                return;
            // Neither call descends, so a folder listed before its contents is found full and
            // stays.
            if (fs::is_empty(path, ec) && fs::remove(path, ec))
                ++removed;
            return;
        }
        if (allowed(path) && fs::remove(path, ec))
            ++removed;
    }

    int removed = 0;

private:
    bool allowed(const std::string& path) const
    {
        if (path == dir_)
            return true;
        for (const auto& root : roots_)
            if (inside(path, root))
                return true;
        return false;
    }

    std::string dir_;
    std::vector<std::string> roots_;
    std::string own_folder_;
};

// "kde/a.desktop" below the applications folder gives "kde-a.desktop", the desktop file id. Other
// paths give an empty string. The length test keeps size() - 8 from wrapping.
std::string desktop_id_of(const std::string& path)
{
    const std::string apps = shell::applications_folder() + "/";
    if (path.rfind(apps, 0) != 0 || path.size() < 8 || path.substr(path.size() - 8) != ".desktop")
        return {};
    std::string id = path.substr(apps.size());
    for (char& c : id)
        if (c == '/')
            c = '-';
    return id;
}

} // namespace

UninstallResult uninstall_product(const std::string& install_dir)
{
    UninstallResult result;
    std::string dir = fs::path(install_dir).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // A relative folder is resolved against the current directory, because Remover ignores paths
    // that do not begin with "/".
    if (dir.empty() || dir[0] != '/') {
        std::error_code ec;
        dir = fs::absolute(dir, ec).lexically_normal().string();
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
    }
    const std::string record_path = dir + "/" + kRecordName;
    profile::IniFile record;
    if (record.load(record_path) != profile::LoadStatus::ok) {
        result.message = "找不到卸载信息文件“" + record_path + "”!";
        return result;
    }

    Remover remover(dir);
    const std::vector<std::string> integration = numbered_values(record, "integration");
    for (const auto& path : integration) {
        const std::string id = desktop_id_of(path);
        if (!id.empty())
            registry::remove_default_application(id);
        remover.remove(path);
    }
    if (auto link = record.value("Info", "LinkFileName"))
        remover.remove(*link);
    for (const auto& path : numbered_values(record, "uninstall"))
        remover.remove(path);
    // With an empty value the key to delete would be the bare root.
    if (auto key = record.value("unreg", "1"); key && !key->empty())
        registry::delete_key(std::string(kUninstallRoot) + *key);
    remove_made_places(record);

    // Set even when some paths were refused or left in place; removed tells how many really went.
    result.ok = true;
    result.removed = remover.removed;
    return result;
}

int run_uninstall_command(const std::string& install_dir)
{
    profile::IniFile record;
    const std::string record_path = install_dir + "/" + kRecordName;
    std::string title = "Korvell";
    // A record that does not load is not reported here: the default title stands in, and
    // uninstall_product gives the error after the question.
    if (record.load(record_path) == profile::LoadStatus::ok)
        title = record.value("Info", "title", title);
    ui::MessageRequest question{"询问", "您确定要卸载“" + title + "”吗？", ui::MessageIcon::Question,
                                ui::MessageButtons::YesNo, ui::ANSWER_NO};
    if (ui::show_message(question) != ui::ANSWER_YES)
        return 1;
    const UninstallResult r = uninstall_product(install_dir);
    if (!r.ok) {
        show_install_error(r.message);
        return 1;
    }
    ui::show_message(ui::MessageRequest{"信息", "“" + title + "”已经被卸载。", ui::MessageIcon::Information,
                                        ui::MessageButtons::Ok});
    return 0;
}

} // namespace kv::installer
