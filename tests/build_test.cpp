#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

// The program folder must hold the files the program reads at start-up.
TEST(ProgramFolder, HoldsSettingsAndFolders)
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(dir, nullptr);
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "Ksystem.ini"));
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "Template"));
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "Picture Library"));
}
