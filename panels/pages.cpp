/*
 * Builds the property pages of the label designer and connects their controls to the selected
 * object or the page setup. `build_pages` sets the panel root, registers the window's own text
 * controls, fills the tabs it finds and adds the content sections once the pages exist. From then
 * on signals drive the code: shape handlers adjust dependent controls and call a PropertyPanel
 * apply method, while the text and paragraph flags are written straight to the object.
 * `show_page_properties` goes the other way and loads the page setup into the label page under an
 * updating guard.
 */
#include "panels/pages.h"

#include "panels/content_page.h"
#include "panels/font_window.h"
#include "panels/linear_page.h"
#include "panels/page_2d.h"
#include "panels/picture_page.h"
#include "panels/numbers.h"
#include "panels/page_form.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "document/label_limits.h"
#include "document/records.h"
#include "platform/text/shell_services.h"
#include "platform/ui/given_lines_layout.h"
#include "platform/ui/typed_text.h"
#include "platform/ui/ui_state.h"
#include "render/env.h"
#include "render/label_page.h"
#include "render/multicolor_windows.h"
#include "vardata/windows/variable_windows.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace kv::panels {

namespace {

using namespace page_form;

// The result is a temporary whose `c_str()` lasts only to the end of the full expression. It may
// be passed straight into a call, but a handler that runs later has to keep a std::string copy.
std::string join(const char* a, const char* b) { return std::string(a) + b; }

// ---------------------------------------------------------------------------------------------
// Small handlers of the shape pages

void pen_selected(const char* combo, const char* width_box)
{
    // Only the first entry of the list leaves the width editable. If the combo is missing, the
    // width box is disabled too.
    auto* c = ctl<QComboBox>(combo);
    if (auto* w = ctl<QWidget>(width_box))
        w->setEnabled(c != nullptr && c->currentIndex() == 0);
}

// Index 0 disables the pattern colour. An index above 6 turns an unset fill white: index 7 with
// `kNone` gives 0xFFFFFF, while index 3 leaves `kNone`. The handler calls this before the apply
// method, so that the object is updated with the new fill already in the picker.
void hatch_selected(const char* prefix)
{
    auto* c = ctl<QComboBox>(join(prefix, "底纹组合框").c_str());
    auto* hatch_colour = ctl<QWidget>(join(prefix, "底纹颜色选择器").c_str());
    auto* fill = ctl<ColourButton>(join(prefix, "底色选择器").c_str());
    const int index = c != nullptr ? c->currentIndex() : 0;
    if (hatch_colour != nullptr)
        hatch_colour->setEnabled(index != 0);
    if (index != 0 && fill != nullptr && fill->colour() == kNone && index > 6)
        fill->set_colour(0xFFFFFF);
}

using Apply = void (PropertyPanel::*)();

// The picker is also the context object, so the connection ends with it. The signal's colour is
// dropped because apply methods take no arguments.
void wire_apply_on_colour(const char* picker, Apply apply)
{
    if (auto* p = ctl<ColourButton>(picker))
        QObject::connect(p, &ColourButton::colour_chosen, p, [apply](int32_t) { (g_property_panel.*apply)(); });
}

void wire_number_box(const char* name, double minimum, Apply apply)
{
    auto* b = ctl<NumberBox>(name);
    if (b == nullptr)
        return;
    // Copied because `name` may point into a string local to the caller, as in `build_six`, which
    // is gone when a signal arrives.
    const std::string n = name;
    // The box is corrected first and the apply method called second, so the object is not updated
    // while the box still shows a value below the minimum.
    QObject::connect(b, &NumberBox::enter_pressed, b, [n, minimum, apply] {
        on_width_box_enter(n.c_str(), minimum);
        (g_property_panel.*apply)();
    });
    QObject::connect(b, &NumberBox::spinner, b, [n, minimum, apply](int d) {
        on_width_box_spinner(n.c_str(), d, minimum);
        (g_property_panel.*apply)();
    });
}

// Six style controls as the ellipse, rectangle, diamond and polygon pages share them.
void build_six(Form& f, const char* prefix, Apply apply)
{
    // Control names are the prefix plus a fixed ending, such as "矩形" + "边框粗细". The label page uses
    // some of the same endings with no prefix, so an empty prefix here would give two controls one
    // name.
    QWidget* p = f.page();
    f.section("边框:");
    f.add("线    型:", code_combo(p, join(prefix, "笔类型组合框").c_str(), PEN_STYLE_ITEMS));
    f.add("线    宽:", number_box(p, join(prefix, "边框粗细").c_str(), "1"));
    f.add("边框颜色:", colour_button(p, join(prefix, "边框颜色").c_str()));
    f.section("背景:");
    f.add("背景颜色:", colour_button(p, join(prefix, "底色选择器").c_str(), kNone));
    f.add("底    纹:", code_combo(p, join(prefix, "底纹组合框").c_str(), HATCH_ITEMS));
    f.add("底纹颜色:", colour_button(p, join(prefix, "底纹颜色选择器").c_str()));
    // The pattern list starts at item 0, for which `hatch_selected` keeps this picker disabled, so
    // the page begins in a consistent state.
    ctl<QWidget>(join(prefix, "底纹颜色选择器").c_str())->setEnabled(false);

    const std::string pen = join(prefix, "笔类型组合框"), width = join(prefix, "边框粗细"), pre = prefix;
    auto* pen_combo = ctl<QComboBox>(pen.c_str());
    // `activated` comes from a choice by the user and not from `setCurrentIndex`, so loading an
    // object into the page does not write it back.
    QObject::connect(pen_combo, &QComboBox::activated, pen_combo, [pen, width, apply](int) {
        pen_selected(pen.c_str(), width.c_str());
        (g_property_panel.*apply)();
    });
    wire_number_box(width.c_str(), 1, apply);
    wire_apply_on_colour(join(prefix, "边框颜色").c_str(), apply);
    wire_apply_on_colour(join(prefix, "底色选择器").c_str(), apply);
    wire_apply_on_colour(join(prefix, "底纹颜色选择器").c_str(), apply);
    auto* hatch = ctl<QComboBox>(join(prefix, "底纹组合框").c_str());
    QObject::connect(hatch, &QComboBox::activated, hatch, [pre, apply](int) {
        hatch_selected(pre.c_str());
        (g_property_panel.*apply)();
    });
}

void build_line_page(QWidget* page)
{
    Form f(page);
    f.section("设置:");
    f.add("线    型:", code_combo(page, "直线笔类型组合框", PEN_STYLE_ITEMS));
    f.add("线    宽:", number_box(page, "直线边框粗细", "1"));
    f.add("直线颜色:", colour_button(page, "直线颜色"));
    f.section("直线箭头:");
    f.pair(check_box(page, "直线首箭头", "首箭头"), check_box(page, "直线尾箭头", "尾箭头"));
    f.add("线头大小:", number_box(page, "直线箭头大小", "1", false));
    f.end();
    const Apply apply = &PropertyPanel::apply_line_properties;
    auto* pen = ctl<QComboBox>("直线笔类型组合框");
    QObject::connect(pen, &QComboBox::activated, pen, [apply](int) {
        pen_selected("直线笔类型组合框", "直线边框粗细");
        (g_property_panel.*apply)();
    });
    wire_number_box("直线边框粗细", 1, apply);
    wire_apply_on_colour("直线颜色", apply);
    for (const char* name : {"直线首箭头", "直线尾箭头"}) {
        auto* b = ctl<QCheckBox>(name);
        QObject::connect(b, &QCheckBox::clicked, b, [apply] { (g_property_panel.*apply)(); });
    }
    auto* arrow = ctl<QLineEdit>("直线箭头大小");
    // `textChanged` also fires when the program sets the text, so the updating counter filters out
    // values being loaded. The second test skips text that reads as zero or less, which can occur
    // halfway through typing.
    QObject::connect(arrow, &QLineEdit::textChanged, arrow, [apply](const QString& t) {
        if (ui::g_updating_controls == 0 && read_number(t.toStdString()) > 1e-7)
            (g_property_panel.*apply)();
    });
}

// Serves the ellipse, diamond and polygon pages, which differ only in prefix and apply method.
void build_shape_page(QWidget* page, const char* prefix, Apply apply)
{
    Form f(page);
    build_six(f, prefix, apply);
    f.end();
}

void build_rectangle_page(QWidget* page)
{
    Form f(page);
    const Apply apply = &PropertyPanel::apply_rectangle_properties;
    build_six(f, "矩形", apply);
    f.section("圆角:");
    f.add(nullptr, check_box(page, "矩形圆角选择框", "启用"));
    f.add("圆角大小:", number_box(page, "矩形圆角角度", "10"));
    ctl<QWidget>("矩形圆角角度")->setEnabled(false);
    f.end();
    auto* rounded = ctl<QCheckBox>("矩形圆角选择框");
    QObject::connect(rounded, &QCheckBox::clicked, rounded, [apply] {
        auto* corner = ctl<QWidget>("矩形圆角角度");
        // The corner box flips its own state and does not read the check mark, so the two must
        // agree before the click. The page starts them in step: unchecked and disabled.
        corner->setEnabled(!corner->isEnabled());
        (g_property_panel.*apply)();
    });
    // Zero is a valid corner size, whereas the line width boxes start at 1. Entering -5 here
    // therefore gives 0.
    wire_number_box("矩形圆角角度", 0, apply);
}

void build_gradient_page(QWidget* page)
{
    Form f(page);
    f.section("设置:");
    f.add("颜 色 一:", colour_button(page, "渐变矩形颜色1"));
    f.add("颜 色 二:", colour_button(page, "渐变矩形颜色2", 0xFFFFFF));
    f.add("渐变方向:", code_combo(page, "渐变方向组合框", GRADIENT_ITEMS));
    ctl<QWidget>("渐变矩形颜色2")->setEnabled(false);
    f.end();
    const Apply apply = &PropertyPanel::apply_gradient_properties;
    wire_apply_on_colour("渐变矩形颜色1", apply);
    wire_apply_on_colour("渐变矩形颜色2", apply);
    auto* dir = ctl<QComboBox>("渐变方向组合框");
    QObject::connect(dir, &QComboBox::activated, dir, [apply, dir](int) {
        // The second colour counts only for a real gradient direction. The test is on the item's
        // code, so the order of the list does not matter.
        ctl<QWidget>("渐变矩形颜色2")->setEnabled(dir->currentData().toInt() != GRADIENT_NONE);
        (g_property_panel.*apply)();
    });
}

void build_curve_page(QWidget* page)
{
    Form f(page);
    f.section("设置:");
    f.add("线    型:", code_combo(page, "曲线笔类型组合框", PEN_STYLE_ITEMS));
    f.add("线    宽:", number_box(page, "曲线边框粗细", "1"));
    f.add("曲线颜色:", colour_button(page, "曲线颜色"));
    f.add("线平滑度:", number_box(page, "曲线粗糙值", "2"));
    f.end();
    const Apply apply = &PropertyPanel::apply_curve_properties;
    auto* pen = ctl<QComboBox>("曲线笔类型组合框");
    QObject::connect(pen, &QComboBox::activated, pen, [apply](int) {
        pen_selected("曲线笔类型组合框", "曲线边框粗细");
        (g_property_panel.*apply)();
    });
    // Both boxes share the minimum 1: a 0 entered in either becomes 1 before the curve is updated.
    wire_number_box("曲线边框粗细", 1, apply);
    wire_number_box("曲线粗糙值", 1, apply);
    wire_apply_on_colour("曲线颜色", apply);
}

// ---------------------------------------------------------------------------------------------
// The label page

void store_shape(int shape)
{
    // The arguments run in pairs of value and flag; here the fifth and sixth carry the shape and a
    // 1. The handlers of the label page use the same scheme for the background colour (seventh),
    // the pattern (ninth) and the pattern colour (eleventh).
    panel_services().update_page_setup(0, 0, 0, 0, shape, 1, 0, 0, 0, 0, 0, 0);
}

// `shape` indexes `radios`, so it must lie in 0 to 3 and follow the order used in
// `build_label_page`. A clicked radio has already checked itself, but a press on a picture has not
// touched it, hence the `setChecked(true)` for that case.
void choose_shape(int shape, bool from_picture)
{
    const char* radios[] = {"标签矩形单选框", "标签圆形单选框", "标签圆角矩形单选框", "标签菱形单选框"};
    if (from_picture)
        for (const char* r : radios)
            ctl<QRadioButton>(r)->setChecked(false);
    store_shape(shape);
    if (from_picture)
        ctl<QRadioButton>(radios[shape])->setChecked(true);
    auto* corner = ctl<QWidget>("标签圆角角度");
    // The corner size can be edited for the rounded rectangle alone. Choosing that shape also
    // moves the focus to the box, so a size can be typed at once.
    corner->setEnabled(shape == PAGE_ROUNDED_RECT);
    if (shape == PAGE_ROUNDED_RECT)
        corner->setFocus();
}

// A picture box beside a shape radio: a press chooses the shape too.
class ShapePicture : public QLabel {
public:
    ShapePicture(const char* name, int shape, QWidget* parent) : QLabel(parent), shape_(shape)
    {
        setObjectName(q(name));
        setFixedSize(28, 20);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The `true` tells `choose_shape` that no radio was clicked. Presses of the other buttons
        // have no effect.
        if (e->button() == Qt::LeftButton)
            choose_shape(shape_, true);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, render::label_shape_picture(shape_, width(), height()));
    }

private:
    int shape_;
};

void build_label_page(QWidget* page)
{
    Form f(page);
    auto* frame = new QGroupBox(page);
    frame->setObjectName("外形框1");
    auto* shapes = new QGridLayout(frame);
    const char* radios[] = {"标签矩形单选框", "标签圆形单选框", "标签圆角矩形单选框", "标签菱形单选框"};
    const char* captions[] = {"   矩形", "   圆形", "   圆角矩形", "   菱形"};
    const char* pictures[] = {"图片框4", "图片框5", "图片框6", "图片框8"};
    // The position i doubles as the shape number, so the three arrays above must keep one common
    // order. For i = 2 the row holds "图片框6" and the rounded rectangle radio, and both lead to
    // `choose_shape` with 2.
    for (int i = 0; i < 4; ++i) {
        auto* pic = reg(new ShapePicture(pictures[i], i, frame));
        auto* r = radio(frame, radios[i], captions[i]);
        shapes->addWidget(pic, i, 0);
        shapes->addWidget(r, i, 1);
        QObject::connect(r, &QRadioButton::clicked, r, [i] { choose_shape(i, false); });
    }
    f.section("形状:");
    f.add(nullptr, frame);
    f.add("圆角大小:", number_box(page, "标签圆角角度", "0"));
    auto* corner = ctl<NumberBox>("标签圆角角度");
    corner->setEnabled(false);
    // Shape 2 is the rounded rectangle, the one shape for which `choose_shape` enables this box.
    // The text is brought up to at least 0 before the shape is stored, and the corner size itself
    // is not among the arguments.
    QObject::connect(corner, &NumberBox::enter_pressed, corner, [] {
        on_width_box_enter("标签圆角角度", 0);
        store_shape(2);
    });
    QObject::connect(corner, &NumberBox::spinner, corner, [](int d) {
        on_width_box_spinner("标签圆角角度", d, 0);
        store_shape(2);
    });
    f.section("背景:");
    f.add("标签底色:", colour_button(page, "底色选择器", 0xFFFFFF));
    f.add("标签底纹:", code_combo(page, "底纹组合框", HATCH_ITEMS));
    f.add("底纹颜色:", colour_button(page, "底纹颜色选择器"));
    auto* back = ctl<ColourButton>("底色选择器");
    QObject::connect(back, &ColourButton::colour_chosen, back, [](int32_t c) {
        panel_services().update_page_setup(0, 0, 0, 0, 0, 0, c, 1, 0, 0, 0, 0);
    });
    auto* pattern = ctl<QComboBox>("底纹组合框");
    QObject::connect(pattern, &QComboBox::activated, pattern, [pattern](int index) {
        // A pattern needs a colour to show: a page without one starts from black.
        auto* picker = ctl<ColourButton>("底纹颜色选择器");
        if (index != 0 && picker->colour() == kNone)
            picker->set_colour(0);
        // Pattern code and colour travel in one call. The colour is read from the picker after the
        // black default above was put in, so switching on a pattern does not send `kNone`.
        panel_services().update_page_setup(0, 0, 0, 0, 0, 0, 0, 0, pattern->currentData().toInt(), 1,
                                           ctl<ColourButton>("底纹颜色选择器")->colour(), 1);
        ctl<QWidget>("底纹颜色选择器")->setEnabled(index != 0);
    });
    auto* pattern_colour = ctl<ColourButton>("底纹颜色选择器");
    QObject::connect(pattern_colour, &ColourButton::colour_chosen, pattern_colour, [](int32_t c) {
        panel_services().update_page_setup(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c, 1);
    });

    // The background picture group: shown disabled; no code reads or writes it.
    auto* pic = new QGroupBox(page);
    pic->setObjectName("外形框7");
    auto* pl = new QGridLayout(pic);
    auto* source = new QComboBox(pic);
    source->setObjectName("页面图片来源组合框");
    source->addItem(q("无图片"));
    auto* scale = new QComboBox(pic);
    scale->setObjectName("页面图片缩放方式组合框");
    scale->addItem(q("图片居左上"));
    auto* path = new QLineEdit(pic);
    path->setObjectName("图片路径1");
    auto* change = new QPushButton(q("选择图片"), pic);
    change->setObjectName("页面图片更换按钮");
    auto* src = new QComboBox(pic);
    src->setObjectName("页面底图数据源组合框");
    auto* field = new QComboBox(pic);
    field->setObjectName("页面底图字段组合框");
    pl->addWidget(source, 0, 0);
    pl->addWidget(scale, 0, 1);
    pl->addWidget(path, 1, 0);
    pl->addWidget(change, 1, 1);
    pl->addWidget(src, 2, 0);
    pl->addWidget(field, 2, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{source, scale, path, change, src, field})
        w->setEnabled(false);
    f.section("底图:");
    f.add(nullptr, pic);
    f.end();
}

// ---------------------------------------------------------------------------------------------
// Paragraph and text pages

void open_multicolour_text_window()
{
    if (current_object() == nullptr)
        return;
    // `on_created()` has to come before `exec()`, which blocks until the window closes. The window
    // lives on the stack and is gone when this function returns.
    render::MulticolorTextWindow window(shell_main_window());
    window.on_created();
    window.exec();
}

// A check box that enables its settings button, then writes its flag.
void wire_flag_box(const char* box_name, const char* button_name, std::function<void(bool)> write)
{
    // The box must already be registered, as it is used without a null test. The settings button
    // is looked up by name only when the box is clicked, so the two may be created in either
    // order.
    auto* b = ctl<QCheckBox>(box_name);
    // A box without a button passes null, which a std::string cannot be built from, so the empty
    // string stands for it.
    const std::string button_n = button_name != nullptr ? button_name : "";
    QObject::connect(b, &QCheckBox::clicked, b, [button_n, write](bool on) {
        if (!button_n.empty())
            if (auto* button = ctl<QWidget>(button_n.c_str()))
                button->setEnabled(on);
        write(on);
    });
}

// A settings button: the window of the current object, over the main window.
void open_window_on_click(const char* name, void (*open)(QWidget*))
{
    auto* b = ctl<QPushButton>(name);
    QObject::connect(b, &QPushButton::clicked, b, [open] {
        // The object is judged at the moment of the click and not when the page is built. For an
        // object that may not be edited, such as one locked by a password, no window opens.
        if (editable_current_object() != nullptr)
            open(shell_main_window());
    });
}

void build_paragraph_page(QWidget* page)
{
    // No top margin here, because `scrolled()` has already left room for the size group. The
    // controls below are created as children of `page`; adding them to the grid moves them under
    // the scrolled inner widget.
    Form f(scrolled(page), 0);
    f.section("设置:");
    f.add("文字颜色:", colour_button(page, "字颜色"));
    f.add("背景颜色:", colour_button(page, "字背景色", kNone));
    f.add(nullptr, check_box(page, "段落_右排列选择框", "右排列"));
    f.pair(check_box(page, "段落_是否分段效果选择框", "字符分段"), button(page, "段落_是否分段效果按钮", "设置"));
    f.add(nullptr, button(page, "段落_特殊处理", "文本特殊处理"));
    ctl<QWidget>("段落_是否分段效果按钮")->setEnabled(false);
    // The holder stays empty at this point. `build_pages` calls `build_content_section` after the
    // page builders have run.
    auto* content = new QWidget(page);
    content->setObjectName("段落_内容区");
    f.add(nullptr, content);
    f.end();
    for (const char* name : {"字颜色", "字背景色"}) {
        auto* c = ctl<ColourButton>(name);
        QObject::connect(c, &ColourButton::colour_chosen, c, [](int32_t) { g_property_panel.apply_text_style(); });
    }
    wire_flag_box("段落_右排列选择框", nullptr, [](bool on) {
        LabelObject* o = editable_current_object();
        if (o == nullptr || ui::g_updating_controls != 0 || o->shape.paragraph.right_to_left == on)
            return;
        o->shape.paragraph.right_to_left = on;
        finish_change();
    });
    wire_flag_box("段落_是否分段效果选择框", "段落_是否分段效果按钮", [](bool on) {
        LabelObject* o = editable_current_object();
        if (o == nullptr || o->shape.kind != OBJ_PARAGRAPH)
            return;
        o->shape.paragraph.segment_on = on;
        QTextEdit* e = ctl<QTextEdit>("文字编辑框");
        // An open editor with text is reflowed and then closed, in that order, so the reflow runs
        // while it is still open. Hiding it also makes EditorMenuFilter clear
        // `paragraph_editor_visible`, which hands the paragraph back to the renderer. In the other
        // case a redraw shows the new flag.
        if (e != nullptr && e->isVisible() && !e->toPlainText().isEmpty()) {
            g_property_panel.reflow_paragraph();
            e->hide();
        } else {
            shell_draw_all_objects();
        }
        push_undo_snapshot();
    });
    open_window_on_click("段落_是否分段效果按钮", &vardata::open_char_segment_window);
    open_window_on_click("段落_特殊处理", &vardata::open_special_data_window);
}

// The member pointer lets one body serve four flags. An equal value returns before the snapshot,
// so a click that changes nothing leaves no undo step. The kind test keeps text flags out of
// objects of other kinds, although every shape carries a text record.
void write_text_flag(bool TextProps::*field, bool on, bool redraw)
{
    LabelObject* o = editable_current_object();
    if (o == nullptr || o->shape.kind != OBJ_TEXT || o->shape.text.*field == on)
        return;
    o->shape.text.*field = on;
    if (redraw)
        shell_draw_all_objects();
    push_undo_snapshot();
}

void apply_char_spacing()
{
    LabelObject* o = editable_current_object();
    if (o == nullptr)
        return;
    // This runs on every keystroke, so text that still reads as the stored number must stop here,
    // or retyping 3 as 3.0 would add an undo step. A new value is stored as a whole number.
    const double v = read_number(ctl<QLineEdit>("高级字间距框")->text().toStdString());
    if (std::fabs(v - o->shape.text.char_spacing) <= 1e-7)
        return;
    o->shape.text.char_spacing = truncate_to_int(v);
    shell_draw_all_objects();
    show_selection_size();
    push_undo_snapshot();
}

void build_text_page(QWidget* page)
{
    Form f(scrolled(page), 0);
    f.add(nullptr, button(page, "超级按钮4", "文字属性(&S)"));
    f.add("字 间 距:", number_box(page, "高级字间距框", "0"));
    f.section("旋转:");
    auto* rot = new QWidget(page);
    auto* rl = new QHBoxLayout(rot);
    rl->setContentsMargins(0, 0, 0, 0);
    const char* radios[] = {"高级文字0单选框", "高级文字90单选框", "高级文字180单选框", "高级文字270单选框"};
    const char* captions[] = {"0°", "90°", "180°", "270°"};
    const int angles[] = {0, 90, 180, 270};
    for (int i = 0; i < 4; ++i) {
        auto* r = radio(rot, radios[i], captions[i]);
        rl->addWidget(r);
        // Each handler gets its own copy of the angle, since the array is gone by the time a radio
        // is clicked.
        const int angle = angles[i];
        QObject::connect(r, &QRadioButton::clicked, r, [angle] { rotate_text_object(angle); });
    }
    // `setChecked` sends no `clicked`, so preselecting 0° rotates nothing.
    ctl<QRadioButton>("高级文字0单选框")->setChecked(true);
    f.add(nullptr, rot);
    // The print alignment buttons: four checkable actions, shown as a row of tool buttons.
    auto* align = new QWidget(page);
    align->setObjectName("高级文字对齐工具条");
    // Two a row: four captions side by side are wider than the panel.
    auto* align_row = new QGridLayout(align);
    align_row->setContentsMargins(0, 0, 0, 0);
    align_row->setSpacing(2);
    register_control(align);
    // An action group is exclusive by default, so checking one alignment releases the other three.
    auto* group = new QActionGroup(align);
    const char* aligns[] = {"左对齐", "中间对齐", "右对齐", "分散对齐"};
    // The loop number goes into the action's name and is also the value stored in `text_align`, so
    // reordering the captions would change the meaning of saved alignments.
    for (int i = 0; i < 4; ++i) {
        auto* a = new QAction(q(aligns[i]), align);
        a->setObjectName(QString("高级文字对齐工具条_%1").arg(i));
        a->setCheckable(true);
        align->addAction(a);
        group->addAction(a);
        register_control(a);
        auto* b = new QToolButton(align);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        align_row->addWidget(b, i / 2, i % 2);
        QObject::connect(a, &QAction::triggered, a, [i] {
            LabelObject* o = editable_current_object();
            // Triggering the alignment already stored records no undo step. This handler asks for
            // no redraw, unlike those of the reading order and segment flags.
            if (o == nullptr || o->shape.text.text_align == i)
                return;
            o->shape.text.text_align = i;
            push_undo_snapshot();
        });
    }
    // The buttons fill columns 0 and 1; the empty column 2 takes the spare width and keeps them at
    // the left.
    align_row->setColumnStretch(2, 1);
    group->actions().first()->setChecked(true);
    f.section("打印对齐:");
    f.add(nullptr, align);
    f.add(nullptr, check_box(page, "高级文字_右排列选择框", "右排列"));
    f.add(nullptr, check_box(page, "高级文字_图片方式选择框", "图片方式打印"));
    f.pair(check_box(page, "高级文字_彩码选择框", "多彩文字"), button(page, "高级文字_彩码设置按钮", "设置"));
    f.pair(check_box(page, "高级文字_是否分段效果选择框", "字符分段"), button(page, "高级文字_是否分段效果按钮", "设置"));
    f.pair(check_box(page, "高级文字_是否附加字符选择框", "附加字符"), button(page, "高级文字_是否附加字符按钮", "设置"));
    f.add(nullptr, button(page, "高级文字_特殊处理", "文本特殊处理"));
    // These three follow their check boxes through `wire_flag_box`. The special processing button
    // has no check box and stays enabled.
    for (const char* b : {"高级文字_彩码设置按钮", "高级文字_是否分段效果按钮", "高级文字_是否附加字符按钮"})
        ctl<QWidget>(b)->setEnabled(false);
    auto* content = new QWidget(page);
    content->setObjectName("高级文字_内容区");
    f.add(nullptr, content);
    f.end();

    auto* font_button = ctl<QPushButton>("超级按钮4");
    QObject::connect(font_button, &QPushButton::clicked, font_button, [] { open_font_properties_window(); });
    auto* spacing = ctl<NumberBox>("高级字间距框");
    // `textEdited` reports typing only. The spinner changes the box through `setText`, which does
    // not send that signal, so it has to call `apply_char_spacing` itself. No lower limit applies:
    // a step of -1 from 0 gives -1.
    QObject::connect(spacing, &QLineEdit::textEdited, spacing, [](const QString&) { apply_char_spacing(); });
    QObject::connect(spacing, &NumberBox::spinner, spacing, [spacing](int d) {
        spacing->setText(QString::fromStdString(format_double(read_number(spacing->text().toStdString()) + d)));
        apply_char_spacing();
    });
    wire_flag_box("高级文字_右排列选择框", nullptr, [](bool on) {
        if (ui::g_updating_controls == 0)
            write_text_flag(&TextProps::right_to_left, on, true);
    });
    // The last argument decides on a redraw. Reading order, segments and additional characters ask
    // for one, while printing as a picture does not.
    wire_flag_box("高级文字_图片方式选择框", nullptr,
                  [](bool on) { write_text_flag(&TextProps::print_as_picture, on, false); });
    wire_flag_box("高级文字_是否分段效果选择框", "高级文字_是否分段效果按钮",
                  [](bool on) { write_text_flag(&TextProps::segment_on, on, true); });
    wire_flag_box("高级文字_是否附加字符选择框", "高级文字_是否附加字符按钮",
                  [](bool on) { write_text_flag(&TextProps::extra_on, on, true); });
    wire_flag_box("高级文字_彩码选择框", "高级文字_彩码设置按钮", [](bool on) {
        LabelObject* o = editable_current_object();
        if (o == nullptr || o->shape.kind != OBJ_TEXT)
            return;
        MulticolorSettings& m = o->shape.text.multicolor;
        m.enabled = on;
        // Defaults go in only while the colour list is empty, so switching the effect off and on
        // again keeps the colours, order and range that were set.
        if (m.colours.empty()) {
            m.colours.assign(DEFAULT_MULTICOLOR_COLOURS.begin(), DEFAULT_MULTICOLOR_COLOURS.end());
            m.order = ORDER_SEQUENTIAL;
            m.range = "-65535";
        }
        finish_change();
    });
    auto* colours = ctl<QPushButton>("高级文字_彩码设置按钮");
    QObject::connect(colours, &QPushButton::clicked, colours, [] {
        if (editable_current_object() != nullptr)
            open_multicolour_text_window();
    });
    open_window_on_click("高级文字_是否分段效果按钮", &vardata::open_char_segment_window);
    open_window_on_click("高级文字_是否附加字符按钮", &vardata::open_additional_chars_window);
    open_window_on_click("高级文字_特殊处理", &vardata::open_special_data_window);
}

// ---------------------------------------------------------------------------------------------
// Tool bars, menus and the editor

QMenu* menu(const char* name) { return ctl<QMenu>(name); }

// Matches the object name and not the caption on screen, and does not look into submenus. A
// missing menu or item gives nullptr.
QAction* menu_item(QMenu* m, const char* item)
{
    if (m == nullptr)
        return nullptr;
    for (QAction* a : m->actions())
        if (a->objectName() == q(item))
            return a;
    return nullptr;
}

// Valid numbers for both helpers are 0 to 2, the ones `wire_style_controls` registers. The styles
// run in the order bold, italic, underline.
QAction* style_action(int i) { return ctl<QAction>(("字型工具条_" + std::to_string(i)).c_str()); }
QAction* align_action(int i) { return ctl<QAction>(("字对齐工具条_" + std::to_string(i)).c_str()); }

void run_menu_item(const char* item)
{
    const std::string i = item;
    // The alignment names turn into the button numbers 0 to 2. Any other name, "正常" included, is
    // handled as a style.
    if (i == "左对齐")
        select_alignment(0);
    else if (i == "中间对齐")
        select_alignment(1);
    else if (i == "右对齐")
        select_alignment(2);
    else
        toggle_text_style(item);
}

// Growth of the editor while the user types: it and the paragraph only grow.
void on_editor_text_changed()
{
    QTextEdit* e = ctl<QTextEdit>("文字编辑框");
    LabelObject* o = editable_current_object();
    // An empty text ends here as well, so clearing the editor leaves its height and the
    // paragraph's alone.
    if (o == nullptr || e == nullptr || !e->isVisible() || e->toPlainText().isEmpty() || g_suppress_editor_growth == 1)
        return;
    // The lines and the editor's frame around them.
    const int frame = e->height() - e->viewport()->height();
    int lines_height = 0;
    // The given-lines layout reports its own height. Any other layout is counted block by block,
    // where a block without laid-out lines counts as one: blocks of 2, 0 and 1 lines make 4.
    if (auto* given = dynamic_cast<ui::GivenLinesLayout*>(e->document()->documentLayout())) {
        lines_height = static_cast<int>(std::ceil(given->documentSize().height()));
    } else {
        int n = 0;
        for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next())
            n += b.layout() != nullptr && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
        lines_height = e->fontMetrics().lineSpacing() * n;
    }
    const int h = e->height();
    // A 40 pixel editor with a 38 pixel viewport has a frame of 2. Lines of 60 pixels give 60 + 2
    // - 40 = 22, so it grows to 62; lines of 30 give -8 and the height stays.
    if (lines_height <= 0 || lines_height + frame - h <= 1e-7)
        return;
    const int grown = lines_height + frame;
    e->resize(e->width(), grown);
    // Only the lower edge of the paragraph moves, measured from its first corner. The editor's
    // pixels include the zoom, so it is divided out: at zoom 2 the same 62 pixels cover half the
    // label height. A zoom of zero or below counts as 1.
    const float zoom = g_zoom > 0 ? g_zoom : 1.0f;
    o->shape.corners[1].y = o->shape.corners[0].y + gdi::pixels_to_label_y(grown) / zoom;
    shell_draw_all_objects();
}

class EditorMenuFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The renderer leaves the paragraph under an open editor to the editor.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            // The filter sits on the editor and on its viewport. Its parent is the editor, so Show
            // and Hide of the viewport are passed over and the flag follows the editor alone.
            if (watched != parent())
                return false;
            render::g_view.paragraph_editor_visible = event->type() == QEvent::Show;
            return false;
        }
        // The right button belongs to the editor: the edit box ignores a right press, and
        // on the canvas below it would reload the paragraph over the typed text.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::RightButton)
                return false;
            // Returning true keeps the press from the edit box, and the accepted state keeps Qt
            // from offering it to the parent widget.
            m->accept();
            return true;
        }
        if (event->type() != QEvent::ContextMenu)
            return false;
        // The marks are copied from the tool bars before the menu opens, so it shows the current
        // style. Returning true at the end keeps the edit box's own menu away.
        on_text_editor_right_click();
        if (QMenu* m = menu("文字1"))
            m->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
};

void wire_style_controls(QWidget* window)
{
    // These come from the window itself and not from the page factories, so they are registered
    // here before the code below looks them up by name.
    for (const char* name : {"字体组合框", "字型工具条", "字对齐工具条", "文字1", "文字2", "文字编辑框",
                             "段落临时画板组件", "总选择夹", "选择夹2", "属性_总底"})
        register_control(window->findChild<QObject*>(q(name)));
    for (int i = 0; i < 3; ++i) {
        register_control(window->findChild<QAction*>(QString("字型工具条_%1").arg(i)));
        register_control(window->findChild<QAction*>(QString("字对齐工具条_%1").arg(i)));
    }
    auto* bar = ctl<QToolBar>("字型工具条");
    auto* font = ctl<QComboBox>("字体组合框");
    // The size list is added only when none is registered, so a second call would not put another
    // one on the bar.
    if (bar != nullptr && ctl<QComboBox>("字号组合框") == nullptr) {
        auto* sizes = new QComboBox(bar);
        sizes->setObjectName("字号组合框");
        sizes->setMinimumWidth(60);
        for (const FontSizeItem& item : FONT_SIZE_ITEMS)
            sizes->addItem(q(item.text), item.points);
        sizes->setCurrentIndex(34);
        // The size list goes in front of "字型工具条_0". If that action is not there, `before` stays
        // null and `insertWidget` appends at the end of the bar.
        QAction* before = nullptr;
        for (QAction* a : bar->actions())
            if (a->objectName() == "字型工具条_0")
                before = a;
        bar->insertWidget(before, sizes);
        register_control(sizes);
    }
    if (auto* sizes = ctl<QComboBox>("字号组合框"))
        QObject::connect(sizes, &QComboBox::activated, sizes, [](int) { g_property_panel.apply_text_style(); });
    if (font != nullptr)
        QObject::connect(font, &QComboBox::activated, font, [](int) { g_property_panel.apply_text_style(); });
    for (int i = 0; i < 3; ++i) {
        if (QAction* a = style_action(i))
            QObject::connect(a, &QAction::triggered, a, [] { g_property_panel.apply_text_style(); });
        if (QAction* a = align_action(i))
            QObject::connect(a, &QAction::triggered, a, [] { g_property_panel.apply_text_style(); });
    }
    for (const char* m : {"文字1", "文字2"}) {
        QMenu* menu_ = menu(m);
        if (menu_ == nullptr)
            continue;
        for (QAction* a : menu_->actions()) {
            // The style items only; the menu's other items run their own commands.
            if (a->isSeparator() || !a->isCheckable())
                continue;
            const std::string item = a->objectName().toStdString();
            // Undoing the flip through `setChecked` sends no `triggered`, so this handler does not
            // start itself again. The name is copied as a std::string because it has to outlive
            // the loop.
            QObject::connect(a, &QAction::triggered, a, [a, item](bool now_checked) {
                // The item has already flipped; the commands decide from the state before.
                a->setChecked(!now_checked);
                run_menu_item(item.c_str());
            });
        }
    }
    if (QTextEdit* e = ctl<QTextEdit>("文字编辑框")) {
        // Pasted text comes in plain, without its formatting.
        e->setAcceptRichText(false);
        e->setContextMenuPolicy(Qt::DefaultContextMenu);
        // The bound first: the filter installed last sees the events first, and the right
        // button's menu here is "文字1", not the box's own.
        ui::bound_typed_text(e, MAX_TYPED_TEXT_CHARS);
        // The editor shows the lines the paragraph will be drawn in, not its own wrap.
        e->document()->setDocumentLayout(new ui::GivenLinesLayout(e->document(), &drawn_line_lengths));
        // Its font is the paragraph's zoomed size and one point more, from which the reflow
        // takes the paragraph's size back; the text shows at the size it is drawn in.
        if (auto* shown = dynamic_cast<ui::ShownSizeTextEdit*>(e))
            shown->set_shown_size_offset(-1);
        // Lines start at the box's edge, as the drawn ones do, and no scroll bar covers
        // their ends: the editor grows with its lines.
        e->document()->setDocumentMargin(0);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The edit box's mouse and menu events arrive at its viewport, not at the box.
        auto* filter = new EditorMenuFilter(e);
        e->installEventFilter(filter);
        e->viewport()->installEventFilter(filter);
        QObject::connect(e, &QTextEdit::textChanged, e, [] { on_editor_text_changed(); });
    }
}

} // namespace

// Raises the text to the minimum unless its value is clearly above it. With minimum 1, "0.5"
// becomes "1" and "2.5" stays as typed. The negated comparison also sends a NaN to the minimum.
void on_width_box_enter(const char* name, double minimum)
{
    auto* b = ctl<QLineEdit>(name);
    if (b == nullptr)
        return;
    if (!(read_number(b->text().toStdString()) - minimum > 1e-7))
        b->setText(QString::fromStdString(format_double(minimum)));
}

// Only the sign of `direction` counts; the step is always 1, and 0 goes up. Going down stops at
// the minimum: with minimum 1, 2.5 gives 1.5 and the next step gives 1, not 0.5. Steps up are not
// checked against the minimum.
void on_width_box_spinner(const char* name, int direction, double minimum)
{
    auto* b = ctl<QLineEdit>(name);
    if (b == nullptr)
        return;
    const double v = read_number(b->text().toStdString());
    double next = direction >= 0 ? v + 1 : v - 1;
    if (direction < 0 && !(next - minimum > 1e-7))
        next = minimum;
    b->setText(QString::fromStdString(format_double(next)));
}

// Works from the marks as they were before the click, which the menu handler restores first. The
// marks of "文字1" are the reference, whichever menu the command came from. Without the item or "正常"
// in that menu nothing changes and nothing is applied.
void toggle_text_style(const char* item)
{
    QMenu* m = menu("文字1");
    QAction* normal = menu_item(m, "正常");
    const char* styles[] = {"加粗", "斜体", "下划线"};
    QAction* a = menu_item(m, item);
    if (a == nullptr || normal == nullptr)
        return;
    const bool is_normal = std::string(item) == "正常";
    if (!a->isChecked()) {
        // "正常" excludes the three styles, so they are cleared in the menu and on the tool bar
        // before the style is applied.
        if (is_normal) {
            for (int i = 0; i < 3; ++i) {
                if (QAction* s = style_action(i))
                    s->setChecked(false);
                if (QAction* mi = menu_item(m, styles[i]))
                    mi->setChecked(false);
            }
            normal->setChecked(true);
        } else {
            normal->setChecked(false);
            a->setChecked(true);
            // The place of a style in `styles` is also its tool bar number, so "斜体" at index 1
            // checks "字型工具条_1".
            for (int i = 0; i < 3; ++i)
                if (std::string(item) == styles[i])
                    if (QAction* s = style_action(i))
                        s->setChecked(true);
        }
    } else if (!is_normal) {
        a->setChecked(false);
        for (int i = 0; i < 3; ++i)
            if (std::string(item) == styles[i])
                if (QAction* s = style_action(i))
                    s->setChecked(false);
        // "正常" returns only with the last style gone. With bold and italic on, removing italic
        // leaves bold and "正常" stays off; removing bold as well turns it on.
        bool any = false;
        for (const char* s : styles)
            any = any || (menu_item(m, s) != nullptr && menu_item(m, s)->isChecked());
        if (!any)
            normal->setChecked(true);
    }
    // This is reached even when "正常" was already checked and no mark moved.
    g_property_panel.apply_text_style();
}

// `button` must be 0 to 2, as it indexes `items`. Choosing the alignment already marked returns
// early and applies nothing.
void select_alignment(int button)
{
    QMenu* m = menu("文字1");
    const char* items[] = {"左对齐", "中间对齐", "右对齐"};
    QAction* a = menu_item(m, items[button]);
    if (a != nullptr && a->isChecked())
        return;
    // The marks are made exclusive by hand: all three go off, then the chosen one comes on. The
    // tool bar below is set to match, so both show the same alignment when the style is applied.
    for (const char* i : items)
        if (QAction* x = menu_item(m, i))
            x->setChecked(false);
    if (a != nullptr)
        a->setChecked(true);
    for (int i = 0; i < 3; ++i)
        if (QAction* b = align_action(i))
            b->setChecked(i == button);
    g_property_panel.apply_text_style();
}

// The tool bars are the source and both menus are set from them. A menu that exists must hold all
// seven items used here, since they are taken without a null test.
void on_text_editor_right_click()
{
    for (const char* name : {"文字1", "文字2"}) {
        QMenu* m = menu(name);
        if (m == nullptr)
            continue;
        const char* styles[] = {"加粗", "斜体", "下划线"};
        bool any = false;
        menu_item(m, "正常")->setChecked(false);
        for (int i = 0; i < 3; ++i) {
            const bool on = style_action(i) != nullptr && style_action(i)->isChecked();
            menu_item(m, styles[i])->setChecked(on);
            any = any || on;
        }
        menu_item(m, "正常")->setChecked(!any);
        const char* aligns[] = {"左对齐", "中间对齐", "右对齐"};
        // Right is the fallback: with neither left nor centre checked the value stays 2, even if
        // no alignment button is checked at all.
        int align = 2;
        if (align_action(0) != nullptr && align_action(0)->isChecked())
            align = 0;
        else if (align_action(1) != nullptr && align_action(1)->isChecked())
            align = 1;
        for (int i = 0; i < 3; ++i)
            menu_item(m, aligns[i])->setChecked(i == align);
    }
}

// Edit boxes without a function of their own: one that gets the focus hands it to the
// main canvas at once ("没用10" keeps it, as it always did).
class FocusSink : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            panel_services().focus_main_canvas();
        // The event is not consumed, so the box still completes its own focus handling.
        return false;
    }
};

void add_focus_sink(QWidget* page, int number)
{
    auto* box = new QLineEdit(page);
    box->setObjectName(QString("没用%1").arg(number));
    // One pixel in size, frameless and transparent, the box can take the focus without being seen.
    // It owns its filter, so both go away with the page.
    box->setGeometry(0, 0, 1, 1);
    box->setFrame(false);
    box->setStyleSheet("background: transparent;");
    if (number != 10)
        box->installEventFilter(new FocusSink(box));
    register_control(box);
}

void build_pages(QWidget* window, QTabWidget* pages)
{
    set_panel_root(window);
    wire_style_controls(window);
    // Tabs are found by object name, for example "选择夹2_直线". An absent tab gives nullptr and its
    // builder is skipped.
    auto page = [pages](const char* caption) -> QWidget* {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->objectName() == QString("选择夹2_") + q(caption))
                return pages->widget(i);
        return nullptr;
    };
    if (QWidget* p = page("页面"))
        build_label_page(p);
    if (QWidget* p = page("直线"))
        build_line_page(p);
    // Tab name and control prefix differ here: the tab is "圆", while its controls begin with "圆形".
    if (QWidget* p = page("圆"))
        build_shape_page(p, "圆形", &PropertyPanel::apply_ellipse_properties);
    if (QWidget* p = page("矩形"))
        build_rectangle_page(p);
    if (QWidget* p = page("渐变矩形"))
        build_gradient_page(p);
    if (QWidget* p = page("菱形"))
        build_shape_page(p, "菱形", &PropertyPanel::apply_diamond_properties);
    // The tab "文字" holds the paragraph controls; those of text objects are on "高级文字".
    if (QWidget* p = page("文字"))
        build_paragraph_page(p);
    if (QWidget* p = page("高级文字"))
        build_text_page(p);
    if (QWidget* p = page("曲线"))
        build_curve_page(p);
    if (QWidget* p = page("条码"))
        build_linear_page(p);
    if (QWidget* p = page("二维"))
        build_2d_page(p);
    if (QWidget* p = page("多边形"))
        build_shape_page(p, "多边形", &PropertyPanel::apply_polygon_properties);
    if (QWidget* p = page("图片"))
        build_picture_page(p);
    build_picture_library(window);
    for (ContentMember m : {ContentMember::text, ContentMember::paragraph, ContentMember::linear,
                            ContentMember::barcode_2d})
        build_content_section(m);
    // The number becomes part of the box's name, so it must not repeat. Number 10, on "数据源", is
    // the one that gets no focus filter.
    const std::pair<const char*, int> sinks[] = {{"页面", 1}, {"直线", 2}, {"圆", 3}, {"矩形", 4},
                                                 {"渐变矩形", 5}, {"菱形", 6}, {"文字", 7}, {"图片", 8},
                                                 {"条码", 9}, {"数据源", 10}, {"高级文字", 11}, {"多边形", 12},
                                                 {"曲线", 13}, {"二维", 14}};
    for (const auto& [caption, number] : sinks)
        if (QWidget* p = page(caption))
            add_focus_sink(p, number);
    if (QWidget* p = page("表格")) {
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(6, 70, 6, 6);
        l->addWidget(new QLabel(q("表格"), p));
        l->addStretch(1);
    }
}

void show_page_properties()
{
    // Must stay alive for the whole function: handlers that test `g_updating_controls` then take
    // the changes below as loading and not as edits by the user.
    const ui::UpdatingControls guard;
    const PageSetup& page = g_page_setup;
    if (auto* g = ctl<QWidget>("属性_总底"))
        g->show();
    for (const char* name : {"属性_总宽框", "属性_总高框"})
        if (auto* b = ctl<QLineEdit>(name))
            b->setEnabled(true);
    if (auto* b = ctl<QLineEdit>("属性_总宽框"))
        b->setText(QString::fromStdString(format_two_decimals(page.width)));
    if (auto* b = ctl<QLineEdit>("属性_总高框"))
        b->setText(QString::fromStdString(format_two_decimals(page.height)));
    const char* radios[] = {"标签矩形单选框", "标签圆形单选框", "标签圆角矩形单选框", "标签菱形单选框"};
    // The comparison also protects the array access. A stored shape that is drawn as a different
    // one selects no radio and leaves them as they are.
    if (drawn_label_shape(page.shape) == page.shape)
        if (auto* r = ctl<QRadioButton>(radios[page.shape]))
            r->setChecked(true);
    if (auto* corner = ctl<QLineEdit>("标签圆角角度")) {
        corner->setEnabled(page.shape == PAGE_ROUNDED_RECT);
        corner->setText(QString::number(page.corner));
    }
    if (auto* c = ctl<ColourButton>("底色选择器"))
        c->set_colour(page.colour);
    if (auto* p = ctl<QComboBox>("底纹组合框")) {
        // Looked up by code, because a pattern's code need not equal its place in the list. A code
        // that is not in the list leaves the combo unchanged.
        const int i = p->findData(page.pattern);
        if (i >= 0)
            p->setCurrentIndex(i);
    }
    if (auto* pc = ctl<ColourButton>("底纹颜色选择器")) {
        // The picker follows the stored pattern here, as it follows the chosen item in the combo's
        // own handler.
        pc->setEnabled(page.pattern != HATCH_NONE);
        pc->set_colour(page.pattern_colour);
    }
}

} // namespace kv::panels
