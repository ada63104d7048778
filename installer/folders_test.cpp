/*
 * Runs two path functions over tables of input and expected text, comparing strings only, so no
 * folder is created and the home folder is always the made-up "/home/u".
 */
#include "installer/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kv::installer {
namespace {

TEST(DefaultInstallFolder, FollowsThePackageFlagAndTheUser)
{
    // A drive prefix outranks under_program_files: "D:\Apps\Tool" with the flag set loses "D:",
    // counts from home and gives "/home/u/Apps/Tool", not a path under .local/opt. An empty folder
    // gives the base itself, without a final '/'.
    struct Case {
        std::string folder;
        bool under_program_files;
        bool root;
        std::string expected;
    } cases[] = {
        {"Tool", true, false, "/home/u/.local/opt/Tool"},
        {"Tool", true, true, "/opt/Tool"},
        {"Tool", false, false, "/home/u/Tool"},
        {"Tool", false, true, "/Tool"},
        {"\\Tool", true, false, "/Tool"}, // a folder from the top is never moved
        {"/srv/Tool", true, true, "/srv/Tool"},
        {"D:\\Apps\\Tool", true, false, "/home/u/Apps/Tool"},
        {"c:\\Tool", false, true, "/Tool"},
        {"条码\\标签 7", true, false, "/home/u/.local/opt/条码/标签 7"},
        {"", true, false, "/home/u/.local/opt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_install_folder(c.folder, c.under_program_files, c.root, "/home/u"), c.expected)
            << c.folder << " " << c.under_program_files << " " << c.root;
}

TEST(InstallFolderFromText, TrimsOneFinalSlashAndRefusesNothingLeft)
{
    // Read at run time because the relative "Apps" row depends on where the test is started.
    const std::string cwd = std::filesystem::current_path().string();
    // Spaces must go before the final '/': in " /opt/Tool/ " the slash is last only once the
    // trailing space is gone.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {" /opt/Tool/ ", "/opt/Tool"},
        {"\xE3\x80\x80/opt/Tool", "/opt/Tool"},
        {"/", ""},
        {"   ", ""},
        {"", ""},
        {"~/Apps", "/home/u/Apps"},
        {"~", "/home/u"},
        {"/opt/a/../Tool", "/opt/Tool"},
        {"Apps", cwd + "/Apps"},
    };
    // The brackets make blank or empty input visible in a failure message.
    for (const auto& c : cases)
        EXPECT_EQ(install_folder_from_text(c.text, "/home/u"), c.expected) << "[" << c.text << "]";
}

} // namespace
} // namespace kv::installer
