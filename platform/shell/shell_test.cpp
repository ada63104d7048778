/*
 * Checks shortcut text and files at two levels: plain string cases for quoting, escaping and
 * naming, then tests that touch the environment, the file system or other processes. Tests that
 * need folders create a TemporaryHome first, so lookups resolve inside its tree until the scope
 * ends. Written shortcuts are read back as raw text and also handed to desktop-file-validate,
 * which has to be installed for CreateShortcut to pass.
 */
#include "platform/shell/shell.h"
#include "platform/shell/temporary_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kv::shell {
namespace {

// A file that cannot be opened gives an empty string, so a missing shortcut shows up as a failed
// search in the test.
std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool validates(const std::string& path)
{
    std::string out;
    // A zero exit code is not enough: captured output that mentions "error" also counts as a
    // failure.
    return run_tool("desktop-file-validate", {path}, &out) && out.find("error") == std::string::npos;
}

TEST(DesktopExecArgument, QuotesOnlyWhatHoldsAReservedCharacter)
{
    // Inside the quotes, a double quote, backtick, dollar sign or backslash gets a backslash in
    // front. A percent sign is doubled, since a single one starts a field code in an Exec line. An
    // empty argument becomes a pair of quotes, so it still holds its place.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/opt/Korvell/korvell", "/opt/Korvell/korvell"},
        {"/home/u/My Apps/korvell", "\"/home/u/My Apps/korvell\""},
        {"/a/b\"c", "\"/a/b\\\"c\""},
        {"/a/$HOME", "\"/a/\\$HOME\""},
        {"/a/`x`", "\"/a/\\`x\\`\""},
        {"/a\\b", "\"/a\\\\b\""},
        {"/a/100%", "\"/a/100%%\""},
        {"/标签/korvell", "/标签/korvell"},
        {"/a=b,c+d:e@f", "/a=b,c+d:e@f"},
        {"/a/it's", "\"/a/it's\""},
        {"/a\tb", "\"/a\tb\""},
        {"/a/(x86)", "\"/a/(x86)\""},
        {"~/k", "\"~/k\""},
        {"/a;b", "\"/a;b\""},
        {"/a|b", "\"/a|b\""},
        {"/a&b", "\"/a&b\""},
        {"/a<b>", "\"/a<b>\""},
        {"/a*?", "\"/a*?\""},
        {"/a#1", "\"/a#1\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop_exec_argument(c.in), c.out) << c.in;
}

TEST(DesktopEscape, EscapesBackslashAndLineBreaks)
{
    // A raw line break would end the value in the file, so it turns into a backslash and a letter;
    // a tab is treated alike.
    EXPECT_EQ(desktop_escape("a\\b\nc\td\re"), "a\\\\b\\nc\\td\\re");
    // An Exec argument with a backslash is escaped twice: once in quotes, once as a value.
    EXPECT_EQ(desktop_escape(desktop_exec_argument("/a\\b")), "\"/a\\\\\\\\b\"");
}

TEST(ShortcutFilePath, EndsInDesktopOnce)
{
    EXPECT_EQ(shortcut_file_path("/x/Korvell"), "/x/Korvell.desktop");
    // The ending is matched without regard to case, and the path keeps its spelling.
    EXPECT_EQ(shortcut_file_path("/x/Korvell.DESKTOP"), "/x/Korvell.DESKTOP");
    EXPECT_EQ(shortcut_file_path("/x/Korvell.lnk"), "/x/Korvell.desktop");
    EXPECT_EQ(shortcut_file_path("/x/卸载"), "/x/卸载.desktop");
}

TEST(XdgFolders, ComeFromTheEnvironmentAndIgnoreRelativeValues)
{
    testing::TemporaryHome home;
    EXPECT_EQ(data_home(), home.data);
    EXPECT_EQ(config_home(), home.config);
    EXPECT_EQ(applications_folder(), home.data + "/applications");
    // This folder comes from user-dirs.dirs, not from a variable of its own.
    EXPECT_EQ(desktop_folder(), home.desktop);
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    // A relative value counts as unset, so the default below HOME applies. The destructor of home
    // undoes the direct setenv too, because its constructor saved this variable.
    EXPECT_EQ(data_home(), home.home + "/.local/share");
}

TEST(CreateShortcut, ProgramsStartAndOtherTargetsOpenAsLinks)
{
    testing::TemporaryHome home;
    // The space in the folder name is what forces quotes in the Exec line and %20 in the URL.
    const std::string program = home.root + "/My Apps/korvell";
    std::filesystem::create_directories(home.root + "/My Apps");
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // mode changes.
    std::ofstream(program) << "#!/bin/sh\n";
    ::chmod(program.c_str(), 0755);
    std::ofstream(home.root + "/My Apps/readme.txt") << "x";

    ASSERT_TRUE(create_shortcut(home.desktop + "/Korvell", program, {"--uninstall", home.root + "/My Apps"}));
    const std::string app = read(home.desktop + "/Korvell.desktop");
    EXPECT_NE(app.find("Type=Application\n"), std::string::npos);
    // Both paths hold a space and are quoted, while --uninstall stays bare. The line break in the
    // search proves that nothing follows the last argument.
    EXPECT_NE(app.find("Exec=\"" + program + "\" --uninstall \"" + home.root + "/My Apps\"\n"), std::string::npos)
        << app;
    EXPECT_TRUE(validates(home.desktop + "/Korvell.desktop")) << app;
    struct stat st {};
    ASSERT_EQ(::stat((home.desktop + "/Korvell.desktop").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    ASSERT_TRUE(create_shortcut(home.desktop + "/说明", home.root + "/My Apps/readme.txt"));
    const std::string link = read(home.desktop + "/说明.desktop");
    EXPECT_NE(link.find("Type=Link\n"), std::string::npos);
    // A URL has no quoting, so the space is percent-encoded here.
    EXPECT_NE(link.find("URL=file://" + home.root + "/My%20Apps/readme.txt\n"), std::string::npos) << link;
    EXPECT_TRUE(validates(home.desktop + "/说明.desktop")) << link;

    // The folder of the shortcut is not made.
    EXPECT_FALSE(create_shortcut(home.desktop + "/missing/Korvell", program));
}

TEST(RunTool, ReportsExitCodesAndMissingPrograms)
{
    std::string out;
    EXPECT_TRUE(run_tool("sh", {"-c", "echo hi"}, &out));
    EXPECT_EQ(out, "hi\n");
    // The output pointer may be left out. Exit code 3 and a program that does not exist both come
    // back as false, so the result alone does not tell them apart.
    EXPECT_FALSE(run_tool("sh", {"-c", "exit 3"}));
    EXPECT_FALSE(run_tool("/nonexistent/tool", {}));
}

} // namespace
} // namespace kv::shell
