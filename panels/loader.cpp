// The current object into its page: the frame of the load and the branches of the shape,
// paragraph and text kinds. Writes controls only, all with g_updating_controls held.
#include "panels/content_page.h"
#include "panels/linear_page.h"
#include "panels/page_2d.h"
#include "panels/picture_page.h"
#include "panels/numbers.h"
#include "panels/pages.h"
#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/ui_state.h"
#include "platform/text/numbers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <cmath>

namespace kv::panels {

namespace {

// The setters below look a control up by name and type and skip the write when ctl gives null, so
// a load carries on past a control it cannot find.
void set_text(const char* name, const QString& text)
{
    if (auto* b = ctl<QLineEdit>(name))
        b->setText(text);
}

void set_number(const char* name, int32_t v) { set_text(name, QString::number(v)); }

void set_colour(const char* name, int32_t c)
{
    if (auto* p = ctl<ColourButton>(name))
        p->set_colour(c);
}

void set_checked(const char* name, bool on)
{
    if (auto* b = ctl<QAbstractButton>(name))
        b->setChecked(on);
}

void set_enabled(const char* name, bool on)
{
    if (auto* w = ctl<QWidget>(name))
        w->setEnabled(on);
}

// Returns what the combo shows afterwards, not what was asked for: an index outside the list
// clears the selection and gives -1, as does a missing combo. With 5 items, index 7 gives -1.
// load_pen and load_six enable a neighbouring control by this result.
int set_item(const char* name, int index)
{
    auto* c = ctl<QComboBox>(name);
    if (c == nullptr)
        return -1;
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    return c->currentIndex();
}

std::string join(const char* a, const char* b) { return std::string(a) + b; }

// Pen styles count from 1 and combo items from 0: style 1 selects item 0 and enables the width
// box, style 3 selects item 2 and disables it. Style 0 asks for item -1, so nothing is selected
// and the box is disabled, though the width is still written.
void load_pen(const char* combo, const char* width_box, int32_t pen_style, int32_t width)
{
    const int item = set_item(combo, pen_style - 1);
    set_number(width_box, width);
    set_enabled(width_box, item == 0);
}

// Works for any record with these six field names. A control's name is the prefix plus a fixed
// tail, so 圆形 gives 圆形边框粗细. The joined strings are temporaries that end with each statement, so a
// setter must not keep the pointer.
template <typename R>
void load_six(const char* prefix, const R& r)
{
    load_pen(join(prefix, "笔类型组合框").c_str(), join(prefix, "边框粗细").c_str(), r.pen_style, r.width);
    set_colour(join(prefix, "边框颜色").c_str(), r.border_colour);
    set_colour(join(prefix, "底色选择器").c_str(), r.fill_colour);
    const int hatch = set_item(join(prefix, "底纹组合框").c_str(), hatch_combo_index(r.hatch_style));
    set_colour(join(prefix, "底纹颜色选择器").c_str(), r.hatch_colour);
    // Item 0 disables the hatch colour. A -1 from set_item is not 0, so the selector stays enabled
    // when no hatch item could be selected.
    set_enabled(join(prefix, "底纹颜色选择器").c_str(), hatch != 0);
}

QAction* action(const char* prefix, int i) { return ctl<QAction>((std::string(prefix) + std::to_string(i)).c_str()); }

// The face exactly as stored: an item of the same text, else the stored face listed, so
// that nothing of the previous object stays shown.
void show_face(const std::string& face)
{
    auto* c = ctl<QComboBox>("字体组合框");
    if (c == nullptr || face.empty())
        return;
    // The whole text has to match, so a face whose name merely begins with this one is not taken
    // for it. A face added below stays listed and is found here next time.
    int i = c->findText(QString::fromStdString(face), Qt::MatchExactly);
    if (i < 0) {
        c->addItem(QString::fromStdString(face));
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

// The size from the last item up (a Chinese name first); a size no item carries is listed.
void show_size(int32_t size)
{
    auto* c = ctl<QComboBox>("字号组合框");
    if (c == nullptr || size <= 0)
        return;
    for (int i = c->count() - 1; i >= 0; --i)
        if (c->itemData(i).toInt() == size) {
            c->setCurrentIndex(i);
            return;
        }
    // The size goes in as item data too, because the search above compares data and not text;
    // without it each load of this size would add another item.
    c->addItem(QString::number(size), size);
    c->setCurrentIndex(c->count() - 1);
}

void show_style_buttons(const FontProps& f)
{
    const bool flags[] = {f.bold, f.italic, f.underline};
    for (int i = 0; i < 3; ++i)
        if (QAction* a = action("字型工具条_", i))
            a->setChecked(flags[i]);
}

void load_paragraph(const ParagraphProps& src)
{
    // The paragraph becomes the template of the next one without its text: a new
    // paragraph starts from what the page holds, and a copy of a long text would be
    // held for nothing.
    ParagraphProps& p = designer::g_default_paragraph_style;
    {
        // The text is lent out while the rest is copied.
        ParagraphProps& from = const_cast<ParagraphProps&>(src);
        // The caller's record is written to despite the const: its text is moved out here and
        // moved back before the block ends, so it must not be read in between.
        TextList lines = std::move(from.lines);
        std::string text = std::move(from.text);
        // A moved-from container need not be empty; clearing it makes sure that the copy into p
        // carries no text.
        from.lines.clear();
        from.text.clear();
        p = from;
        from.lines = std::move(lines);
        from.text = std::move(text);
    }
    // 0 and 1 keep their own button and any other value takes the third: a text_align of 5 gives
    // 2.
    const int align = p.text_align == 0 ? 0 : p.text_align == 1 ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        if (QAction* a = action("字对齐工具条_", i))
            a->setChecked(i == align);
    set_colour("字颜色", p.text_colour);
    set_colour("字背景色", p.back_colour);
    show_face(p.font.face);
    show_size(p.font.size);
    show_style_buttons(p.font);
    // The editor takes the paragraph with the tool bars as they now are.
    g_property_panel.sync_text_toolbars();
    // load_properties_to_panel set drag_rect from this object's corners before it came here, so
    // the editor lands on the paragraph being loaded.
    const designer::RectF r = designer::g_canvas.drag_rect;
    g_property_panel.place_inplace_editor(r.x1, r.y1, r.x2, r.y2, true);
    set_checked("段落_右排列选择框", p.right_to_left);
    // The content section shows the binding, not the lines.
    ShapeRecord content;
    content.kind = OBJ_PARAGRAPH;
    content.paragraph.content_mode = p.content_mode;
    content.paragraph.binding = p.binding;
    content.paragraph.prompt = p.prompt;
    load_content_section(ContentMember::paragraph, content);
    set_enabled("段落_是否分段效果选择框", true);
    set_checked("段落_是否分段效果选择框", p.segment_on);
    set_enabled("段落_是否分段效果按钮", p.segment_on);
}

void load_text(const ShapeRecord& s)
{
    const TextProps& t = s.text;
    const char* radios[] = {"高级文字0单选框", "高级文字90单选框", "高级文字180单选框", "高级文字270单选框"};
    // If the four radios do not share an exclusive group, checking one would not release the
    // others, so they are cleared first.
    for (const char* r : radios)
        set_checked(r, false);
    // Any rotation other than 0, 90 or 180 falls through to the last radio, so a stored 45 would
    // show as 270.
    set_checked(t.rotation == 0 ? radios[0] : t.rotation == 90 ? radios[1] : t.rotation == 180 ? radios[2] : radios[3],
                true);
    set_number("高级字间距框", t.char_spacing);
    set_checked("高级文字_右排列选择框", t.right_to_left);
    set_checked("高级文字_图片方式选择框", t.print_as_picture);
    load_content_section(ContentMember::text, s);
    set_checked("高级文字_是否附加字符选择框", t.extra_on);
    set_checked("高级文字_是否分段效果选择框", t.segment_on);
    set_checked("高级文字_彩码选择框", t.multicolor.enabled);
    set_enabled("高级文字_是否分段效果按钮", t.segment_on);
    set_enabled("高级文字_是否附加字符按钮", t.extra_on);
    set_enabled("高级文字_彩码设置按钮", t.multicolor.enabled);
    // The alignment is compared as stored: a value outside 0 to 3 unchecks all four buttons,
    // whereas load_paragraph falls back to its last one.
    for (int i = 0; i < 4; ++i)
        if (QAction* a = action("高级文字对齐工具条_", i))
            a->setChecked(i == t.text_align);
    // The style tool bar shows the text's own font, so a click there starts from it.
    show_face(t.font.face);
    show_size(t.font.size);
    show_style_buttons(t.font);
}

// The kind radio of a data source; a source of no known kind shows the text-file kind.
void load_source_kind(int32_t kind)
{
    // The order is the numbering of the kinds: entry i belongs to kind i + 1, so kind 5 takes
    // entry 4, the SQLServer radio. An entry moved here would show the wrong source.
    static const char* const radios[] = {"数据源1_文本单选框",   "数据源2_Excel表格选框", "数据源3_Access单选框",
                                         "数据源4_MySQL单选框",  "数据源5_SQLServer单选框", "数据源6_edb单选框",
                                         "数据源7_dbf单选框",    "数据源8_oracle单选框",  "数据源9_Sqlite单选框",
                                         "数据源10_DB2单选框",   "数据源11_自定义单选框"};
    const int i = kind >= 1 && kind <= 11 ? kind - 1 : 0;
    // Nothing unchecks the previous radio here; that is left to the exclusive behaviour of radio
    // buttons under one parent.
    if (auto* r = ctl<QRadioButton>(radios[i]))
        r->setChecked(true);
}

// Kinds 1 to 10 and 12 to 14 sit one page after their number, so 3 gives page 4 and 12 gives 13.
// The rest, 0 and 11 among them, share page 1. Page 0 is never returned; the caller uses it for a
// locked object.
int page_of(int kind)
{
    if ((kind >= 1 && kind <= 10) || (kind >= 12 && kind <= 14))
        return kind + 1;
    return 1;
}

} // namespace

// kind picks both the page and the member of the record that is read, so unless it is 0 it has to
// agree with the live object. The size boxes and tabs are set first, then the branch for the kind
// fills its page.
void load_properties_to_panel(int kind)
{
    // Held by scope, so the early returns below release it as well.
    const ui::UpdatingControls guard;
    // Index 0 stands for the label page itself: its width and height are shown as stored, without
    // the conversion from label units that objects get.
    if (designer::selected_index() == 0) {
        set_text("属性_总宽框", QString::fromStdString(format_two_decimals(g_page_setup.width)));
        set_text("属性_总高框", QString::fromStdString(format_two_decimals(g_page_setup.height)));
        return;
    }
    const LabelObject* live = current_object();
    if (live == nullptr)
        return;
    // Read where it is: a copy would hold the object's texts twice (and, as the pages
    // take their parts, three times).
    static const LabelObject none;
    // With kind 0 the blank object stands in, so the lock test and the line test at the end do not
    // see the live one either, and drag_rect keeps its earlier value.
    const LabelObject& object = kind != 0 ? *live : none;
    const ShapeRecord& s = object.shape;
    if (kind != 0)
        designer::g_canvas.drag_rect = {s.corners[0].x, s.corners[0].y, s.corners[1].x, s.corners[1].y};
    const designer::RectF r = designer::g_canvas.drag_rect;
    auto* group = ctl<QWidget>("属性_总底");
    if (kind == OBJ_DATA_SOURCE) {
        if (group != nullptr)
            group->hide();
    } else {
        if (group != nullptr)
            group->show();
        if (kind > 0) {
            // The corners may be in either order, hence the absolute value: x1 = 2500 and x2 = 500
            // give 2000 units, which is 20 mm.
            set_text("属性_总宽框", QString::fromStdString(format_units_as_mm(std::fabs(double(r.x2) - double(r.x1)))));
            set_text("属性_总高框", QString::fromStdString(format_units_as_mm(std::fabs(double(r.y2) - double(r.y1)))));
            // Both boxes are enabled again first, since an earlier 2D barcode may have left one of
            // them disabled.
            set_enabled("属性_总宽框", true);
            set_enabled("属性_总高框", true);
            if (kind == OBJ_2D_BARCODE) {
                const bool flat = s.barcode_2d.rotation == 0 || s.barcode_2d.rotation == 180;
                set_enabled(flat ? "属性_总高框" : "属性_总宽框", false);
            }
        }
    }
    if (kind != 15)
        if (auto* tabs = ctl<QTabWidget>("总选择夹")) {
            const int page = tabs->currentIndex();
            // The outer tab returns to 0 unless it is on 0 or 3, a template is being opened, or a
            // data source is shown on tab 1. A text object selected while tab 2 is open therefore
            // brings tab 0 forward.
            if (page != 0 && page != 3 && g_opening_template == 0 && !(kind == OBJ_DATA_SOURCE && page == 1))
                tabs->setCurrentIndex(0);
        }
    auto* pages = ctl<QTabWidget>("选择夹2");
    // A locked object gets page 0 and none of its properties are loaded; the size group shown
    // above is hidden again.
    if (password_locked(object)) {
        if (group != nullptr)
            group->hide();
        if (pages != nullptr)
            pages->setCurrentIndex(0);
    } else {
        const int page = page_of(kind);
        if (pages != nullptr && pages->currentIndex() != page)
            pages->setCurrentIndex(page);
        switch (kind) {
        case OBJ_LINE: {
            const LineProps& l = s.line;
            load_pen("直线笔类型组合框", "直线边框粗细", l.pen_style, l.width);
            set_colour("直线颜色", l.colour);
            set_checked("直线首箭头", l.head_arrow);
            set_checked("直线尾箭头", l.tail_arrow);
            // A stored size of 0 is displayed as 1; the record itself is not changed.
            set_number("直线箭头大小", l.arrow_size == 0 ? 1 : l.arrow_size);
            break;
        }
        case OBJ_ELLIPSE: load_six("圆形", s.ellipse); break;
        case OBJ_DIAMOND: load_six("菱形", s.diamond); break;
        case OBJ_POLYGON: load_six("多边形", s.polygon); break;
        case OBJ_RECTANGLE:
            load_six("矩形", s.rectangle);
            set_checked("矩形圆角选择框", s.rectangle.rounded);
            set_enabled("矩形圆角角度", s.rectangle.rounded);
            // For square corners the box is disabled and keeps whatever number it last held.
            if (s.rectangle.rounded)
                set_number("矩形圆角角度", gdi::label_to_pixels_x(s.rectangle.corner_width));
            break;
        case OBJ_FILLED_RECT:
            set_colour("渐变矩形颜色1", s.filled_rect.colours[0]);
            // The mode doubles as the combo index, and item 0 stands for no gradient. In that case
            // the second colour is disabled and not rewritten.
            if (s.filled_rect.mode != GRADIENT_NONE) {
                set_enabled("渐变矩形颜色2", true);
                set_colour("渐变矩形颜色2", s.filled_rect.colours[1]);
                set_item("渐变方向组合框", s.filled_rect.mode);
            } else {
                set_enabled("渐变矩形颜色2", false);
                set_item("渐变方向组合框", 0);
            }
            break;
        case OBJ_CURVE:
            load_pen("曲线笔类型组合框", "曲线边框粗细", s.curve.pen_style, s.curve.width);
            set_colour("曲线颜色", s.curve.colour);
            set_number("曲线粗糙值", s.curve.roughness);
            break;
        case OBJ_PARAGRAPH: load_paragraph(s.paragraph); break;
        case OBJ_DATA_SOURCE: load_source_kind(s.data_source.kind); break;
        case OBJ_PICTURE: load_picture(s.picture); break;
        case OBJ_TEXT: load_text(s); break;
        case OBJ_BARCODE: load_linear_barcode(s.barcode); break;
        case OBJ_2D_BARCODE:
            load_2d_barcode(s.barcode_2d);
            load_content_section(ContentMember::barcode_2d, s);
            break;
        default: break;
        }
    }
    // Outside the branches, so a locked line updates these too. The differences keep their sign,
    // and so the line's direction: x1 = 1000 and x2 = 250 give -7.5 mm.
    if (s.kind == OBJ_LINE) {
        g_line_dx_mm = static_cast<float>(text::round_as_typed((double(r.x2) - double(r.x1)) / 100.0, 2));
        g_line_dy_mm = static_cast<float>(text::round_as_typed((double(r.y2) - double(r.y1)) / 100.0, 2));
    }
}

} // namespace kv::panels
