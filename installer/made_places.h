#pragma once
// What an install brings into being beside its own files: the desktop's folders, the
// user's default-application list and its sections, the key store file, and the caches
// the desktop tools generate. The install notes which of them were there before and
// records the ones it made; uninstall removes those (and only those) again.

#include "installer/uninstall_record.h"

#include <set>
#include <string>
#include <vector>

namespace kv::installer {

class MadePlaces {
public:
    // Before anything is written.
    void note_before();
    // What the record of an earlier install into the same folder says it made counts as
    // made by this one too: a reinstall finds it there but it is still the install's.
    void inherit(const profile::IniFile& earlier_record);
    // After the registration: what did not exist before and does now goes to the record.
    void record_made(UninstallRecord& record) const;

private:
    std::set<std::string> existing_;
    std::vector<std::string> mimeapps_sections_;
    bool noted_ = false;
};

// At the end of an uninstall, once the recorded files are gone: the default-application
// sections, key store and folders the install made are removed when nothing else is left
// in them; a generated cache the install caused is removed, one that was there before is
// brought up to date. A record of an older install, without these entries, refreshes the
// caches as before.
void remove_made_places(const profile::IniFile& record);

} // namespace kv::installer
