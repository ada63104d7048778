#include "app/program_password.h"

#include "app/settings.h"
#include "app/translation.h"
#include "platform/edb/table_file.h"
#include "platform/profile/profile.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kv;

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "program_password_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
[[maybe_unused]] auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

template <typename W>
W* find(QWidget& window, const char* name)
{
    W* w = window.findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

void type(QWidget& window, const char* name, const char* text)
{
    find<QLineEdit>(window, name)->setText(QString::fromUtf8(text));
}

class ProgramPasswordTest : public ::testing::Test {
protected:
    fs::path root, program, data;
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "kvpassword-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        program = root / "program";
        data = root / "data";
        fs::create_directories(program);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        set_program_folder(program.string());
    }
    void TearDown() override
    {
        set_folder_probe(nullptr);
        set_program_folder("");
        ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::permissions(program, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::string store_bytes() const
    {
        return profile::read_file_bounded(program_password_store_path(), 1 << 20).value_or("");
    }
    void write_store(const std::string& hash)
    {
        edb::Table t;
        t.fields = {"name", "hash"};
        t.add_record({"program", hash});
        ASSERT_EQ(edb::write_table(program_password_store_path(), t), edb::Error::none);
    }
};

} // namespace

TEST_F(ProgramPasswordTest, NoStoreMeansNoLock)
{
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_FALSE(program_password_required());
    EXPECT_FALSE(check_program_password(""));
    EXPECT_FALSE(check_program_password("anything"));
    EXPECT_TRUE(remove_program_password());
    EXPECT_FALSE(fs::exists(program / kProgramPasswordStore));
}

TEST_F(ProgramPasswordTest, StoredAsASaltedHashOnly)
{
    const std::string password = "标签Lock-2024";
    ASSERT_TRUE(set_program_password(password));
    EXPECT_EQ(program_password_store_path(), (program / kProgramPasswordStore).string());
    const std::string first = store_bytes();
    EXPECT_EQ(first.find(password), std::string::npos);
    EXPECT_EQ(first.find("Lock-2024"), std::string::npos);
    EXPECT_NE(first.find("$argon2id$"), std::string::npos);
    EXPECT_EQ(program_password_state(), ProgramPasswordState::set);

    struct Case {
        std::string attempt;
        bool ok;
    } cases[] = {{password, true}, {"标签lock-2024", false}, {"", false}, {password + " ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(check_program_password(c.attempt), c.ok) << c.attempt;

    // The same password again gets a new salt.
    ASSERT_TRUE(set_program_password(password));
    EXPECT_NE(store_bytes(), first);
    EXPECT_TRUE(check_program_password(password));
}

TEST_F(ProgramPasswordTest, EmptyPasswordRemovesTheLock)
{
    ASSERT_TRUE(set_program_password("x1"));
    ASSERT_TRUE(set_program_password(""));
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_FALSE(check_program_password(""));
    EXPECT_FALSE(check_program_password("x1"));
}

TEST_F(ProgramPasswordTest, TooLongPasswordsAreRefused)
{
    ASSERT_TRUE(set_program_password("old"));
    EXPECT_FALSE(set_program_password(std::string(kMaxProgramPasswordLength + 1, 'a')));
    EXPECT_TRUE(check_program_password("old"));
    EXPECT_FALSE(check_program_password(std::string(kMaxProgramPasswordLength + 1, 'a')));
}

TEST_F(ProgramPasswordTest, UnreadableStoresKeepTheLock)
{
    struct Case {
        const char* what;
        std::string hash; // empty: write garbage instead of a table
    } cases[] = {
        {"garbage file", ""},
        {"password in the clear", "1234"},
        {"foreign hash", "$2y$10$abcdefghijklmnopqrstuv"},
    };
    for (const Case& c : cases) {
        if (c.hash.empty())
            std::ofstream(program_password_store_path(), std::ios::binary) << "not a table";
        else
            write_store(c.hash);
        EXPECT_EQ(program_password_state(), ProgramPasswordState::damaged) << c.what;
        EXPECT_TRUE(program_password_required()) << c.what;
        EXPECT_FALSE(check_program_password("1234")) << c.what;
        EXPECT_FALSE(check_program_password("not a table")) << c.what;
    }
    // Setting a new password replaces the damaged store.
    ASSERT_TRUE(set_program_password("fresh"));
    EXPECT_TRUE(check_program_password("fresh"));
}

TEST_F(ProgramPasswordTest, ReadOnlyProgramFolderUsesTheDataFolder)
{
    ASSERT_TRUE(set_program_password("shipped"));
    const std::string shipped = store_bytes();
    if (::geteuid() == 0)
        set_folder_probe([](const std::string&) { return false; });
    else
        fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(program_password_store_path(), (data / "korvell" / kProgramPasswordStore).string());
    EXPECT_TRUE(check_program_password("shipped")); // seeded from the program folder
    ASSERT_TRUE(set_program_password("mine"));
    EXPECT_TRUE(check_program_password("mine"));
    ASSERT_TRUE(remove_program_password());
    // Removing does not bring the program folder's lock back.
    EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    EXPECT_EQ(profile::read_file_bounded((program / kProgramPasswordStore).string(), 1 << 20).value_or(""), shipped);
}

TEST_F(ProgramPasswordTest, AskWindowGivesThreeTries)
{
    ASSERT_TRUE(set_program_password("right"));
    {
        ProgramPasswordWindow w;
        EXPECT_EQ(find<QLineEdit>(w, "密码编辑框")->echoMode(), QLineEdit::Password);
        type(w, "密码编辑框", "wrong");
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_EQ(w.tries_left(), 2);
        EXPECT_TRUE(find<QLineEdit>(w, "密码编辑框")->text().isEmpty()); // never left in the box
        EXPECT_TRUE(find<QLabel>(w, "提示标签")->text().contains(QString::fromUtf8("2次")));
        type(w, "密码编辑框", "right");
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    {
        ProgramPasswordWindow w;
        for (int i = 0; i < 3; ++i) {
            type(w, "密码编辑框", "nope");
            find<QPushButton>(w, "确定按钮")->click();
        }
        EXPECT_EQ(w.tries_left(), 0);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
}

TEST_F(ProgramPasswordTest, SetWindowChecksOldAndRepeat)
{
    {
        SetProgramPasswordWindow w; // no password yet: no old-password box
        EXPECT_TRUE(find<QLineEdit>(w, "原密码编辑框")->isHidden());
        type(w, "新密码编辑框", "one");
        type(w, "重复密码编辑框", "two");
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
        type(w, "新密码编辑框", "one");
        type(w, "重复密码编辑框", "one");
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(check_program_password("one"));
    }
    {
        SetProgramPasswordWindow w;
        EXPECT_FALSE(find<QLineEdit>(w, "原密码编辑框")->isHidden());
        type(w, "原密码编辑框", "bad");
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_TRUE(check_program_password("one"));
        type(w, "原密码编辑框", "one"); // empty new password: the lock goes
        find<QPushButton>(w, "确定按钮")->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_EQ(program_password_state(), ProgramPasswordState::none);
    }
}

TEST_F(ProgramPasswordTest, WindowsShowEnglishCaptions)
{
    const char* folder = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(open_translation(2, std::string(folder) + "/LANGUAGE/All.lngu"));
    ASSERT_TRUE(set_program_password("x"));
    ProgramPasswordWindow ask;
    SetProgramPasswordWindow change;
    for (QWidget* w : {static_cast<QWidget*>(&ask), static_cast<QWidget*>(&change)})
        for (const std::string& s : untranslated_captions(w))
            ADD_FAILURE() << "untranslated: " << s;
    close_translation();
    set_ui_language(0);
}
