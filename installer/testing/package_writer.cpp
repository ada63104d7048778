/*
 * Turns a PackageSpec into one byte string by appending its fields with no names or padding
 * between them, so the order of the statements is itself the file format and a reader must take
 * the fields in the same order. Integers pass through int32_bytes, and texts are converted to GBK
 * before they are measured, so a stored length counts GBK bytes rather than UTF-8 ones. The
 * finished string is built in memory and then written atomically.
 */
#include "installer/testing/package_writer.h"

#include "platform/profile/profile.h"
#include "platform/text/encoding.h"

namespace kv::installer::testing {

std::string int32_bytes(int32_t v)
{
    // Shifting an unsigned copy gives the low byte first on any host: 0x01020304 becomes 04 03 02
    // 01, and -1 becomes four FF bytes.
    const auto u = static_cast<uint32_t>(v);
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return b;
}

std::string byte_set(const std::string& bytes) { return int32_bytes(static_cast<int32_t>(bytes.size())) + bytes; }

namespace {
std::string gbk(const std::string& utf8) { return text::utf8_to_gbk(utf8); }
} // namespace

std::string write_package(const PackageSpec& s)
{
    std::string o = int32_bytes(s.magic) + int32_bytes(s.version);
    o += byte_set(gbk(s.product_name)) + byte_set(gbk(s.readme_text)) + byte_set(gbk(s.licence_text));
    o += int32_bytes(s.backdrop_gradient) + int32_bytes(s.gradient_style);
    o += int32_bytes(s.gradient_colour_1) + int32_bytes(s.gradient_colour_2) + int32_bytes(s.gradient_colour_3);
    o += int32_bytes(s.backdrop_has_picture) + byte_set(s.backdrop_picture);
    o += int32_bytes(s.backdrop_has_colour) + int32_bytes(s.backdrop_colour) + int32_bytes(s.backdrop_caption);
    o += byte_set(s.advert_picture) + int32_bytes(s.advert_position) + int32_bytes(s.wizard_only);
    o += byte_set(s.side_picture) + byte_set(s.banner_picture);
    o += int32_bytes(s.themed_controls) + int32_bytes(s.theme_scheme);
    // The version decides which fields exist: from 3 on there is a shortcut list, from 4 on the
    // main program link precedes it, and below 3 neither is written.
    if (s.version >= 3) {
        if (s.version >= 4)
            o += int32_bytes(s.main_program_link);
        o += int32_bytes(static_cast<int32_t>(s.shortcuts.size()));
        for (const ShortcutSpec& e : s.shortcuts) {
            // These two texts end in a zero byte instead of starting with a length.
            o += gbk(e.link) + std::string(1, '\0');
            o += gbk(e.target) + std::string(1, '\0');
            o += int32_bytes(e.is_link);
        }
    }
    o += byte_set(gbk(s.default_folder));
    if (s.end_after_default_folder)
        return o;
    o += int32_bytes(s.under_program_files) + int32_bytes(s.uninstall_support);
    o += int32_bytes(s.start_menu_shortcuts) + int32_bytes(s.desktop_shortcut);
    o += int32_bytes(s.offer_run_after_exit);

    o += int32_bytes(static_cast<int32_t>(s.files.size()));
    for (const FileSpec& f : s.files) {
        const std::string name = gbk(f.name);
        const std::string info = gbk(f.registration_info);
        o += int32_bytes(f.kind) + int32_bytes(static_cast<int32_t>(name.size())) + name;
        o += int32_bytes(static_cast<int32_t>(info.size())) + info;
        // No bytes follow the -1, while empty data writes a length of 0, so the two cases stay
        // distinct.
        if (f.from_working_folder)
            o += int32_bytes(-1);
        else
            o += int32_bytes(static_cast<int32_t>(f.data.size())) + f.data;
    }
    o += int32_bytes(static_cast<int32_t>(s.tree.size()));
    for (const TreeSpec& t : s.tree) {
        // A folder's record ends after its name; the flag before the name tells a reader whether
        // content follows.
        o += int32_bytes(t.parent) + int32_bytes(t.is_file ? 1 : 0) + byte_set(gbk(t.name));
        if (t.is_file)
            o += byte_set(t.content);
    }
    return o;
}

bool write_package_file(const PackageSpec& spec, const std::string& path)
{
    return profile::write_file_atomic(path, write_package(spec));
}

} // namespace kv::installer::testing
