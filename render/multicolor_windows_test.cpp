#include "render/multicolor_windows.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "render/env.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::render;

namespace {

class MulticolorWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_globals();
        g_view = DesignerView{};
        messages.clear();
        redraws = undos = 0;
        kv::ui::set_message_hook([this](const kv::ui::MessageRequest& r) {
            messages.push_back(r.text);
            return 1;
        });
        g_multicolor_window_hooks.redraw = [this] { ++redraws; };
        undo_push_stand_in() = [this] { ++undos; };
        g_multicolor_window_hooks.pick_colour = [](std::int32_t& c, QWidget*) {
            c = 0x123456;
            return true;
        };
    }
    void TearDown() override
    {
        undo_push_stand_in() = nullptr;
        kv::ui::set_message_hook({});
        g_multicolor_window_hooks = {};
        reset_document_globals();
    }
    void add(int32_t kind)
    {
        LabelObject o;
        o.shape.kind = kind;
        o.shape.text.multicolor.colours.clear();
        o.shape.barcode.multicolor.colours.clear();
        o.shape.barcode_2d.multicolor.colours.clear();
        g_objects.push_back(o);
        g_view.selected_index = g_objects.size();
    }
    std::vector<std::string> messages;
    int redraws = 0, undos = 0;
};

} // namespace

TEST(MulticolorRange, TwoPartsAfterSplittingAtDashes)
{
    struct Case { const char* text; bool ok; };
    const Case cases[] = {{"2-5", true},  {"2-", false}, {"2--5", false}, {"   ", false}, {"", false},
                          {"-5", true},   {"2-5-", true}, {"-65535", true}, {" 2 - 5 ", true}};
    for (const auto& c : cases)
        EXPECT_EQ(multicolor_range_valid(c.text), c.ok) << c.text;
}

TEST_F(MulticolorWindows, ConfirmStoresColoursRangeAndOrder)
{
    add(OBJ_TEXT);
    MulticolorTextWindow w;
    w.count_edit->setText("3");
    w.on_count_changed();
    w.range_radio->click();
    w.range_edit->setText(" 2 - 5 ");
    w.order_radios[1]->click();
    w.pick_colour(2);
    w.on_confirm();
    const MulticolorSettings& m = g_objects[1].shape.text.multicolor;
    ASSERT_EQ(m.colours.size(), 3u);
    EXPECT_EQ(m.colours[1], 0x123456);
    EXPECT_EQ(m.range, " 2 - 5 ");
    EXPECT_EQ(m.order, 1);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(undos, 1);
    // Reopened, the window shows what was stored.
    MulticolorTextWindow again;
    EXPECT_EQ(again.count_edit->text(), "3");
    EXPECT_TRUE(again.range_radio->isChecked());
    EXPECT_EQ(again.boxes[3]->colour(), static_cast<std::int32_t>(0xFF000000u));
    EXPECT_TRUE(again.order_radios[1]->isChecked());
}

// Enter typed in the range box confirms as the OK button does, never the random colours.
TEST_F(MulticolorWindows, EnterInABoxConfirms)
{
    add(OBJ_TEXT);
    MulticolorTextWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.count_edit->setText("2");
    w.on_count_changed();
    w.range_radio->click();
    w.range_edit->setFocus();
    QTest::keyClicks(w.range_edit, "1-3");
    QTest::keyClick(w.range_edit, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    const MulticolorSettings& m = g_objects[1].shape.text.multicolor;
    EXPECT_EQ(m.colours.size(), 2u);
    EXPECT_EQ(m.range, "1-3");
    EXPECT_EQ(undos, 1);
}

TEST_F(MulticolorWindows, BadCountsAndRangesAreRefused)
{
    add(OBJ_BARCODE);
    MulticolorTextWindow w;
    EXPECT_EQ(w.windowTitle().toStdString(), "多彩字符设置");
    w.count_edit->setText("21");
    w.on_count_changed();
    w.on_confirm();
    w.count_edit->setText("4");
    w.range_radio->click();
    w.range_edit->setText("2-");
    w.on_confirm();
    EXPECT_EQ(messages, (std::vector<std::string>{"颜色组个数在1-20之间！", "颜色组个数在1-20之间！", "颜色范围设置无效！"}));
    EXPECT_EQ(undos, 0);
    // A box beyond the count is not in use and opens no dialog.
    w.on_count_changed();
    EXPECT_EQ(w.boxes[5]->colour(), static_cast<std::int32_t>(0xFF000000u));
    w.pick_colour(6);
    EXPECT_EQ(w.boxes[5]->colour(), static_cast<std::int32_t>(0xFF000000u));
}

TEST_F(MulticolorWindows, NoSuitableObjectChangesAndRecordsNothing)
{
    add(OBJ_RECTANGLE);
    const ShapeRecord before = g_objects[1].shape;
    MulticolorTextWindow w;
    w.on_confirm();
    MulticolorQrWindow q;
    q.on_confirm();
    EXPECT_EQ(g_objects[1].shape, before);
    EXPECT_EQ(redraws, 0);
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(MulticolorWindows, QrWindowStoresThePatternStyle)
{
    add(OBJ_2D_BARCODE);
    MulticolorQrWindow w;
    w.style_radios[4]->click();
    w.order_radios[2]->click();
    w.on_confirm();
    const MulticolorSettings& m = g_objects[1].shape.barcode_2d.multicolor;
    EXPECT_EQ(m.range, "5");
    EXPECT_EQ(m.order, 2);
    EXPECT_EQ(m.colours.size(), 6u); // the design state's six boxes
    MulticolorQrWindow again;
    EXPECT_TRUE(again.style_radios[4]->isChecked());
    EXPECT_FALSE(again.style_radios[0]->isChecked());
}
