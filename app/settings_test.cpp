/*
 * Exercises the settings functions against real files: a test writes the bytes of Ksystem.ini and
 * reads them through the accessors, or writes through the settings calls and checks what is then
 * on disk. The folder override, the writability probe and the environment variables are shared by
 * the whole process, so the fixture sets them before a test body and puts them back afterwards.
 * Value tests are tables of cases, and those that need a file rewrite it whole for each row. The
 * two tests outside the fixture use no settings file: one checks a clamp, the other the XDG folder
 * rule.
 */
#include "app/settings.h"

#include "platform/profile/profile.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv;

namespace {

// When the read gives no value, the result is a marker text, so a comparison with expected bytes
// fails with a readable message instead of throwing.
std::string read_bytes(const fs::path& p)
{
    return profile::read_file_bounded(p.string(), 1 << 20).value_or("<missing>");
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// read sees the whole file. Opening it truncates, so nothing of an earlier case remains, and
// binary mode keeps \r\n as given.
void write_bytes(const fs::path& p, std::string_view bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

// A program folder and an XDG config home of its own for every test.
class SettingsTest : public ::testing::Test {
protected:
    fs::path root;
    fs::path program;
    fs::path config;

    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, which is why the template is a modifiable
        // string passed through data().
        std::string templ = (fs::temp_directory_path() / "kvsettings-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        program = root / "program";
        config = root / "config";
        // The config folder is left uncreated, so a file found below it was put there by the code
        // under test.
        fs::create_directories(program);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // Setting the override also drops the cached file location, so each test resolves
        // Ksystem.ini anew in its own folder.
        set_program_folder(program.string());
    }
    void TearDown() override
    {
        set_folder_probe(nullptr);
        set_program_folder("");
        ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        // Owner rights must come back before the removal: entries cannot be deleted from a folder
        // without write permission, and one test takes it away. The error_code overloads keep a
        // failure here from throwing.
        fs::permissions(program, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    fs::path ini() const { return program / "Ksystem.ini"; }
};

} // namespace

// No file exists here, so every value comes from the table. The defaults are compared first as
// text and then after load_settings has converted them, which catches a table text that does not
// parse to the expected number.
TEST_F(SettingsTest, EveryKeyReadsItsDefaultWhenMissing)
{
    for (const SettingKey& k : settings_table())
        EXPECT_EQ(read_setting(k.id), k.default_value) << k.section << "/" << k.key;
    const AppSettings loaded = load_settings();
    const AppSettings defaults = default_settings();
    EXPECT_EQ(loaded.start_screen, 0);
    EXPECT_EQ(loaded.canvas_background, 11505518u);
    EXPECT_EQ(loaded.canvas_background, defaults.canvas_background);
    EXPECT_EQ(loaded.field_display_mode, 2);
    EXPECT_EQ(loaded.mark_line_style, 3);
    // 0x800080 is 8388736: 128 in the low byte, red, and 128 in bits 16 to 23, blue.
    EXPECT_EQ(loaded.mark_line_colour, 0x800080u);
    EXPECT_EQ(loaded.picture_storage, 0);
    EXPECT_EQ(loaded.edit_after_draw, 1);
    EXPECT_EQ(loaded.auto_backup, 1);
    EXPECT_FLOAT_EQ(loaded.nudge_step, 100.0f);
    EXPECT_EQ(loaded.clear_clipboard, 0);
    EXPECT_EQ(loaded.undo_depth, 10);
    EXPECT_EQ(loaded.assistance_line_style, 1);
    EXPECT_EQ(loaded.assistance_line_colour, 16776960u);
    EXPECT_EQ(loaded.update_url, "");
    EXPECT_EQ(loaded.ui_language, 0);
    // Reading creates nothing.
    EXPECT_FALSE(fs::exists(ini()));
}

TEST_F(SettingsTest, TableNamesEachKeyOnce)
{
    const auto& table = settings_table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        // With the id equal to its position, the table can be indexed by the enum value; an entry
        // added to the enum but misplaced in the table fails here.
        EXPECT_EQ(static_cast<std::size_t>(table[i].id), i);
        // Section and key must be unique as a pair. Either may repeat alone: "Default" stands
        // under several sections, and [Color] holds two keys.
        for (std::size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(std::string(table[i].section) == table[j].section
                         && std::string(table[i].key) == table[j].key)
                << table[i].section << "/" << table[i].key;
    }
}

// Covers valid, out-of-range and unparsable text. A depth of 25.9 is cut to 25 and 1e300 is
// clamped to 100, while a colour outside 24 bits is not clamped but replaced by its default:
// 16777216 is 0x1000000, one above the largest colour, and gives 8388736.
TEST_F(SettingsTest, TypedAccessorsReadStoredValues)
{
    struct Case {
        const char* line; // section and key line
        // Accessors that return bool or an unsigned colour are wrapped in captureless lambdas,
        // which convert to this plain function pointer.
        int (*read)();
        int expected;
    } cases[] = {
        {"[Open]\nStart screen=1", [] { return int(start_screen_setting()); }, 1},
        {"[Open]\nStart screen=2", [] { return int(start_screen_setting()); }, 0},
        {"[dbshow]\nDefault=0", field_display_mode_setting, 0},
        {"[dbshow]\nDefault=1", field_display_mode_setting, 1},
        {"[dbshow]\nDefault=7", field_display_mode_setting, 2},
        {"[dbshow]\nDefault=abc", field_display_mode_setting, 2},
        {"[f_xx]\nDefault=6", mark_line_style_setting, 6},
        {"[f_xx]\nDefault=0", mark_line_style_setting, 3},
        {"[Pic]\nread=0", [] { return int(picture_link_setting()); }, 0},
        {"[Pic]\nread=x", [] { return int(picture_link_setting()); }, 1},
        {"[Edit]\nAlways=2", edit_after_draw_setting, 0},
        {"[Edit]\nAlways=1", edit_after_draw_setting, 1},
        {"[Edit]\nAlways=5", edit_after_draw_setting, 1},
        {"[Save]\nAuto=0", [] { return int(auto_backup_setting()); }, 0},
        {"[Clipboard]\nDefault=1", clear_clipboard_setting, 1},
        {"[Clipboard]\nDefault=yes", clear_clipboard_setting, 0},
        {"[Undo]\nonce=25", undo_depth_setting, 25},
        {"[Undo]\nonce=25.9", undo_depth_setting, 25},
        {"[Undo]\nonce=0", undo_depth_setting, 1},
        {"[Undo]\nonce=-4", undo_depth_setting, 1},
        {"[Undo]\nonce=1000000", undo_depth_setting, 100},
        {"[Undo]\nonce=1e300", undo_depth_setting, 100},
        {"[Undo]\nonce=lots", undo_depth_setting, 10},
        {"[Ssistance]\nyangshi=0", assistance_line_style_setting, 0},
        {"[Ssistance]\nyangshi=9", assistance_line_style_setting, 1},
        {"[Language]\nDefault=2", ui_language_setting, 2},
        {"[Language]\nDefault=-1", ui_language_setting, 0},
        {"[COLOR]\nBACKGROUND=255", [] { return int(canvas_background_setting()); }, 255},
        {"[Color]\nbackground=-5", [] { return int(canvas_background_setting()); }, 11505518},
        {"[f_xs]\nDefault=16777216", [] { return int(mark_line_colour_setting()); }, 8388736},
    };
    for (const Case& c : cases) {
        // The file changes under an already resolved path; the new value is seen because the
        // accessors read the file on each call.
        write_bytes(ini(), std::string(c.line) + "\n");
        EXPECT_EQ(c.read(), c.expected) << c.line;
    }
}

// Negative steps are legal. "+-100" must be refused and give the default 100; skipping the plus
// sign and parsing the rest would give -100.
TEST_F(SettingsTest, NudgeStepKeepsItsNumber)
{
    struct Case {
        const char* stored;
        float expected;
    } cases[] = {{"100", 100}, {"12.5", 12.5f}, {"-100", -100}, {"abc", 100}, {"", 100},
                   {"+12.5", 12.5f}, {"+-100", 100}, {"++100", 100}};
    for (const Case& c : cases) {
        write_bytes(ini(), std::string("[Move_mm]\nDefault=") + c.stored + "\n");
        EXPECT_FLOAT_EQ(nudge_step_setting(), c.expected) << c.stored;
    }
    EXPECT_EQ(format_nudge_step(100), "100");
    EXPECT_EQ(format_nudge_step(12.5f), "12.5");
    EXPECT_EQ(format_nudge_step(0), "0");
    EXPECT_EQ(format_nudge_step(-100), "-100");
    // Six significant digits round 1234567 to 1.23457e+06, so a step this large loses its last
    // digits when stored.
    EXPECT_EQ(format_nudge_step(1234567), "1.23457e+06");
    ASSERT_TRUE(write_nudge_step_setting(12.5f));
    EXPECT_EQ(read_setting("move_mm", "default", ""), "12.5");
}

// Fractions are cut, not rounded (99.99 gives 99), and 1e12 must be clamped although it does not
// fit an int. NaN has its own result because every ordered comparison with it is false, so bounds
// checks alone would not catch it.
TEST(UndoDepth, ClampedToOneHundred)
{
    struct Case {
        double in;
        int out;
    } cases[] = {{10, 10}, {1, 1}, {100, 100}, {0, 1}, {-3, 1}, {0.5, 1}, {99.99, 99}, {101, 100}, {1e12, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(clamp_undo_depth(c.in), c.out) << c.in;
    EXPECT_EQ(clamp_undo_depth(std::nan("")), 10);
}

TEST_F(SettingsTest, SaveWritesEveryKeyAndLoadReadsItBack)
{
    write_bytes(ini(), "; kept\r\n[Recent File List]\r\n1=/tmp/a.kvd\r\n");
    AppSettings s;
    s.start_screen = 1;
    s.canvas_background = 0x123456;
    s.field_display_mode = 0;
    s.mark_line_style = 5;
    s.mark_line_colour = 255;
    s.picture_storage = 1;
    s.edit_after_draw = 0;
    s.auto_backup = 0;
    s.nudge_step = 12.5f;
    s.clear_clipboard = 1;
    s.undo_depth = 500; // clamped when stored
    s.assistance_line_style = 0;
    s.assistance_line_colour = 65280;
    s.update_url = "http://127.0.0.1/version{lang}.txt";
    s.ui_language = 2;
    s.feedback_address = "support@example.com";
    ASSERT_TRUE(save_settings(s));

    // The file is parsed directly because read_setting would hide an unwritten key behind its
    // default.
    profile::IniFile f = profile::IniFile::from_bytes(read_bytes(ini()));
    for (const SettingKey& k : settings_table())
        EXPECT_TRUE(f.value(k.section, k.key).has_value()) << k.section << "/" << k.key;
    EXPECT_EQ(f.value("Edit", "Always", ""), "2");
    EXPECT_EQ(f.value("Recent File List", "1", ""), "/tmp/a.kvd");
    // rfind with position 0 matches at the start or not at all, so this asks whether the file
    // still begins with its old bytes, comment and line ends included.
    EXPECT_EQ(read_bytes(ini()).rfind("; kept\r\n[Recent File List]\r\n1=/tmp/a.kvd\r\n", 0), 0u);

    AppSettings r = load_settings();
    EXPECT_EQ(r.start_screen, 1);
    EXPECT_EQ(r.canvas_background, 0x123456u);
    EXPECT_EQ(r.field_display_mode, 0);
    EXPECT_EQ(r.mark_line_style, 5);
    EXPECT_EQ(r.mark_line_colour, 255u);
    EXPECT_EQ(r.picture_storage, 1);
    EXPECT_EQ(r.edit_after_draw, 0);
    EXPECT_EQ(r.auto_backup, 0);
    EXPECT_FLOAT_EQ(r.nudge_step, 12.5f);
    EXPECT_EQ(r.clear_clipboard, 1);
    EXPECT_EQ(r.undo_depth, 100);
    EXPECT_EQ(r.assistance_line_style, 0);
    EXPECT_EQ(r.assistance_line_colour, 65280u);
    EXPECT_EQ(r.update_url, "http://127.0.0.1/version{lang}.txt");
    EXPECT_EQ(r.ui_language, 2);
    EXPECT_EQ(r.feedback_address, "support@example.com");
}

// Text is UTF-8 to the callers while the file stays GBK. The byte comparison also fixes where
// writes land: the new key "2" goes to the end of its own section, before [Undo], and the depth is
// replaced in place.
TEST_F(SettingsTest, GbkFileFromAnotherProgramSurvivesAWrite)
{
    const std::string gbk = text::utf8_to_gbk("; 酷标设置\r\n[Recent File List]\r\n1=D:\\标签\\货架.kvd\r\n"
                                              "[Undo]\r\nonce=20\r\n");
    write_bytes(ini(), gbk);
    EXPECT_EQ(undo_depth_setting(), 20);
    EXPECT_EQ(read_setting(kRecentFileSection, "1", ""), "D:\\标签\\货架.kvd");
    ASSERT_TRUE(write_setting(kRecentFileSection, "2", "E:\\仓库.kvd"));
    ASSERT_TRUE(write_setting(Setting::undo_depth, 30LL));
    EXPECT_EQ(read_bytes(ini()),
              text::utf8_to_gbk("; 酷标设置\r\n[Recent File List]\r\n1=D:\\标签\\货架.kvd\r\n2=E:\\仓库.kvd\r\n"
                                "[Undo]\r\nonce=30\r\n"));
}

TEST_F(SettingsTest, ReadOnlyProgramFolderFallsBackToASeededUserCopy)
{
    const std::string original = "[Undo]\r\nonce=42\r\n";
    write_bytes(ini(), original);
    // Permission bits do not stop root from writing, so the probe is replaced in that case; other
    // users get a folder that can be read and entered but not written.
    if (::geteuid() == 0)
        set_folder_probe([](const std::string&) { return false; });
    else
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);

    const fs::path copy = config / "korvell" / "Ksystem.ini";
    EXPECT_EQ(settings_file_path(), copy.string());
    EXPECT_EQ(read_bytes(copy), original);     // seeded from the program folder
    EXPECT_EQ(undo_depth_setting(), 42);
    ASSERT_TRUE(write_setting(Setting::undo_depth, 7LL));
    EXPECT_EQ(undo_depth_setting(), 7);
    EXPECT_EQ(read_bytes(ini()), original);     // the program folder's copy is untouched

    // The user's copy is not seeded again once it exists.
    set_program_folder(program.string());
    // Setting the folder again forced a new lookup. A second seeding would bring back 42 from the
    // program folder.
    EXPECT_EQ(undo_depth_setting(), 7);
}

TEST_F(SettingsTest, WritableProgramFolderIsUsedDirectly)
{
    EXPECT_EQ(settings_file_path(), ini().string());
    ASSERT_TRUE(write_setting(Setting::start_screen, "1"));
    EXPECT_TRUE(start_screen_setting());
    EXPECT_FALSE(fs::exists(config / "korvell" / "Ksystem.ini"));
}

TEST_F(SettingsTest, ProgramFolderOverrideAndEnvironment)
{
    // The folder need not exist; a trailing slash is dropped.
    set_program_folder("/some/where/");
    EXPECT_EQ(program_folder(), "/some/where");
    set_program_folder("");
    ::setenv("KORVELL_PROGRAM_DIR", program.c_str(), 1);
    EXPECT_EQ(program_folder(), program.string());
    ::unsetenv("KORVELL_PROGRAM_DIR");
    // Without either, the folder of this test executable.
    char buffer[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(program_folder(), fs::path(std::string(buffer, n)).parent_path().string());
}

TEST(UserFolder, FollowsXdgRules)
{
    const char* old_home = std::getenv("HOME");
    // Copied before the setenv calls, which may invalidate the pointer getenv returned.
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("XDG_CONFIG_HOME", "/x/conf/", 1);
    ::setenv("XDG_DATA_HOME", "relative", 1); // ignored
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(user_folder(UserFolder::config), "/x/conf/korvell");
    // XDG base folders must be absolute, so the relative value is passed over and the path is
    // built from HOME.
    EXPECT_EQ(user_folder(UserFolder::data), "/home/u/.local/share/korvell");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(user_folder(UserFolder::config), "/home/u/.config/korvell");
    ::unsetenv("XDG_DATA_HOME");
    if (old_home)
        ::setenv("HOME", saved_home.c_str(), 1);
}
