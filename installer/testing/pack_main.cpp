// korsetup_pack: writes a package data file from files and folders.
//   korsetup_pack --out FILE [--product NAME] [--default-folder NAME] [--version N]
//                 [--main FILE] [--file FILE]... [--folder FOLDER]...
//                 [--menu-folder NAME]... [--shortcut LINK=TARGET]...
//                 [--licence FILE] [--readme FILE]
//                 [--start-menu] [--desktop] [--uninstall] [--run-after] [--wizard-only]
//                 [--side-picture FILE] [--banner-picture FILE] [--advert FILE POSITION]
//                 [--gradient STYLE RGB1 RGB2 RGB3] (colours as 0xBBGGRR)
// Files go into the install folder itself, folders below it with everything inside.
#include "installer/testing/package_writer.h"
#include "platform/profile/profile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using namespace kv::installer::testing;

namespace {

std::optional<std::string> read_all(const std::string& path)
{
    // The limit is 2^31 = 2147483648 bytes; widening to size_t before the shift keeps it from
    // overflowing an int.
    return kv::profile::read_file_bounded(path, std::size_t(1) << 31);
}

// Appends a node for the folder, then its contents depth first, so a parent's node comes before
// those of its children. parent is the 1-based position of a node in spec.tree, or 0 for the top
// level. An unreadable file is reported here and gives false, which passes up through the
// recursion; nodes added before it stay in spec.
bool add_folder(PackageSpec& spec, const fs::path& folder, int32_t parent)
{
    spec.tree.push_back({parent, false, folder.filename().string(), {}});
    // Read right after the push, the size is this node's own 1-based number. In an empty tree the
    // first folder becomes 1, and a file directly inside it is stored as node 2 with parent 1.
    const auto me = static_cast<int32_t>(spec.tree.size());
    std::vector<fs::path> children;
    for (const auto& e : fs::directory_iterator(folder))
        children.push_back(e.path());
    // directory_iterator gives no fixed order; sorting makes the node order depend on the names
    // alone.
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
        if (fs::is_directory(child)) {
            if (!add_folder(spec, child, me))
                return false;
        } else {
            auto bytes = read_all(child.string());
            if (!bytes) {
                std::fprintf(stderr, "korsetup_pack: cannot read %s\n", child.c_str());
                return false;
            }
            spec.tree.push_back({me, true, child.filename().string(), std::move(*bytes)});
        }
    }
    return true;
}

} // namespace

// Fills a PackageSpec from the options, then walks the folders and writes the package. The exit
// code is 2 for the usage errors reported here, and 1 when a --main, --file or folder file cannot
// be read or the package cannot be written.
int main(int argc, char** argv)
{
    PackageSpec spec;
    spec.under_program_files = 1;
    std::string out;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the word after the current option and moves i onto it, so the loop does not read
        // the value as an option. With no word left it ends the process, so callers need no check.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "korsetup_pack: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--out") {
            out = next();
        } else if (a == "--product") {
            spec.product_name = next();
        } else if (a == "--default-folder") {
            spec.default_folder = next();
        } else if (a == "--version") {
            spec.version = std::stoi(next());
        } else if (a == "--main" || a == "--file") {
            const std::string path = next();
            auto bytes = read_all(path);
            if (!bytes) {
                std::fprintf(stderr, "korsetup_pack: cannot read %s\n", path.c_str());
                return 1;
            }
            // Only the last part of the path is kept: "--file a/b.txt" is stored as "b.txt". The
            // two options differ only in the kind number.
            spec.files.push_back({a == "--main" ? 2 : 0, fs::path(path).filename().string(), {}, std::move(*bytes)});
        } else if (a == "--folder") {
            // Folders are walked after the parsing, so a wrong argument ends the run before any of
            // them is read.
            folders.push_back(next());
        } else if (a == "--menu-folder") {
            const std::string name = next();
            // A menu folder shares the list with the shortcuts; is_link 0 tells it apart, and its
            // name fills both texts.
            spec.shortcuts.push_back({name, name, 0});
        } else if (a == "--shortcut") {
            const std::string v = next();
            // The first '=' splits the value, so "a=b=c" gives the link "a" and the target "b=c".
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "korsetup_pack: --shortcut LINK=TARGET\n");
                return 2;
            }
            spec.shortcuts.push_back({v.substr(0, eq), v.substr(eq + 1), 1});
        } else if (a == "--licence" || a == "--readme") {
            // Unlike with --main and --file, a text that cannot be read becomes empty and packing
            // goes on; the pictures below are handled the same way.
            auto text = read_all(next());
            (a == "--licence" ? spec.licence_text : spec.readme_text) = text.value_or("");
        } else if (a == "--start-menu") {
            spec.start_menu_shortcuts = 1;
        } else if (a == "--desktop") {
            spec.desktop_shortcut = 1;
        } else if (a == "--uninstall") {
            spec.uninstall_support = 1;
        } else if (a == "--run-after") {
            spec.offer_run_after_exit = 1;
        } else if (a == "--side-picture" || a == "--banner-picture") {
            auto bytes = read_all(next());
            (a == "--side-picture" ? spec.side_picture : spec.banner_picture) = bytes.value_or("");
        } else if (a == "--advert") {
            // Separate statements keep the two next() calls in the order the words are given: the
            // file, then the position.
            spec.advert_picture = read_all(next()).value_or("");
            spec.advert_position = std::stoi(next());
        } else if (a == "--gradient") {
            spec.backdrop_gradient = 1;
            spec.gradient_style = std::stoi(next());
            // Base 0 lets the prefix choose the number system: "0xFF0000" and "16711680" give the
            // same colour.
            spec.gradient_colour_1 = static_cast<int32_t>(std::stoul(next(), nullptr, 0));
            spec.gradient_colour_2 = static_cast<int32_t>(std::stoul(next(), nullptr, 0));
            spec.gradient_colour_3 = static_cast<int32_t>(std::stoul(next(), nullptr, 0));
        } else if (a == "--wizard-only") {
            spec.wizard_only = 1;
        } else {
            std::fprintf(stderr, "korsetup_pack: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "korsetup_pack: --out FILE is needed\n");
        return 2;
    }
    for (const auto& f : folders)
        if (!add_folder(spec, fs::path(f), 0))
            return 1;
    fs::create_directories(fs::path(out).parent_path());
    if (!write_package_file(spec, out)) {
        std::fprintf(stderr, "korsetup_pack: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
