#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "document/paths.h"

namespace kv {
namespace {

TEST(LabelPaths, AbsolutePathsAreRecognisedInEveryForm)
{
    struct Case {
        const char* path;
        bool absolute;
    } cases[] = {
        {"/home/a.png", true},   {"C:\\pics\\a.png", true}, {"d:/pics/a.png", true},
        {"\\\\server\\share\\a.png", true}, {"//server/share/a.png", true},
        {"pics\\a.png", false},  {"a.png", false},           {"C:a.png", false},
        {"1:\\a.png", false},    {"", false},                {"\\a.png", false},
        {"http://x/a.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_absolute_label_path(c.path), c.absolute) << c.path;
}

TEST(LabelPaths, RelativePathsAreTakenFromTheLabelFolder)
{
    EXPECT_EQ(resolve_label_relative_path("pics\\a.png", "/labels/x.kvd"), "/labels/pics/a.png");
    EXPECT_EQ(resolve_label_relative_path(".\\a.png", "/labels/x.kvd"), "/labels/a.png");
    EXPECT_EQ(resolve_label_relative_path("a.png", "/x.kvd"), "/a.png");
    EXPECT_EQ(resolve_label_relative_path("a.png", "x.kvd"), "./a.png");
    EXPECT_EQ(resolve_label_relative_path("C:\\pics\\a.png", "/labels/x.kvd"), "C:/pics/a.png");
    EXPECT_EQ(resolve_label_relative_path("\\\\srv\\s\\a.png", "/labels/x.kvd"), "//srv/s/a.png");
    EXPECT_EQ(resolve_label_relative_path("/abs/a.png", "/labels/x.kvd"), "/abs/a.png");
    EXPECT_EQ(resolve_label_relative_path("", "/labels/x.kvd"), "");
}

TEST(LabelPaths, FileNameOfPath)
{
    struct Case {
        const char* path;
        int32_t with_extension;
        const char* name;
    } cases[] = {
        {"C:\\Labels\\Stock.kvd", 0, "Stock"}, {"C:\\Labels\\Stock.kvd", 1, "Stock.kvd"},
        {"/a/b/c.d.kvd", 0, "c.d"},           {"/a/b/noext", 0, ""},
        {"/a/b/noext", 1, "noext"},           {"plain.kvd", 0, "plain"},
        {"plain.kvd", 1, "plain.kvd"},        {"plain", 1, ""},
        {"a\\b/c.kvd", 0, "b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_name_of_path(c.path, c.with_extension), c.name) << c.path;
}

TEST(LabelPaths, FileExistsIsFalseForFolders)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kv_paths_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "f.kvd") << "x";
    EXPECT_EQ(file_exists((dir / "f.kvd").string()), 1);
    EXPECT_EQ(file_exists(dir.string()), 0);
    EXPECT_EQ(file_exists((dir / "none").string()), 0);
    EXPECT_EQ(file_exists(""), 0);
    Bytes bytes;
    EXPECT_TRUE(read_whole_file((dir / "f.kvd").string(), bytes, 10));
    EXPECT_EQ(bytes, Bytes{'x'});
    EXPECT_FALSE(read_whole_file((dir / "f.kvd").string(), bytes, 0));  // over the limit
    EXPECT_FALSE(read_whole_file(dir.string(), bytes, 10));
    ASSERT_EQ(::mkfifo((dir / "fifo.kvd").c_str(), 0600), 0);
    EXPECT_FALSE(read_whole_file((dir / "fifo.kvd").string(), bytes, 10));  // refused, not waited on
    fs::remove_all(dir);
}

TEST(LabelPaths, LabelExtensionIgnoresCase)
{
    EXPECT_TRUE(has_label_extension("a.kvd"));
    EXPECT_TRUE(has_label_extension("a.KvD"));
    EXPECT_FALSE(has_label_extension("a.kvd.txt"));
    EXPECT_FALSE(has_label_extension("kvd"));
}

} // namespace
} // namespace kv
