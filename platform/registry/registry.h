#pragma once
// The registry on Linux: a key store file in the user's config folder for the values the
// programs keep under registry keys, and the freedesktop entries that stand for file
// types (a shared-mime-info package, default applications, icons in the hicolor theme).

#include <optional>
#include <string>
#include <vector>

namespace kv::registry {

// ---- Key store -------------------------------------------------------------------------
// Keys are written as on Windows, "HKEY_LOCAL_MACHINE\SOFTWARE\...". A value name ""
// is the key's default value.

// config_home() + "/korvell/registry.ini"; "" when no config folder is known.
std::string key_store_path();
bool set_value(const std::string& key, const std::string& name, const std::string& value);
std::optional<std::string> value(const std::string& key, const std::string& name);
// Removes the key and all its values; false when it was not there.
bool delete_key(const std::string& key);

// ---- File types ------------------------------------------------------------------------

struct MimeType {
    std::string type;        // "application/x-korvell-label"
    std::string extension;   // "kvd", without the dot
    std::string description; // "Korvell files"
};

// data_home() + "/mime/packages/" + name + ".xml".
std::string mime_package_path(const std::string& name);
// Writes the package (atomically) and rebuilds the user's MIME database. False when the
// file could not be written.
bool write_mime_package(const std::string& name, const std::vector<MimeType>& types);
// Rebuilds the user's MIME database and the desktop-entry cache when the tools are there.
void refresh_databases();
// Each of the two alone.
void refresh_mime_database();
void refresh_desktop_database();

// The icon name freedesktop derives from a MIME type: '/' becomes '-'.
std::string mime_icon_name(const std::string& mime_type);
// Converts any picture Qt reads (ICO, PNG, BMP...) to a 48 x 48 PNG in the user's hicolor
// theme: data_home()/icons/hicolor/48x48/<context>/<name>.png. Returns the written path,
// "" when the picture could not be read or written.
std::string install_icon(const std::string& picture_path, const std::string& name, const std::string& context);

// Makes desktop_id the default application of the type (xdg-mime default). False when
// the tool failed.
bool set_default_application(const std::string& mime_type, const std::string& desktop_id);
// Removes every association with desktop_id from the user's mimeapps.list.
void remove_default_application(const std::string& desktop_id);

} // namespace kv::registry
