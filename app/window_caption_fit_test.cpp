// Every window of the program, opened in each UI language, shows each caption whole:
// no label, button, check box, group box title, list choice, column heading or tab is
// narrower than its text, none is cut off by its parent, no label runs under a control.
#include "app/caption_walk_testing.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/testing/caption_fit.h"

#include <QApplication>

#include <string>
#include <tuple>

namespace kv {
namespace {

std::string language_name(int language)
{
    return language == 2 ? "English" : language == 1 ? "TraditionalChinese" : "SimplifiedChinese";
}

class WindowCaptionFit : public testing::CaptionWalk, public ::testing::WithParamInterface<std::tuple<int, int>> {
protected:
    void SetUp() override { start_in_language(std::get<1>(GetParam())); }
};

TEST_P(WindowCaptionFit, ShowsEveryCaptionWhole)
{
    const testing::WindowMaker& maker = testing::small_window_makers()[std::get<0>(GetParam())];
    std::unique_ptr<QWidget> window = maker.make();
    ui::translate_captions(window.get()); // as their openers do; a second pass changes nothing
    window->show();
    ASSERT_TRUE(ui::testing::deliver_queued_events());
    const QString where = QString::fromUtf8(maker.name) + " (" + QString::fromStdString(language_name(std::get<1>(GetParam()))) + ")";
    EXPECT_EQ(testing::joined(ui::testing::cut_captions(window.get(), where,
                                                        [] { EXPECT_TRUE(ui::testing::deliver_queued_events()); })),
              "");
    window->close();
}

INSTANTIATE_TEST_SUITE_P(WindowsAndLanguages, WindowCaptionFit,
                         ::testing::Combine(::testing::Range(0, int(testing::small_window_makers().size())),
                                            ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(testing::small_window_makers()[std::get<0>(info.param)].name) + "_" +
                                    language_name(std::get<1>(info.param));
                         });

} // namespace
} // namespace kv
