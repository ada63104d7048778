// The settings buttons of the text, paragraph and barcode pages open their windows over
// the current object; confirming a window changes the object with one undo step.
#include "panels/testing/panel_host.h"
#include "designer/designer_state.h"
#include "platform/ui/qt_test_env.h"
#include "datasource/source_panel.h"
#include "datasource/source_wizard.h"
#include "vardata/windows/window_links.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kv::panels {
namespace {

// The records of text, paragraph, barcode and 2D barcode are all filled whatever `kind` is, so one
// builder serves every case. The segment and extra flags are on from the start, since the pages
// build the matching settings buttons disabled.
LabelObject object_of(int kind)
{
    LabelObject o;
    o.name = "对象";
    o.shape.kind = kind;
    o.shape.corners = {PointF{1000, 1000}, PointF{4000, 2500}};
    o.shape.text.text = "12345";
    o.shape.text.font.face = "宋体";
    o.shape.text.font.size = 12;
    o.shape.text.segment_on = o.shape.text.extra_on = true;
    o.shape.paragraph.text = "12345";
    o.shape.paragraph.segment_on = true;
    o.shape.barcode.type = 16;
    o.shape.barcode.data = "ABC123";
    o.shape.barcode.options.module_width = 10;
    o.shape.barcode.options.ratio = 2;
    o.shape.barcode.segment_on = o.shape.barcode.extra_on = true;
    o.shape.barcode_2d.type = 51;
    o.shape.barcode_2d.data = "Korvell";
    o.shape.barcode_2d.module_size = 20;
    o.shape.barcode_2d.extra_on = true;
    return o;
}

// Runs `edit` on the window that the click opens, then presses its OK button; the
// window's title, empty when none opened.
QString confirm_window_of(const char* button, const std::function<void(QDialog&)>& edit)
{
    // The callback fills this while `click()` is still running, because the click returns only
    // after the modal window has closed. With no window the callback never runs and the title
    // stays empty.
    QString title;
    ui::testing::ModalWatch watch(
        [&](QWidget* modal) {
            title = modal->windowTitle();
            auto* d = qobject_cast<QDialog*>(modal);
            // A gtest assertion returns from the function it stands in, so a failure here leaves
            // only the callback, not the test.
            ASSERT_NE(d, nullptr) << title.toStdString();
            edit(*d);
            if (auto* ok = d->findChild<QAbstractButton*>("确认"))
                ok->click();
            // A window that stays open after OK, or that has no OK button, would keep the click
            // waiting. Rejecting it lets the test go on to its own checks.
            if (d->isVisible())
                d->reject();
        },
        ui::testing::Watch::Optional);
    ctl<QAbstractButton>(button)->click();
    return title;
}

TEST(PageButtons, EachButtonOpensItsWindowAndItsConfirmationIsOneUndoStep)
{
    testing::PanelHost host;
    // This link tells the settings windows which object is selected, so it has to be in place
    // before the first click. `reset_window_links()` takes it back at the end of the test.
    vardata::window_links().selected_index = [] { return designer::selected_index(); };
    // The returned closure keeps the two pointers and not the text, which works because the
    // callers pass string literals. A field that is not found is passed over here and shows up
    // later as a failed `changed` check.
    auto set_line = [](const char* name, const char* text) {
        return [name, text](QDialog& d) {
            if (auto* e = d.findChild<QLineEdit*>(name))
                e->setText(QString::fromUtf8(text));
        };
    };
    auto set_head = [](QDialog& d) {
        if (auto* e = d.findChild<QPlainTextEdit*>("首部文字框"))
            e->setPlainText("77");
    };
    auto choose_mode = [](QDialog& d) {
        if (auto* r = d.findChild<QRadioButton*>("单选框1"))
            r->click();
    };
    // A row ties a button to the title of its window, an edit and a predicate that reads the
    // record of that kind. The first row types "2,3" into the rule field and expects
    // `text.segment_rule` to hold "2,3" after OK.
    struct Case {
        int kind;
        const char* button;
        const char* title;
        std::function<void(QDialog&)> edit;
        std::function<bool(const ShapeRecord&)> changed;
    } cases[] = {
        {OBJ_TEXT, "高级文字_是否分段效果按钮", "字符分段设置", set_line("分段规则编辑框", "2,3"),
         [](const ShapeRecord& s) { return s.text.segment_rule == "2,3"; }},
        {OBJ_TEXT, "高级文字_是否附加字符按钮", "附加字符设置", set_head,
         [](const ShapeRecord& s) { return s.text.head_text == "77"; }},
        {OBJ_TEXT, "高级文字_特殊处理", "数据特殊处理", choose_mode,
         [](const ShapeRecord& s) { return s.text.special.mode != SPECIAL_NONE; }},
        {OBJ_PARAGRAPH, "段落_是否分段效果按钮", "字符分段设置", set_line("分段规则编辑框", "1,4"),
         [](const ShapeRecord& s) { return s.paragraph.segment_rule == "1,4"; }},
        {OBJ_PARAGRAPH, "段落_特殊处理", "数据特殊处理", choose_mode,
         [](const ShapeRecord& s) { return s.paragraph.special.mode != SPECIAL_NONE; }},
        {OBJ_BARCODE, "条码_是否分段效果按钮", "字符分段设置", set_line("分段规则编辑框", "3,3"),
         [](const ShapeRecord& s) { return s.barcode.segment_rule == "3,3"; }},
        {OBJ_BARCODE, "条码_是否附加字符按钮", "附加字符设置", set_head,
         [](const ShapeRecord& s) { return s.barcode.head_text == "77"; }},
        {OBJ_2D_BARCODE, "二维条码_是否附加字符按钮", "附加字符设置", set_head,
         [](const ShapeRecord& s) { return s.barcode_2d.head_text == "77"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        g_objects.clear();
        const int32_t i = host.select(object_of(c.kind));
        // Counting starts after the selection, so the one snapshot expected below can come only
        // from confirming the window.
        host.reset_counts();
        EXPECT_EQ(confirm_window_of(c.button, c.edit), QString::fromUtf8(c.title));
        EXPECT_TRUE(c.changed(g_objects[i].shape));
        EXPECT_EQ(host.snapshots, 1);
        // A password-locked object opens no window.
        g_objects[i].is_locked = true;
        // The flag and a password are both set for the locked state. The second click must then
        // return the empty title, the sign that no window came up.
        g_objects[i].lock_password = "hash";
        EXPECT_EQ(confirm_window_of(c.button, [](QDialog&) {}), QString());
    }
    vardata::reset_window_links();
}

// Fails for a window that writes back or records an undo step on OK without a change by the user.
// The record must equal its earlier copy although segmenting is set up in all three kinds.
TEST(PageButtons, SegmentedObjectsWithSpecialProcessingConfirmedUnchangedKeepTheirRecordAndRecordNothing)
{
    testing::PanelHost host;
    vardata::window_links().selected_index = [] { return designer::selected_index(); };
    const std::pair<int, const char*> cases[] = {
        {OBJ_TEXT, "高级文字_是否分段效果按钮"},
        {OBJ_PARAGRAPH, "段落_是否分段效果按钮"},
        {OBJ_BARCODE, "条码_是否分段效果按钮"},
    };
    for (const auto& [kind, button] : cases) {
        SCOPED_TRACE(button);
        g_objects.clear();
        LabelObject o = object_of(kind);
        ShapeRecord& s = o.shape;
        s.text.segment_separator = s.paragraph.segment_separator = s.barcode.segment_separator = "-";
        s.text.segment_rule = s.paragraph.segment_rule = s.barcode.segment_rule = "3,3";
        // Only the text and paragraph records get special processing. With it active, a window
        // that stored processed text in place of the typed text could be caught by the comparison
        // below.
        for (SpecialProcessing* p : {&s.text.special, &s.paragraph.special}) {
            p->mode = SPECIAL_DECIMALS;
            p->decimals = 3;
            p->thousands = true;
            p->length_limit = 4;
        }
        const int32_t i = host.select(o);
        // The copy is taken after `select()`, so whatever selecting does to the record belongs to
        // the baseline and is not blamed on the window.
        const ShapeRecord loaded = g_objects[i].shape;
        host.reset_counts();
        EXPECT_EQ(confirm_window_of(button, [](QDialog&) {}), QString::fromUtf8("字符分段设置"));
        EXPECT_TRUE(g_objects[i].shape == loaded);
        EXPECT_EQ(host.snapshots, 0);
    }
    vardata::reset_window_links();
}

TEST(PageButtons, EachConnectionWizardButtonOpensTheDataSourceWizard)
{
    testing::PanelHost host;
    designer::services().label_open = [] { return true; };
    // The opener below holds a reference to this local, so it is cleared before the test ends.
    int opened = 0;
    // As the main window sets it up: the button goes the Tools menu's way.
    data::windows::set_wizard_opener([&] {
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            auto* w = qobject_cast<data::windows::DataSourceWizardWindow*>(modal);
            // A window of another type is reported and closed by hand, since `run_source_wizard`
            // would otherwise not come back.
            if (w == nullptr) {
                ADD_FAILURE() << "opened instead: " << modal->windowTitle().toStdString();
                modal->close();
                return;
            }
            ++opened;
            w->cancel();
        });
        data::windows::run_source_wizard(nullptr);
    });
    const std::pair<int, const char*> cases[] = {
        {OBJ_TEXT, "数据源向导按钮_文字"},     {OBJ_PARAGRAPH, "数据源向导按钮_段落"},
        {OBJ_BARCODE, "数据源向导按钮_条码"},  {OBJ_2D_BARCODE, "数据源向导按钮_二维"},
        {OBJ_PICTURE, "数据源向导按钮_图片"},
    };
    for (const auto& [kind, button] : cases) {
        SCOPED_TRACE(button);
        g_objects.clear();
        host.select(object_of(kind));
        // The picture page is switched to its database choice first; only then is its wizard
        // button required to be enabled.
        if (kind == OBJ_PICTURE)
            ctl<QAbstractButton>("图片数据库单选框")->click();
        auto* b = ctl<QAbstractButton>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        // Comparing with the count before the click ties the opening to this button, as `opened`
        // keeps running over all cases.
        const int before = opened;
        b->click();
        EXPECT_EQ(opened, before + 1);
        // Cancelled: the label holds no new source.
        EXPECT_EQ(std::count_if(g_objects.begin(), g_objects.end(),
                                [](const LabelObject& o) { return o.shape.kind == OBJ_DATA_SOURCE; }),
                  0);
    }
    data::windows::set_wizard_opener(nullptr);
    designer::services().label_open = nullptr;
}

} // namespace
} // namespace kv::panels
