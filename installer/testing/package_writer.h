#pragma once
// Makes package data files: for the tests, and for packaging a program folder for real.
// Texts are given in UTF-8 and stored in GBK, as the installer expects.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::installer::testing {

struct ShortcutSpec {
    std::string link;
    std::string target;
    int32_t is_link = 1;
};

struct FileSpec {
    int32_t kind = 0;
    std::string name;
    std::string registration_info;
    std::string data;
    bool from_working_folder = false; // data_length -1: copied from the working folder
};

struct TreeSpec {
    int32_t parent = 0;
    bool is_file = false;
    std::string name;
    std::string content;
};

struct PackageSpec {
    int32_t magic = 0x02BBF4F8;
    int32_t version = 4;
    std::string product_name = "Korvell";
    std::string readme_text;
    std::string licence_text;
    int32_t backdrop_gradient = 0;
    int32_t gradient_style = 0;
    int32_t gradient_colour_1 = 0;
    int32_t gradient_colour_2 = 0;
    int32_t gradient_colour_3 = 0;
    int32_t backdrop_has_picture = 0;
    std::string backdrop_picture;
    int32_t backdrop_has_colour = 0;
    int32_t backdrop_colour = 0;
    int32_t backdrop_caption = 0;
    std::string advert_picture;
    int32_t advert_position = -1;
    int32_t wizard_only = 0;
    std::string side_picture;
    std::string banner_picture;
    int32_t themed_controls = 0;
    int32_t theme_scheme = 0;
    int32_t main_program_link = 0;
    std::vector<ShortcutSpec> shortcuts;
    std::string default_folder = "Korvell";
    int32_t under_program_files = 1;
    int32_t uninstall_support = 0;
    int32_t start_menu_shortcuts = 0;
    int32_t desktop_shortcut = 0;
    int32_t offer_run_after_exit = 0;
    std::vector<FileSpec> files;
    std::vector<TreeSpec> tree;
    bool end_after_default_folder = false; // no flags and no payload
};

std::string write_package(const PackageSpec& spec);
// Atomic write of write_package(spec) to path.
bool write_package_file(const PackageSpec& spec, const std::string& path);

// Little-endian int32 bytes, for building damaged packages by hand.
std::string int32_bytes(int32_t v);
// A byte set: its length, then the bytes.
std::string byte_set(const std::string& bytes);

} // namespace kv::installer::testing
