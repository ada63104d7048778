// With the English user interface every caption of the main window and of the windows
// around it is translated.
#include "app/about_window.h"
#include "app/caption_walk_testing.h"
#include "app/feedback_window.h"
#include "app/settings_window.h"
#include "app/tooltip.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/layer_alias_window.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/services.h"
#include "app/splash_window.h"
#include "app/translation.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace kv {
namespace {

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

class EnglishCaptions : public testing::CaptionWalk {
protected:
    void SetUp() override
    {
        start_in_language(2);
    }
};

TEST_F(EnglishCaptions, MainWindowHasNoChineseCaptionLeft)
{
    EXPECT_EQ(g_edition_language, 2);
    QPointer<MainWindow> window = open_main_window();
    QApplication::processEvents();
    EXPECT_EQ(joined(untranslated_captions(window)), "");
    EXPECT_TRUE(window->findChild<QAction*>("撤消(&U)")->text().contains("Undo"));
    // The designer's tips are English too, line breaks and all.
    ASSERT_NE(g_tooltip, nullptr);
    EXPECT_EQ(g_tooltip->tool_text(window->findChild<QWidget*>("微调框")),
              "Step the arrow keys move the selected objects by\r\nFive times as far with Shift held down");
    EXPECT_EQ(g_tooltip->tool_text(window->findChild<QWidget*>("横尺子画板")),
              "Press and drag from the ruler to place a guide line");
    g_modified = false;
    window->close();
    QApplication::processEvents();
    delete window.data();
}

TEST_F(EnglishCaptions, SmallWindowsHaveNoChineseCaptionLeft)
{
    const std::vector<std::unique_ptr<QWidget>> windows = testing::make_small_windows();
    for (auto& w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        translate_captions(w.get()); // as their openers do; a second pass changes nothing
        EXPECT_EQ(joined(untranslated_captions(w.get())), "");
    }
}

} // namespace
} // namespace kv
