#pragma once
// Program settings: the Ksystem.ini file of the program folder, its table of
// sections, keys and defaults, and typed accessors over it.
//
// Every read goes to the file (key by key, as the profile calls do), so a value
// written by SettingsWindow is seen at once by every later reader.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// --- Folders ---------------------------------------------------------------

// The program folder: set_program_folder's value, else env KORVELL_PROGRAM_DIR,
// else the folder of the executable. No trailing slash.
std::string program_folder();

// Overrides the program folder (tests, tools); "" returns to the automatic rule.
// Also forgets the cached location of Ksystem.ini.
void set_program_folder(std::string folder);

// Where a file the program writes beside itself lives: in the program folder when
// that folder (and the file, when it exists) is writable; otherwise in the user's
// XDG config folder (or data folder) under "korvell", seeded once with a copy of
// the program folder's file. Returns "" only when no home folder can be found.
enum class UserFolder { config, data };
std::string writable_program_file(std::string_view file_name, UserFolder fallback);

// Replaces the writability probe of the program folder (tests: root writes
// everywhere); nullptr restores the real probe, which creates a temporary file.
using FolderProbe = bool (*)(const std::string& folder);
void set_folder_probe(FolderProbe probe);

// The user's XDG folder for Korvell ($XDG_CONFIG_HOME or ~/.config, plus "/korvell";
// $XDG_DATA_HOME or ~/.local/share for data). "" when neither variable nor HOME is set.
std::string user_folder(UserFolder kind);

// The Ksystem.ini in use (see writable_program_file).
std::string settings_file_path();

// --- The table --------------------------------------------------------------

enum class Setting {
    start_screen,           // [Open] Start screen
    canvas_background,      // [Color] background
    field_display_mode,     // [dbshow] Default
    mark_line_style,        // [f_xx] Default
    mark_line_colour,       // [f_xs] Default
    picture_storage,        // [Pic] read
    edit_after_draw,        // [Edit] Always
    auto_backup,            // [Save] Auto
    nudge_step,             // [Move_mm] Default
    clear_clipboard,        // [Clipboard] Default
    undo_depth,             // [Undo] once
    assistance_line_style,  // [Ssistance] yangshi
    assistance_line_colour, // [Color] assistance_line
    update_url,             // [Update] url
    ui_language,            // [Language] Default
    feedback_address,       // [Feedback] address
};

struct SettingKey {
    Setting id;
    const char* section;
    const char* key;
    const char* default_value;
};

// Every key of the table, in the order of the enum.
const std::vector<SettingKey>& settings_table();
const SettingKey& setting_key(Setting id);

// Section of the recent-file list; keys "1" to "8".
inline constexpr const char* kRecentFileSection = "Recent File List";

// --- Raw access ------------------------------------------------------------

// Profile semantics: sections and keys case-insensitive, first match wins, a
// missing key (or an unreadable file) gives the default.
std::string read_setting(std::string_view section, std::string_view key,
                         std::string_view default_value);
// False when the file could not be written; the file is then unchanged.
bool write_setting(std::string_view section, std::string_view key, std::string_view value);

std::string read_setting(Setting id);
bool write_setting(Setting id, std::string_view value);
bool write_setting(Setting id, long long value);

// The key as a whole decimal number; the table default when missing or not a number.
long long read_setting_number(Setting id);

// --- Typed accessors -------------------------------------------------------

bool start_screen_setting();               // "1": MainWindow at once, else after the splash timer
std::uint32_t canvas_background_setting(); // Windows RGB 0x00BBGGRR
int field_display_mode_setting();          // 0 stored text, 1 field name, 2 record value (others read as 2)
int mark_line_style_setting();             // guide pen 1..6 (others read as 3)
std::uint32_t mark_line_colour_setting();  // Windows RGB
bool picture_link_setting();               // [Pic] read: "0" embed, anything else link
int edit_after_draw_setting();             // "2" gives 0, anything else 1
bool auto_backup_setting();                // [Save] Auto "1": keep the .bak copy
float nudge_step_setting();                // label units (0.01 mm), stored unchanged
int clear_clipboard_setting();             // "1" gives 1, anything else 0
int undo_depth_setting();                  // clamped 1..100; the history keeps depth + 1 images
int assistance_line_style_setting();       // 0 none, 1..3 (others read as 1)
std::uint32_t assistance_line_colour_setting();
std::string update_url_setting();          // "" when no version-check endpoint is set
int ui_language_setting();                 // 0 SC, 1 TC, 2 EN, 3 JA (others read as 0)
std::string feedback_address_setting();    // mail address of the feedback window, "" when none is set

// Undo depth bound: a typed or stored depth outside 1..100 is clamped; NaN gives 10.
int clamp_undo_depth(double depth);

// The nudge step as stored: at most six significant digits, no trailing zeros.
std::string format_nudge_step(float step);
bool write_nudge_step_setting(float step);

// --- All at once (SettingsWindow) -------------------------------------------

struct AppSettings {
    int start_screen = 0;
    std::uint32_t canvas_background = 11505518; // RGB(110, 143, 175)
    int field_display_mode = 2;
    int mark_line_style = 3;
    std::uint32_t mark_line_colour = 8388736;   // RGB(128, 0, 128)
    int picture_storage = 0;                    // 0 embed, 1 link
    int edit_after_draw = 1;                    // 1 or 0 (stored as "1" / "2")
    int auto_backup = 1;
    float nudge_step = 100;
    int clear_clipboard = 0;
    int undo_depth = 10;
    int assistance_line_style = 1;
    std::uint32_t assistance_line_colour = 16776960; // RGB(0, 255, 255)
    std::string update_url;
    int ui_language = 0;
    std::string feedback_address;
};

AppSettings default_settings();
AppSettings load_settings();
// Writes every key; false when the file could not be written.
bool save_settings(const AppSettings& settings);

} // namespace kv
