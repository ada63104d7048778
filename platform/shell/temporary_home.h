/*
 * Builds a folder tree under /tmp and points HOME and the XDG variables at it for the lifetime of
 * one object. Changes go through remember first, and the destructor puts the saved values back
 * before it deletes the tree. The environment belongs to the whole process, so objects that
 * overlap must end in reverse order.
 */
#pragma once
// Tests: a temporary HOME with its own XDG data, config and cache folders and a desktop
// folder named in user-dirs.dirs, so nothing reaches the real user's folders. The old
// environment comes back when it goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace kv::shell::testing {

class TemporaryHome {
public:
    TemporaryHome()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/korvell-home-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made ? made : "";
        home = root + "/home";
        data = root + "/data";
        config = root + "/config";
        desktop = home + "/桌面";
        for (const auto& f : {home, data, config, root + "/cache", root + "/runtime", desktop})
            std::filesystem::create_directories(f);
        // The runtime folder must be open to its owner alone; replace drops the group and other
        // bits that the umask left.
        std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // $HOME is written as it stands, for the reader of the file to expand.
        std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
        set("HOME", home);
        set("XDG_DATA_HOME", data);
        set("XDG_CONFIG_HOME", config);
        set("XDG_CACHE_HOME", root + "/cache");
        set("XDG_RUNTIME_DIR", root + "/runtime");
        unset("XDG_CURRENT_DESKTOP");
        unset("DESKTOP_SESSION");
    }
    ~TemporaryHome()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // With an error code, remove_all reports a failed deletion without throwing, which would
        // end the program inside a destructor.
        std::error_code ec;
        if (!root.empty())
            std::filesystem::remove_all(root, ec);
    }
    // A copy would restore the environment and delete the tree a second time.
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    std::string root, home, data, config, desktop;

private:
    void remember(const std::string& name)
    {
        // The first value seen is the real one; saving again would record a temporary value as the
        // old one.
        if (saved_.count(name))
            return;
        const char* v = std::getenv(name.c_str());
        // The text is copied because a later setenv may invalidate the pointer. nullopt marks a
        // variable that was not set, which differs from one set to an empty string.
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    void set(const std::string& name, const std::string& value)
    {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        remember(name);
        ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace kv::shell::testing
