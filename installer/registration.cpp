#include "installer/registration.h"

#include "installer/install_state.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"

#include <filesystem>
#include <set>
#include <vector>

namespace kv::installer {

namespace fs = std::filesystem;

namespace {

// The file types written so far in this run, so one package and one program entry
// carry them all.
struct Registered {
    std::vector<registry::MimeType> types;
    std::string program;
    std::string launcher;  // what the Exec lines name: the program or a link to it
    std::string icon;      // the program's themed icon, once installed
    std::set<std::string> recorded;
};

Registered& registered()
{
    static Registered r;
    return r;
}

void add_once(UninstallRecord& record, const std::string& path)
{
    if (!path.empty() && registered().recorded.insert(path).second)
        record.add_integration(path);
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// The program as the file-type entries name it. xdg-open without a known desktop
// takes the Exec line's first word as it stands, quotes and all, so a program whose
// path needs quoting (a space in the install folder) is named by a link at a plain
// path; the program finds its folder through the link.
std::string launcher_of(const std::string& program, UninstallRecord& record)
{
    if (shell::desktop_exec_argument(program) == program)
        return program;
    const std::string data = shell::data_home();
    if (data.empty())
        return program;
    const std::string folder = data + "/korvell";
    const std::string link = folder + "/" + fs::path(program).filename().string();
    if (shell::desktop_exec_argument(link) != link)
        return program;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::file_status st = fs::symlink_status(link, ec);
    if (fs::exists(st) && !fs::is_symlink(st))
        return program;  // not ours
    fs::remove(link, ec);
    fs::create_symlink(program, link, ec);
    if (ec)
        return program;
    add_once(record, link);
    add_once(record, folder);
    return link;
}

shell::DesktopEntry program_entry(const std::string& program, const std::vector<std::string>& arguments)
{
    shell::DesktopEntry e;
    e.exec = shell::desktop_exec_argument(program);
    for (const auto& a : arguments)
        e.exec += " " + a; // field codes and fixed words, never outside text
    e.path = fs::path(program).parent_path().string();
    e.categories = {"Office"};
    return e;
}

} // namespace

void register_file_type(const std::string& extension, const std::string& program, const std::string& icon,
                        const std::string& mime_type, const std::string& description, UninstallRecord& record)
{
    if (extension.empty() || program.empty() || icon.empty() || mime_type.empty())
        return;
    std::string ext = extension.front() == '.' ? extension.substr(1) : extension;
    Registered& r = registered();
    r.types.push_back({mime_type, ext, description});
    r.program = program;
    r.launcher = launcher_of(program, record);
    if (registry::write_mime_package("korvell", r.types))
        add_once(record, registry::mime_package_path("korvell"));
    add_once(record, registry::install_icon(icon, registry::mime_icon_name(mime_type), "mimetypes"));

    const std::string apps = shell::applications_folder();
    std::error_code ec;
    fs::create_directories(apps, ec);
    shell::DesktopEntry e = program_entry(r.launcher, {"%f"});
    e.path = fs::path(program).parent_path().string();
    e.name = "Korvell";
    e.comment = description;
    // The file-type handler is no menu entry of its own: the menu shortcuts are made
    // only when the package asks for them.
    e.no_display = true;
    const std::string app_icon = fs::path(icon).parent_path().string() + "/korvell.ico";
    const std::string icon_path = registry::install_icon(app_icon, "korvell", "apps");
    if (!icon_path.empty()) {
        add_once(record, icon_path);
        r.icon = "korvell";
    }
    e.icon = r.icon;
    for (const auto& t : r.types)
        e.mime_types.push_back(t.type);
    const std::string desktop = apps + "/" + kProgramDesktopId;
    if (shell::write_desktop_entry(desktop, e))
        add_once(record, desktop);
    registry::refresh_databases();
    registry::set_default_application(mime_type, kProgramDesktopId);
}

void register_file_types(UninstallRecord& record)
{
    registered() = Registered{};
    const std::string program = g_install_dir + "korvell";
    register_file_type("kvd", program, g_install_dir + "ico/newfile.ico", kLabelMimeType, "Korvell files", record);
    // "kvp" print files belong to a program this system does not build: not registered.
    register_file_type("xdb", program, g_install_dir + "ico/xdb.ico", kBatchMimeType, "Korvell Data files", record);
}

void swap_in_new_uninstaller(UninstallRecord& record)
{
    const std::string shipped = g_install_dir + "korvellUN";
    if (!exists(shipped))
        return;
    std::error_code ec;
    fs::remove(g_install_dir + "unkvr", ec);
    fs::rename(g_install_dir + kUninstallerName, g_install_dir + "unkvr", ec);
    fs::rename(shipped, g_install_dir + kUninstallerName, ec);
    record.replace_bytes("/korvellUN", "/unkvr");
}

void install_barcode_font(UninstallRecord& record)
{
    const std::string font = g_install_dir + "Ocrb10n.ttf";
    const std::string data = shell::data_home();
    if (!exists(font) || data.empty())
        return;
    const std::string folder = data + "/fonts";
    const std::string target = folder + "/Ocrb10n.ttf";
    if (exists(target))
        return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::copy_file(font, target, ec) || ec)
        return;
    record.add_integration(target);
    shell::run_tool("fc-cache", {folder});
}

void register_installed_program(UninstallRecord& record)
{
    if (!g_installed)
        return;
    register_file_types(record);
    swap_in_new_uninstaller(record);
    install_barcode_font(record);
    // Script control registration has nothing to stand for on Linux.

    // The quick-print command: only once the label type is ours.
    if (registered().types.empty() || registered().types.front().type != kLabelMimeType)
        return;
    shell::DesktopEntry e = program_entry(registered().launcher, {"-Print", "%f"});
    e.path = fs::path(registered().program).parent_path().string();
    e.name = "Korvell 快捷打印";
    e.icon = registered().icon;
    e.no_display = true;
    e.mime_types = {kLabelMimeType};
    const std::string path = shell::applications_folder() + "/" + kQuickPrintDesktopId;
    if (shell::write_desktop_entry(path, e))
        add_once(record, path);
    registry::refresh_databases();
}

} // namespace kv::installer
