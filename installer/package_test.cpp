/*
 * Runs packages built in memory through the header and payload readers and compares the fields or
 * the exact error that comes back. Most tests fill a PackageSpec, have write_package turn it into
 * bytes, and then cut or patch those bytes at offsets worked out from the layout. Several tests
 * first read an intact package, because its payload_offset is the base for those offsets. The
 * error matters as much as the refusal: the same kind of cut is truncated or too_long depending on
 * whether a value or the bytes it announces are missing.
 */
#include "installer/package.h"

#include "installer/testing/package_writer.h"

#include <gtest/gtest.h>

namespace kv::installer {
namespace {

using testing::byte_set;
using testing::int32_bytes;
using testing::PackageSpec;
using testing::write_package;

// Walks the payload as well as the header, so a test of header fields also fails when the records
// behind them are damaged. The source only views the bytes, which the caller keeps alive during
// the call.
PackageError read(const std::string& bytes, PackageHeader& h)
{
    MemorySource source(bytes);
    return check_package(source, h);
}

// Fills in the shortcut fields whatever the version, so a test can see which versions give them
// back.
PackageSpec with_shortcuts(int32_t version)
{
    PackageSpec s;
    s.version = version;
    s.main_program_link = 1;
    s.shortcuts = {{"Korvell", "Korvell", 0}, {"Korvell\\Korvell", "korvell", 1}};
    // ASCII spaces in front and a full-width one behind, so both ends and both kinds of space are
    // trimmed.
    s.default_folder = "  Korvell 7\xE3\x80\x80";
    s.start_menu_shortcuts = 1;
    s.desktop_shortcut = 1;
    s.files = {{2, "korvell", "", "#!/bin/sh\n"}};
    return s;
}

TEST(PackageHeader, VersionsGateTheShortcutFields)
{
    struct Case {
        int32_t version;
        int32_t main_program_link;
        std::size_t shortcuts;
    } cases[] = {
        {4, 1, 2}, // every field
        {3, 0, 2}, // no field 23: shortcut_count right after theme_scheme
        {2, 0, 0}, // no fields 23 to 25
        {0, 0, 0}, // read like version 2
        {-7, 0, 0},
    };
    for (const auto& c : cases) {
        PackageHeader h;
        ASSERT_EQ(read(write_package(with_shortcuts(c.version)), h), PackageError::none) << c.version;
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.main_program_link, c.main_program_link) << c.version;
        EXPECT_EQ(h.shortcut_links.size(), c.shortcuts) << c.version;
        // Whatever the version, the fields after the shortcuts are found where they are.
        EXPECT_EQ(h.default_folder, "Korvell 7") << c.version;
        EXPECT_EQ(h.start_menu_shortcuts, 1) << c.version;
        EXPECT_EQ(h.desktop_shortcut, 1) << c.version;
    }
    PackageHeader h;
    ASSERT_EQ(read(write_package(with_shortcuts(4)), h), PackageError::none);
    // Links and targets keep their stored order and their backslashes; reading does not convert
    // the separators.
    EXPECT_EQ(h.shortcut_links, (std::vector<std::string>{"Korvell", "Korvell\\Korvell"}));
    EXPECT_EQ(h.shortcut_targets, (std::vector<std::string>{"Korvell", "korvell"}));
    EXPECT_EQ(h.shortcut_is_link, (std::vector<int32_t>{0, 1}));
}

TEST(PackageHeader, TextsStopAtAZeroByteAndTheProductNameIsTrimmed)
{
    PackageSpec s;
    s.product_name = "\xE3\x80\x80条码标签 7 ";
    // The length is given because a plain literal would end at the zero byte: 6 bytes for the two
    // characters, 1 zero and 6 for the hidden part make 13.
    s.readme_text = std::string("自述\0hidden", 13);
    s.licence_text = "";
    // Four different bytes, so a wrong byte order would show.
    s.backdrop_colour = 0x00FF8040;
    s.advert_position = 4;
    PackageHeader h;
    ASSERT_EQ(read(write_package(s), h), PackageError::none);
    EXPECT_EQ(h.product_name, "条码标签 7");
    EXPECT_EQ(h.readme_text, "自述");
    EXPECT_EQ(h.licence_text, "");
    EXPECT_EQ(h.backdrop_colour, 0x00FF8040);
    EXPECT_EQ(h.advert_position, 4);
}

TEST(PackageHeader, ZeroOrNegativeShortcutCountsReadNoEntries)
{
    for (int32_t count : {0, -3}) {
        PackageSpec s;
        s.version = 3;
        std::string bytes = write_package(s);
        // shortcut_count sits right after theme_scheme, in front of default_folder.
        const std::string tail = int32_bytes(0) + byte_set("Korvell");
        const std::size_t at = bytes.find(tail);
        ASSERT_NE(at, std::string::npos);
        // Replaces four bytes with four, so nothing behind the count moves. If -3 made the reader
        // consume any entry, default_folder would no longer be found.
        bytes.replace(at, 4, int32_bytes(count));
        PackageHeader h;
        ASSERT_EQ(read(bytes, h), PackageError::none) << count;
        EXPECT_TRUE(h.shortcut_links.empty());
        EXPECT_EQ(h.default_folder, "Korvell");
    }
}

TEST(PackageHeader, APackageEndingAfterTheDefaultFolderReadsItsFlagsAsFalse)
{
    PackageSpec s;
    s.end_after_default_folder = true;
    const std::string bytes = write_package(s);
    PackageHeader h;
    MemorySource source(bytes);
    // Reads the header alone, since check_package would go on to the missing file count and report
    // truncated.
    ASSERT_EQ(read_package_header(source, h), PackageError::none);
    EXPECT_EQ(h.default_folder, "Korvell");
    EXPECT_EQ(h.under_program_files + h.uninstall_support + h.start_menu_shortcuts + h.desktop_shortcut
                  + h.offer_run_after_exit,
              0);
    // With no bytes left, the header ends at the end of the package.
    EXPECT_EQ(h.payload_offset, static_cast<std::int64_t>(bytes.size()));
}

TEST(PackageHeader, PayloadOffsetIsWhereTheFileRecordsStart)
{
    PackageSpec s = with_shortcuts(4);
    const std::string bytes = write_package(s);
    PackageHeader h;
    ASSERT_EQ(read(bytes, h), PackageError::none);
    // The package has one file, so the payload must open with a count of 1.
    EXPECT_EQ(bytes.substr(static_cast<std::size_t>(h.payload_offset), 4), int32_bytes(1));
}

TEST(PackageRefusals, WrongMagicVersionsAndCutFiles)
{
    const std::string good = write_package(with_shortcuts(4));
    std::string big_endian = good;
    // The magic's four bytes in reverse order.
    big_endian.replace(0, 4, std::string("\x02\xBB\xF4\xF8", 4));
    std::string version5 = good;
    version5.replace(4, 4, int32_bytes(5));
    PackageHeader h;
    ASSERT_EQ(read(good, h), PackageError::none);
    // Taken from the intact package before h is reused by the cases below.
    const auto files_at = static_cast<std::size_t>(h.payload_offset);

    // Cutting at 10 leaves 2 of the length's 4 bytes, so the value itself is truncated; cutting at
    // 14 leaves a whole length but only 2 bytes of name, hence too_long. After the file count no
    // bytes are left for the one record it claims. Removing the last 8 bytes takes the 4 of the
    // tree count and 4 of the data, so a data length of 10 meets 6 bytes.
    struct Case {
        const char* what;
        std::string bytes;
        PackageError error;
    } cases[] = {
        {"empty", "", PackageError::truncated},
        {"magic only", good.substr(0, 4), PackageError::truncated},
        {"big-endian magic", big_endian, PackageError::bad_magic},
        {"version 5", version5, PackageError::bad_version},
        {"inside the product name's length", good.substr(0, 10), PackageError::truncated},
        {"inside the product name", good.substr(0, 14), PackageError::too_long},
        {"inside a shortcut entry", good.substr(0, good.find("korvell")), PackageError::truncated},
        {"inside file_count", good.substr(0, files_at + 2), PackageError::truncated},
        {"a file record missing", good.substr(0, files_at + 4), PackageError::too_long},
        {"inside the file's data", good.substr(0, good.size() - 8), PackageError::too_long},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes, h), c.error) << c.what;
}

TEST(PackageRefusals, PackagesCutAtARecordBoundary)
{
    PackageSpec s;
    s.files = {{PKG_FILE_MAIN_PROGRAM, "korvell", "", "#!/bin/sh\n"}, {0, "Ksystem.ini", "", "[Open]\r\n"}};
    s.tree = {{0, false, "ico", ""}, {1, true, "a.ico", "ico"}};
    const std::string good = write_package(s);
    PackageHeader h;
    ASSERT_EQ(read(good, h), PackageError::none);
    const auto files_at = static_cast<std::size_t>(h.payload_offset);
    PackageSpec no_tree = s;
    no_tree.tree.clear();
    // With an empty tree the package ends in the 4 bytes of the tree count, so removing them below
    // cuts it right after the last file record.
    const std::string files_only = write_package(no_tree);
    PackageSpec header_only = s;
    // This header is accepted on its own, but the payload has to start with a count, so the full
    // check refuses the package.
    header_only.end_after_default_folder = true;

    // The second tree entry has 12 bytes (parent, kind, name length) in front of its name, so the
    // last case cuts exactly where that entry starts. The first entry takes 12 + 3 = 15 bytes, and
    // 15 / 12 allows one entry while the count says 2.
    struct Case {
        const char* what;
        std::string bytes;
        PackageError error;
    } cases[] = {
        {"after the header", good.substr(0, files_at), PackageError::truncated},
        {"after the default folder", write_package(header_only), PackageError::truncated},
        {"after the file records", files_only.substr(0, files_only.size() - 4), PackageError::truncated},
        // The tree count then claims more entries than the bytes left can hold.
        {"after the first tree entry", good.substr(0, good.find("a.ico") - 12), PackageError::too_long},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes, h), c.error) << c.what;
    // Empty lists written as counts of 0 are a whole package.
    PackageSpec empty;
    EXPECT_EQ(read(write_package(empty), h), PackageError::none);
    EXPECT_EQ(read(files_only, h), PackageError::none);
}

TEST(PackageRefusals, LengthsAndCountsLargerThanTheFile)
{
    PackageSpec s;
    // Magic and version only; the cases add their own product name length behind them.
    const std::string head = write_package(s).substr(0, 8);
    PackageSpec three = with_shortcuts(3);
    std::string shortcut_count = write_package(three);
    const std::size_t at = shortcut_count.find(std::string("Korvell") + '\0') - 4;
    shortcut_count.replace(at, 4, int32_bytes(1000000));

    PackageSpec plain;
    plain.files = {{0, "a.txt", "", "abc"}};
    const std::string with_file = write_package(plain);
    PackageHeader h;
    ASSERT_EQ(read(with_file, h), PackageError::none);
    const auto p = static_cast<std::size_t>(h.payload_offset);
    // Overwrites one number in place, keeping the size. From p the fields are: file count at 0,
    // kind at 4, name length at 8, the 5 bytes of the name at 12, info length at 17, data length
    // at 21, the 3 data bytes at 25 and the tree count at 28. Changing the file's name or data
    // moves the later offsets.
    auto patched = [&](std::size_t offset, int32_t v) {
        std::string b = with_file;
        b.replace(offset, 4, int32_bytes(v));
        return b;
    };
    // The product name length is unsigned, so -2 stands for 4294967294 bytes, while a file's name
    // length is signed and -1 is refused as negative. The two patched counts are positive on
    // purpose, because a negative count would be read as an empty list.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"product name of 2 GB", head + int32_bytes(-2)},
        {"product name longer than the file", head + int32_bytes(100) + "Korvell"},
        {"shortcut count", shortcut_count},
        {"file count", patched(p, 0x7FFFFFFF)},
        {"name length", patched(p + 8, 1 << 30)},
        {"negative name length", patched(p + 8, -1)},
        {"info length", patched(p + 17, 1 << 30)},
        {"data length", patched(p + 21, 1 << 30)},
        {"tree count", patched(p + 28, 1 << 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.bytes, h), PackageError::too_long) << c.what;
}

TEST(PackageRefusals, NamesThatCouldLeaveTheirFolder)
{
    const std::string bad[] = {"..", ".", "../evil", "..\\evil", "/etc/passwd", "\\evil", "C:evil", "c:\\evil",
                               "a/b", "a\\b", "a\nb", std::string("a\x7f", 2), "", "\t"};
    // Each bad name is tried as a file, a tree entry, a product name and the last part of a
    // shortcut link and target, since these are checked by different calls.
    for (const auto& name : bad) {
        PackageSpec file;
        file.files = {{0, name, "", "x"}};
        PackageSpec tree;
        tree.tree = {{0, true, name, "x"}};
        PackageSpec product;
        product.product_name = name;
        PackageSpec link;
        // The prefix puts the bad name in the second part of the path, so the check has to look
        // beyond the first. An empty name leaves a trailing separator, which is refused too.
        link.shortcuts = {{"Korvell\\" + name, "korvell", 1}};
        PackageSpec target;
        target.shortcuts = {{"Korvell", "bin\\" + name, 1}};
        PackageHeader h;
        EXPECT_EQ(read(write_package(file), h), PackageError::bad_name) << "file " << name;
        EXPECT_EQ(read(write_package(tree), h), PackageError::bad_name) << "tree " << name;
        // An empty product name stays readable, as texts may be empty.
        if (!name.empty()) {
            EXPECT_EQ(read(write_package(product), h), PackageError::bad_name) << "product " << name;
        }
        // Inside shortcut paths a separator is allowed between safe names.
        if (name.find_first_of("/\\") == std::string::npos) {
            EXPECT_EQ(read(write_package(link), h), PackageError::bad_name) << "link " << name;
            EXPECT_EQ(read(write_package(target), h), PackageError::bad_name) << "target " << name;
        }
    }
    PackageSpec absolute_link;
    // The leading separator makes the first part of the path empty.
    absolute_link.shortcuts = {{"\\Korvell", "korvell", 1}};
    PackageHeader h;
    EXPECT_EQ(read(write_package(absolute_link), h), PackageError::bad_name);
    // Names that only look odd are kept.
    PackageSpec fine;
    // Two dots inside a longer name are no parent reference, and the bytes of non-ASCII characters
    // must not be taken for control characters.
    fine.files = {{0, "a..b.txt", "", "x"}, {0, "标签 文件.kvd", "", "y"}};
    // Spaces around a link name are kept, and the target may be empty even when the flag requires
    // a link.
    fine.shortcuts = {{"Korvell\\ 卸载文件 ", "", 1}};
    EXPECT_EQ(read(write_package(fine), h), PackageError::none);
}

TEST(PackageRefusals, TreeParentsMustBeEarlierFolders)
{
    // Parents count from 1, and 0 is the top. In the forward case the second entry names entry 3
    // while only one has been read, so it fails even though a third entry follows. In the file
    // case entry 1 exists but is not a folder.
    struct Case {
        const char* what;
        std::vector<testing::TreeSpec> tree;
        PackageError error;
    } cases[] = {
        {"self", {{1, false, "A", ""}}, PackageError::bad_parent},
        {"forward", {{0, false, "A", ""}, {3, false, "B", ""}, {0, false, "C", ""}}, PackageError::bad_parent},
        {"a file as parent", {{0, true, "a.txt", "x"}, {1, true, "b.txt", "y"}}, PackageError::bad_parent},
        {"negative", {{-1, false, "A", ""}}, PackageError::bad_parent},
        {"nested folders", {{0, false, "A", ""}, {1, false, "B", ""}, {2, true, "c.txt", "z"}}, PackageError::none},
    };
    for (const auto& c : cases) {
        PackageSpec s;
        s.tree = c.tree;
        PackageHeader h;
        EXPECT_EQ(read(write_package(s), h), c.error) << c.what;
    }
}

TEST(PayloadReader, ReadsRecordsAndDataInFileOrder)
{
    PackageSpec s;
    s.files = {{2, "korvell", "", "#!/bin/sh\n"}, {6, "ctl.ocx", "Ctl#Lib", "ocx"}, {0, "side.txt", "", "", true}};
    s.tree = {{0, false, "A", ""}, {1, true, "c.txt", "hello"}};
    const std::string bytes = write_package(s);
    MemorySource source(bytes);
    PackageHeader h;
    ASSERT_EQ(read_package_header(source, h), PackageError::none);
    // Needs no seek, because the header read has left the source at the file count.
    PayloadReader r(source);
    int32_t n = 0;
    ASSERT_EQ(r.begin_files(n), PackageError::none);
    ASSERT_EQ(n, 3);
    FileRecord f;
    ASSERT_EQ(r.next_file(f), PackageError::none);
    EXPECT_EQ(f.kind, PKG_FILE_MAIN_PROGRAM);
    std::string data;
    // The sink may get the data in several pieces, so it appends; returning true keeps the copy
    // going.
    ASSERT_EQ(r.copy_data([&](const char* d, std::size_t k) { data.append(d, k); return true; }), PackageError::none);
    EXPECT_EQ(data, "#!/bin/sh\n");
    ASSERT_EQ(r.next_file(f), PackageError::none); // its data skipped on the next read
    EXPECT_EQ(f.registration_info, "Ctl#Lib");
    ASSERT_EQ(r.next_file(f), PackageError::none);
    // A record without stored data: the next read continues directly behind its length field.
    EXPECT_EQ(f.data_length, -1);
    ASSERT_EQ(r.begin_tree(n), PackageError::none);
    ASSERT_EQ(n, 2);
    TreeEntry t;
    // The folder entry is read only to get past it; t is overwritten by the file entry, whose
    // values are checked below.
    ASSERT_EQ(r.next_tree_entry(t), PackageError::none);
    ASSERT_EQ(r.next_tree_entry(t), PackageError::none);
    EXPECT_EQ(t.parent, 1);
    EXPECT_EQ(t.content_length, 5);
    // The folder and the file are both listed, so the file's parent number 1 finds "A" at index 0.
    EXPECT_EQ(r.entry_names(), (std::vector<std::string>{"A", "c.txt"}));
}

TEST(NameChecks, RelativePathsAndTrimming)
{
    EXPECT_TRUE(is_safe_relative_path(""));
    // Both separators may be mixed in one path.
    EXPECT_TRUE(is_safe_relative_path("Korvell\\工具/说明"));
    // The literal holds two backslashes in a row, and so an empty part between them; the next line
    // has an empty part at the end.
    EXPECT_FALSE(is_safe_relative_path("Korvell\\\\x"));
    EXPECT_FALSE(is_safe_relative_path("Korvell\\"));
    EXPECT_FALSE(is_safe_relative_path("a\\..\\b"));
    // Both kinds of space alternate at the end, and the space between the letters stays.
    EXPECT_EQ(trim_spaces("\xE3\x80\x80 a b \xE3\x80\x80 "), "a b");
    EXPECT_EQ(to_slashes("a\\b\\c"), "a/b/c");
}

} // namespace
} // namespace kv::installer
