// The font window on a text object: what it shows on opening, the serial start check,
// and what OK stores.
#include "panels/font_window.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "platform/text/ui_text.h"
#include "platform/ui/qt_test_env.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kv::panels {
namespace {

// Builds a box 2000 wide and 600 high without a background colour. font.size is cut to whole
// points while font_size keeps the fraction, so 10.5 gives 10 and 10.5.
LabelObject text_object(const std::string& face, float size)
{
    LabelObject o;
    o.name = "文本1";
    o.shape.kind = OBJ_TEXT;
    o.shape.corners = {PointF{1000, 1000}, PointF{3000, 1600}};
    o.shape.text.text = "ABC";
    o.shape.text.font.face = face;
    o.shape.text.font.size = static_cast<int32_t>(size);
    o.shape.text.font_size = size;
    o.shape.text.back_colour = static_cast<int32_t>(0xFF000000u);
    return o;
}

class FontWindow : public ::testing::Test {
protected:
    // Every test gets its own host. It counts undo snapshots and collects messages, and the tests
    // find the selected object at g_objects[1].
    testing::PanelHost host;
};

// The same 12 points appear under the Chinese name in one edition and as a number in the other,
// where the last 15 items are gone and 23 remain.
TEST_F(FontWindow, OpensOnTheChineseNameOfASizeInTheSimplifiedEdition)
{
    host.select(text_object("黑体", 12));
    FontPropertiesWindow w;
    w.on_created();
    EXPECT_EQ(w.size_combo->currentText(), "小四");
    EXPECT_EQ(w.face_combo->currentText(), "黑体");
    text::set_ui_language(2);
    FontPropertiesWindow english;
    english.on_created();
    // Put back before the checks, which need only the finished window, so the language does not
    // leak into later tests.
    text::set_ui_language(0);
    EXPECT_EQ(english.size_combo->count(), 23);
    EXPECT_EQ(english.size_combo->currentText(), "12");
}

TEST_F(FontWindow, OkWithoutChangesKeepsAFaceThatIsNotInstalledAndAFractionalSize)
{
    const LabelObject o = text_object("Not Installed Face", 10.5f);
    host.select(o);
    // Selecting may itself leave counts behind; clearing them here means the final check sees only
    // what the window did.
    host.reset_counts();
    FontPropertiesWindow w;
    w.on_created();
    // 10.5 is not in the list, so no item is selected and the whole-point size is shown. If OK
    // trusted that text, the object would shrink to 10 and the comparison below would fail.
    EXPECT_EQ(w.size_combo->currentIndex(), -1);
    EXPECT_EQ(w.size_combo->currentText(), "10");
    w.on_confirm();
    EXPECT_EQ(g_objects[1], o);
    EXPECT_EQ(host.snapshots, 0);
}

TEST_F(FontWindow, OkStoresTheFaceSizeStyleAndColoursTheUserChose)
{
    host.select(text_object("宋体", 12));
    host.reset_counts();
    FontPropertiesWindow w;
    w.on_created();
    w.face_combo->setCurrentIndex(w.face_combo->findText("Arial"));
    // "20" is picked as a list item, so on_confirm takes the item's data and does not parse the
    // text.
    w.size_combo->setCurrentIndex(w.size_combo->findText("20"));
    w.style_bar->actions()[0]->setChecked(true);
    // choose acts like the user's pick and tells the window about it; the sample test further down
    // depends on that as well.
    w.text_colour->choose(0x0000FF);
    w.on_confirm();
    const TextProps& t = g_objects[1].shape.text;
    EXPECT_EQ(t.font.face, "Arial");
    EXPECT_FLOAT_EQ(t.font_size, 20);
    EXPECT_EQ(t.font.size, 20);
    EXPECT_TRUE(t.font.bold);
    EXPECT_EQ(t.text_colour, 0x0000FF);
    EXPECT_GT(g_objects[1].shape.corners[1].x, g_objects[1].shape.corners[0].x);  // measured again
    // Face, size, style and colour together make a single undo step.
    EXPECT_EQ(host.snapshots, 1);
}

// The style row keeps its place under the mouse, and the sample line shows the style and
// the colour the user picks.
TEST_F(FontWindow, StyleRowStaysInPlaceAndTheSampleShowsStyleAndColour)
{
    host.select(text_object("宋体", 12));
    FontPropertiesWindow w;
    w.on_created();
    w.show();
    // The layout must have settled before the places are noted, or the comparison after the click
    // would start from unfinished positions.
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    QList<QRect> places;
    for (QAction* a : w.style_bar->actions()) {
        QWidget* b = w.style_bar->widgetForAction(a);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << a->text().toStdString();
        places.push_back(b->geometry());
    }
    // This is the name Qt gives the button that opens a tool bar's folded part. The button may
    // exist, but it must not be visible.
    if (auto* more = w.style_bar->findChild<QWidget*>("qt_toolbar_ext_button")) {
        EXPECT_FALSE(more->isVisible()) << "no action is folded away";
    }
    QWidget* bold = w.style_bar->widgetForAction(w.style_bar->actions()[0]);
    // The pointer moves over the button before the click, because hovering could already re-lay
    // the row out.
    QTest::mouseMove(bold, bold->rect().center());
    QTest::mouseClick(bold, Qt::LeftButton, {}, bold->rect().center());
    EXPECT_TRUE(ui::testing::deliver_queued_events());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.style_bar->widgetForAction(w.style_bar->actions()[i])->geometry(), places[i]);
    EXPECT_TRUE(w.style_bar->actions()[0]->isChecked());
    EXPECT_TRUE(w.sample->font().bold());
    EXPECT_FALSE(w.sample->font().italic());
    w.text_colour->choose(0x0000FF);  // red, as Windows writes it
    EXPECT_EQ(w.sample->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    w.reject();
}

// 30.5 is kept exactly in font_size and rounded to 31 in font.size, and the box must grow with it.
TEST_F(FontWindow, ATypedSizeKeepsThePointSizeInStepAndSetsTheBoxFromTheFont)
{
    host.select(text_object("宋体", 12));
    const float width_before = g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x;
    FontPropertiesWindow w;
    w.on_created();
    // Clearing the selection first makes the text count as typed rather than as an edited list
    // item.
    w.size_combo->setCurrentIndex(-1);
    w.size_combo->setEditText("30.5");
    w.on_confirm();
    const TextProps& t = g_objects[1].shape.text;
    EXPECT_FLOAT_EQ(t.font_size, 30.5f);
    EXPECT_EQ(t.font.size, 31);
    // Label units are hundredths of a millimetre: 30.5 points are 30.5 * 2540 / 72, about 1076.
    // The box of 600 from text_object would be too low, and the upper bound of 1.6 times, about
    // 1722, leaves room for a single line only.
    const float height = g_objects[1].shape.corners[1].y - g_objects[1].shape.corners[0].y;
    // One line of the new size: its em and the face's line gap.
    EXPECT_GE(height, 30.5 * 2540.0 / 72.0);
    EXPECT_LE(height, 1.6 * 30.5 * 2540.0 / 72.0);
    EXPECT_NE(g_objects[1].shape.corners[1].x - g_objects[1].shape.corners[0].x, width_before);
}

TEST_F(FontWindow, ASizeThatIsNotAboveZeroIsRefusedAndNothingIsStored)
{
    const LabelObject o = text_object("宋体", 12);
    host.select(o);
    // Zero, a negative number, text that is no number and an empty box all have to end in the same
    // refusal: one message, no snapshot, an unchanged object and a window that was not accepted.
    for (const char* typed : {"0", "-4", "abc", ""}) {
        SCOPED_TRACE(typed);
        host.reset_counts();
        FontPropertiesWindow w;
        w.on_created();
        w.size_combo->setCurrentIndex(-1);
        w.size_combo->setEditText(typed);
        w.on_confirm();
        EXPECT_EQ(g_objects[1], o);
        EXPECT_EQ(host.snapshots, 0);
        EXPECT_EQ(host.messages.size(), 1u);
        EXPECT_NE(w.result(), QDialog::Accepted);
    }
}

// Styles 1 to 3 each have their own character set, while 0 and 4 take anything. The table also
// covers lower case, an empty start, which passes, and a character of several bytes, which is
// refused.
TEST_F(FontWindow, SerialStartValuesAreCheckedAgainstTheStyle)
{
    struct Case {
        int style;
        const char* start;
        bool accepted;
    } cases[] = {
        {1, "00FF", true}, {1, "00ff", false}, {0, "12AB", true}, {2, "ABZ", true}, {2, "AB1", false},
        {3, "Z09", true},  {3, "z", false},    {1, "", true},     {4, "ilo", true}, {3, "中", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // Empties the document so that each case begins with its own object and not with those of
        // earlier cases.
        g_objects.clear();
        LabelObject o = text_object("宋体", 12);
        o.shape.text.content_mode = CONTENT_SERIAL;
        o.shape.text.serial.style = c.style;
        host.select(o);
        host.reset_counts();
        FontPropertiesWindow w;
        w.on_created();
        // Set after on_created, which has filled the field with the object's "ABC"; the check
        // reads the field, not the object.
        w.content_box->setText(QString::fromUtf8(c.start));
        EXPECT_EQ(w.validate_serial_start(), c.accepted ? 1 : 0);
        EXPECT_EQ(host.messages.size(), c.accepted ? 0u : 1u);
    }
}

} // namespace
} // namespace kv::panels
