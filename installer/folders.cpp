/*
 * Works out where the product is installed, from the package's default folder or from text typed
 * by the user. Root installs go by system folders and others by the home folder.
 */
#include "installer/folders.h"

#include "installer/package.h"

#include <filesystem>
#include <unistd.h>

namespace kv::installer {

bool running_as_root() { return ::geteuid() == 0; }

std::string install_base(bool root, const std::string& home)
{
    return root ? std::string("/opt") : home + "/.local/opt";
}

namespace {
// Leading slashes of rest are dropped so that exactly one separates the parts: "/opt" and "//App"
// give "/opt/App".
std::string join(const std::string& folder, const std::string& rest)
{
    std::string r = rest;
    while (!r.empty() && r.front() == '/')
        r.erase(r.begin());
    if (folder.empty() || folder.back() == '/')
        return folder + r;
    return r.empty() ? folder : folder + "/" + r;
}
} // namespace

std::string default_install_folder(const std::string& default_folder, bool under_program_files, bool root,
                                   const std::string& home)
{
    std::string folder = to_slashes(default_folder);
    const std::string top = root ? std::string("/") : home;
    // The drive letter is replaced by the top folder, so "C:/Tools/App" becomes "/Tools/App" for
    // root and lands under home otherwise. under_program_files plays no part here.
    if (folder.size() >= 2 && folder[1] == ':'
        && ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')))
        return join(top, folder.substr(2));
    if (!folder.empty() && folder.front() == '/')
        return folder;
    // A relative name such as "App" gives "/opt/App" for root when under_program_files is set,
    // else "/App".
    return join(under_program_files ? install_base(root, home) : top, folder);
}

std::string install_folder_from_text(const std::string& text, const std::string& home)
{
    std::string folder = trim_spaces(text);
    if (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    // An empty result means no usable folder; blank text and a lone "/" both end here.
    if (folder.empty())
        return {};
    if (folder == "~")
        folder = home;
    else if (folder.rfind("~/", 0) == 0)
        folder = home + folder.substr(1);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (ec)
        return {};
    std::string out = absolute.lexically_normal().string();
    // Normalising can leave a final slash: "/a/b/.." becomes "/a/".
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    // Text such as "/a/.." comes out as the root folder, which is refused.
    return out == "/" ? std::string() : out;
}

} // namespace kv::installer
