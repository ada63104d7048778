#include "platform/ui/input_window.h"

#include "platform/text/ui_text.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kv::ui {
namespace {

enum class Act { Confirm, Cancel, Close };

struct AskCase {
    const char* name;
    int mode;
    const char* typed;
    Act act;
    int expected_result;
    const char* expected_out; // what `out` holds afterwards
};

// `out` starts as "before" in every case.
const AskCase kCases[] = {
    {"plain confirmed", INPUT_TEXT, "标签一", Act::Confirm, 1, "标签一"},
    {"password confirmed", INPUT_PASSWORD, "s3cret", Act::Confirm, 1, "s3cret"},
    {"integer drops letters", INPUT_INTEGER, "12a3", Act::Confirm, 1, "123"},
    {"decimal", INPUT_DECIMAL, "2.5x", Act::Confirm, 1, "2.5"},
    {"cancelled", INPUT_TEXT, "typed", Act::Cancel, 0, "before"},
    {"closed", INPUT_PASSWORD, "typed", Act::Close, 0, "before"},
};

void type_into(QLineEdit* entry, const QString& text)
{
    entry->clear();
    for (QChar c : text) {
        // Goes through the validator like typing does.
        entry->insert(QString(c));
    }
}

TEST(AskText, ResultAndOutByAction)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        testing::when_modal_opens([&](QWidget* modal) {
            auto* entry = modal->findChild<QLineEdit*>("编辑框1");
            ASSERT_NE(entry, nullptr);
            type_into(entry, QString::fromUtf8(c.typed));
            if (c.act == Act::Confirm)
                modal->findChild<QPushButton*>("确定输入(&O)")->click();
            else if (c.act == Act::Cancel)
                modal->findChild<QPushButton*>("取消(&C)")->click();
            else
                modal->close();
        });
        std::string out = "before";
        EXPECT_EQ(ask_text("说明", "标题", "", out, c.mode), c.expected_result);
        EXPECT_EQ(out, c.expected_out);
    }
}

TEST(AskText, CancelNeverHandsBackTheLastConfirmedText)
{
    testing::when_modal_opens([](QWidget* modal) {
        type_into(modal->findChild<QLineEdit*>("编辑框1"), "password1");
        modal->findChild<QPushButton*>("确定输入(&O)")->click();
    });
    std::string first;
    ASSERT_EQ(ask_text("", "", "", first, INPUT_PASSWORD), 1);
    ASSERT_EQ(first, "password1");

    testing::when_modal_opens([](QWidget* modal) { modal->findChild<QPushButton*>("取消(&C)")->click(); });
    std::string second;
    EXPECT_EQ(ask_text("", "", "", second, INPUT_TEXT), 0);
    EXPECT_EQ(second, "");
}

TEST(InputWindow, LayoutFollowsPromptTitleAndMode)
{
    text::set_ui_translator([](const std::string& t) { return t == "请输入：" ? std::string("Please enter:") : t; });
    {
        InputWindow blank("   ", "", "默认", INPUT_PASSWORD);
        EXPECT_EQ(blank.windowTitle(), "Please enter:");
        EXPECT_TRUE(blank.findChild<QLabel*>("说明标签")->isHidden());
        EXPECT_EQ(blank.height(), 132);
        EXPECT_EQ(blank.entry()->text(), QString::fromUtf8("默认"));
        EXPECT_EQ(blank.entry()->echoMode(), QLineEdit::Password);
    }
    {
        InputWindow titled("请输入份数", "打印", "", INPUT_INTEGER);
        EXPECT_EQ(titled.windowTitle(), QString::fromUtf8("打印"));
        EXPECT_FALSE(titled.findChild<QLabel*>("说明标签")->isHidden());
        EXPECT_EQ(titled.entry()->echoMode(), QLineEdit::Normal);
    }
    text::set_ui_translator({});
}

} // namespace
} // namespace kv::ui
