#include "app/settings.h"

#include "platform/profile/profile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

std::string g_program_folder_override;
std::string g_cached_settings_folder; // program folder the cached path belongs to
std::string g_cached_settings_path;
FolderProbe g_folder_probe = nullptr;

std::string strip_trailing_slash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string executable_folder()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the program may write the file in that folder: a real probe (a
// temporary file), since permissions alone miss read-only mounts.
bool folder_accepts(const std::string& folder, const std::string& file)
{
    if (g_folder_probe)
        return g_folder_probe(folder);
    std::string probe = folder + "/.korvell-probe-XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        return ::access(file.c_str(), W_OK) == 0;
    return true;
}

bool make_folders(const std::string& path)
{
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(0, next);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const std::vector<SettingKey> kTable = {
    {Setting::start_screen, "Open", "Start screen", "0"},
    {Setting::canvas_background, "Color", "background", "11505518"},
    {Setting::field_display_mode, "dbshow", "Default", "2"},
    {Setting::mark_line_style, "f_xx", "Default", "3"},
    {Setting::mark_line_colour, "f_xs", "Default", "8388736"},
    {Setting::picture_storage, "Pic", "read", "0"},
    {Setting::edit_after_draw, "Edit", "Always", "1"},
    {Setting::auto_backup, "Save", "Auto", "1"},
    {Setting::nudge_step, "Move_mm", "Default", "100"},
    {Setting::clear_clipboard, "Clipboard", "Default", "0"},
    {Setting::undo_depth, "Undo", "once", "10"},
    {Setting::assistance_line_style, "Ssistance", "yangshi", "1"},
    {Setting::assistance_line_colour, "Color", "assistance_line", "16776960"},
    {Setting::update_url, "Update", "url", ""},
    {Setting::ui_language, "Language", "Default", "0"},
    {Setting::feedback_address, "Feedback", "address", ""},
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<long long> parse_integer(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

std::optional<double> parse_decimal(std::string_view text)
{
    std::string t(trimmed(text));
    if (t.empty())
        return std::nullopt;
    // The settings file writes a point whatever the locale's decimal separator.
    // from_chars takes no plus sign; one is skipped, but never before a second sign.
    const bool plus = t[0] == '+' && (t.size() == 1 || (t[1] != '-' && t[1] != '+'));
    const char* first = t.c_str() + (plus ? 1 : 0);
    const char* last = t.c_str() + t.size();
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

long long default_number(Setting id)
{
    return parse_integer(setting_key(id).default_value).value_or(0);
}

std::uint32_t colour_setting(Setting id)
{
    long long v = read_setting_number(id);
    if (v < 0 || v > 0xFFFFFF)
        v = default_number(id);
    return static_cast<std::uint32_t>(v);
}

int ranged_setting(Setting id, long long low, long long high)
{
    long long v = read_setting_number(id);
    if (v < low || v > high)
        v = default_number(id);
    return static_cast<int>(v);
}

} // namespace

std::string program_folder()
{
    if (!g_program_folder_override.empty())
        return g_program_folder_override;
    if (const char* env = std::getenv("KORVELL_PROGRAM_DIR"); env && *env)
        return strip_trailing_slash(env);
    return executable_folder();
}

void set_program_folder(std::string folder)
{
    g_program_folder_override = folder.empty() ? std::string() : strip_trailing_slash(std::move(folder));
    g_cached_settings_folder.clear();
    g_cached_settings_path.clear();
}

void set_folder_probe(FolderProbe probe)
{
    g_folder_probe = probe;
    g_cached_settings_folder.clear();
    g_cached_settings_path.clear();
}

std::string user_folder(UserFolder kind)
{
    const char* xdg = std::getenv(kind == UserFolder::config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    // XDG asks that relative values be ignored.
    if (xdg && xdg[0] == '/')
        return strip_trailing_slash(xdg) + "/korvell";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return {};
    return strip_trailing_slash(home) + (kind == UserFolder::config ? "/.config" : "/.local/share")
        + "/korvell";
}

std::string writable_program_file(std::string_view file_name, UserFolder fallback)
{
    const std::string folder = program_folder();
    const std::string beside = folder + "/" + std::string(file_name);
    if (folder_accepts(folder, beside))
        return beside;
    const std::string user = user_folder(fallback);
    if (user.empty() || !make_folders(user))
        return beside; // reads still work; writes fail and say so
    const std::string copy = user + "/" + std::string(file_name);
    struct stat st {};
    if (::stat(copy.c_str(), &st) != 0) {
        // Seed the user's copy from the program folder's, once.
        profile::LoadStatus status;
        auto bytes = profile::read_file_bounded(beside, profile::kMaxProfileSize * 4, &status);
        if (bytes)
            profile::write_file_atomic(copy, *bytes);
    }
    return copy;
}

std::string settings_file_path()
{
    const std::string folder = program_folder();
    if (g_cached_settings_path.empty() || g_cached_settings_folder != folder) {
        g_cached_settings_path = writable_program_file("Ksystem.ini", UserFolder::config);
        g_cached_settings_folder = folder;
    }
    return g_cached_settings_path;
}

const std::vector<SettingKey>& settings_table() { return kTable; }

const SettingKey& setting_key(Setting id) { return kTable[static_cast<std::size_t>(id)]; }

std::string read_setting(std::string_view section, std::string_view key,
                         std::string_view default_value)
{
    return profile::read_profile_string(settings_file_path(), section, key, default_value);
}

bool write_setting(std::string_view section, std::string_view key, std::string_view value)
{
    return profile::write_profile_string(settings_file_path(), section, key, value);
}

std::string read_setting(Setting id)
{
    const SettingKey& k = setting_key(id);
    return read_setting(k.section, k.key, k.default_value);
}

bool write_setting(Setting id, std::string_view value)
{
    const SettingKey& k = setting_key(id);
    return write_setting(k.section, k.key, value);
}

bool write_setting(Setting id, long long value) { return write_setting(id, std::to_string(value)); }

long long read_setting_number(Setting id)
{
    return parse_integer(read_setting(id)).value_or(default_number(id));
}

bool start_screen_setting() { return trimmed(read_setting(Setting::start_screen)) == "1"; }

std::uint32_t canvas_background_setting() { return colour_setting(Setting::canvas_background); }

int field_display_mode_setting()
{
    long long v = read_setting_number(Setting::field_display_mode);
    return (v == 0 || v == 1) ? static_cast<int>(v) : 2;
}

int mark_line_style_setting() { return ranged_setting(Setting::mark_line_style, 1, 6); }

std::uint32_t mark_line_colour_setting() { return colour_setting(Setting::mark_line_colour); }

bool picture_link_setting() { return read_setting(Setting::picture_storage) != "0"; }

int edit_after_draw_setting() { return read_setting(Setting::edit_after_draw) == "2" ? 0 : 1; }

bool auto_backup_setting() { return read_setting(Setting::auto_backup) == "1"; }

float nudge_step_setting()
{
    auto v = parse_decimal(read_setting(Setting::nudge_step));
    if (!v || std::fabs(*v) > 1e9)
        return 100.0f;
    return static_cast<float>(*v);
}

int clear_clipboard_setting() { return read_setting(Setting::clear_clipboard) == "1" ? 1 : 0; }

int clamp_undo_depth(double depth)
{
    if (std::isnan(depth))
        return 10;
    depth = std::trunc(depth);
    if (depth < 1)
        return 1;
    if (depth > 100)
        return 100;
    return static_cast<int>(depth);
}

int undo_depth_setting()
{
    auto v = parse_decimal(read_setting(Setting::undo_depth));
    return clamp_undo_depth(v ? *v : 10.0);
}

int assistance_line_style_setting() { return ranged_setting(Setting::assistance_line_style, 0, 3); }

std::uint32_t assistance_line_colour_setting() { return colour_setting(Setting::assistance_line_colour); }

std::string update_url_setting() { return std::string(trimmed(read_setting(Setting::update_url))); }

int ui_language_setting() { return ranged_setting(Setting::ui_language, 0, 3); }

std::string feedback_address_setting() { return std::string(trimmed(read_setting(Setting::feedback_address))); }

std::string format_nudge_step(float step)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(step));
    return buffer;
}

bool write_nudge_step_setting(float step) { return write_setting(Setting::nudge_step, format_nudge_step(step)); }

AppSettings default_settings() { return AppSettings{}; }

AppSettings load_settings()
{
    AppSettings s;
    s.start_screen = start_screen_setting() ? 1 : 0;
    s.canvas_background = canvas_background_setting();
    s.field_display_mode = field_display_mode_setting();
    s.mark_line_style = mark_line_style_setting();
    s.mark_line_colour = mark_line_colour_setting();
    s.picture_storage = picture_link_setting() ? 1 : 0;
    s.edit_after_draw = edit_after_draw_setting();
    s.auto_backup = auto_backup_setting() ? 1 : 0;
    s.nudge_step = nudge_step_setting();
    s.clear_clipboard = clear_clipboard_setting();
    s.undo_depth = undo_depth_setting();
    s.assistance_line_style = assistance_line_style_setting();
    s.assistance_line_colour = assistance_line_colour_setting();
    s.update_url = update_url_setting();
    s.ui_language = ui_language_setting();
    s.feedback_address = feedback_address_setting();
    return s;
}

bool save_settings(const AppSettings& s)
{
    // One read and one atomic write for every key.
    profile::IniFile file;
    const std::string path = settings_file_path();
    profile::LoadStatus status = file.load(path);
    if (status != profile::LoadStatus::ok && status != profile::LoadStatus::missing)
        return false;
    auto put = [&](Setting id, const std::string& value) {
        const SettingKey& k = setting_key(id);
        return file.set_value(k.section, k.key, value);
    };
    auto num = [](long long v) { return std::to_string(v); };
    bool ok = put(Setting::start_screen, s.start_screen == 1 ? "1" : "0")
        && put(Setting::canvas_background, num(s.canvas_background & 0xFFFFFFu))
        && put(Setting::field_display_mode, num((s.field_display_mode == 0 || s.field_display_mode == 1) ? s.field_display_mode : 2))
        && put(Setting::mark_line_style, num((s.mark_line_style >= 1 && s.mark_line_style <= 6) ? s.mark_line_style : 3))
        && put(Setting::mark_line_colour, num(s.mark_line_colour & 0xFFFFFFu))
        && put(Setting::picture_storage, s.picture_storage ? "1" : "0")
        && put(Setting::edit_after_draw, s.edit_after_draw ? "1" : "2")
        && put(Setting::auto_backup, s.auto_backup ? "1" : "0")
        && put(Setting::nudge_step, format_nudge_step(s.nudge_step))
        && put(Setting::clear_clipboard, s.clear_clipboard == 1 ? "1" : "0")
        && put(Setting::undo_depth, num(clamp_undo_depth(s.undo_depth)))
        && put(Setting::assistance_line_style, num((s.assistance_line_style >= 0 && s.assistance_line_style <= 3) ? s.assistance_line_style : 1))
        && put(Setting::assistance_line_colour, num(s.assistance_line_colour & 0xFFFFFFu))
        && put(Setting::update_url, s.update_url)
        && put(Setting::ui_language, num((s.ui_language >= 0 && s.ui_language <= 3) ? s.ui_language : 0))
        && put(Setting::feedback_address, s.feedback_address);
    return ok && file.save(path);
}

} // namespace kv
