/*
 * Keeps registry-style values in an INI file under the user's config folder, and the freedesktop
 * entries behind file types: MIME packages, icons and default applications. Paths come from
 * shell::config_home() or shell::data_home() on each call, and an empty answer ends the work
 * before a file is touched. Nothing is cached between calls: reading or deleting a key loads the
 * store afresh. A written MIME package is followed by a database refresh, because lookups use the
 * built database and not the package XML.
 */
#include "platform/registry/registry.h"

#include "platform/profile/profile.h"
#include "platform/shell/shell.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <filesystem>

namespace kv::registry {

namespace {

// Names a key's default value inside the file, so the names "" and "@" address the same entry.
constexpr const char* kDefaultName = "@";

// Both set_value and value go through this; if only one did, a default value would be written
// under a name the other does not look up.
std::string stored_name(const std::string& name) { return name.empty() ? kDefaultName : name; }

// Works byte by byte, which leaves UTF-8 intact because bytes of multi-byte characters never equal
// these ASCII signs. Apostrophes may stay, since write_mime_package delimits its attributes with
// double quotes.
std::string xml_escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool make_folders(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false for a folder that already exists, so success is judged
    // by what is there afterwards. The error codes keep both calls from throwing.
    return std::filesystem::is_directory(folder, ec);
}

} // namespace

std::string key_store_path()
{
    const std::string config = shell::config_home();
    return config.empty() ? std::string() : config + "/korvell/registry.ini";
}

bool set_value(const std::string& key, const std::string& name, const std::string& value)
{
    const std::string path = key_store_path();
    if (path.empty() || !make_folders(std::filesystem::path(path).parent_path().string()))
        return false;
    return profile::write_profile_string(path, key, stored_name(name), value);
}

std::optional<std::string> value(const std::string& key, const std::string& name)
{
    const std::string path = key_store_path();
    if (path.empty())
        return std::nullopt;
    profile::IniFile file;
    if (file.load(path) != profile::LoadStatus::ok)
        return std::nullopt;
    return file.value(key, stored_name(name));
}

bool delete_key(const std::string& key)
{
    const std::string path = key_store_path();
    if (path.empty())
        return false;
    profile::IniFile file;
    // The order matters: a section is removed only from a loaded file, and that removal exists in
    // memory alone until save, whose failure also gives false.
    if (file.load(path) != profile::LoadStatus::ok || !file.remove_section(key))
        return false;
    return file.save(path);
}

std::string mime_package_path(const std::string& name)
{
    const std::string data = shell::data_home();
    return data.empty() ? std::string() : data + "/mime/packages/" + name + ".xml";
}

// Replaces the whole package, so a type left out of the list is gone from it. The result covers
// the file only, not the refresh.
bool write_mime_package(const std::string& name, const std::vector<MimeType>& types)
{
    const std::string path = mime_package_path(name);
    if (path.empty() || !make_folders(std::filesystem::path(path).parent_path().string()))
        return false;
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const MimeType& t : types) {
        xml += "  <mime-type type=\"" + xml_escape(t.type) + "\">\n";
        xml += "    <comment>" + xml_escape(t.description) + "</comment>\n";
        // The icon goes by the name that install_icon must be given to match:
        // "application/x-korvell-label" needs an icon called "application-x-korvell-label".
        xml += "    <icon name=\"" + xml_escape(mime_icon_name(t.type)) + "\"/>\n";
        xml += "    <glob pattern=\"*." + xml_escape(t.extension) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    if (!profile::write_file_atomic(path, xml))
        return false;
    refresh_databases();
    return true;
}

void refresh_mime_database()
{
    const std::string data = shell::data_home();
    std::error_code ec;
    // The folder checked is packages, but the tool is handed its parent, where it builds the
    // database.
    if (!data.empty() && std::filesystem::is_directory(data + "/mime/packages", ec))
        shell::run_tool("update-mime-database", {data + "/mime"});
}

void refresh_desktop_database()
{
    const std::string data = shell::data_home();
    std::error_code ec;
    if (!data.empty() && std::filesystem::is_directory(data + "/applications", ec))
        shell::run_tool("update-desktop-database", {"-q", data + "/applications"});
}

void refresh_databases()
{
    refresh_mime_database();
    refresh_desktop_database();
}

std::string mime_icon_name(const std::string& mime_type)
{
    std::string name = mime_type;
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

std::string install_icon(const std::string& picture_path, const std::string& name, const std::string& context)
{
    const std::string data = shell::data_home();
    // An empty name would end up as a file called ".png".
    if (data.empty() || name.empty())
        return {};
    QImage image(QString::fromStdString(picture_path));
    if (image.isNull())
        return {};
    if (image.width() != 48 || image.height() != 48)
        image = image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const std::string folder = data + "/icons/hicolor/48x48/" + context;
    if (!make_folders(folder))
        return {};
    const std::string path = folder + "/" + name + ".png";
    // The picture is encoded in memory first, so a failed encoding leaves an icon already in place
    // untouched.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    // The size is passed explicitly because PNG data holds zero bytes, at which a plain C string
    // would end.
    if (!profile::write_file_atomic(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size()))))
        return {};
    return path;
}

bool set_default_application(const std::string& mime_type, const std::string& desktop_id)
{
    // xdg-mime takes the desktop id before the type, the reverse of this function's parameters.
    return shell::run_tool("xdg-mime", {"default", desktop_id, mime_type});
}

void remove_default_application(const std::string& desktop_id)
{
    const std::string config = shell::config_home();
    if (config.empty())
        return;
    const std::string path = config + "/mimeapps.list";
    profile::IniFile file;
    if (file.load(path) != profile::LoadStatus::ok)
        return;
    bool changed = false;
    for (const char* section : {"Default Applications", "Added Associations"}) {
        for (const std::string& key : file.key_names(section)) {
            const std::string v = file.value(section, key, "");
            // A list "a.desktop;b.desktop;": only our own entry leaves it.
            std::string kept;
            std::size_t start = 0;
            bool ours = false;
            // With "<=" a trailing ';' yields one last empty item, which is dropped; substr at
            // exactly size() is valid. For "other.desktop;korvell.desktop;" and our id
            // korvell.desktop, kept ends as "other.desktop;".
            while (start <= v.size()) {
                std::size_t end = v.find(';', start);
                if (end == std::string::npos)
                    end = v.size();
                const std::string item = v.substr(start, end - start);
                if (item == desktop_id)
                    ours = true;
                else if (!item.empty())
                    kept += item + ";";
                start = end + 1;
            }
            // Lists without our id keep their exact text: "editor.desktop" does not gain a ';'.
            if (!ours)
                continue;
            changed = true;
            // When ours was the sole entry the key goes too, instead of staying with an empty
            // list.
            if (kept.empty())
                file.remove_value(section, key);
            else
                file.set_value(section, key, kept);
        }
    }
    if (changed)
        file.save(path);
}

} // namespace kv::registry
