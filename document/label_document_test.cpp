#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_limits.h"
#include "document/password.h"
#include "document/paths.h"
#include "document/testing/sample_label.h"
#include "platform/text/quoted.h"
#include "platform/ado/testing/resident_memory.h"
#include "platform/text/shell_services.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

Bytes file_bytes(const fs::path& path)
{
    Bytes out;
    EXPECT_TRUE(read_whole_file(path.string(), out, MAX_LABEL_FILE_SIZE)) << path;
    return out;
}

void put_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LabelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_document_hooks();
        reset_shell_services();
        g_document = LabelDocument{};
        set_password_hash_cost(1, 8192);
        dir_ = fs::temp_directory_path() / ("kv_document_" + std::to_string(::getpid()) + "_"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        shell_services().show_error = [this](const std::string& text) { errors_.push_back(text); };
        document_hooks().ask_password = [this](const std::string& title) -> std::optional<std::string> {
            titles_.push_back(title);
            if (answers_.empty())
                return std::nullopt;
            std::optional<std::string> next = answers_.front();
            answers_.erase(answers_.begin());
            return next;
        };
        document_hooks().message_title = [] { return std::string("Korvell"); };
        document_hooks().now = [] { return LocalDateTime{2024, 5, 6, 7, 8, 9}; };
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        reset_password_hash_cost();
        reset_document_hooks();
        reset_shell_services();
        reset_document_globals();
        g_document = LabelDocument{};
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    // Puts the sample label into the globals.
    void load_sample(std::string password = "")
    {
        LabelContent c = testing::sample_label();
        c.header.password = std::move(password);
        install_open_label(c);
    }

    int32_t open(std::string p, int32_t preview = 0)
    {
        int32_t is_protected = 0;
        int32_t result = g_document.open_label_file(p, is_protected, preview);
        last_protected_ = is_protected;
        last_path_ = p;
        return result;
    }

    // The sample label open, named and with a byte image of its own, unmodified: what a
    // refused open leaves as it was.
    LabelContent open_label_to_keep()
    {
        load_sample();
        g_label_header.label_name = "the open label";
        g_document.byte_image = Bytes{7, 7};
        g_modified = false;
        return capture_open_label();
    }

    // The file `name` refused for `cause` (as damaged unless told), and named, by the
    // designer's open and by the preview's, the open label still `before` and
    // unmodified, the file still `bytes` and its backup still {1, 2, 3}.
    void expect_refused_as_damaged(const char* name, const LabelContent& before, const Bytes& bytes,
                                   const std::string& cause = "标签文件已损坏：")
    {
        const std::string backup = std::string(name) + ".bak";
        for (int32_t preview : {0, 1}) {
            SCOPED_TRACE(preview);
            errors_.clear();
            EXPECT_EQ(open(path(name), preview), 0);
            EXPECT_EQ(errors_, std::vector<std::string>{"文件打开失败！\n" + cause + path(name)});
            EXPECT_EQ(capture_open_label(), before);
            EXPECT_EQ(g_document.byte_image, (Bytes{7, 7}));
            EXPECT_FALSE(g_modified);
            EXPECT_EQ(file_bytes(path(name)), bytes);
            EXPECT_EQ(file_bytes(path(backup.c_str())), (Bytes{1, 2, 3}));
        }
    }

    // The files of the folder other than the named ones.
    std::vector<std::string> stray_files(std::initializer_list<std::string> known) const
    {
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end())
                stray.push_back(name);
        }
        return stray;
    }

    fs::path dir_;
    std::vector<std::string> errors_;
    std::vector<std::string> titles_;
    std::vector<std::optional<std::string>> answers_;
    int32_t last_protected_ = 0;
    std::string last_path_;
};

TEST_F(LabelFiles, SaveThenOpenRestoresTheLabel)
{
    load_sample();
    g_label_header.format_version = 3.0f;
    LabelContent before = capture_open_label();
    ASSERT_TRUE(g_document.save_label_file(path("a.kvd")));
    EXPECT_EQ(g_label_header.format_version, 8.0f);
    // The image written is not kept: the file holds it.
    EXPECT_EQ(g_document.byte_image.capacity(), 0u);
    EXPECT_EQ(before.header.modified_time, g_label_header.modified_time);  // saving leaves it

    reset_document_globals();
    fallback_view_state() = ViewState{};
    ASSERT_EQ(open(path("a.kvd")), 1);
    LabelContent after = capture_open_label();
    LabelContent expected = before;
    expected.header.format_version = 8.0f;
    expected.header.modified_time = "2024年5月6日7时8分9秒";
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(stray_files({"a.kvd"}).empty());
}

// Opening a label lets the history of the label it replaces go, so the new label's
// first image is never made beside the old label's images and texts.
TEST_F(LabelFiles, OpeningALabelLetsTheHistoryOfTheLabelItReplacesGo)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));

    LabelObject long_one = testing::sample_object(OBJ_TEXT);
    long_one.shape.text.text = std::string(4096, 'a');
    g_objects.push_back(long_one);
    g_document.reset_history();
    g_objects[g_objects.size()].shape.text.text = std::string(4096, 'b');
    ASSERT_EQ(g_document.push_undo_snapshot(), 1);
    std::vector<std::weak_ptr<const std::string>> old_texts;
    for (const HistoryStep& step : g_document.snapshots)
        for (const auto& object : step.objects)
            for (const auto& text : object->long_texts)
                old_texts.push_back(text);
    ASSERT_EQ(old_texts.size(), 2u);

    ASSERT_EQ(open(path("b.kvd")), 1);
    EXPECT_TRUE(g_document.snapshots.empty());
    EXPECT_EQ(g_document.snapshot_index, 0);
    for (const auto& text : old_texts)
        EXPECT_TRUE(text.expired());
    EXPECT_TRUE(g_document.history_texts.empty());

    // The opened label's own history starts from it, and undo does not reach the old one.
    g_document.reset_history();
    ASSERT_EQ(g_document.snapshots.size(), 1u);
    g_document.undo();
    EXPECT_EQ(g_objects.size(), testing::sample_label().objects.size());
    EXPECT_TRUE(errors_.empty());
}

// Text bytes that are no GB18030 character come back as they were: 0x80 is code page
// 936's euro sign, a lead byte without its trail and 0xFF stay themselves.
// An open label keeps no copy of its file: a save builds the file from the label alone,
// byte for byte the same.
TEST_F(LabelFiles, AnOpenLabelKeepsNoCopyOfItsFileAndSavesItBack)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("a.kvd")));
    const Bytes saved = file_bytes(path("a.kvd"));
    reset_document_globals();
    g_document = LabelDocument{};
    ASSERT_EQ(open(path("a.kvd")), 1);
    EXPECT_EQ(g_document.byte_image.capacity(), 0u);
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_EQ(file_bytes(path("b.kvd")), saved);
}

TEST_F(LabelFiles, TextBytesSaveBackByteForByte)
{
    load_sample();
    const std::string placeholder(11, '@');
    LabelObject* text = nullptr;
    for (LabelObject& o : g_objects)
        if (o.shape.kind == OBJ_TEXT && text == nullptr)
            text = &o;
    ASSERT_NE(text, nullptr);
    text->shape.text.text = placeholder;
    g_label_header.description = placeholder; // a header text too
    ASSERT_TRUE(g_document.save_label_file(path("a.kvd")));
    Bytes image = file_bytes(path("a.kvd"));
    const std::string raw = "\x80" "A" "\x81" " " "\xFF" "\xC4\xE3" "\x81\x30" "Z" "\xC4";
    ASSERT_EQ(raw.size(), placeholder.size());
    int replaced = 0;
    for (auto at = std::search(image.begin(), image.end(), placeholder.begin(), placeholder.end()); at != image.end();
         at = std::search(at, image.end(), placeholder.begin(), placeholder.end())) {
        std::copy(raw.begin(), raw.end(), at);
        ++replaced;
    }
    ASSERT_EQ(replaced, 2);
    put_file(path("a.kvd"), image);

    reset_document_globals();
    ASSERT_EQ(open(path("a.kvd")), 1);
    EXPECT_EQ(g_label_header.description.substr(0, 4), "€A");
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_EQ(file_bytes(path("b.kvd")), image);
}

TEST_F(LabelFiles, BackupCopyFollowsTheSetting)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_FALSE(fs::exists(path("b.kvd.bak")));  // nothing to back up yet
    Bytes first = file_bytes(path("b.kvd"));

    g_label_header.label_name = "second";
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_EQ(file_bytes(path("b.kvd.bak")), first);
    Bytes second = file_bytes(path("b.kvd"));

    g_label_header.label_name = "third";
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_EQ(file_bytes(path("b.kvd.bak")), second);  // an older backup is replaced

    document_hooks().backup_enabled = [] { return false; };
    g_label_header.label_name = "fourth";
    ASSERT_TRUE(g_document.save_label_file(path("b.kvd")));
    EXPECT_EQ(file_bytes(path("b.kvd.bak")), second);
    EXPECT_TRUE(stray_files({"b.kvd", "b.kvd.bak"}).empty());
}

TEST_F(LabelFiles, BackupKeepsTheLabelsFileMode)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("m.kvd")));
    fs::permissions(path("m.kvd"), fs::perms(0640));
    ASSERT_TRUE(g_document.save_label_file(path("m.kvd")));
    EXPECT_EQ(fs::status(path("m.kvd.bak")).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(path("m.kvd")).permissions(), fs::perms(0640));
}

TEST_F(LabelFiles, SaveRemovesTemporariesLeftByAKilledSave)
{
    load_sample();
    // What a save killed before its rename leaves: the label's and the backup's.
    for (const char* name : {"s.kvd.tmp-Ab3xQ9", "s.kvd.bak.tmp-zz0011", "s.kvd.tmp-other", "s.kvd.tmp-Ab3xQ9x",
                             "t.kvd.tmp-Ab3xQ9", "s.kvd.tmp-Ab3x.9"})
        put_file(path(name), Bytes{'h', 'a', 'l', 'f'});
    ASSERT_TRUE(g_document.save_label_file(path("s.kvd")));
    std::vector<std::string> left = stray_files({"s.kvd"});
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"s.kvd.tmp-Ab3x.9", "s.kvd.tmp-Ab3xQ9x", "s.kvd.tmp-other",
                                              "t.kvd.tmp-Ab3xQ9"}));
}

TEST_F(LabelFiles, FailedWriteLeavesTheOldFileIntact)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("c.kvd")));
    Bytes old = file_bytes(path("c.kvd"));

    // A real write failure: the file size limit stops the write half way.
    g_objects.push_back(testing::sample_object(OBJ_PICTURE));
    g_objects.last().shape.picture.image.assign(200000, 0x42);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved_ok = g_document.save_label_file(path("c.kvd"));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(file_bytes(path("c.kvd")), old);
    EXPECT_FALSE(fs::exists(path("c.kvd.bak")));
    EXPECT_TRUE(stray_files({"c.kvd"}).empty());

    // A target that cannot be replaced (a folder) and a missing folder fail too.
    fs::create_directories(dir_ / "folder.kvd");
    EXPECT_FALSE(g_document.save_label_file(path("folder.kvd")));
    EXPECT_FALSE(g_document.save_label_file(path("missing/d.kvd")));
    EXPECT_FALSE(g_document.save_label_file(""));
    EXPECT_TRUE(stray_files({"c.kvd", "folder.kvd"}).empty());
}

TEST_F(LabelFiles, ExtensionIsAddedWhenMissing)
{
    load_sample();
    ASSERT_TRUE(g_document.save_label_file(path("e.kvd")));
    ASSERT_TRUE(g_document.save_label_file(path("f.KVD")));
    ASSERT_TRUE(g_document.save_label_file(path("g.txt.kvd")));
    EXPECT_EQ(open(path("e")), 1);
    EXPECT_EQ(last_path_, path("e.kvd"));
    EXPECT_EQ(open(path("f.KVD")), 1);
    EXPECT_EQ(last_path_, path("f.KVD"));
    EXPECT_EQ(open(path("g.txt")), 1);
    EXPECT_EQ(last_path_, path("g.txt.kvd"));
}

TEST_F(LabelFiles, LabelPasswordIsStoredAsAHashAndAsked)
{
    load_sample("开门 sesame");
    ASSERT_TRUE(g_document.save_label_file(path("p.kvd")));
    Bytes file = file_bytes(path("p.kvd"));
    std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("sesame"), std::string::npos);
    LabelFileRead read = read_label_file(file);
    ASSERT_FALSE(read.stored_password.empty());
    Bytes decoded = decode_label_password(read.stored_password);
    EXPECT_TRUE(is_password_hash(std::string(decoded.begin(), decoded.end())));

    reset_document_globals();
    answers_ = {"wrong", "also wrong", "开门 sesame"};
    ASSERT_EQ(open(path("p.kvd")), 1);
    EXPECT_EQ(titles_, (std::vector<std::string>{"Korvell(请输入密码)", "您还有2次输入机会！", "您还有1次输入机会！"}));
    EXPECT_EQ(g_label_header.password, "开门 sesame");
    EXPECT_EQ(g_label_header.label_name, "样品标签");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(LabelFiles, PreviewOfAProtectedLabelChangesNothing)
{
    load_sample("pw");
    ASSERT_TRUE(g_document.save_label_file(path("q.kvd")));
    reset_document_globals();
    g_label_header.label_name = "open one";
    LabelContent before = capture_open_label();
    ASSERT_EQ(open(path("q.kvd"), 1), 1);
    EXPECT_EQ(last_protected_, 1);
    EXPECT_TRUE(titles_.empty());
    EXPECT_EQ(capture_open_label(), before);
}

TEST_F(LabelFiles, PreviewKeepsAnAliasEqualToTheName)
{
    load_sample();
    g_objects[1].shape.alias = g_objects[1].name;
    ASSERT_TRUE(g_document.save_label_file(path("r.kvd")));
    ASSERT_EQ(open(path("r.kvd"), 1), 1);
    EXPECT_EQ(g_objects[1].shape.alias, g_objects[1].name);
    ASSERT_EQ(open(path("r.kvd"), 0), 1);
    EXPECT_TRUE(g_objects[1].shape.alias.empty());
}

// What a refused open must leave as it was.
struct Untouched {
    LabelContent label;
    Bytes image;
    std::vector<HistoryStep> snapshots;
    Bytes file;
    Bytes backup;
};

TEST_F(LabelFiles, RefusedOpensLeaveEverythingAsItWas)
{
    load_sample("right");
    ASSERT_TRUE(g_document.save_label_file(path("locked.kvd")));
    ASSERT_TRUE(g_document.save_label_file(path("locked.kvd")));  // makes a backup
    Bytes good = file_bytes(path("locked.kvd"));

    Bytes damaged = good;
    damaged.resize(damaged.size() / 2);
    put_file(path("damaged.kvd"), damaged);
    Bytes newer = good;
    float nine = 9.0f;
    std::memcpy(newer.data() + 7, &nine, 4);
    put_file(path("newer.kvd"), newer);
    // A password field that does not decode must not open the label unprotected.
    LabelContent plain = testing::sample_label();
    put_file(path("badpw.kvd"), build_label_file(plain, "Kq7W", ""));
    // The form of labels saved before hashing: the password itself, encoded.
    put_file(path("plain.kvd"), build_label_file(plain, encode_label_password(Bytes{'p', 'w'}), ""));
    // A hash text whose cost no label of ours asks for is not checked at all.
    const std::string costly = "$argon2id$v=19$m=99999999,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
    put_file(path("costly.kvd"), build_label_file(plain, encode_label_password(Bytes(costly.begin(), costly.end())), ""));
    // Files that are no label, or cannot be read at all: the message names the file and why.
    const std::string text = "name,count\n";
    put_file(path("notes.kvd"), Bytes(text.begin(), text.end()));
    fs::create_directory(path("folder.kvd"));
    ASSERT_EQ(::mkfifo(path("pipe.kvd").c_str(), 0600), 0);
    put_file(path("private.kvd"), good);
    fs::permissions(path("private.kvd"), fs::perms::none);
    fs::create_symlink("loop.kvd", path("loop.kvd"));
    // 4,103 bytes: past the longest path the system takes, in names it takes.
    std::string long_path = dir_.string();
    while (long_path.size() < 4103 - 5)
        long_path += "/" + std::string(std::min<size_t>(200, 4103 - 5 - long_path.size() - 1), 'd');
    long_path += "/.kvd";
    ASSERT_EQ(long_path.size(), 4103u);

    // The open label: another label with undo images.
    reset_document_globals();
    load_sample();
    g_label_header.label_name = "the open label";
    g_document.snapshots = {HistoryStep{Bytes{1}, {}}, HistoryStep{Bytes{2}, {}}};
    g_document.byte_image = Bytes{7, 7};
    g_modified = true;

    struct Case {
        const char* file;
        std::vector<std::optional<std::string>> answers;
        std::string message;
        size_t prompts;
    };
    std::vector<Case> cases = {
        // Cut: the magic without the trailer.
        {"damaged.kvd", {}, "文件打开失败！\n标签文件已损坏：" + path("damaged.kvd"), 0},
        {"missing.kvd", {}, "文件打开失败！\n文件不存在：" + path("missing.kvd"), 0},
        {"notes.kvd", {}, "文件打开失败！\n不是 Korvell 标签文件：" + path("notes.kvd"), 0},
        {"folder.kvd", {}, "文件打开失败！\n这是文件夹，不是文件：" + path("folder.kvd"), 0},
        {"pipe.kvd", {}, "文件打开失败！\n不是普通文件：" + path("pipe.kvd"), 0},
        {"loop.kvd", {}, "文件打开失败！\n路径中的符号链接构成循环：" + path("loop.kvd"), 0},
        {long_path.c_str(), {}, "文件打开失败！\n文件名或路径太长：" + text::quoted_path(long_path), 0},
        {"newer.kvd", {}, "您打开的标签文件是Korvell 9.0 高版本保存的，请升级程序到最新版本！", 0},
        {"locked.kvd", {"a", "b", "c"}, "文件打开失败！", 3},
        {"locked.kvd", {std::nullopt}, "文件打开失败！", 1},
        {"locked.kvd", {"a", std::nullopt}, "文件打开失败！", 2},
        {"badpw.kvd", {"", "", ""}, "文件打开失败！\n标签密码已损坏。", 0},
        {"plain.kvd", {"pW", " pw", "pw "}, "文件打开失败！", 3},
        {"plain.kvd", {std::nullopt}, "文件打开失败！", 1},
        {"costly.kvd", {costly, costly, costly}, "文件打开失败！\n标签密码已损坏。", 0},
    };
    // Root reads a file whatever its mode.
    if (::geteuid() != 0)
        cases.push_back({"private.kvd", {}, "文件打开失败！\n没有读取该文件的权限：" + path("private.kvd"), 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.answers.size()));
        Untouched before{capture_open_label(), g_document.byte_image, g_document.snapshots, file_bytes(path("locked.kvd")),
                         file_bytes(path("locked.kvd.bak"))};
        errors_.clear();
        titles_.clear();
        answers_ = c.answers;
        EXPECT_EQ(open(c.file[0] == '/' ? std::string(c.file) : path(c.file)), 0);
        EXPECT_EQ(errors_, std::vector<std::string>{c.message});
        EXPECT_EQ(titles_.size(), c.prompts);
        EXPECT_EQ(capture_open_label(), before.label);
        EXPECT_EQ(g_document.byte_image, before.image);
        EXPECT_EQ(g_document.snapshots, before.snapshots);
        EXPECT_TRUE(g_modified);
        EXPECT_EQ(file_bytes(path("locked.kvd")), before.file);
        EXPECT_EQ(file_bytes(path("locked.kvd.bak")), before.backup);
    }
}

// A copy whose body runs into the trailer: the first part of the sample label with
// its own trailer after it, as a cut or a length field set too high leaves it.
fs::path damaged_fixture(const char* name)
{
    const char* source = std::getenv("KORVELL_SOURCE_DIR");
    return fs::path(source ? source : ".") / "document" / "testdata" / name;
}

TEST_F(LabelFiles, DamagedBodyIsRefusedAndNothingChanges)
{
    Bytes damaged = file_bytes(damaged_fixture("cut_inside_objects.kvd"));
    ASSERT_FALSE(damaged.empty());
    LabelFileRead read = read_label_file(damaged);
    ASSERT_EQ(read.status, LabelFileStatus::ok);
    ASSERT_FALSE(read.body_complete);
    put_file(path("cut.kvd"), damaged);
    put_file(path("cut.kvd.bak"), Bytes{1, 2, 3});

    const LabelContent before = open_label_to_keep();
    expect_refused_as_damaged("cut.kvd", before, damaged);
    EXPECT_EQ(stray_files({"cut.kvd", "cut.kvd.bak"}), std::vector<std::string>{});
}

// Labels past what a label holds, built by the writer (which bounds nothing): one text
// longer than a label text, in each place a text stands, one object or guide line too
// many. Each is well formed, so it is refused naming the bound it passes and the most
// a label holds, and leaves the file, its backup and the open label as they were; the
// same label at the bound opens.
TEST_F(LabelFiles, ALabelPastItsBoundsIsRefusedNamingTheBoundAndOneAtThemOpens)
{
    struct Case {
        const char* what;
        std::function<void(LabelContent&, size_t)> grow;  // to n bytes or n objects
        size_t bound;
        std::function<std::string(const LabelContent&)> grown;  // what grow made, as read
        std::string cause = "标签文件中有一个文本超过上限（一个文本最多 1048576 字节）：";
    };
    const auto last_text = [](const LabelContent& c) { return c.objects.last().shape.text.text; };
    const auto text_object = [](LabelContent& c) -> TextProps& {
        LabelObject o;
        o.name = "text";
        o.shape.kind = OBJ_TEXT;
        o.shape.corners = {PointF{100, 100}, PointF{900, 400}};
        c.objects.push_back(o);
        return c.objects[c.objects.size()].shape.text;
    };
    const std::vector<Case> cases = {
        {"text object", [&](LabelContent& c, size_t n) { text_object(c).text = std::string(n, 'x'); },
         MAX_LABEL_TEXT_BYTES, last_text},
        // GBK bytes count: two per character here.
        {"text object, Chinese",
         [&](LabelContent& c, size_t n) {
             std::string t(n % 2, 'x');
             for (size_t i = 0; i < n / 2; ++i)
                 t += "字";
             text_object(c).text = t;
         },
         MAX_LABEL_TEXT_BYTES, last_text},
        // What a designer text box takes at most, in characters the file stores in
        // four bytes each: it fits, and at this size one character more does not.
        {"text box's most, four-byte characters",
         [&](LabelContent& c, size_t n) {
             std::string t(n % 4, 'x');
             for (size_t i = 0; i < n / 4; ++i)
                 t += "\u00A5";  // four bytes in the file
             text_object(c).text = t;
         },
         size_t{4} * MAX_TYPED_TEXT_CHARS, last_text},
        {"paragraph line",
         [](LabelContent& c, size_t n) {
             LabelObject o;
             o.name = "paragraph";
             o.shape.kind = OBJ_PARAGRAPH;
             o.shape.paragraph.lines = {"short", std::string(n, 'y')};
             c.objects.push_back(o);
         },
         MAX_LABEL_TEXT_BYTES, [](const LabelContent& c) { return c.objects.last().shape.paragraph.lines[1]; }},
        {"label description", [](LabelContent& c, size_t n) { c.header.description = std::string(n, 'z'); },
         MAX_LABEL_TEXT_BYTES, [](const LabelContent& c) { return c.header.description; }},
        {"objects",
         [](LabelContent& c, size_t n) {
             LabelObject o;
             o.shape.kind = OBJ_LINE;
             o.shape.corners = {PointF{0, 0}, PointF{100, 100}};
             c.objects.storage().assign(n, o);
         },
         static_cast<size_t>(MAX_LABEL_OBJECTS),
         [](const LabelContent& c) { return std::to_string(c.objects.size()) + " objects"; },
         "标签文件的对象超过上限（一个标签最多 10000 个对象）："},
        {"guide lines",
         [](LabelContent& c, size_t n) {
             c.guide_lines.clear();
             for (size_t i = 0; i < n; ++i)
                 c.guide_lines.push_back(GuideLine{static_cast<int32_t>(i % 2), static_cast<float>(i)});
         },
         static_cast<size_t>(MAX_LABEL_GUIDE_LINES),
         [](const LabelContent& c) {
             return std::to_string(c.guide_lines.size()) + " guide lines, the last at "
                    + std::to_string(c.guide_lines.last().position);
         },
         "标签文件的辅助线超过上限（一个标签最多 10000 条辅助线）："},
        {"paragraph lines",
         [](LabelContent& c, size_t n) {
             LabelObject o;
             o.name = "paragraph";
             o.shape.kind = OBJ_PARAGRAPH;
             o.shape.paragraph.lines.assign(n, std::string());
             // The only list texts of the label.
             c.objects.clear();
             c.objects.push_back(o);
         },
         MAX_LABEL_LIST_TEXTS, [](const LabelContent& c) { return std::to_string(c.objects.last().shape.paragraph.lines.size()); },
         "标签文件的列表文本超过上限（段落的行、二维条码的行、数据源的表和字段合计最多 2000000 个）："},
    };
    const LabelContent before = open_label_to_keep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelContent oversize = testing::sample_label();
        c.grow(oversize, c.bound + 1);
        const Bytes image = build_label_file(oversize, "", "2024-05-06 07:08:09");
        put_file(path("big.kvd"), image);
        put_file(path("big.kvd.bak"), Bytes{1, 2, 3});
        EXPECT_FALSE(read_label_file(image).body_complete);
        expect_refused_as_damaged("big.kvd", before, image, c.cause);

        LabelContent at_bound = testing::sample_label();
        c.grow(at_bound, c.bound);
        const Bytes sound = build_label_file(at_bound, "", "2024-05-06 07:08:09");
        LabelFileRead read = read_label_file(sound);
        ASSERT_TRUE(read.body_complete);
        EXPECT_EQ(c.grown(read.content), c.grown(at_bound));
    }
    EXPECT_EQ(stray_files({"big.kvd", "big.kvd.bak"}), std::vector<std::string>{});
}

// A file tens of megabytes long whose bulk lies past a bound, behind the count that
// claims it: the open refuses it at the count, without holding the file, so that it
// costs what a small label costs.
TEST_F(LabelFiles, AFileWhoseBulkIsPastABoundIsRefusedWithoutBeingHeld)
{
    LabelContent small = testing::sample_label();
    small.header.label_name = "big";
    small.header.description.clear();
    small.guide_lines.clear();
    const Bytes image = build_label_file(small, "", "2024-05-06 07:08:09");
    const auto int_at = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, image.data() + at, 4);
        return v;
    };
    constexpr size_t bulk = size_t{64} << 20;
    struct Case {
        const char* what;
        size_t count_at;  // where the writer put a count of 0
        int32_t count;
        std::uint8_t fill;  // of the bulk bytes after the count
        std::string cause;
    };
    const Case cases[] = {
        // The guide count, last before the trailer, after the objects and the print settings.
        {"guide lines", image.size() - 8, static_cast<int32_t>(bulk / 8), 0,
         "标签文件的辅助线超过上限（一个标签最多 10000 条辅助线）："},
        // The description's length, after the magic, the version and the name "big".
        {"label description", 7 + 4 + 4 + 3, static_cast<int32_t>(bulk), 'z',
         "标签文件中有一个文本超过上限（一个文本最多 1048576 字节）："},
    };
    const LabelContent before = open_label_to_keep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(int_at(c.count_at), 0);
        Bytes huge(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.count_at));
        huge.resize(huge.size() + 4 + bulk, c.fill);
        std::memcpy(huge.data() + c.count_at, &c.count, 4);
        huge.insert(huge.end(), image.begin() + static_cast<std::ptrdiff_t>(c.count_at + 4), image.end());
        put_file(path("big.kvd"), huge);
        put_file(path("big.kvd.bak"), Bytes{1, 2, 3});

        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        EXPECT_EQ(open(path("big.kvd")), 0);
        EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 16) << "MB the refusal took";
        expect_refused_as_damaged("big.kvd", before, huge, c.cause);
    }
    EXPECT_EQ(stray_files({"big.kvd", "big.kvd.bak"}), std::vector<std::string>{});
}

// A damaged length that claims more than the rest of the file (a picture's bytes, a
// list's entries) is refused before anything is made for it: the bytes after it are
// never copied in, so the refusal costs what a small label costs.
TEST_F(LabelFiles, ALengthPastTheEndOfTheFileIsRefusedBeforeAnythingIsMadeForIt)
{
    constexpr size_t bulk = size_t{64} << 20;
    struct Case {
        const char* what;
        std::function<void(LabelContent&)> grow;  // puts bulk bytes behind one length
        std::uint8_t fill;                         // the bulk's bytes
    };
    const Case cases[] = {
        {"embedded picture",
         [](LabelContent& c) {
             LabelObject o = testing::sample_object(OBJ_PICTURE);
             o.shape.picture.source = PIC_EMBEDDED;
             o.shape.picture.image.assign(bulk, 0x5A);
             c.objects.push_back(o);
         },
         0x5A},
        {"label page's background picture",
         [](LabelContent& c) { c.page_setup.picture.assign(bulk, 0x5B); }, 0x5B},
        // Entries of four zero bytes each (what follows the refused count then reads as
        // zeros, which make nothing either).
        {"selection list",
         [](LabelContent& c) { c.view.selection.assign(bulk / 4, 0); }, 0},
    };
    const LabelContent before = open_label_to_keep();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelContent label = testing::sample_label();
        c.grow(label);
        Bytes image = build_label_file(label, "", "2024-05-06 07:08:09");
        label = LabelContent{};
        // The length is the int32 before the bulk: the first run of its 64 kB.
        const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
        const std::string run(64 << 10, static_cast<char>(c.fill));
        const size_t at = bytes.find(run);
        ASSERT_NE(at, std::string_view::npos);
        ASSERT_GE(at, 4u);
        int32_t length;
        std::memcpy(&length, image.data() + at - 4, 4);
        ASSERT_EQ(size_t(length) * (c.fill == 0 ? 4 : 1), bulk);  // entries of 4 bytes, or bytes
        const int32_t claimed = INT32_MAX;
        std::memcpy(image.data() + at - 4, &claimed, 4);
        put_file(path("long.kvd"), image);
        put_file(path("long.kvd.bak"), Bytes{1, 2, 3});

        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        EXPECT_EQ(open(path("long.kvd")), 0);
        EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 16) << "MB the refusal took";
        expect_refused_as_damaged("long.kvd", before, image);
    }
    EXPECT_EQ(stray_files({"long.kvd", "long.kvd.bak"}), std::vector<std::string>{});
}

// Empty texts take 4 bytes each in a list of the file and far more in memory: a file
// of more than a label's lists hold together is refused before they are made.
TEST_F(LabelFiles, AFileOfMoreListTextsThanALabelHoldsIsRefusedWithoutMakingThem)
{
    LabelContent many = testing::sample_label();
    many.header.label_name = "many";
    LabelObject source = testing::sample_object(OBJ_DATA_SOURCE);
    source.shape.data_source = testing::sample_data_source(SRC_SQLITE);
    source.shape.data_source.field_names.assign(MAX_LABEL_LIST_TEXTS + 1000000, std::string());
    many.objects.push_back(source);
    const Bytes image = build_label_file(many, "", "2024-05-06 07:08:09");
    many = LabelContent{};
    put_file(path("many.kvd"), image);
    put_file(path("many.kvd.bak"), Bytes{1, 2, 3});
    const LabelContent before = open_label_to_keep();

    ado::testing::reset_resident_peak();
    const long start_kb = ado::testing::resident_peak_kb();
    EXPECT_EQ(open(path("many.kvd")), 0);
    EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 16) << "MB the refusal took";
    expect_refused_as_damaged("many.kvd", before, image,
                              "标签文件的列表文本超过上限（段落的行、二维条码的行、数据源的表和字段合计最多 2000000 个）：");
    EXPECT_EQ(stray_files({"many.kvd", "many.kvd.bak"}), std::vector<std::string>{});
}

// A label of every object kind and the variants whose records take other forms
// (content modes, 2-D symbologies, picture sources, data-source kinds), a
// paragraph last so that its fields run straight into the print settings.
LabelContent label_of_every_kind()
{
    LabelContent c = testing::sample_label();
    LabelObject text = testing::sample_object(OBJ_TEXT);
    text.shape.text = testing::sample_text(CONTENT_PROMPT);
    LabelObject barcode = testing::sample_object(OBJ_BARCODE);
    barcode.shape.barcode = testing::sample_linear_barcode(CONTENT_FIELD);
    LabelObject maxicode = testing::sample_object(OBJ_2D_BARCODE);
    maxicode.shape.barcode_2d = testing::sample_barcode_2d(53, CONTENT_PROMPT_BARCODE);
    LabelObject picture = testing::sample_object(OBJ_PICTURE);
    picture.shape.picture.source = PIC_FIELD;
    picture.shape.picture.source_name = "数据源1";
    picture.shape.picture.field_name = "照片";
    picture.shape.picture.field_position = 2;
    LabelObject access = testing::sample_object(OBJ_DATA_SOURCE);
    access.shape.data_source = testing::sample_data_source(SRC_ACCESS);
    LabelObject paragraph = testing::sample_object(OBJ_PARAGRAPH);
    paragraph.shape.paragraph.content_mode = CONTENT_PROMPT_PARAGRAPH;
    paragraph.shape.paragraph.prompt.prompt_text = "备注:";
    paragraph.shape.paragraph.prompt.max_length = 40;
    for (LabelObject* o : {&text, &barcode, &maxicode, &picture, &access, &paragraph})
        c.objects.push_back(*o);
    for (int32_t i = 1; i <= c.objects.size(); ++i)
        c.objects[i].name = "对象" + std::to_string(i);
    return c;
}

// Labels larger than the window the file is read through, each read from its file and
// read whole: the same label. Names of 0 to 3 characters shift every later value
// across the windows' edges.
TEST_F(LabelFiles, ALabelReadFromItsFileInPiecesIsTheLabelReadWhole)
{
    const auto bytes_of = [](size_t n, std::uint8_t seed) {
        Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(seed + i * 7);
        return b;
    };
    struct Case {
        const char* what;
        std::function<void(LabelContent&)> make;
    };
    const Case cases[] = {
        {"every kind, many times",
         [](LabelContent& c) {
             const LabelContent kinds = label_of_every_kind();
             c.objects.clear();
             for (int round = 0; round < 100; ++round)
                 for (const LabelObject& o : kinds.objects)
                     c.objects.push_back(o);
         }},
        {"texts at their bound and guide lines at theirs",
         [](LabelContent& c) {
             c.header.description = std::string(MAX_LABEL_TEXT_BYTES, 'd');
             LabelObject o = testing::sample_object(OBJ_TEXT);
             o.shape.text = testing::sample_text(CONTENT_PROMPT);
             o.shape.text.text = std::string(MAX_LABEL_TEXT_BYTES - 1, 't');
             c.objects.push_back(o);
             c.guide_lines.clear();
             for (int32_t i = 0; i < MAX_LABEL_GUIDE_LINES; ++i)
                 c.guide_lines.push_back(GuideLine{i % 2, static_cast<float>(i)});
         }},
        {"pictures larger than a window",
         [&](LabelContent& c) {
             c.page_setup.picture = bytes_of(300000, 1);
             LabelObject o = testing::sample_object(OBJ_PICTURE);
             o.shape.picture.source = PIC_EMBEDDED;
             o.shape.picture.image = bytes_of(150001, 2);
             c.objects.push_back(o);
             c.objects.push_back(testing::sample_object(OBJ_RECTANGLE));
         }},
    };
    for (const Case& c : cases) {
        for (size_t shift = 0; shift < 4; ++shift) {
            SCOPED_TRACE(std::string(c.what) + ", name of " + std::to_string(shift));
            LabelContent label = testing::sample_label();
            c.make(label);
            label.header.label_name = std::string(shift, 'n');
            const Bytes image = build_label_file(label, "", "2024-05-06 07:08:09");
            ASSERT_GT(image.size(), size_t{128} << 10);
            put_file(path("large.kvd"), image);
            const LabelFileRead whole = read_label_file(image);
            ASSERT_TRUE(whole.body_complete);
            FileReadError error = FileReadError::unreadable;
            const LabelFileRead pieces = read_label_file_at(path("large.kvd"), ReadOptions{}, error);
            EXPECT_EQ(error, FileReadError::none);
            EXPECT_EQ(pieces.status, LabelFileStatus::ok);
            EXPECT_TRUE(pieces.body_complete);
            EXPECT_EQ(pieces.version, whole.version);
            EXPECT_TRUE(pieces.content == whole.content);
        }
    }
    // And one of them through the open itself.
    ASSERT_EQ(open(path("large.kvd")), 1);
    EXPECT_EQ(g_page_setup.picture, bytes_of(300000, 1));
}

// A label as the designer makes it: 19 objects of every kind with their start values,
// a page picture and a reserved text. Their lengths stand before the objects, whose
// many zero bytes a length off by 255 lands among: read from there, the object count
// and the print settings come out as 0, and only the bytes left over before the trailer
// tell that the label was misread.
LabelContent label_with_page_picture_before_its_objects()
{
    LabelContent c = testing::sample_label();
    c.objects.clear();
    for (int32_t n = 1; n <= 19; ++n) {
        LabelObject o;
        o.name = "对象" + std::to_string(n);
        o.shape.kind = 1 + (n - 1) % 14;
        o.shape.corners = {PointF{100.0f * n, 200}, PointF{100.0f * n + 900, 800}};
        c.objects.push_back(o);
    }
    c.view.selected_index = 0;
    c.view.selection.clear();
    const std::string picture = "/home/user/Picture Library/backgrounds/a.png";
    c.page_setup.picture.assign(picture.begin(), picture.end());
    c.page_setup.reserved_text = "reserved text 1";
    return c;
}

// One flipped byte anywhere in a saved label, each copy opened through the open
// routine: a copy either is refused, with the open label as it was, or opens with
// every object, no more guide lines than were saved, and a page and paper of
// positive size. Each byte is inverted: in the high byte of a count or length that
// makes it negative, in a lower one it makes it run on past what follows.
TEST_F(LabelFiles, NoFlippedByteOpensALabelWithObjectsLostOrAPageOfNoSize)
{
    const struct {
        const char* name;
        LabelContent label;
        int32_t objects;
    } labels[] = {
        {"every kind, a paragraph last", label_of_every_kind(), 20},
        {"page picture and reserved text before 19 objects", label_with_page_picture_before_its_objects(), 19},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.name);
        const LabelContent& saved = l.label;
        ASSERT_EQ(saved.objects.size(), l.objects);
        install_open_label(saved);
        ASSERT_TRUE(g_document.save_label_file(path("every.kvd")));
        const Bytes good = file_bytes(path("every.kvd"));
        ASSERT_EQ(open(path("every.kvd")), 1);
        ASSERT_EQ(g_objects.size(), saved.objects.size());

        LabelContent open_label;
        open_label.header.label_name = "the open label";
        open_label.page_setup.width = 30.0f;
        install_open_label(open_label);
        const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
        std::vector<std::string> faults;
        size_t refused = 0;
        for (size_t at = 0; at < good.size(); ++at) {
            Bytes copy = good;
            copy[at] ^= 0xFF;
            put_file(path("copy.kvd"), copy);
            const std::string where = "byte " + std::to_string(at) + ": ";
            if (open(path("copy.kvd")) != 1) {
                ++refused;
                if (g_label_header.label_name != open_label.header.label_name || g_objects.size() != 0
                    || g_page_setup != open_label.page_setup)
                    faults.push_back(where + "refused, but the open label changed");
                if (file_bytes(path("copy.kvd")) != copy)
                    faults.push_back(where + "refused, but the file changed");
                continue;
            }
            if (g_objects.size() < saved.objects.size() || g_guide_lines.size() > saved.guide_lines.size()
                || !positive(g_page_setup.width) || !positive(g_page_setup.height)
                || !positive(g_print_settings.paper_width) || !positive(g_print_settings.paper_height)) {
                char line[200];
                std::snprintf(line, sizeof line, "%d objects, %d guide lines, page %g x %g, paper %g x %g",
                              g_objects.size(), g_guide_lines.size(), static_cast<double>(g_page_setup.width),
                              static_cast<double>(g_page_setup.height),
                              static_cast<double>(g_print_settings.paper_width),
                              static_cast<double>(g_print_settings.paper_height));
                faults.push_back(where + line);
            }
            install_open_label(open_label);
        }
        std::string shown;
        for (size_t i = 0; i < faults.size() && i < 40; ++i)
            shown += faults[i] + "\n";
        EXPECT_TRUE(faults.empty()) << faults.size() << " of " << good.size() << " copies (" << refused
                                    << " refused):\n" << shown;
    }
}

TEST_F(LabelFiles, LockPasswordsTravelAsHashes)
{
    load_sample();
    auto hash = make_password_hash("lock me");
    ASSERT_TRUE(hash);
    g_objects[3].lock_password = *hash;
    ASSERT_TRUE(g_document.save_label_file(path("l.kvd")));
    Bytes file = file_bytes(path("l.kvd"));
    EXPECT_EQ(std::string(file.begin(), file.end()).find("lock me"), std::string::npos);
    reset_document_globals();
    ASSERT_EQ(open(path("l.kvd")), 1);
    EXPECT_TRUE(check_password(g_objects[3].lock_password, "lock me"));
    EXPECT_FALSE(check_password(g_objects[3].lock_password, "lock"));
}

} // namespace
} // namespace kv
