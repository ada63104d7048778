// The settings buttons of the text, paragraph and barcode pages open their windows over
// the current object; confirming a window changes the object with one undo step.
#include "panels/testing/panel_host.h"
#include "designer/designer_state.h"
#include "platform/ui/qt_test_env.h"
#include "vardata/windows/window_links.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kv::panels {
namespace {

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

// Runs `edit` on the window that the click opens, then presses its OK button.
QString confirm_window_of(const char* button, const std::function<void(QDialog&)>& edit)
{
    QString title;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr)
            return;
        title = d->windowTitle();
        edit(*d);
        if (auto* ok = d->findChild<QAbstractButton*>("确认"))
            ok->click();
        if (d->isVisible())
            d->reject();
    });
    ctl<QAbstractButton>(button)->click();
    QApplication::processEvents();  // the look for a window runs now when none opened
    return title;
}

TEST(PageButtons, EachButtonOpensItsWindowAndItsConfirmationIsOneUndoStep)
{
    testing::PanelHost host;
    vardata::window_links().selected_index = [] { return designer::selected_index(); };
    vardata::window_links().push_undo_snapshot = [&host] { ++host.snapshots; };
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
        host.reset_counts();
        EXPECT_EQ(confirm_window_of(c.button, c.edit), QString::fromUtf8(c.title));
        EXPECT_TRUE(c.changed(g_objects[i].shape));
        EXPECT_EQ(host.snapshots, 1);
        // A password-locked object opens no window.
        g_objects[i].is_locked = true;
        g_objects[i].lock_password = "hash";
        EXPECT_EQ(confirm_window_of(c.button, [](QDialog&) {}), QString());
    }
    vardata::reset_window_links();
}

} // namespace
} // namespace kv::panels
