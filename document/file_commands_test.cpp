#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "document/file_commands.h"
#include "platform/text/quoted.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/testing/sample_label.h"
#include "platform/text/shell_services.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        reset_document_hooks();
        reset_shell_services();
        reset_file_command_hooks();
        g_document = LabelDocument{};
        dir_ = fs::temp_directory_path() / ("kv_commands_" + std::to_string(::getpid()) + "_"
                                            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileCommandHooks& h = file_command_hooks();
        h.ask_save = [this](const std::string& q) {
            questions_.push_back(q);
            return answer_;
        };
        h.choose_save_path = [this] { return save_choice_; };
        h.choose_open_path = [this] { return open_choice_; };
        shell_services().show_error = [this](const std::string& e) { errors_.push_back(e); };
        h.set_title = [this](const std::string& title) { title_ = title; };
        h.after_load = [this] {
            ++loads_;
            g_modified = false;
        };
        h.open_label_tip = [this] { ++tips_; };
        h.show_recent_menu = [this](const std::vector<std::string>& c) { captions_ = c; };
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        reset_file_command_hooks();
        reset_document_hooks();
        reset_shell_services();
        reset_document_globals();
    }

    std::string make_label(const char* name, const char* label_name, int32_t tip = 0)
    {
        LabelContent c = testing::sample_label();
        c.header.label_name = label_name;
        c.header.show_tip_on_open = tip;
        install_open_label(c);
        std::string p = (dir_ / name).string();
        EXPECT_TRUE(g_document.save_label_file(p));
        reset_document_globals();
        return p;
    }

    fs::path dir_;
    SaveAnswer answer_ = SaveAnswer::no;
    std::optional<std::string> save_choice_;
    std::optional<std::string> open_choice_;
    std::vector<std::string> questions_, errors_, captions_;
    std::string title_;
    int loads_ = 0, tips_ = 0;
};

TEST_F(FileCommands, OpenLoadsAndRemembersTheFile)
{
    std::string a = make_label("a.kvd", "A", 1);
    open_choice_ = a;
    open_label_command();
    EXPECT_EQ(g_label_header.label_name, "A");
    EXPECT_TRUE(g_document_open);
    EXPECT_EQ(g_label_path, a);
    EXPECT_FALSE(g_loading);
    EXPECT_EQ(loads_, 1);
    EXPECT_EQ(tips_, 1);
    EXPECT_EQ(g_recent_files, std::vector<std::string>{a});
    EXPECT_EQ(captions_, std::vector<std::string>{"&1 a"});
    // The selection is emptied when a current object is set.
    EXPECT_EQ(fallback_view_state().selected_index, 2);
    EXPECT_TRUE(fallback_view_state().selection.empty());

    // The open label's own path is not read again.
    open_label_command();
    EXPECT_EQ(loads_, 1);
}

TEST_F(FileCommands, OpenStopsOnCancelAndOnRefusal)
{
    std::string a = make_label("a.kvd", "A");
    g_label_header.label_name = "current";
    g_modified = true;
    answer_ = SaveAnswer::cancel;
    open_choice_ = a;
    open_label_command();
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(g_label_header.label_name, "current");

    answer_ = SaveAnswer::no;
    open_choice_.reset();
    open_label_command();
    EXPECT_EQ(g_label_header.label_name, "current");
    EXPECT_FALSE(g_loading);

    open_choice_ = (dir_ / "missing.kvd").string();
    open_label_command();
    EXPECT_EQ(g_label_header.label_name, "current");
    EXPECT_EQ(errors_, std::vector<std::string>{"文件打开失败！\n文件不存在：" + (dir_ / "missing.kvd").string()});
    EXPECT_TRUE(g_recent_files.empty());
}

TEST_F(FileCommands, RecentListKeepsEightDistinctEntries)
{
    for (int i = 1; i <= 9; ++i)
        add_recent_file("/labels/f" + std::to_string(i) + ".kvd");
    ASSERT_EQ(g_recent_files.size(), 8u);
    EXPECT_EQ(g_recent_files.front(), "/labels/f9.kvd");
    EXPECT_EQ(g_recent_files.back(), "/labels/f2.kvd");
    add_recent_file("/labels/f5.kvd");
    EXPECT_EQ(g_recent_files.size(), 8u);
    EXPECT_EQ(g_recent_files.front(), "/labels/f5.kvd");
    EXPECT_EQ(std::count(g_recent_files.begin(), g_recent_files.end(), "/labels/f5.kvd"), 1);
    EXPECT_EQ(recent_menu_caption(1, "C:\\Labels\\Stock.kvd"), "&1 Stock");

    // Empty keys are skipped when the list is loaded.
    FileCommandHooks& h = file_command_hooks();
    for (int32_t k = 1; k <= 8; ++k)
        h.write_recent(k, "");
    h.write_recent(1, "/one.kvd");
    h.write_recent(4, "/four.kvd");
    load_recent_files();
    EXPECT_EQ(g_recent_files, (std::vector<std::string>{"/one.kvd", "/four.kvd"}));
    EXPECT_EQ(captions_, (std::vector<std::string>{"&1 one", "&2 four"}));
}

TEST_F(FileCommands, OpenRecent)
{
    std::string a = make_label("a.kvd", "A");
    std::string b = make_label("b.kvd", "B");
    add_recent_file(a);
    add_recent_file((dir_ / "gone.kvd").string());
    add_recent_file(b);
    // A missing file is reported and dropped from the list.
    open_recent_file(2);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "打开标签“" + (dir_ / "gone.kvd").string() + "”失败！");
    EXPECT_EQ(g_recent_files, (std::vector<std::string>{b, a}));
    // An entry opens and moves to the top.
    open_recent_file(2);
    EXPECT_EQ(g_label_header.label_name, "A");
    EXPECT_EQ(g_label_path, a);
    EXPECT_EQ(g_recent_files, (std::vector<std::string>{a, b}));
    EXPECT_FALSE(g_loading);
}

TEST_F(FileCommands, RefusedRecentOpenKeepsTheOpenLabel)
{
    std::string a = make_label("a.kvd", "A");
    fs::resize_file(a, 100);  // damaged
    add_recent_file(a);
    install_open_label(testing::sample_label());
    g_label_path = "/elsewhere.kvd";
    LabelContent before = capture_open_label();
    open_recent_file(1);
    EXPECT_EQ(capture_open_label(), before);
    EXPECT_EQ(errors_, std::vector<std::string>{"文件打开失败！\n标签文件已损坏：" + a});
}

TEST_F(FileCommands, DroppedFiles)
{
    std::string a = make_label("a.kvd", "A");
    std::string upper = make_label("U.KVD", "U");
    g_label_header.label_name = "current";
    on_files_dropped(a + "\r\n" + a);  // two files
    on_files_dropped(upper);           // the extension test is exact
    file_command_hooks().drop_blocked = [] { return true; };
    on_files_dropped(a);
    file_command_hooks().drop_blocked = [] { return false; };
    EXPECT_EQ(g_label_header.label_name, "current");
    EXPECT_EQ(loads_, 0);

    // Unsaved changes are offered for saving before a drop replaces them.
    g_modified = true;
    answer_ = SaveAnswer::cancel;
    on_files_dropped(a);
    EXPECT_EQ(questions_.size(), 1u);
    EXPECT_EQ(g_label_header.label_name, "current");
    answer_ = SaveAnswer::no;
    on_files_dropped(a);
    EXPECT_EQ(g_label_header.label_name, "A");
    EXPECT_EQ(g_recent_files, std::vector<std::string>{a});
    EXPECT_FALSE(g_loading);
}

TEST_F(FileCommands, SaveCommandAndQuestion)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_label_path.clear();
    g_modified = true;
    // Never saved: the dialog is asked; cancelling changes nothing.
    save_label_command();
    EXPECT_TRUE(g_modified);
    EXPECT_TRUE(errors_.empty());
    save_choice_ = (dir_ / "new.kvd").string();
    save_label_command();
    EXPECT_FALSE(g_modified);
    EXPECT_EQ(title_, "Korvell 通用条码标签设计系统 - " + *save_choice_);
    EXPECT_EQ(g_recent_files, std::vector<std::string>{*save_choice_});
    EXPECT_TRUE(fs::exists(*save_choice_));

    // The question: No goes on, Cancel stops, Yes saves, a failed save stops.
    struct Case {
        SaveAnswer answer;
        std::string path;
        int32_t result;
        bool error;
    } cases[] = {
        {SaveAnswer::no, *save_choice_, 1, false},
        {SaveAnswer::cancel, *save_choice_, 0, false},
        {SaveAnswer::yes, *save_choice_, 1, false},
        {SaveAnswer::yes, (dir_ / "missing" / "x.kvd").string(), 0, true},
    };
    for (const auto& c : cases) {
        g_modified = true;
        g_label_path = c.path;
        answer_ = c.answer;
        errors_.clear();
        EXPECT_EQ(confirm_save_changes(), c.result);
        EXPECT_EQ(!errors_.empty(), c.error);
    }
    g_modified = false;
    EXPECT_EQ(confirm_save_changes(), 1);
    file_command_hooks().designer_locked = [] { return true; };
    g_modified = true;
    questions_.clear();
    EXPECT_EQ(confirm_save_changes(), 1);
    EXPECT_TRUE(questions_.empty());
}

// A failed save names the file it could not write and why.
TEST_F(FileCommands, FailedSaveNamesTheFileAndSaysWhy)
{
    install_open_label(testing::sample_label());
    g_document_open = true;
    g_modified = true;
    fs::create_directories(dir_ / "taken.kvd");
    fs::create_symlink("loop", dir_ / "loop");
    const std::string long_name = (dir_ / (std::string(300, 'n') + ".kvd")).string();
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {(dir_ / "missing" / "x.kvd").string(), "文件保存失败！\n" + (dir_ / "missing" / "x.kvd").string() + "\n文件夹不存在。"},
        {long_name, "文件保存失败！\n" + text::quoted_path(long_name) + "\n文件名或路径太长。"},
        {(dir_ / "taken.kvd").string(), "文件保存失败！\n" + (dir_ / "taken.kvd").string() + "\n已有同名的文件夹。"},
        {(dir_ / "loop" / "x.kvd").string(), "文件保存失败！\n" + (dir_ / "loop" / "x.kvd").string() + "\n路径中的符号链接构成循环。"},
    };
    for (const auto& c : cases) {
        g_label_path = c.path;
        errors_.clear();
        save_label_command();
        EXPECT_EQ(errors_, std::vector<std::string>{c.message}) << c.path.size();
        EXPECT_TRUE(g_modified);
    }
    // The reasons the errno of a failed write can carry.
    EXPECT_EQ(save_failure_message(ENOSPC, "/l/a.kvd"), "文件保存失败！\n/l/a.kvd\n磁盘空间不足。");
    EXPECT_EQ(save_failure_message(EROFS, "/l/a.kvd"), "文件保存失败！\n/l/a.kvd\n文件夹是只读的。");
    EXPECT_EQ(save_failure_message(EACCES, "/l/a.kvd"), "文件保存失败！\n/l/a.kvd\n没有写入该文件夹的权限。");
    EXPECT_EQ(save_failure_message(0, "/l/a.kvd"), "文件保存失败！\n/l/a.kvd");
}

} // namespace
} // namespace kv
