#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The program folder must hold the files the program reads at start-up.
TEST(ProgramFolder, HoldsSettingsAndFolders)
{
    // The build's own folder, not the test's private copy of it.
    const char* dir = std::getenv("KORVELL_BUILT_PROGRAM_DIR");
    ASSERT_NE(dir, nullptr);
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "Ksystem.ini"));
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "Template"));
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "Picture Library"));
}

namespace {
std::string file_text(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

// A test program never works on the build's program folder or the user's home: it has a
// private copy laid out from the sources, so running the program by hand changes no result.
TEST(TestFolders, EachTestProgramHasItsOwnProgramFolderAndHome)
{
    namespace fs = std::filesystem;
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    const char* home = std::getenv("HOME");
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(home, nullptr);
    const fs::path built = fs::canonical(fs::read_symlink("/proc/self/exe").parent_path() / ".." / "bin");
    const fs::path program = fs::canonical(dir);
    EXPECT_NE(program, built);
    EXPECT_EQ(file_text(program / "Ksystem.ini"), file_text(fs::path(source) / "resources" / "Ksystem.ini"));
    EXPECT_TRUE(fs::exists(program / "LANGUAGE" / "All.lngu"));
    EXPECT_TRUE(fs::exists(program / "Template" / "_画条码图形" / "条码标签示例.kvd"));
    EXPECT_TRUE(fs::exists(program / "korvell"));
    // Home and the user folders sit beside the private program folder.
    EXPECT_EQ(fs::path(home).parent_path(), program.parent_path());
    for (const char* xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(xdg);
        ASSERT_NE(value, nullptr) << xdg;
        EXPECT_EQ(std::string(value).rfind(home, 0), 0u) << xdg;
    }
}
