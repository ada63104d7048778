// With the Traditional Chinese user interface every caption of the main window and of the
// windows around it is in Traditional characters.
#include "app/about_window.h"
#include "app/caption_walk_testing.h"
#include "app/document_link.h"
#include "app/feedback_window.h"
#include "app/globals.h"
#include "app/layer_alias_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "app/testing/simplified_left.h"
#include "app/tooltip.h"
#include "app/translation.h"
#include "platform/gdi/canvas.h"
#include "platform/text/traditional.h"
#include "platform/text/ui_text.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

namespace kv {
namespace {

using testing::simplified_left;

// Gives one line for each caption that simplified_left objects to, with the offending part in
// brackets. Comparing the result with "" therefore prints every bad caption at once when a test
// fails.
std::string report(QWidget* window)
{
    std::string all;
    for (const auto& [owner, text] : window_captions(window))
        if (const std::string left = simplified_left(text); !left.empty())
            all += owner + ": " + text + "  [" + left + "]\n";
    return all;
}

// Caption of the first action, widget title or tab with this object name.
std::map<std::string, std::string> captions_by_owner(QWidget* window)
{
    std::map<std::string, std::string> by_owner;
    // emplace leaves an existing key alone, which is what keeps the first caption; assigning
    // through the index operator would keep the last.
    for (const auto& [owner, text] : window_captions(window))
        by_owner.emplace(owner, text);
    return by_owner;
}

class TraditionalCaptions : public testing::CaptionWalk {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so without conversion data
        // the tests report this one message and not a long list of captions.
        ASSERT_TRUE(text::traditional_conversion_available()) << "OpenCC data not installed (scripts/install-deps.sh installs it)";
        start_in_language(1);
    }
};

TEST_F(TraditionalCaptions, MainWindowShowsTraditionalCaptionsOnly)
{
    EXPECT_EQ(text::edition_language(), 1);
    // The QPointer turns null if the window is destroyed during the test, so the delete at the end
    // is harmless whether or not closing has already destroyed it.
    QPointer<MainWindow> window = open_main_window();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    EXPECT_EQ(report(window), "");

    const auto by_owner = captions_by_owner(window);
    struct Known {
        const char* owner;
        const char* text;
    } known[] = {
        {"撤消(&U)", "復原(&U)"},
        {"打印预览(&V)", "列印預覽(&V)"},
        {"画图工具条组件_1", "一維條碼"},
        {"工具条_左对齐", "左對齊"},
        {"锁定_解除锁定", "解除鎖定"},
        {"复制_设置图层别名...", "設定圖層別名..."},
    };
    for (const Known& k : known) {
        auto it = by_owner.find(k.owner);
        // A missing owner is reported and skipped: the end iterator must not be read, and the
        // remaining captions still get their check.
        if (it == by_owner.end()) {
            ADD_FAILURE() << "no caption of " << k.owner;
            continue;
        }
        EXPECT_EQ(it->second, k.text) << k.owner;
    }
    auto* file_menu = window->findChild<QMenu*>("文件菜单");
    ASSERT_NE(file_menu, nullptr);
    // The spaces and the "(&F)" stay in place because translate_ui_text, for Traditional Chinese,
    // looks up or converts the whole text and never strips its decoration.
    EXPECT_EQ(file_menu->title(), QString::fromUtf8(" 檔案(&F) "));
    EXPECT_EQ(window->findChild<QMenu*>("图层菜单")->title(), QString::fromUtf8(" 圖層(&L) "));
    ASSERT_NE(g_tooltip, nullptr);
    // add_tool stores a text as given, so this holds only if the tip was translated before it was
    // registered.
    EXPECT_EQ(g_tooltip->tool_text(window->findChild<QWidget*>("横尺子画板")), "按住滑鼠從標尺拖出輔助線");

    g_modified = false;
    window->close();
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    delete window.data();
}

TEST_F(TraditionalCaptions, SmallWindowsShowTraditionalCaptionsOnly)
{
    const std::vector<std::unique_ptr<QWidget>> windows = testing::make_small_windows();
    for (auto& w : windows) {
        // Names the window in the failure message, since all of them go through the same check.
        SCOPED_TRACE(w->objectName().toStdString());
        translate_captions(w.get());
        EXPECT_EQ(report(w.get()), "");
    }
    // These indices rest on the order in which make_small_windows returns its windows; a window
    // inserted ahead of them would shift both.
    EXPECT_EQ(windows[4]->windowTitle(), QString::fromUtf8("意見反饋"));
    EXPECT_EQ(windows[0]->windowTitle(), QString::fromUtf8("關於 Korvell"));
}

// Every window as a user sees it in Traditional Chinese: no "&" that Qt leaves standing.
TEST_F(TraditionalCaptions, EveryWindowReadsWithoutAStrayAmpersandOrAWordRunIntoANumber)
{
    expect_every_window_readable();
}

TEST_F(TraditionalCaptions, SplashWindowSpeaksTheLanguageOfTheSettings)
{
    std::string left;
    // The report is made inside the callback, where the splash window is at hand, and is carried
    // out in the captured string.
    start_splash_with_language_setting(1, [&](QWidget& splash) { left = report(&splash); });
    EXPECT_EQ(left, "");
}

// The Tools menu's program password opens the password window, in Traditional
// characters throughout, also when the two new passwords differ; the password is stored.
TEST_F(TraditionalCaptions, ProgramPasswordFromTheToolsMenuSpeaksTraditionalChinese)
{
    const ProgramPasswordSeen seen = program_password_from_tools_menu();
    EXPECT_EQ(seen.window, "SetProgramPasswordWindow");
    for (const auto& [owner, text] : seen.captions)
        EXPECT_EQ(simplified_left(text), "") << owner << ": " << text;
    // Without a message the next check would prove nothing, as an empty text has no Simplified
    // characters to find.
    EXPECT_FALSE(seen.mismatch.empty());
    EXPECT_EQ(simplified_left(seen.mismatch), "") << seen.mismatch;
    EXPECT_TRUE(seen.stored);
}

TEST_F(TraditionalCaptions, PictureOpenDialogListsItsKindsInTraditionalCharacters)
{
    const std::string filter = picture_dialog_filter();
    // An empty filter would pass the character check as well, so it is ruled out first.
    EXPECT_FALSE(filter.empty());
    EXPECT_EQ(simplified_left(filter), "") << filter;
}

} // namespace
} // namespace kv
