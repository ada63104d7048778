/*
 * Builds the numbered lists and single values of the uninstall record in an in-memory IniFile, and
 * reads such lists back. The writers count up from 1 and numbered_values starts at 1, so both
 * sides must keep the same numbering.
 */
#include "installer/uninstall_record.h"

namespace kv::installer {

namespace {
// Values lose their surrounding spaces and one pair of quotes when read: keep such paths whole.
std::string stored(const std::string& value)
{
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '"' || value.back() == '"'))
        return "\"" + value + "\"";
    return value;
}
} // namespace

void UninstallRecord::list(const std::string& path) { file_.set_value("uninstall", std::to_string(++listed_), stored(path)); }

void UninstallRecord::add_integration(const std::string& path)
{
    file_.set_value("integration", std::to_string(++integrated_), stored(path));
}

void UninstallRecord::set(const std::string& section, const std::string& key, const std::string& value)
{
    file_.set_value(section, key, stored(value));
}

// The whole text is searched, section names and keys included. The search resumes after the
// inserted text: turning "a" into "aa" in "bab" gives "baab" and goes on at index 3, so a `to`
// that contains `from` cannot loop. An empty `from` would match everywhere and changes nothing.
void UninstallRecord::replace_bytes(const std::string& from, const std::string& to)
{
    std::string bytes = file_.to_bytes();
    if (from.empty())
        return;
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    file_ = profile::IniFile::from_bytes(bytes);
}

// Keys 1, 2 and 4 give two values.
std::vector<std::string> numbered_values(const profile::IniFile& file, const std::string& section)
{
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        auto v = file.value(section, std::to_string(n));
        if (!v)
            break;
        out.push_back(*v);
    }
    return out;
}

} // namespace kv::installer
