// Before a new object is drawn: the tool's page back to its defaults, then the tool's
// template record filled from the page.
#include "panels/content_page.h"
#include "panels/linear_page.h"
#include "panels/numbers.h"
#include "panels/page_2d.h"
#include "panels/panel_state.h"
#include "panels/property_panel.h"
#include "panels/widgets.h"
#include "designer/designer_state.h"
#include "designer/panel_defaults.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/profile/profile.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/ui_state.h"
#include "render/env.h"
#include "render/style.h"
#include "render/ui_text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include <cmath>
#include <limits>

namespace kv::panels {

namespace {

// Marks "no colour". The top byte is set, so it cannot equal a plain 24-bit colour such as 0
// (black) or 0xFFFFFF (white), and as an int32_t it is negative.
constexpr int32_t kNone = static_cast<int32_t>(0xFF000000u);

std::string join(const char* a, const char* b) { return std::string(a) + b; }

// This and the four setters below look the control up by its object name and quietly do nothing
// when ctl gives none, so a misspelt name shows up only as a control that keeps its old value.
void set_text(const std::string& name, const char* text)
{
    if (auto* b = ctl<QLineEdit>(name.c_str()))
        b->setText(QString::fromUtf8(text));
}
void set_colour(const std::string& name, int32_t c)
{
    if (auto* p = ctl<ColourButton>(name.c_str()))
        p->set_colour(c);
}
void set_checked(const std::string& name, bool on)
{
    if (auto* b = ctl<QAbstractButton>(name.c_str()))
        b->setChecked(on);
}
void set_enabled(const std::string& name, bool on)
{
    if (auto* w = ctl<QWidget>(name.c_str()))
        w->setEnabled(on);
}
void set_item(const std::string& name, int index)
{
    if (auto* c = ctl<QComboBox>(name.c_str()))
        c->setCurrentIndex(index);
}

// The item number depends on the interface language: with language 1 or 2 the default sits at item
// 8, with others at the number passed in. The paragraph page passes 34.
int default_font_size_item(int index)
{
    const int language = text::ui_language();
    return language == 1 || language == 2 ? 8 : index;
}

// Resets the six controls that ellipse, diamond, polygon and rectangle pages share; the object
// names differ only in the prefix. Enabled states are set outright, whatever the page held before:
// the width field is open for pen item 0, the hatch colour closed for hatch item 0.
void reset_six(const char* prefix)
{
    set_item(join(prefix, "笔类型组合框"), 0);
    set_text(join(prefix, "边框粗细"), "1");
    set_enabled(join(prefix, "边框粗细"), true);
    set_colour(join(prefix, "边框颜色"), 0);
    set_colour(join(prefix, "底色选择器"), kNone);
    set_item(join(prefix, "底纹组合框"), 0);
    set_colour(join(prefix, "底纹颜色选择器"), 0);
    set_enabled(join(prefix, "底纹颜色选择器"), false);
}

QAction* action(const char* prefix, int i) { return ctl<QAction>((std::string(prefix) + std::to_string(i)).c_str()); }

// ---------------------------------------------------------------------------------------------
// Reading (the same conversions as the apply methods)

int32_t item_value(const std::string& name)
{
    auto* c = ctl<QComboBox>(name.c_str());
    // The result is the data stored with the item, not its position. A missing combo box or an
    // empty selection gives -1, so callers must be ready for a value that is no style.
    return c == nullptr || c->currentIndex() < 0 ? -1 : c->currentData().toInt();
}
// A missing field counts as 0 and the floor is applied last: with floor 0 an entry of -3 comes
// back as 0, with floor 1 an entry of 0 comes back as 1.
int32_t number(const std::string& name, int32_t floor)
{
    auto* b = ctl<QLineEdit>(name.c_str());
    return std::max(floor, truncate_to_int(b == nullptr ? 0.0 : read_number(b->text().toStdString())));
}
// A missing button reads as 0, which is black and not kNone.
int32_t colour(const std::string& name)
{
    auto* p = ctl<ColourButton>(name.c_str());
    return p == nullptr ? 0 : p->colour();
}
bool checked(const std::string& name)
{
    auto* b = ctl<QAbstractButton>(name.c_str());
    return b != nullptr && b->isChecked();
}
bool pressed(QAction* a) { return a != nullptr && a->isChecked(); }

// A template because the ellipse, rectangle and polygon records are separate types that happen to
// share these field names. Names and conversions must stay in step with reset_six, which fills the
// same controls.
template <typename R>
void read_six(R& r, const char* prefix)
{
    r.pen_style = item_value(join(prefix, "笔类型组合框"));
    r.width = number(join(prefix, "边框粗细"), 0);
    r.border_colour = colour(join(prefix, "边框颜色"));
    r.fill_colour = colour(join(prefix, "底色选择器"));
    r.hatch_style = item_value(join(prefix, "底纹组合框"));
    r.hatch_colour = colour(join(prefix, "底纹颜色选择器"));
}

// Puts the new object's pen and brush on the back buffer. A null fill means the kind has no inside
// (line, curve); with a fill given, hatch and hatch_colour are read too and must not be null. The
// pointers are used only during the call.
void preview_style(int pen_style, int width, int32_t pen_colour, const int32_t* fill, const int32_t* hatch,
                   const int32_t* hatch_colour)
{
    gdi::Canvas* back = render::g_view.back_buffer;
    if (back == nullptr)
        return;
    render::CanvasStyle s;
    s.pen_style = pen_style;
    s.pen_colour = pen_colour;
    // Only a solid pen takes the width, scaled by the zoom and cut to whole pixels: width 3 at
    // zoom 1.5 is 4.5, so 4. Other pens keep the width a fresh CanvasStyle has.
    if (pen_style == PEN_SOLID)
        s.pen_width = static_cast<int>(std::trunc(width * g_zoom));
    if (fill != nullptr) {
        // Without a hatch the fill itself is the brush: style 1 when there is a colour, 0 when it
        // is kNone.
        if (*hatch == HATCH_NONE) {
            s.brush_style = *fill != kNone ? 1 : 0;
            s.brush_colour = *fill;
        } else {
            // With a hatch the brush colour is that of the hatch lines, and the fill moves to the
            // background colour behind them.
            s.brush_style = *hatch;
            s.brush_colour = *hatch_colour;
            s.text_back = *fill;
        }
    }
    render::apply_canvas_style(*back, s);
}

} // namespace

// Touches only the controls of the given kind; a kind without a case leaves the panel as it is.
void reset_property_panel(int kind)
{
    // Lives until the function returns, so it spans every control change below, including those
    // made by the reset functions of other pages.
    const ui::UpdatingControls guard;
    switch (kind) {
    case OBJ_LINE:
        set_item("直线笔类型组合框", 0);
        set_text("直线边框粗细", "1");
        set_enabled("直线边框粗细", true);
        set_colour("直线颜色", 0);
        set_checked("直线首箭头", false);
        set_checked("直线尾箭头", false);
        set_text("直线箭头大小", "1");
        break;
    case OBJ_ELLIPSE: reset_six("圆形"); break;
    case OBJ_DIAMOND: reset_six("菱形"); break;
    case OBJ_POLYGON: reset_six("多边形"); break;
    case OBJ_RECTANGLE:
        reset_six("矩形");
        // The angle field is filled with 10 but closed. As long as the box stays unchecked,
        // build_new_object_record stores a corner of 0 and ignores that 10.
        set_checked("矩形圆角选择框", false);
        set_text("矩形圆角角度", "10");
        set_enabled("矩形圆角角度", false);
        break;
    case OBJ_FILLED_RECT:
        set_colour("渐变矩形颜色1", 0);
        // White waits here in a closed field. When the direction read back is GRADIENT_NONE,
        // build_new_object_record puts the first colour in its place.
        set_colour("渐变矩形颜色2", 0xFFFFFF);
        set_enabled("渐变矩形颜色2", false);
        set_item("渐变方向组合框", 0);
        break;
    case OBJ_CURVE:
        set_item("曲线笔类型组合框", 0);
        set_text("曲线边框粗细", "1");
        set_enabled("曲线边框粗细", true);
        set_colour("曲线颜色", 0);
        set_text("曲线粗糙值", "4");
        break;
    case OBJ_PARAGRAPH: {
        if (auto* c = ctl<QComboBox>("字体组合框")) {
            // The combo box may list the face under another name, so the interface's name for it
            // is tried first and the resolved face second. If neither is listed, the selection
            // stays as it was.
            const QString face = QString::fromStdString(render::ui_font_face("宋体"));
            int i = c->findText(face, Qt::MatchStartsWith);
            if (i < 0)
                i = c->findText(QString::fromStdString(gdi::resolve_face(face.toStdString())), Qt::MatchStartsWith);
            if (i >= 0)
                c->setCurrentIndex(i);
        }
        for (int i = 0; i < 3; ++i) {
            // The three style buttons all go up, while of the three alignment buttons only number
            // 0 goes down; build_new_object_record reads that as text_align 0.
            if (QAction* a = action("字型工具条_", i))
                a->setChecked(false);
            if (QAction* a = action("字对齐工具条_", i))
                a->setChecked(i == 0);
        }
        set_colour("字颜色", 0);
        set_colour("字背景色", kNone);
        set_item("字号组合框", default_font_size_item(34));
        if (auto* e = ctl<QTextEdit>("文字编辑框")) {
            // The old value is kept and put back instead of a plain 0, so a caller that had
            // already set the flag finds it unchanged. Font, alignment, palette and text must all
            // change before the restore; a return in between would leave the flag at 1.
            const int kept = g_suppress_editor_growth;
            g_suppress_editor_growth = 1;
            QFont f(QString::fromStdString(gdi::resolve_face("宋体")));
            f.setPointSize(9);
            e->setFont(f);
            set_editor_alignment(e, Qt::AlignLeft);
            QPalette pal = e->palette();
            pal.setColor(QPalette::Text, Qt::black);
            e->setPalette(pal);
            e->clear();
            g_suppress_editor_growth = kept;
        }
        set_checked("段落_右排列选择框", false);
        reset_content_section(ContentMember::paragraph);
        break;
    }
    case OBJ_PICTURE: {
        set_checked("图片透明色选择框", false);
        set_enabled("图片透明色器", false);
        const std::string ini = shell_program_folder() + "/Ksystem.ini";
        // Only the value "0" means embed, and a missing entry falls back to "0". Any other value
        // selects the link button.
        const bool embed = profile::read_profile_string(ini, "Pic", "read", "0") == "0";
        set_checked(embed ? "图片嵌入单选框" : "图片链接单选框", true);
        set_enabled("图片更换按钮", true);
        set_text("图片路径", "");
        set_checked("图片锁定比例选择框", false);
        break;
    }
    case OBJ_DATA_SOURCE: set_checked("数据源1_文本单选框", true); break;
    case OBJ_BARCODE:
        reset_linear_page();
        reset_content_section(ContentMember::linear);
        break;
    case OBJ_2D_BARCODE:
        reset_2d_page();
        reset_content_section(ContentMember::barcode_2d);
        break;
    case OBJ_TEXT:
        reset_content_section(ContentMember::text);
        set_text("高级字间距框", "0");
        for (const char* r : {"高级文字90单选框", "高级文字180单选框", "高级文字270单选框"})
            set_checked(r, false);
        // Qt does not let the checked button of an exclusive group be unchecked directly. In such
        // a group it is this line that releases a checked 90, 180 or 270 button, so it has to stay
        // even though the loop above clears them.
        set_checked("高级文字0单选框", true);
        // Each entry is the common stem of two names, a check box and the button next to it. The
        // button is closed together with clearing its box.
        for (const char* pair : {"高级文字_是否附加字符", "高级文字_是否分段效果"}) {
            set_checked(join(pair, "选择框"), false);
            set_enabled(join(pair, "按钮"), false);
        }
        set_checked("高级文字_彩码选择框", false);
        set_enabled("高级文字_彩码设置按钮", false);
        set_checked("高级文字_右排列选择框", false);
        set_checked("高级文字_图片方式选择框", false);
        for (int i = 0; i < 4; ++i)
            if (QAction* a = action("高级文字对齐工具条_", i))
                a->setChecked(i == 0);
        break;
    default: break;
    }
}

// Stores a whole record in the designer's template for the kind, taking whatever the page shows at
// that moment, so reset_property_panel must come first if defaults are wanted. Most cases also set
// the back buffer's style. Kinds handled here give 1; pictures and the default case pass on what
// build_default_record returns.
int build_new_object_record(int kind)
{
    switch (kind) {
    case OBJ_LINE: {
        LineProps r;
        r.pen_style = item_value("直线笔类型组合框");
        r.width = number("直线边框粗细", 0);
        r.colour = colour("直线颜色");
        r.head_arrow = checked("直线首箭头");
        r.tail_arrow = checked("直线尾箭头");
        r.arrow_size = number("直线箭头大小", 0);
        designer::g_default_line_style = r;
        preview_style(r.pen_style, r.width, r.colour, nullptr, nullptr, nullptr);
        return 1;
    }
    case OBJ_ELLIPSE:
    case OBJ_DIAMOND:
    case OBJ_RECTANGLE: {
        // Read for all three kinds, the rectangle too, because the preview at the end of the case
        // works from this record. The rectangle then reads the same controls again into its own
        // type.
        EllipseProps six;
        read_six(six, kind == OBJ_ELLIPSE ? "圆形" : kind == OBJ_DIAMOND ? "菱形" : "矩形");
        if (kind == OBJ_ELLIPSE)
            designer::g_default_ellipse_style = six;
        else if (kind == OBJ_DIAMOND)
            designer::g_default_diamond_style = six;
        else {
            RectangleProps r;
            read_six(r, "矩形");
            r.rounded = checked("矩形圆角选择框");
            // The angle field counts pixels and the record holds label units. The horizontal
            // conversion serves both sizes, so corner width and height are equal. Without rounding
            // both are 0, whatever the field says.
            const int32_t corner = r.rounded ? gdi::pixels_to_label_x(number("矩形圆角角度", 0)) : 0;
            r.corner_width = r.corner_height = corner;
            designer::g_default_rect_style = r;
        }
        preview_style(six.pen_style, six.width, six.border_colour, &six.fill_colour, &six.hatch_style,
                      &six.hatch_colour);
        return 1;
    }
    case OBJ_FILLED_RECT: {
        FilledRectProps r;
        r.colours[0] = colour("渐变矩形颜色1");
        r.colours[1] = colour("渐变矩形颜色2");
        r.mode = item_value("渐变方向组合框");
        // Without a gradient both ends get the first colour, so the record does not carry the
        // colour of the closed second field.
        if (r.mode == GRADIENT_NONE)
            r.colours[1] = r.colours[0];
        designer::g_default_gradient_style = r;
        // This kind has no pen or hatch to preview, so the back buffer gets an empty style.
        // Otherwise it would keep the pen and brush of an earlier tool.
        if (render::g_view.back_buffer != nullptr)
            render::apply_canvas_style(*render::g_view.back_buffer, {});
        return 1;
    }
    case OBJ_CURVE: {
        CurveProps r;
        r.pen_style = item_value("曲线笔类型组合框");
        r.width = number("曲线边框粗细", 0);
        r.colour = colour("曲线颜色");
        // The floor is 1 here, unlike the widths: an empty or zero entry is stored as 1.
        r.roughness = number("曲线粗糙值", 1);
        designer::g_curve_points = r;
        preview_style(r.pen_style, r.width, r.colour, nullptr, nullptr, nullptr);
        return 1;
    }
    case OBJ_POLYGON: {
        PolygonProps r;
        read_six(r, "多边形");
        designer::g_polygon_points = r;
        preview_style(r.pen_style, r.width, r.border_colour, &r.fill_colour, &r.hatch_style, &r.hatch_colour);
        return 1;
    }
    case OBJ_PARAGRAPH: {
        ParagraphProps p;
        p.lines.clear();
        // Falls through to 2 when neither of the first two buttons is down, so no button down also
        // counts as 2.
        p.text_align = pressed(action("字对齐工具条_", 0)) ? 0 : pressed(action("字对齐工具条_", 1)) ? 1 : 2;
        p.text_colour = colour("字颜色");
        p.back_colour = colour("字背景色");
        // With no face selected the record keeps the face a new ParagraphProps starts with.
        if (auto* c = ctl<QComboBox>("字体组合框"); c != nullptr && c->currentIndex() >= 0)
            p.font.face = c->currentText().toStdString();
        const int32_t size = item_value("字号组合框");
        // No selected item reads as -1 and lands on 9, as does 0.
        p.font.size = size > 0 ? size : 9;
        p.font.escapement = 0;
        p.font.bold = pressed(action("字型工具条_", 0));
        p.font.italic = pressed(action("字型工具条_", 1));
        p.font.underline = pressed(action("字型工具条_", 2));
        if (auto* e = ctl<QTextEdit>("文字编辑框")) {
            QFont f(QString::fromStdString(gdi::resolve_face(p.font.face)));
            f.setBold(p.font.bold);
            f.setItalic(p.font.italic);
            f.setUnderline(p.font.underline);
            // The editor shows the text one point larger than the record stores: size 9 is shown
            // at 10. The stored size is not affected.
            f.setPointSize(std::max(1, p.font.size + 1));
            e->setFont(f);
        }
        p.content_mode = CONTENT_FIXED;
        p.right_to_left = checked("段落_右排列选择框");
        designer::g_default_paragraph_style = p;
        if (render::g_view.back_buffer != nullptr)
            render::apply_canvas_style(*render::g_view.back_buffer, {});
        return 1;
    }
    case OBJ_TEXT: {
        // Starts from the designer's text template; only the three fields below come from the
        // page, and the rest keeps the template's values.
        TextProps t = designer::start_text_template();
        // The lowest int32_t as floor means no floor at all, so negative spacing, which pulls
        // characters together, gets through.
        t.char_spacing = number("高级字间距框", std::numeric_limits<int32_t>::min());
        t.right_to_left = checked("高级文字_右排列选择框");
        t.print_as_picture = checked("高级文字_图片方式选择框");
        designer::g_default_text_style = t;
        if (render::g_view.back_buffer != nullptr)
            render::apply_canvas_style(*render::g_view.back_buffer, {});
        return 1;
    }
    // Nothing is read from the panel for a table; the call just reports success.
    case OBJ_TABLE: return 1;
    case OBJ_BARCODE:
        build_linear_record();
        if (render::g_view.back_buffer != nullptr)
            render::apply_canvas_style(*render::g_view.back_buffer, {});
        return 1;
    case OBJ_2D_BARCODE:
        build_2d_record();
        if (render::g_view.back_buffer != nullptr)
            render::apply_canvas_style(*render::g_view.back_buffer, {});
        return 1;
    case OBJ_PICTURE: {
        // New pictures are embedded or linked as the settings say ([Pic] read).
        const int r = designer::build_default_record(kind);
        // Comes after build_default_record so that the link choice has the last word. Without the
        // link setting, the source stays as that call left it.
        if (panel_services().picture_link_setting())
            designer::g_default_picture_style.source = PIC_LINKED;
        return r;
    }
    default:
        // Pages still to come keep their start values.
        return designer::build_default_record(kind);
    }
}

} // namespace kv::panels
