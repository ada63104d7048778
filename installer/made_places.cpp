#include "installer/made_places.h"

#include "platform/registry/registry.h"
#include "platform/shell/shell.h"

#include <algorithm>
#include <filesystem>

namespace kv::installer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMadeSection = "made";
constexpr const char* kMadeSectionsSection = "made mimeapps sections";
constexpr const char* kMadeMimeSection = "made mime database files";

bool exists_or_link(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The folders between HOME (not included) and path, outermost first, then path itself;
// only path when it lies outside HOME.
void add_with_ancestors(std::vector<std::string>& out, const std::string& path)
{
    if (path.empty())
        return;
    const std::string home = shell::home_folder();
    std::vector<std::string> chain;
    for (fs::path p = path; !home.empty() && p.string().size() > home.size() && p.string().rfind(home + "/", 0) == 0;
         p = p.parent_path())
        chain.push_back(p.string());
    if (chain.empty())
        chain.push_back(path);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (std::find(out.begin(), out.end(), *it) == out.end())
            out.push_back(*it);
}

struct Places {
    std::vector<std::string> folders;  // outer before inner
    std::string mimeapps;              // the default-application list
    std::string key_store;
    std::string desktop_cache;         // update-desktop-database's
    std::string mime_database;         // the folder update-mime-database fills
};

// The places as the environment names them now, at install and at uninstall alike: an
// entry of the record is acted on only when it is one of these.
Places places()
{
    Places p;
    const std::string data = shell::data_home();
    const std::string config = shell::config_home();
    if (!data.empty()) {
        add_with_ancestors(p.folders, data);
        for (const char* sub : {"/applications", "/mime", "/mime/packages", "/icons", "/icons/hicolor",
                                "/icons/hicolor/48x48", "/icons/hicolor/48x48/apps",
                                "/icons/hicolor/48x48/mimetypes", "/korvell", "/fonts"})
            p.folders.push_back(data + sub);
        p.desktop_cache = data + "/applications/mimeinfo.cache";
        p.mime_database = data + "/mime";
    }
    add_with_ancestors(p.folders, shell::desktop_folder());
    if (!config.empty()) {
        add_with_ancestors(p.folders, config);
        p.folders.push_back(config + "/korvell");
        p.mimeapps = config + "/mimeapps.list";
    }
    p.key_store = registry::key_store_path();
    return p;
}

std::vector<std::string> files_of(const Places& p)
{
    std::vector<std::string> out;
    for (const std::string& f : {p.mimeapps, p.key_store, p.desktop_cache})
        if (!f.empty())
            out.push_back(f);
    return out;
}

std::vector<std::string> sections_of(const std::string& path)
{
    profile::IniFile file;
    if (path.empty() || file.load(path) != profile::LoadStatus::ok)
        return {};
    return file.section_names();
}

// What update-mime-database generates: every entry of the database folder but its
// packages. A database folder that is a link is read through it, as the generator
// writes through it.
std::vector<std::string> generated_mime_entries(const std::string& database)
{
    std::vector<std::string> out;
    std::error_code ec;
    if (database.empty() || !fs::is_directory(database, ec))
        return out;
    for (fs::directory_iterator it(database, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != "packages")
            out.push_back(it->path().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

bool folder_is_empty(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec);
}

// The sections the install added to the default-application list go when nothing is left
// in them, with the blank line xdg-mime puts before a section it appends; the list goes
// when the install made it and nothing is left in it at all.
void tidy_mimeapps(const std::string& path, const std::vector<std::string>& made_sections, bool made_file)
{
    profile::IniFile file;
    if (path.empty() || file.load(path) != profile::LoadStatus::ok)
        return;
    bool changed = false;
    for (const std::string& section : made_sections) {
        if (!file.has_section(section) || !file.key_names(section).empty())
            continue;
        const std::vector<std::string> names = file.section_names();
        const bool last = !names.empty() && names.back() == section;
        file.remove_section(section);
        if (last) {
            std::string bytes = file.to_bytes();
            for (const char* blank : {"\r\n\r\n", "\n\n"}) {
                const std::string b = blank;
                if (bytes.size() >= b.size() && bytes.compare(bytes.size() - b.size(), b.size(), b) == 0) {
                    bytes.erase(bytes.size() - b.size() / 2);
                    break;
                }
            }
            file = profile::IniFile::from_bytes(bytes);
        }
        changed = true;
    }
    std::error_code ec;
    if (made_file && file.section_names().empty() && file.to_bytes().find_first_not_of("\r\n \t") == std::string::npos) {
        fs::remove(path, ec);
        return;
    }
    if (changed)
        file.save(path);
}

} // namespace

void MadePlaces::note_before()
{
    const Places p = places();
    existing_.clear();
    for (const std::string& f : p.folders)
        if (exists_or_link(f))
            existing_.insert(f);
    for (const std::string& f : files_of(p))
        if (exists_or_link(f))
            existing_.insert(f);
    for (const std::string& f : generated_mime_entries(p.mime_database))
        existing_.insert(f);
    mimeapps_sections_ = sections_of(p.mimeapps);
    noted_ = true;
}

void MadePlaces::inherit(const profile::IniFile& earlier_record)
{
    for (const char* section : {kMadeSection, kMadeMimeSection})
        for (const std::string& path : numbered_values(earlier_record, section))
            existing_.erase(path);
    for (const std::string& section : numbered_values(earlier_record, kMadeSectionsSection))
        std::erase(mimeapps_sections_, section);
}

void MadePlaces::record_made(UninstallRecord& record) const
{
    if (!noted_)
        return;
    const Places p = places();
    int n = 0;
    const auto made = [&](const std::string& path) {
        if (!path.empty() && !existing_.count(path) && exists_or_link(path))
            record.set(kMadeSection, std::to_string(++n), path);
    };
    for (const std::string& f : files_of(p))
        made(f);
    // Innermost first: a folder is removed after what it holds.
    for (auto it = p.folders.rbegin(); it != p.folders.rend(); ++it)
        made(*it);
    int m = 0;
    for (const std::string& f : generated_mime_entries(p.mime_database))
        if (!existing_.count(f))
            record.set(kMadeMimeSection, std::to_string(++m), f);
    if (m == 0)
        record.set(kMadeMimeSection, "none", "");
    int s = 0;
    for (const std::string& section : sections_of(p.mimeapps))
        if (!contains(mimeapps_sections_, section))
            record.set(kMadeSectionsSection, std::to_string(++s), section);
    // An empty section marks the record as one that knows what it made.
    if (n == 0)
        record.set(kMadeSection, "none", "");
}

void remove_made_places(const profile::IniFile& record)
{
    if (!record.has_section(kMadeSection)) {
        registry::refresh_databases();
        return;
    }
    const Places p = places();
    const std::vector<std::string> made = numbered_values(record, kMadeSection);
    const auto was_made = [&](const std::string& path) { return !path.empty() && contains(made, path); };
    std::error_code ec;

    tidy_mimeapps(p.mimeapps, numbered_values(record, kMadeSectionsSection), was_made(p.mimeapps));

    // The key store holds only the install's entry until the program writes its own.
    if (was_made(p.key_store) && sections_of(p.key_store).empty()) {
        profile::IniFile store;
        if (store.load(p.key_store) == profile::LoadStatus::ok
            && store.to_bytes().find_first_not_of("\r\n \t") == std::string::npos)
            fs::remove(p.key_store, ec);
    }

    // The MIME database: generated from its packages. Made by the install and with no
    // package left, it goes whole. Otherwise what the install's run of the generator made
    // goes first. A record without that list rebuilds it, as before.
    const std::string packages = p.mime_database + "/packages";
    if (was_made(p.mime_database) && (!exists_or_link(packages) || folder_is_empty(packages))) {
        const fs::file_status st = fs::symlink_status(p.mime_database, ec);
        if (fs::is_directory(st))
            fs::remove_all(p.mime_database, ec);
    } else if (!p.mime_database.empty() && fs::is_directory(packages, ec)) {
        if (record.has_section(kMadeMimeSection)) {
            const std::vector<std::string> generated = generated_mime_entries(p.mime_database);
            for (const std::string& path : numbered_values(record, kMadeMimeSection))
                if (contains(generated, path))
                    fs::remove_all(path, ec);
            // Rebuilt for the types of the packages left, when there are any; left
            // without a cache when it had none of its own and holds no package.
            if (!generated_mime_entries(p.mime_database).empty() || !folder_is_empty(packages))
                registry::refresh_mime_database();
        } else {
            registry::refresh_mime_database();
        }
    }

    if (was_made(p.desktop_cache))
        fs::remove(p.desktop_cache, ec);
    else if (exists_or_link(p.desktop_cache))
        registry::refresh_desktop_database();

    // Folders go innermost first, and only when empty.
    for (auto it = p.folders.rbegin(); it != p.folders.rend(); ++it)
        if (was_made(*it) && folder_is_empty(*it))
            fs::remove(*it, ec);
}

} // namespace kv::installer
