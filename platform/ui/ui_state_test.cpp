#include "platform/ui/ui_state.h"

#include "platform/ui/events.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QDialog>

namespace kv::ui {
namespace {

TEST(UpdatingControls, NestedGuardsRestoreTheOuterValue)
{
    g_updating_controls = 0;
    {
        UpdatingControls outer;
        EXPECT_EQ(g_updating_controls, 1);
        {
            UpdatingControls inner;
            EXPECT_EQ(g_updating_controls, 1);
        }
        // The inner writer must not clear the flag while the outer one still writes.
        EXPECT_EQ(g_updating_controls, 1);
    }
    EXPECT_EQ(g_updating_controls, 0);
}

TEST(Busy, LoopsAndModalWindowsBlockCommands)
{
    g_busy = 0;
    EXPECT_FALSE(commands_blocked());
    {
        BusyScope busy;
        EXPECT_TRUE(commands_blocked());
        process_pending_events();
        EXPECT_EQ(g_busy, 1);
    }
    EXPECT_FALSE(commands_blocked());

    bool blocked_while_modal = false;
    QDialog dialog;
    testing::when_modal_opens([&](QWidget* modal) {
        blocked_while_modal = commands_blocked();
        modal->close();
    });
    dialog.exec();
    EXPECT_TRUE(blocked_while_modal);
}

TEST(Messages, CarryTheProgramTitleAndAnswerThroughTheHook)
{
    g_message_title = "Korvell:";
    MessageRequest seen;
    set_message_hook([&](const MessageRequest& r) {
        seen = r;
        return int(ANSWER_NO);
    });
    EXPECT_EQ(show_message("是否保存？", MessageIcon::Question, MessageButtons::YesNoCancel), ANSWER_NO);
    EXPECT_EQ(seen.title, "Korvell:");
    EXPECT_EQ(seen.text, "是否保存？");
    EXPECT_EQ(seen.buttons, MessageButtons::YesNoCancel);
    set_message_hook({});
}

TEST(Messages, ClosingGivesTheSafeAnswer)
{
    EXPECT_EQ(closed_answer(MessageButtons::Ok), ANSWER_OK);
    EXPECT_EQ(closed_answer(MessageButtons::OkCancel), ANSWER_CANCEL);
    EXPECT_EQ(closed_answer(MessageButtons::YesNo), ANSWER_NO);
    EXPECT_EQ(closed_answer(MessageButtons::YesNoCancel), ANSWER_CANCEL);

    int answer = -1;
    testing::when_modal_opens([](QWidget* modal) { modal->close(); });
    answer = show_message("x", MessageIcon::Warning, MessageButtons::YesNoCancel);
    EXPECT_EQ(answer, ANSWER_CANCEL);
}

} // namespace
} // namespace kv::ui
