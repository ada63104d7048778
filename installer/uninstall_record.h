#pragma once
// The uninstall record "uninstall.ini" of an install folder. It is built in memory during
// the run and saved atomically at its end, so the record of an earlier install stays in
// place until the new one is complete.
//
// Sections: "Info", "ocx", "uninstall" (numbered paths to remove, in order), "unreg"
// (the key store entry), "integration" (numbered desktop files of the registration:
// MIME package, desktop entries, icons, fonts), and "settings digests" (numbered: the
// SHA-256 of a settings file as the install wrote it, a space, its path).

#include "platform/profile/profile.h"

#include <string>
#include <vector>

namespace kv::installer {

inline constexpr const char* kRecordName = "uninstall.ini";
inline constexpr const char* kUninstallerName = "uninstall";
inline constexpr const char* kUninstallKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr const char* kUninstallRoot = "HKEY_LOCAL_MACHINE\\";

class UninstallRecord {
public:
    // Adds one path to "uninstall" under the next number.
    void list(const std::string& path);
    void add_integration(const std::string& path);
    void set(const std::string& section, const std::string& key, const std::string& value);

    // Replaces every occurrence of the bytes `from` in the record's text.
    void replace_bytes(const std::string& from, const std::string& to);

    bool save(const std::string& path) const { return file_.save(path); }
    const profile::IniFile& file() const { return file_; }

private:
    profile::IniFile file_;
    int listed_ = 0;
    int integrated_ = 0;
};

// A numbered section's values 1, 2, 3 ... up to the first gap.
std::vector<std::string> numbered_values(const profile::IniFile& file, const std::string& section);

} // namespace kv::installer
