#include "platform/profile/profile.h"

#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv::profile;

namespace {

struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string templ = (fs::temp_directory_path() / "kvprofile-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const char* name) const { return (path / name).string(); }
};

void write_bytes(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const std::string& path)
{
    return read_file_bounded(path, 1 << 20).value_or("<missing>");
}

} // namespace

TEST(IniFile, LookupFollowsProfileRules)
{
    const IniFile f = IniFile::from_bytes(
        "; comment\r\n"
        "orphan=before any section\r\n"
        "[Open]\r\n"
        "Start screen = 1 \r\n"
        "start SCREEN=2\r\n"
        "[color]\r\n"
        "background=\"  11505518 \"\r\n"
        "empty=\r\n"
        "quoted='x'\r\n"
        "[Open]\r\n"
        "Later=3\r\n"
        "[ Spaced ]\r\n"
        "k=v");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Open", "Start screen", "1"},         // trimmed, first match wins
        {"OPEN", "start screen", "1"},         // case-insensitive
        {"Color", "BACKGROUND", "  11505518 "}, // quotes kept what they enclose
        {"Color", "empty", ""},
        {"Color", "quoted", "x"},
        {"Open", "Later", "<default>"},        // only the first section of a name counts
        {"Spaced", "k", "v"},
        {"Open", "orphan", "<default>"},
        {"Missing", "k", "<default>"},
        {"Color", "missing", "<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.value(c.section, c.key, "<default>"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, WritesKeepEveryOtherByte)
{
    const std::string original = "; Korvell settings\r\n"
                                 "[Open]\r\n"
                                 "Start screen=0\r\n"
                                 "\r\n"
                                 "[Undo]\r\n"
                                 "once = 10\r\n"
                                 "; trailing comment\r\n";
    IniFile f = IniFile::from_bytes(original);
    ASSERT_TRUE(f.set_value("open", "START SCREEN", "1"));
    ASSERT_TRUE(f.set_value("Open", "New key", "x"));
    ASSERT_TRUE(f.set_value("Undo", "once", "20"));
    ASSERT_TRUE(f.set_value("Pic", "read", "0"));
    EXPECT_EQ(f.to_bytes(), "; Korvell settings\r\n"
                            "[Open]\r\n"
                            "Start screen=1\r\n"
                            "New key=x\r\n"
                            "\r\n"
                            "[Undo]\r\n"
                            "once =20\r\n"
                            "; trailing comment\r\n"
                            "[Pic]\r\n"
                            "read=0\r\n");
    EXPECT_TRUE(f.remove_value("open", "new KEY"));
    EXPECT_FALSE(f.remove_value("open", "new KEY"));
    EXPECT_EQ(f.value("Open", "New key", "gone"), "gone");
}

TEST(IniFile, RemoveSectionTakesItsLinesUpToTheNextSection)
{
    IniFile f = IniFile::from_bytes("[A]\r\nx=1\r\n; note\r\n[b]\r\ny=2\r\n\r\n[C]\r\nz=3\r\n");
    EXPECT_TRUE(f.remove_section("B"));
    EXPECT_FALSE(f.remove_section("B"));
    EXPECT_EQ(f.to_bytes(), "[A]\r\nx=1\r\n; note\r\n[C]\r\nz=3\r\n");
    EXPECT_TRUE(f.remove_section("C"));
    EXPECT_EQ(f.to_bytes(), "[A]\r\nx=1\r\n; note\r\n");
}

TEST(IniFile, UnixLineEndsAndLastLineWithoutEnd)
{
    IniFile f = IniFile::from_bytes("[A]\nx=1");
    ASSERT_TRUE(f.set_value("A", "y", "2"));
    ASSERT_TRUE(f.set_value("B", "z", "3"));
    EXPECT_EQ(f.to_bytes(), "[A]\nx=1\ny=2\n[B]\nz=3\n");
}

TEST(IniFile, RefusesTextThatWouldAddLines)
{
    IniFile f;
    EXPECT_FALSE(f.set_value("Recent File List", "1", "/tmp/a\n[Open]\nStart screen=1"));
    EXPECT_FALSE(f.set_value("A]\r\n[B", "k", "v"));
    EXPECT_FALSE(f.set_value("A", "k=1", "v"));
    EXPECT_FALSE(f.set_value("", "k", "v"));
    EXPECT_FALSE(f.set_value("A", " ", "v"));
    EXPECT_EQ(f.to_bytes(), "");
}

TEST(IniFile, ValuesReadBackAsWritten)
{
    for (const char* v : {"  padded  ", "\"quoted\"", "'x'", "a=b", "路径 C:\\标签\\a.kvd", ""}) {
        IniFile f;
        ASSERT_TRUE(f.set_value("S", "k", v));
        EXPECT_EQ(IniFile::from_bytes(f.to_bytes()).value("S", "k", "<none>"), v) << v;
    }
}

TEST(IniFile, GbkFileReadAndRewrittenWithoutDamage)
{
    // A file another program wrote in GBK: Chinese section, key, value and comment.
    const std::string gbk = kv::text::utf8_to_gbk("; 条码标签设置\r\n[最近文件]\r\n文件1=D:\\标签\\货架.kvd\r\n"
                                                  "[Open]\r\nStart screen=0\r\n");
    IniFile f = IniFile::from_bytes(gbk);
    EXPECT_EQ(f.encoding(), Encoding::gbk);
    EXPECT_EQ(f.value("最近文件", "文件1", ""), "D:\\标签\\货架.kvd");
    ASSERT_TRUE(f.set_value("Open", "Start screen", "1"));
    ASSERT_TRUE(f.set_value("最近文件", "文件2", "仓库.kvd"));
    EXPECT_EQ(f.to_bytes(),
              kv::text::utf8_to_gbk("; 条码标签设置\r\n[最近文件]\r\n文件1=D:\\标签\\货架.kvd\r\n"
                                    "文件2=仓库.kvd\r\n[Open]\r\nStart screen=1\r\n"));
}

TEST(IniFile, DamagedBytesInOtherLinesSurvive)
{
    // A lone GBK lead byte in a comment cannot be decoded; the line must stay as it was.
    const std::string bytes = "; \xCC\r\n[A]\r\nk=\xCC\xF5\r\n";
    IniFile f = IniFile::from_bytes(bytes);
    ASSERT_TRUE(f.set_value("A", "j", "1"));
    EXPECT_EQ(f.to_bytes(), "; \xCC\r\n[A]\r\nk=\xCC\xF5\r\nj=1\r\n");
}

TEST(DetectEncoding, Cases)
{
    struct Case {
        std::string bytes;
        Encoding expected;
    } cases[] = {
        {"[Open]\r\nStart screen=0\r\n", Encoding::gbk},               // ASCII: GBK on write
        {kv::text::utf8_to_gbk("[标签]\r\nk=条码\r\n"), Encoding::gbk},
        {kv::text::utf8_to_gbk("k=为"), Encoding::gbk},                 // also valid UTF-8 by chance
        {"[标签]\nk=条码\n", Encoding::utf8},
        {"\xEF\xBB\xBF[A]\nk=1\n", Encoding::utf8_bom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect_encoding(c.bytes), c.expected) << c.bytes;
}

TEST(IniFile, Utf8FilesStayUtf8)
{
    IniFile f = IniFile::from_bytes("\xEF\xBB\xBF[标签]\nk=条码\n");
    EXPECT_EQ(f.value("标签", "k", ""), "条码");
    ASSERT_TRUE(f.set_value("标签", "j", "货架"));
    EXPECT_EQ(f.to_bytes(), "\xEF\xBB\xBF[标签]\nk=条码\nj=货架\n");
}

TEST(ProfileCalls, MissingFileGivesDefaultAndWriteCreatesIt)
{
    TempDir dir;
    const std::string path = dir.file("Ksystem.ini");
    EXPECT_EQ(read_profile_string(path, "Undo", "once", "10"), "10");
    ASSERT_TRUE(write_profile_string(path, "Undo", "once", "15"));
    EXPECT_EQ(read_profile_string(path, "undo", "ONCE", "10"), "15");
    EXPECT_EQ(read_bytes(path), "[Undo]\r\nonce=15\r\n");
    ASSERT_TRUE(write_profile_string(path, "Undo", "once", "15")); // no change
    ASSERT_TRUE(delete_profile_key(path, "Undo", "once"));
    EXPECT_EQ(read_profile_string(path, "Undo", "once", "10"), "10");
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(ProfileCalls, OversizedFileIsNeitherReadNorRewritten)
{
    TempDir dir;
    const std::string path = dir.file("big.ini");
    std::string big = "[A]\r\nk=1\r\n";
    big.resize(kMaxProfileSize + 10, 'x');
    write_bytes(path, big);
    EXPECT_EQ(read_profile_string(path, "A", "k", "d"), "d");
    EXPECT_FALSE(write_profile_string(path, "A", "k", "2"));
    EXPECT_EQ(fs::file_size(path), big.size());
}

TEST(ProfileCalls, ReadOnlyFolderFailsCleanly)
{
    TempDir dir;
    const std::string path = dir.file("Ksystem.ini");
    write_bytes(path, "[A]\r\nk=1\r\n");
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_FALSE(write_profile_string(path, "A", "k", "2"));
        EXPECT_EQ(read_profile_string(path, "A", "k", ""), "1");
        return;
    }
    // Root writes anywhere: the write is made by a child that owns the folder as an
    // unprivileged user, as a user's own program folder is owned.
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(dir.path.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            std::_Exit(10);
        if (write_profile_string(path, "A", "k", "2"))
            std::_Exit(11);
        std::_Exit(read_profile_string(path, "A", "k", "") == "1" ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 10) << "could not become an unprivileged user";
    EXPECT_NE(WEXITSTATUS(status), 11) << "the write into a read-only folder reported success";
    EXPECT_NE(WEXITSTATUS(status), 12) << "the file changed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_profile_string(path, "A", "k", ""), "1");
}

TEST(ProfileCalls, AFileBesideTakesTheTargetsModeOrTheUsualOne)
{
    TempDir dir;
    const mode_t mask = ::umask(0022);
    const auto mode_of = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
    };
    std::string temp;
    int fd = create_file_beside(dir.file("new.xlsx"), temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(fs::path(temp).parent_path(), dir.path);
    EXPECT_EQ(fs::path(temp).filename().string().rfind("new.xlsx.tmp-", 0), 0u) << temp;
    EXPECT_EQ(mode_of(temp), 0644u) << "a new file, not mkstemp's private mode";

    write_bytes(dir.file("old.db"), "x");
    ::chmod(dir.file("old.db").c_str(), 0640);
    fd = create_file_beside(dir.file("old.db"), temp);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(mode_of(temp), 0640u);
    ::umask(mask);

    EXPECT_EQ(create_file_beside(dir.file("missing/x.db"), temp), -1) << "no folder, no file";
}

// Every name up to the file system's limit is written through a temporary file the
// system takes; a later save knows that temporary as the file's, and no other file's.
TEST(ProfileCalls, AtomicWritesTakeEveryNameTheFileSystemTakes)
{
    TempDir dir;
    std::string chinese;
    for (int i = 0; i < 83; ++i)
        chinese += "签";
    const struct {
        const char* what;
        std::string name;
    } names[] = {
        {"short", "a.ini"},
        {"244 bytes, the longest with the plain suffix", std::string(240, 'a') + ".ini"},
        {"245 bytes", std::string(241, 'b') + ".ini"},
        {"255 bytes", std::string(251, 'c') + ".ini"},
        {"254 bytes, cut inside a character", "abc" + chinese + ".i"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        ASSERT_LE(n.name.size(), 255u);
        const std::string path = dir.file(n.name.c_str());
        const std::string pattern = temporary_pattern_beside(path);
        const std::string temp_name = fs::path(pattern).filename().string();
        EXPECT_LE(temp_name.size(), 255u);
        EXPECT_EQ(temp_name.substr(temp_name.size() - 11), ".tmp-XXXXXX");
        EXPECT_TRUE(kv::text::is_valid_utf8(temp_name)) << temp_name;
        std::string made = temp_name;
        made.replace(made.size() - 6, 6, "Ab3xQ9");
        EXPECT_TRUE(is_temporary_name_of(made, n.name));
        EXPECT_FALSE(is_temporary_name_of(made, n.name + "x"));
        EXPECT_FALSE(is_temporary_name_of(made, n.name.substr(0, n.name.size() - 1)));
        for (const char* bytes : {"first", "second"}) {
            ASSERT_TRUE(write_file_atomic(path, bytes));
            EXPECT_EQ(read_file_bounded(path, 100).value_or(""), bytes);
        }
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.path))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{n.name});
        fs::remove(path);
    }
    int error = 0;
    EXPECT_FALSE(write_file_atomic(dir.file(std::string(256, 'd').c_str()), "x", &error));
    EXPECT_EQ(error, ENAMETOOLONG) << "a name past the limit fails as itself";
}

TEST(ProfileCalls, AtomicWriteKeepsTheFileMode)
{
    TempDir dir;
    const std::string path = dir.file("a.ini");
    write_bytes(path, "[A]\n");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(write_profile_string(path, "A", "k", "1"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
