#include "app/settings_window.h"

#include "app/settings.h"
#include "app/translation.h"
#include "platform/profile/profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace kv;

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "settings_window_test";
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

class SettingsWindowTest : public ::testing::Test {
protected:
    fs::path root;
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "kvsetwin-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        set_program_folder(root.string());
    }
    void TearDown() override
    {
        set_program_folder("");
        set_ui_language(0);
        close_translation();
        fs::remove_all(root);
    }
    profile::IniFile file() const
    {
        return profile::IniFile::from_bytes(
            profile::read_file_bounded((root / "Ksystem.ini").string(), 1 << 20).value_or(""));
    }
};

} // namespace

TEST_F(SettingsWindowTest, ShowsTheStoredValues)
{
    std::ofstream(root / "Ksystem.ini") << "[dbshow]\nDefault=1\n[f_xx]\nDefault=5\n[Pic]\nread=1\n[Edit]\nAlways=2\n"
                                           "[Clipboard]\nDefault=1\n[Undo]\nonce=250\n[Ssistance]\nyangshi=0\n"
                                           "[Move_mm]\nDefault=12.5\n[Language]\nDefault=2\n";
    SettingsWindow w;
    EXPECT_TRUE(find<QRadioButton>(w, "连接后单选框2")->isChecked());
    EXPECT_EQ(find<QComboBox>(w, "辅助线类型组合框")->currentIndex(), 4);
    EXPECT_EQ(find<QComboBox>(w, "辅助线类型组合框")->count(), 6);
    EXPECT_TRUE(find<QRadioButton>(w, "图链接单选框")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(w, "假编辑单选框")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(w, "清空剪切板选择框")->isChecked());
    EXPECT_EQ(find<QLineEdit>(w, "撤消次数编辑框")->text(), QStringLiteral("100")); // clamped
    EXPECT_TRUE(find<QRadioButton>(w, "辅助线单选框4")->isChecked());
    EXPECT_EQ(find<QLineEdit>(w, "微调步长编辑框")->text(), QStringLiteral("0.13"));
    EXPECT_EQ(find<QComboBox>(w, "界面语言组合框")->currentIndex(), 2);
    for (const char* name : {"辅助线色选择器1", "辅助线色选择器", "背景色选择器", "确认", "置默认值", "确定按钮"})
        find<QPushButton>(w, name);
}

TEST_F(SettingsWindowTest, OkWritesEveryKeyAndReportsIt)
{
    SettingsWindow w;
    std::vector<AppSettings> applied;
    std::vector<int> limit;
    QObject::connect(&w, &SettingsWindow::applied, [&](const AppSettings& s) { applied.push_back(s); });
    QObject::connect(&w, &SettingsWindow::undo_limit_changed, [&](int v) { limit.push_back(v); });
    find<QRadioButton>(w, "连接后单选框1")->setChecked(true);
    find<QComboBox>(w, "辅助线类型组合框")->setCurrentIndex(0);
    find<QRadioButton>(w, "图链接单选框")->setChecked(true);
    find<QRadioButton>(w, "假编辑单选框")->setChecked(true);
    find<QCheckBox>(w, "清空剪切板选择框")->setChecked(true);
    find<QCheckBox>(w, "自动备份选择框")->setChecked(false);
    find<QCheckBox>(w, "启动画面选择框")->setChecked(true);
    find<QRadioButton>(w, "辅助线单选框3")->setChecked(true);
    find<QLineEdit>(w, "撤消次数编辑框")->setText(QStringLiteral("25"));
    find<QLineEdit>(w, "微调步长编辑框")->setText(QStringLiteral("0.5 mm"));
    find<QLineEdit>(w, "版本检查网址编辑框")->setText(QStringLiteral(" http://127.0.0.1/v{lang}.txt "));
    find<QPushButton>(w, "确定按钮")->click();

    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].undo_depth, 25);
    EXPECT_EQ(limit, std::vector<int>{26});
    const profile::IniFile f = file();
    for (const SettingKey& k : settings_table())
        EXPECT_TRUE(f.value(k.section, k.key).has_value()) << k.section << "/" << k.key;
    struct Expect {
        const char* section;
        const char* key;
        const char* value;
    } expected[] = {
        {"dbshow", "Default", "0"},  {"f_xx", "Default", "1"},      {"f_xs", "Default", "8388736"},
        {"Pic", "read", "1"},        {"Edit", "Always", "2"},       {"Clipboard", "Default", "1"},
        {"Save", "Auto", "0"},       {"Open", "Start screen", "1"}, {"Ssistance", "yangshi", "3"},
        {"Undo", "once", "25"},      {"Move_mm", "Default", "50"},  {"Update", "url", "http://127.0.0.1/v{lang}.txt"},
        {"Color", "background", "11505518"}, {"Color", "assistance_line", "16776960"},
    };
    for (const Expect& e : expected)
        EXPECT_EQ(f.value(e.section, e.key, "<missing>"), e.value) << e.section << "/" << e.key;
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(SettingsWindowTest, UndoButtonsStoreAtOnceWithinBounds)
{
    SettingsWindow w;
    std::vector<int> limit;
    QObject::connect(&w, &SettingsWindow::undo_limit_changed, [&](int v) { limit.push_back(v); });
    struct Case {
        const char* typed;
        const char* stored;
        int limit;
    } cases[] = {{"30", "30", 31}, {"500", "100", 101}, {"0", "1", 2}, {"-7", "1", 2}, {"abc", "10", 11}, {"12.9", "12", 13}};
    for (const Case& c : cases) {
        find<QLineEdit>(w, "撤消次数编辑框")->setText(QString::fromUtf8(c.typed));
        find<QPushButton>(w, "确认")->click();
        EXPECT_EQ(file().value("Undo", "once", ""), c.stored) << c.typed;
        EXPECT_EQ(find<QLineEdit>(w, "撤消次数编辑框")->text(), QString::fromUtf8(c.stored)) << c.typed;
        ASSERT_FALSE(limit.empty());
        EXPECT_EQ(limit.back(), c.limit) << c.typed;
    }
    find<QPushButton>(w, "置默认值")->click();
    EXPECT_EQ(file().value("Undo", "once", ""), "10");
    EXPECT_EQ(limit.back(), 11);
}

TEST_F(SettingsWindowTest, AssistanceDefaultRestoresStyleOneAndCyan)
{
    std::ofstream(root / "Ksystem.ini") << "[Ssistance]\nyangshi=2\n[Color]\nassistance_line=255\n";
    SettingsWindow w;
    EXPECT_EQ(w.shown_settings().assistance_line_colour, 255u);
    find<QPushButton>(w, "辅助线默认按钮")->click();
    const AppSettings s = w.shown_settings();
    EXPECT_EQ(s.assistance_line_style, 1);
    EXPECT_EQ(s.assistance_line_colour, 16776960u);
}

TEST_F(SettingsWindowTest, EnglishCaptionsAreAllTranslated)
{
    // The program folder's database, as the build writes it.
    const char* program = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(open_translation(2, std::string(program) + "/LANGUAGE/All.lngu"));
    SettingsWindow w;
    const auto left = untranslated_captions(&w);
    for (const std::string& s : left)
        ADD_FAILURE() << "untranslated: " << s;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(find<QPushButton>(w, "确定按钮")->text(), QStringLiteral("&OK"));
}

TEST_F(SettingsWindowTest, TraditionalChineseConverts)
{
    set_ui_language(1);
    SettingsWindow w;
    EXPECT_EQ(find<QCheckBox>(w, "清空剪切板选择框")->text(), QString::fromUtf8("新建標籤時清空剪貼簿"));
}
