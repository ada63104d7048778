/*
 * Applies the property controls to the current object and keeps a paragraph's stored lines, its
 * in-place editor and the tool bars in agreement. A shape apply fills a copy of the record from
 * named controls and stores it only if it differs. Paragraph text runs from the editor through
 * optional segmenting and wrap_editor_text into the stored lines; drawn_line_lengths repeats that
 * cut for the editor's layout, so that its lines break where the drawing's do. Both measure on one
 * shared canvas and put its font back afterwards. Editor font, text and width have to be set
 * before its lines are cut again.
 */
#include "panels/property_panel.h"

#include "platform/text/shell_services.h"
#include "vardata/text_eval.h"

#include "panels/numbers.h"
#include "panels/panel_state.h"
#include "panels/position_boxes.h"
#include "panels/widgets.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/given_lines_layout.h"
#include "platform/ui/ui_state.h"
#include "render/paragraph_draw.h"
#include "render/style.h"
#include "render/text_chars.h"
#include "render/text_draw.h"
#include "render/env.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace kv::panels {

PropertyPanel g_property_panel;

// Numbers and named sizes overlap, for instance "36" and "小初", so a size alone does not identify
// one row.
const std::array<FontSizeItem, 38> FONT_SIZE_ITEMS = {{
    {"1", 1},    {"2", 2},    {"3", 3},    {"4", 4},    {"5", 5},    {"6", 6},    {"7", 7},    {"8", 8},
    {"9", 9},    {"10", 10},  {"11", 11},  {"12", 12},  {"14", 14},  {"16", 16},  {"18", 18},  {"20", 20},
    {"22", 22},  {"24", 24},  {"26", 26},  {"28", 28},  {"36", 36},  {"48", 48},  {"72", 72},  {"初号", 42},
    {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18}, {"三号", 16}, {"小三", 15}, {"四号", 14},
    {"小四", 12}, {"五号", 11}, {"小五", 9},  {"六号", 8},  {"小六", 7},  {"七号", 5},
}};

const std::array<int32_t, 9> DEFAULT_MULTICOLOR_COLOURS = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000, 0x808000,
                                                           0xFF0090, 0x0080FF, 0x008000, 0x000080};

const std::array<CodeItem, 6> PEN_STYLE_ITEMS = {{
    {PEN_SOLID, "直线"}, {PEN_DASH, "划线"}, {PEN_DOT, "点线"},
    {PEN_DASH_DOT, "点划线"}, {PEN_DASH_DOT_DOT, "双点划线"}, {PEN_INSIDE_FRAME, "内直线"},
}};

// The codes have gaps, so a row number is not a code: code 10 stands in row 7. hatch_combo_index
// does the conversion.
const std::array<CodeItem, 21> HATCH_ITEMS = {{
    {1, "无底纹"},   {2, "右斜线"},   {3, "直交叉线"}, {4, "斜交叉线"}, {5, "左斜线"},   {6, "横线"},
    {7, "竖线"},     {10, "色点"},    {37, "纸屑"},    {39, "波浪线"},  {40, "对角砖形"}, {41, "横向砖形"},
    {42, "纺织物"},  {43, "方格呢"},  {44, "草皮"},    {45, "虚格线"},  {46, "点式菱形"}, {47, "瓦形"},
    {49, "球体"},    {53, "棋盘"},    {55, "实心菱形"},
}};

const std::array<CodeItem, 9> GRADIENT_ITEMS = {{
    {0, "不渐变"}, {1, "从上到下"}, {2, "从左到右"}, {3, "从左上到右下"}, {4, "从右上到左下"},
    {5, "从下到上"}, {6, "从右到左"}, {7, "从右下到左上"}, {8, "从左下到右上"},
}};

// Row 0 is the answer both for its own code and for a code not in the table, which is why the
// search starts at row 1. Code 37 gives row 8.
int hatch_combo_index(int32_t code)
{
    for (std::size_t i = 1; i < HATCH_ITEMS.size(); ++i)
        if (HATCH_ITEMS[i].code == code)
            return static_cast<int>(i);
    return 0;
}

// Swaps width and height about the unchanged centre. For (0, 0) to (400, 100), a is -150, which
// gives (150, -150) to (250, 250): 100 wide, 400 high, centre still (200, 50). A second call turns
// it back.
void rotate_extent_90(float& x1, float& y1, float& x2, float& y2)
{
    const float a = static_cast<float>(((double(y2) - double(y1)) - (double(x2) - double(x1))) / 2.0);
    x1 = static_cast<float>(double(x1) - a);
    y1 = static_cast<float>(double(y1) + a);
    x2 = static_cast<float>(double(x2) + a);
    y2 = static_cast<float>(double(y2) - a);
}

void PropertyPanel::rotate_rect_90(float& x1, float& y1, float& x2, float& y2) { rotate_extent_90(x1, y1, x2, y2); }

// The result is a length in bytes, used to cut UTF-8 text directly.
std::size_t chars_fitting_width(std::string_view text, int cells) { return render::fit_prefix_length(text, cells); }

// ---------------------------------------------------------------------------------------------
// Reading the controls

namespace {

// Gives -1 for a missing combo box and for one with nothing chosen.
int32_t item_value(const char* combo_name)
{
    auto* c = ctl<QComboBox>(combo_name);
    if (c == nullptr || c->currentIndex() < 0)
        return -1;
    return c->currentData().toInt();
}

double number_of(const char* box_name)
{
    auto* b = ctl<QLineEdit>(box_name);
    return b == nullptr ? 0.0 : read_number(b->text().toStdString());
}

// Whole-number boxes; a width, a roughness or a corner below its floor is never stored.
int32_t whole_number_of(const char* box_name, int32_t floor)
{
    // A missing box reads as 0 and so yields the floor, as does a typed -3 with a floor of 0.
    return std::max(floor, truncate_to_int(number_of(box_name)));
}

int32_t colour_of(const char* picker_name)
{
    auto* p = ctl<ColourButton>(picker_name);
    return p == nullptr ? 0 : p->colour();
}

bool checked(const char* name)
{
    if (auto* b = ctl<QAbstractButton>(name))
        return b->isChecked();
    return false;
}

std::string page_name(const char* prefix, const char* suffix) { return std::string(prefix) + suffix; }

// The values that the ellipse, diamond, polygon and rectangle pages have in common.
struct SixStyle {
    int32_t pen_style, width, border, fill, hatch, hatch_colour;
};

// Those pages name their controls alike apart from the prefix: "圆形" and "边框粗细" make "圆形边框粗细". A
// renamed control is not reported; its value falls back to the missing-control default.
SixStyle read_six(const char* prefix)
{
    SixStyle s;
    s.pen_style = item_value(page_name(prefix, "笔类型组合框").c_str());
    s.width = whole_number_of(page_name(prefix, "边框粗细").c_str(), 0);
    s.border = colour_of(page_name(prefix, "边框颜色").c_str());
    s.fill = colour_of(page_name(prefix, "底色选择器").c_str());
    s.hatch = item_value(page_name(prefix, "底纹组合框").c_str());
    s.hatch_colour = colour_of(page_name(prefix, "底纹颜色选择器").c_str());
    return s;
}

// Works for a record that has these six field names. Its other fields, such as the rectangle's
// corners, keep what the copy held.
template <typename R>
void take_six(R& r, const SixStyle& s)
{
    r.pen_style = s.pen_style;
    r.width = s.width;
    r.border_colour = s.border;
    r.fill_colour = s.fill;
    r.hatch_style = s.hatch;
    r.hatch_colour = s.hatch_colour;
}

// Steps 2 to 8 of every shape apply: the record is built from a copy, replaces the slot
// in one step, and an unchanged record is no change (no redraw, no undo step).
template <typename R, typename Build>
void apply_slot(R ShapeRecord::*slot, Build build)
{
    LabelObject* o = editable_current_object();
    if (o == nullptr)
        return;
    // The build step gets the copied record and the copied shape, the latter because smoothing a
    // curve may change the corners as well.
    ShapeRecord shape = o->shape;
    R record = shape.*slot;
    build(record, shape);
    // Only the slot and the corners are compared and stored. A build step that wrote to any other
    // field of the shape would see that change lost.
    const bool changed = !(record == o->shape.*slot) || !(shape.corners == o->shape.corners);
    if (!changed) {
        panel_services().focus_main_canvas();
        return;
    }
    o->shape.corners = shape.corners;
    o->shape.*slot = record;
    finish_change();
}

} // namespace

void PropertyPanel::apply_line_properties()
{
    apply_slot(&ShapeRecord::line, [](LineProps& r, ShapeRecord&) {
        r.pen_style = item_value("直线笔类型组合框");
        r.width = whole_number_of("直线边框粗细", 0);
        r.colour = colour_of("直线颜色");
        r.head_arrow = checked("直线首箭头");
        r.tail_arrow = checked("直线尾箭头");
        r.arrow_size = whole_number_of("直线箭头大小", 0);
    });
}

void PropertyPanel::apply_ellipse_properties()
{
    apply_slot(&ShapeRecord::ellipse, [](EllipseProps& r, ShapeRecord&) { take_six(r, read_six("圆形")); });
}

void PropertyPanel::apply_diamond_properties()
{
    apply_slot(&ShapeRecord::diamond, [](DiamondProps& r, ShapeRecord&) { take_six(r, read_six("菱形")); });
}

void PropertyPanel::apply_polygon_properties()
{
    apply_slot(&ShapeRecord::polygon, [](PolygonProps& r, ShapeRecord&) { take_six(r, read_six("多边形")); });
}

void PropertyPanel::apply_rectangle_properties()
{
    apply_slot(&ShapeRecord::rectangle, [](RectangleProps& r, ShapeRecord&) {
        take_six(r, read_six("矩形"));
        r.rounded = checked("矩形圆角选择框");
        // The box counts pixels, the record label units. Without rounding the corner is stored as
        // 0 whatever the box says, so a leftover number there does not count as a change.
        int32_t corner = gdi::pixels_to_label_x(whole_number_of("矩形圆角角度", 0));
        if (!r.rounded)
            corner = 0;
        r.corner_width = r.corner_height = corner;
    });
}

void PropertyPanel::apply_gradient_properties()
{
    apply_slot(&ShapeRecord::filled_rect, [](FilledRectProps& r, ShapeRecord&) {
        r.colours[0] = colour_of("渐变矩形颜色1");
        r.colours[1] = colour_of("渐变矩形颜色2");
        r.mode = item_value("渐变方向组合框");
        // Without a gradient the second colour follows the first, and the second picker has no
        // effect on the record.
        if (r.mode == GRADIENT_NONE)
            r.colours[1] = r.colours[0];
    });
}

void PropertyPanel::apply_curve_properties()
{
    apply_slot(&ShapeRecord::curve, [](CurveProps& r, ShapeRecord& shape) {
        r.pen_style = item_value("曲线笔类型组合框");
        r.width = whole_number_of("曲线边框粗细", 0);
        r.colour = colour_of("曲线颜色");
        // Roughness divides the smoothing passes: never below 1.
        const int32_t roughness = whole_number_of("曲线粗糙值", 1);
        // Smoothing runs only when the roughness differs from the stored one; otherwise applying a
        // new colour would smooth the already smoothed points again.
        if (std::fabs(double(roughness) - double(r.roughness)) > 1e-7) {
            // The corners go through local copies and return to the copied shape, from where
            // apply_slot stores them together with the points.
            PointF first = shape.corners[0], second = shape.corners[1];
            designer::g_canvas.smooth_point_list(r.points, roughness, &first, &second);
            shape.corners = {first, second};
        }
        r.roughness = roughness;
    });
}

// ---------------------------------------------------------------------------------------------
// Paragraph and text style

namespace {

// Buttons 0, 1 and 2 are bold, italic and underline.
QAction* style_button(int i) { return ctl<QAction>(("字型工具条_" + std::to_string(i)).c_str()); }
QAction* align_button(int i) { return ctl<QAction>(("字对齐工具条_" + std::to_string(i)).c_str()); }
bool pressed(QAction* a) { return a != nullptr && a->isChecked(); }

// The third button is not asked: 2, right-aligned, is the answer whenever neither of the first two
// is down, a missing tool bar included.
int toolbar_alignment()
{
    if (pressed(align_button(0)))
        return 0;
    if (pressed(align_button(1)))
        return 1;
    return 2;
}

QTextEdit* editor() { return ctl<QTextEdit>("文字编辑框"); }

// The present face stays when nothing is chosen or the chosen text is empty.
std::string chosen_face(const std::string& current)
{
    auto* c = ctl<QComboBox>("字体组合框");
    if (c == nullptr || c->currentIndex() < 0)
        return current;
    const std::string face = c->currentText().toStdString();
    return face.empty() ? current : face;
}

int32_t chosen_size(int32_t current)
{
    const int32_t v = item_value("字号组合框");
    return v > 0 ? v : current;  // a size is always above 0
}

} // namespace

// Qt separates lines with LF, the stored text with CR LF, which is the break wrap_editor_text
// looks for. set_editor_text converts the other way.
std::string editor_text()
{
    QTextEdit* e = editor();
    if (e == nullptr)
        return {};
    QString t = e->toPlainText();
    t.replace("\n", "\r\n");
    return t.toStdString();
}

// Set as the document's default option, so it holds for the whole text and not just the block with
// the cursor.
void set_editor_alignment(QTextEdit* e, Qt::Alignment alignment)
{
    QTextOption option = e->document()->defaultTextOption();
    option.setAlignment(alignment);
    e->document()->setDefaultTextOption(option);
}

void set_editor_text(const std::string& text)
{
    QTextEdit* e = editor();
    if (e == nullptr)
        return;
    QString t = QString::fromStdString(text);
    t.replace("\r\n", "\n");
    // An equal text is not set again, since setPlainText would reset the cursor and the editor's
    // undo history.
    if (e->toPlainText() != t)
        e->setPlainText(t);
}

namespace {

// A refused change leaves the tool bars showing the object as it is.
void show_style_of(const LabelObject& o)
{
    const ui::UpdatingControls guard;
    const bool text = o.shape.kind == OBJ_TEXT;
    const FontProps& f = text ? o.shape.text.font : o.shape.paragraph.font;
    const bool flags[] = {f.bold, f.italic, f.underline};
    for (int i = 0; i < 3; ++i)
        if (QAction* a = style_button(i))
            a->setChecked(flags[i]);
    // Alignment is shown for paragraphs only; a text object leaves those buttons alone. Values
    // other than 0 and 1 show as right-aligned, matching toolbar_alignment.
    if (!text) {
        const int align = o.shape.paragraph.text_align == 0 ? 0 : o.shape.paragraph.text_align == 1 ? 1 : 2;
        for (int i = 0; i < 3; ++i)
            if (QAction* a = align_button(i))
                a->setChecked(i == align);
    }
}

} // namespace

// A text object is changed on a copy and stored once. A paragraph is written in stages, because
// its lines depend on the editor's text and font, and is compared with its former state at the
// end.
void PropertyPanel::apply_text_style()
{
    LabelObject* o = editable_current_object();
    if (o == nullptr) {
        // For a password-locked object the buttons just pressed are set back to its real style.
        if (const LabelObject* locked = current_object(); locked != nullptr && password_locked(*locked))
            show_style_of(*locked);
        return;
    }
    if (o->shape.kind == OBJ_TEXT) {
        // The style tool bar also sets a text object's face, size and style.
        TextProps t = o->shape.text;
        t.font.face = chosen_face(t.font.face);
        const int32_t size = chosen_size(t.font.size);
        // The whole-number size and the float size change together, and only for a newly chosen
        // size, so pressing bold does not drop a fraction held in font_size.
        if (size != t.font.size) {
            t.font.size = size;
            t.font_size = static_cast<float>(size);
        }
        t.font.bold = pressed(style_button(0));
        t.font.italic = pressed(style_button(1));
        t.font.underline = pressed(style_button(2));
        if (t == o->shape.text) {
            panel_services().focus_main_canvas();
            return;
        }
        const bool resized = t.font_size != o->shape.text.font_size;
        const bool remeasure = resized || t.font.face != o->shape.text.font.face;
        // Stored before the refresh, which is given only the object's index and so has to find the
        // new values in place.
        o->shape.text = t;
        // A new size sets the box from the font; a new face keeps the box and fits the font to it.
        if (remeasure)
            vardata::refresh_text_object(designer::selected_index(), resized);
        finish_change();
        return;
    }
    // Taken before the first reflow, which already writes text and lines into the object; a later
    // copy would hide that change from the comparison below.
    const ParagraphProps before = o->shape.paragraph;
    reflow_paragraph();
    ParagraphProps p = o->shape.paragraph;
    p.text = editor_text();
    p.text_align = toolbar_alignment();
    if (auto* c = ctl<ColourButton>("字颜色"))
        p.text_colour = c->colour();
    if (auto* c = ctl<ColourButton>("字背景色"))
        p.back_colour = c->colour();
    p.font.face = chosen_face(p.font.face);
    p.font.size = chosen_size(p.font.size);
    p.font.bold = pressed(style_button(0));
    p.font.italic = pressed(style_button(1));
    p.font.underline = pressed(style_button(2));
    o->shape.paragraph = p;
    // Has to stand between storing the record and the second reflow: it gives the editor the new
    // font, and reflow_cells derives the measuring size from the editor's. The lines would
    // otherwise be cut for the old size.
    sync_text_toolbars();
    reflow_paragraph();
    QTextEdit* e = editor();
    // While the editor is open the user goes on typing at the end of the text, and finish_change
    // is not called.
    if (e != nullptr && e->isVisible()) {
        e->setFocus();
        QTextCursor cursor = e->textCursor();
        cursor.movePosition(QTextCursor::End);
        e->setTextCursor(cursor);
        return;
    }
    if (o->shape.paragraph == before) {
        panel_services().focus_main_canvas();
        return;
    }
    finish_change();
}

// ---------------------------------------------------------------------------------------------
// Wrapping

namespace {

// Columns of a line as the reflow counts them: CR and LF one each, ASCII one, others two.
int reflow_columns(std::string_view text)
{
    // The first byte of a character decides: "ab中" followed by CR LF counts 1 + 1 + 2 + 1 + 1 = 6.
    int cols = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += render::char_length_at(text, pos))
        cols += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
    return cols;
}

// Removing TABs takes out the ones put in for separators and the typed ones alike.
void strip(std::string& line, bool remove_tabs)
{
    render::strip_line_breaks(line);
    if (remove_tabs)
        line.erase(std::remove(line.begin(), line.end(), '\t'), line.end());
}

} // namespace

// Cuts the text into lines of at most m columns, moving back to a space where a word would be
// split. When given, `taken` gets one entry a line: its bytes before stripping, line breaks and
// TABs included, so the entries add up to the text's length.
std::vector<std::string> wrap_editor_text(const std::string& text, int m, bool remove_tabs,
                                          std::vector<std::size_t>* taken)
{
    // Keeps the division below from dividing by zero.
    if (m < 1)
        m = 1;
    const std::string_view all = text;
    const int n = reflow_columns(all);
    // Rounded up: 25 columns at 10 a line make 3 passes.
    int r = n / m + (n % m != 0 ? 1 : 0);
    int parts = 1;
    for (std::size_t p = all.find("\r\n"); p != std::string_view::npos; p = all.find("\r\n", p + 2))
        ++parts;
    // Short typed lines need a pass each: "a", "b" and "c" on three lines are 7 columns, one pass
    // at 10 a line, but three parts. An empty text has one part and gives one empty line.
    if (parts > r)
        r = parts;
    std::vector<std::string> lines;
    std::size_t at = 0;
    // One line from the front of what is left.
    const auto pass = [&] {
        const std::string_view s = all.substr(at);
        const std::size_t k = chars_fitting_width(s, m);
        std::string_view line = s.substr(0, k);
        // Goes back only from a line that is exactly full with no space on either side of the cut.
        // With m = 8, "hello world" fills up as "hello wo" and is cut after "hello ", leaving
        // "world" for the next line.
        if (k > 0 && k < s.size() && reflow_columns(line) == m && s[k] != ' ' && line.back() != ' ' &&
            line.find(' ') != std::string_view::npos) {
            // Only a line ending in an ASCII character is moved back; after a two-column character
            // the text may break anywhere.
            const auto last = static_cast<unsigned char>(line.back());
            if (last >= 1 && last <= 127)
                line = s.substr(0, line.rfind(' ') + 1);
        }
        // Advances by the bytes cut, before stripping, so that removed breaks and TABs are not
        // read again.
        at += line.size();
        if (taken != nullptr)
            taken->push_back(line.size());
        std::string kept(line);
        strip(kept, remove_tabs);
        lines.push_back(std::move(kept));
    };
    for (int i = 0; i < r; ++i)
        pass();
    // The count above falls short when word breaks end lines early: the rest is cut
    // alike, so that no typed line break is lost by joining two typed lines into one.
    while (at < all.size() && chars_fitting_width(all.substr(at), m) > 0)
        pass();
    // Reached when the next character does not fit a line at all, for instance a two-column one at
    // m = 1. The rest becomes one line rather than being dropped or looped over for ever.
    if (at < all.size()) {
        std::string rest(all.substr(at));
        if (taken != nullptr)
            taken->push_back(rest.size());
        strip(rest, remove_tabs);
        lines.push_back(std::move(rest));
    }
    return lines;
}

namespace {

// The columns a line of the paragraph holds, as the reflow counts them, with the
// measuring canvas's font at the paragraph's size from the editor's; 0 when "b" has no
// width there.
int reflow_cells(gdi::Canvas& canvas, const LabelObject& o, const QTextEdit* e)
{
    const ParagraphProps& p = o.shape.paragraph;
    const float zoom = g_zoom > 0 ? g_zoom : 1.0f;
    // The editor's point size is the paragraph's times the zoom plus 1, so the 1 is taken off
    // before dividing: size 12 at zoom 1.5 gives 19, and (19 - 1) / 1.5 is 12 again.
    const int editor_size = e != nullptr ? e->font().pointSize() : p.font.size + 1;
    FontProps f = p.font;
    f.size = static_cast<int32_t>(std::lround((editor_size - 1) / double(zoom)));
    render::CanvasStyle style;
    style.font = f;
    // Leaves the measuring font on the canvas; the callers save the former one and put it back.
    render::apply_canvas_style(canvas, style);
    const int w = canvas.text_extent("b").cx;
    if (w == 0)
        return 0;
    const int d = static_cast<int>(std::trunc(double(o.shape.corners[1].x) - double(o.shape.corners[0].x)));
    // A box 4000 units wide with a "b" of 200 holds 20 columns. One narrower than a single "b", or
    // with its corners swapped, still counts as 1, which keeps 0 free to mean failure.
    return std::max(1, d / w);
}

} // namespace

namespace {

// What the reflow cuts into lines: the typed text, segmented with a TAB for each byte of
// the separator when the paragraph is segmented.
std::string reflow_source(const std::string& typed, const ParagraphProps& p)
{
    if (!p.segment_on)
        return typed;
    // An empty separator stands for one space. The TABs keep its room while the lines are cut and
    // are stripped from the stored lines afterwards.
    const std::string separator = p.segment_separator.empty() ? " " : p.segment_separator;
    return render::segment_text(typed, p.segment_rule, std::string(separator.size(), '\t'));
}

// UTF-16 units of UTF-8 bytes.
int utf16_units(std::string_view bytes)
{
    // Continuation bytes add nothing, and a four-byte character is a surrogate pair in UTF-16, so
    // "中" with its three bytes is 1 unit and an emoji of four bytes is 2.
    int units = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Where the drawing cuts a stored line of the current paragraph: its pieces, in order.
class DrawnCut {
public:
    // Uses two fonts in turn: the columns are counted with the reflow's font, then the designer's
    // font is set and stays on the canvas for pieces(). The former font is saved before either, so
    // no other code should change the canvas font during this object's life.
    DrawnCut(gdi::Canvas& canvas, const LabelObject& o) : canvas_(canvas), saved_(canvas.font())
    {
        m_ = reflow_cells(canvas, o, editor());
        render::CanvasStyle style;
        style.font = render::designer_font(o.shape.paragraph.font, g_zoom);
        render::apply_canvas_style(canvas, style);
        b_width_ = canvas.text_extent("b").cx;
        width_ = render::designer_wrap_width(o.shape);
    }
    ~DrawnCut() { canvas_.set_font(saved_); }
    // A copy would put the saved font back a second time.
    DrawnCut(const DrawnCut&) = delete;
    DrawnCut& operator=(const DrawnCut&) = delete;
    int cells() const { return m_; }
    // Adds to `out` without emptying it; drawn_line_lengths collects several lines that way.
    void pieces(const std::string& line, std::vector<std::string>& out)
    {
        render::designer_line_pieces(canvas_, line, width_, b_width_, out);
    }

private:
    gdi::Canvas& canvas_;
    const gdi::Font saved_;
    int m_ = 0;
    double b_width_ = 0;
    double width_ = 0;
};

// The drawn lines of a segmented paragraph's whole text, by block: the reflow cuts the
// text with a TAB for each separator byte, so that where a block's lines end follows from
// the text before it too. Each line's length counts the block's own characters, a typed
// TAB included (the stored line leaves it out).
std::vector<std::vector<int>> segmented_line_lengths(const QTextDocument& doc, const ParagraphProps& p, DrawnCut& cut)
{
    // Joins the blocks with CR LF as editor_text does, segments and wraps that text as
    // reflow_paragraph does, then walks the typed bytes again to find which block and which drawn
    // piece they belong to.
    std::vector<std::vector<int>> by_block;
    std::string typed;
    std::vector<std::size_t> block_ends;  // in `typed`, before its CR LF
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            typed += "\r\n";
        typed += b.text().toStdString();
        block_ends.push_back(typed.size());
    }
    by_block.resize(block_ends.size());
    const std::string s = reflow_source(typed, p);
    std::vector<std::size_t> taken;
    const std::vector<std::string> lines = wrap_editor_text(s, cut.cells(), true, &taken);
    // `s` is `typed` with TABs put in: each typed byte is matched in order, the others are
    // the separators' TABs.
    std::size_t at_s = 0, at_typed = 0, block = 0;
    std::vector<std::string> pieces;
    for (std::size_t k = 0; k < lines.size() && k < taken.size(); ++k) {
        const std::size_t line_from = at_typed;
        // Only bytes that match the next typed byte move at_typed on. With "ab", TAB, "cd" against
        // a typed "abcd", the TAB is passed over and all four letters are matched.
        for (const std::size_t end_s = at_s + taken[k]; at_s < end_s; ++at_s)
            if (at_typed < typed.size() && s[at_s] == typed[at_typed])
                ++at_typed;
        // The line's typed bytes, cut where the drawing cuts the stored line: a piece takes
        // its bytes and the typed TABs among them; a line break ends its block.
        pieces.clear();
        cut.pieces(lines[k], pieces);
        // `need` is the number of bytes the current piece still expects, `run` the typed byte
        // where the current drawn line starts.
        std::size_t i = 0, need = pieces.empty() ? 0 : pieces[0].size(), run = line_from;
        // Open from the start, so that a stored line without any text is still recorded, with
        // length 0.
        bool open = true;
        const auto end_line = [&](std::size_t to) {
            if (block < by_block.size())
                by_block[block].push_back(utf16_units(std::string_view(typed).substr(run, to - run)));
            open = false;
        };
        for (std::size_t t = line_from; t < at_typed; ++t) {
            const char c = typed[t];
            // CR closes the line, and LF then finds it closed and only moves on to the next block;
            // a CR LF pair therefore does not add an empty line.
            if (c == '\r' || c == '\n') {
                if (open)
                    end_line(t);
                block += c == '\n' ? 1 : 0;
                run = t + 1;
                continue;
            }
            open = true;
            // A typed TAB counts in the length of its line but is not in the stored piece, so it
            // must not use up `need`.
            if (c == '\t')
                continue;
            // The next piece starts at this byte. For pieces "abc" and "de" over a typed "abcde",
            // the first line ends at byte 3 and the lengths are 3 and 2.
            if (need == 0 && i + 1 < pieces.size()) {
                end_line(t);
                open = true;
                run = t;
                need = pieces[++i].size();
            }
            if (need > 0)
                --need;
        }
        if (open)
            end_line(at_typed);
    }
    // A block the lines did not reach (the text past the passes, should a character not
    // fit a line at all) is one line.
    std::size_t block_start = 0;
    for (std::size_t i = 0; i < by_block.size(); ++i) {
        int units = 0;
        for (const int n : by_block[i])
            units += n;
        // The lengths have to add up to the block's own; if they do not, the block falls back to a
        // single line.
        const int whole = utf16_units(std::string_view(typed).substr(block_start, block_ends[i] - block_start));
        if (units != whole)
            by_block[i] = {whole};
        // Steps over the CR LF between two blocks.
        block_start = block_ends[i] + 2;
    }
    return by_block;
}

} // namespace

// Gives the lengths, in UTF-16 units, of the lines one editor block is drawn as. An empty result
// means there is no cut to offer: no current paragraph, no measuring canvas or no usable font
// width. Plain paragraphs are cut block by block; segmented ones take their share of a cut of the
// whole text.
std::vector<int> drawn_line_lengths(const QTextBlock& typed_line)
{
    const LabelObject* o = current_object();
    auto* measure_control = ctl<ui::CanvasControl>("段落临时画板组件");
    if (o == nullptr || o->shape.kind != OBJ_PARAGRAPH || measure_control == nullptr)
        return {};
    const ParagraphProps& p = o->shape.paragraph;
    const QTextDocument* doc = typed_line.document();
    auto* given = doc != nullptr ? dynamic_cast<ui::GivenLinesLayout*>(doc->documentLayout()) : nullptr;
    // Segmented, the separators a block's lines make room for follow from the text before it.
    if (given != nullptr)
        given->set_lines_follow_earlier_text(p.segment_on);
    if (p.segment_on) {
        // One cut of the whole text a layout pass, for each of its blocks.
        static const QTextDocument* cut_of = nullptr;  // compared, never followed
        static int cut_pass = -1;
        static std::vector<std::vector<int>> cut_lines;
        if (given == nullptr)
            return {};
        // The kept cut is renewed only for another document or another layout pass, so a change to
        // the paragraph shows up here only after a new pass.
        if (cut_of != doc || cut_pass != given->pass()) {
            DrawnCut cut(measure_control->canvas(), *o);
            cut_lines = cut.cells() > 0 ? segmented_line_lengths(*doc, p, cut) : std::vector<std::vector<int>>{};
            cut_of = doc;
            cut_pass = given->pass();
        }
        const int n = typed_line.blockNumber();
        return n >= 0 && static_cast<std::size_t>(n) < cut_lines.size() ? cut_lines[static_cast<std::size_t>(n)]
                                                                        : std::vector<int>{};
    }
    DrawnCut cut(measure_control->canvas(), *o);
    if (cut.cells() <= 0)
        return {};
    std::vector<std::string> pieces;
    // TABs are kept, unlike in the segmented case, so the pieces cover the block's bytes
    // completely.
    for (const std::string& line : wrap_editor_text(typed_line.text().toStdString(), cut.cells(), false))
        cut.pieces(line, pieces);
    // Bytes to UTF-16 units: the pieces are the typed line's own bytes, in order.
    std::vector<int> lengths;
    for (const std::string& piece : pieces)
        lengths.push_back(utf16_units(piece));
    return lengths;
}

// Takes the editor's text into the current paragraph and cuts its lines anew. It neither redraws
// nor records an undo step; that is left to the caller.
bool PropertyPanel::reflow_paragraph()
{
    LabelObject* o = current_object();
    if (o == nullptr || o->shape.kind != OBJ_PARAGRAPH || password_locked(*o))
        return false;
    ParagraphProps& p = o->shape.paragraph;
    // The old lines go before anything is measured, so a false result from here on leaves the
    // paragraph without stored lines, its text unchanged.
    p.lines.clear();
    auto* measure_control = ctl<ui::CanvasControl>("段落临时画板组件");
    if (measure_control == nullptr)
        return false;
    gdi::Canvas& canvas = measure_control->canvas();
    const gdi::Font saved = canvas.font();
    const int m = reflow_cells(canvas, *o, editor());
    if (m == 0) {
        // The font is put back on this way out as well, since the canvas is shared with
        // drawn_line_lengths.
        canvas.set_font(saved);
        return false;
    }
    const std::string typed = editor_text();
    p.lines = wrap_editor_text(reflow_source(typed, p), m, p.segment_on);
    // The text is stored as typed; the separators' TABs exist only in the source of the cut.
    p.text = typed;
    canvas.set_font(saved);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The in-place editor

namespace {

void set_editor_point_size(QTextEdit* e, int size)
{
    QFont font = e->font();
    // Qt refuses a point size of 0 or less, which a small zoom could otherwise produce.
    font.setPointSize(std::max(1, size));
    e->setFont(font);
}

// The editor's lines follow the paragraph's width, font and the zoom: after any of them
// changed, they are cut again.
void recut_editor_lines(QTextEdit* e)
{
    // A document with any other layout breaks its own lines and is left alone.
    if (auto* given = dynamic_cast<ui::GivenLinesLayout*>(e->document()->documentLayout()))
        given->relayout();
}

} // namespace

void PropertyPanel::place_inplace_editor(float x1, float y1, float x2, float y2, bool with_origin)
{
    QTextEdit* e = editor();
    if (e == nullptr)
        return;
    const float zoom = g_zoom;
    float ox = 0, oy = 0;
    if (with_origin) {
        const PointF o = designer::view_origin();
        // The origin is brought to the scale of the zoomed corners before the two are added.
        ox = static_cast<float>(double(o.x) * zoom * 100.0);
        oy = static_cast<float>(double(o.y) * zoom * 100.0);
    }
    const float X1 = x1 * zoom + ox, Y1 = y1 * zoom + oy, X2 = x2 * zoom + ox, Y2 = y2 * zoom + oy;
    const int left = gdi::label_to_pixels_x(static_cast<int>(std::trunc(X1)));
    const int top = gdi::label_to_pixels_y(static_cast<int>(std::trunc(Y1)));
    // The edges are converted first and subtracted afterwards, so the right edge lands on the
    // pixel its own coordinate gives, without a rounding error from the width.
    const int width = gdi::label_to_pixels_x(static_cast<int>(std::trunc(X2))) - left;
    const int height = gdi::label_to_pixels_y(static_cast<int>(std::trunc(Y2))) - top;
    e->setGeometry(left, top, std::max(width, 4), std::max(height, 4));
    // The extra point is the one reflow_cells takes off again; the two must change together, here
    // and in sync_text_toolbars.
    if (const LabelObject* o = current_object())
        set_editor_point_size(e, static_cast<int>(std::trunc(o->shape.paragraph.font.size * zoom + 1)));
    recut_editor_lines(e);
}

void PropertyPanel::reset_inplace_editor()
{
    QTextEdit* e = editor();
    if (e == nullptr)
        return;
    e->clear();
    e->show();
    e->setFocus();
    set_editor_point_size(e, static_cast<int>(std::trunc(e->font().pointSize() * g_zoom)));
    // Comes last, once the text is gone and the zoomed font is set.
    recut_editor_lines(e);
}

// Face, size, colour and text come from the paragraph, but bold, italic, underline and alignment
// from the pressed buttons. apply_text_style stores the buttons' state in the paragraph first, so
// there both sources agree.
void PropertyPanel::sync_text_toolbars()
{
    const LabelObject* o = current_object();
    QTextEdit* e = editor();
    if (o == nullptr || e == nullptr)
        return;
    const ParagraphProps& p = o->shape.paragraph;
    QFont font(QString::fromStdString(gdi::resolve_face(p.font.face)));
    font.setPointSize(std::max(1, static_cast<int>(std::trunc(p.font.size * g_zoom + 1))));
    font.setBold(pressed(style_button(0)));
    font.setItalic(pressed(style_button(1)));
    font.setUnderline(pressed(style_button(2)));
    font.setStrikeOut(p.font.strikeout);
    e->setFont(font);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Text, ui::colour_from_rgb(static_cast<std::uint32_t>(p.text_colour) & 0xFFFFFF));
    e->setPalette(pal);
    const int align = toolbar_alignment();
    set_editor_alignment(e, align == 0 ? Qt::AlignLeft : align == 1 ? Qt::AlignHCenter : Qt::AlignRight);
    // The former value is kept and put back instead of 0, so that a caller which had already set
    // it does not lose its setting.
    const int kept = g_suppress_editor_growth;
    g_suppress_editor_growth = 1;
    set_editor_text(p.text);
    QTextCursor cursor = e->textCursor();
    cursor.movePosition(QTextCursor::End);
    e->setTextCursor(cursor);
    recut_editor_lines(e);
    g_suppress_editor_growth = kept;
}

bool PropertyPanel::replace_editor_after_zoom()
{
    const LabelObject* o = current_object();
    QTextEdit* e = editor();
    // False means there was nothing to place: no paragraph, or its editor is not open.
    if (o == nullptr || o->shape.kind != OBJ_PARAGRAPH || e == nullptr || !e->isVisible())
        return false;
    place_inplace_editor(o->shape.corners[0].x, o->shape.corners[0].y, o->shape.corners[1].x, o->shape.corners[1].y,
                         true);
    e->setFocus();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text objects

void rotate_text_object(int)
{
    LabelObject* o = editable_current_object();
    if (o == nullptr)
        return;
    ShapeRecord shape = o->shape;
    const int old = shape.text.rotation;
    // 270 holds when none of the other three buttons is checked.
    int now = 270;
    if (checked("高级文字0单选框"))
        now = 0;
    else if (checked("高级文字90单选框"))
        now = 90;
    else if (checked("高级文字180单选框"))
        now = 180;
    const bool old_flat = old == 0 || old == 180, old_upright = old == 90 || old == 270;
    const bool now_flat = now == 0 || now == 180;
    // The box is turned only when the text changes between lying and standing: 0 to 180 keeps it,
    // 0 to 90 swaps its width and height.
    const bool keep = (old_flat && now_flat) || (old_upright && !now_flat);
    if (!keep)
        rotate_extent_90(shape.corners[0].x, shape.corners[0].y, shape.corners[1].x, shape.corners[1].y);
    shape.text.rotation = now;
    // The whole shape is compared, so choosing the present rotation again causes no redraw and no
    // undo step.
    if (shape == o->shape) {
        panel_services().focus_main_canvas();
        return;
    }
    o->shape = shape;
    shell_draw_all_objects();
    // The size boxes are refreshed after the new shape is stored, as width and height may have
    // changed places.
    show_selection_size();
    push_undo_snapshot();
}

// Fields of the change that are not set leave the text object as it is. The values are gathered in
// a copy, which is stored once if at least one of them differs.
void apply_text_content_settings(const TextContentChange& c)
{
    LabelObject* o = editable_current_object();
    if (o == nullptr || o->shape.kind != OBJ_TEXT)
        return;
    TextProps t = o->shape.text;
    bool redraw = false, changed = false;
    // Every value given is compared on its own: one equal value does not drop the others.
    auto take = [&](const auto& value, auto& field, bool shows) {
        if (!value || field == *value)
            return;
        field = *value;
        changed = true;
        // Only values that show on the label ask for a redraw. A new serial step alone, say 1 to
        // 5, gets an undo step and no redraw.
        redraw = redraw || shows;
    };
    // Held as a number while it passes through take, then turned back into the record's flag.
    int32_t threshold_on = t.serial.threshold_on ? 1 : 0;
    take(c.head_text, t.head_text, true);
    take(c.tail_text, t.tail_text, true);
    take(c.serial_style, t.serial.style, true);
    take(c.code_table, t.serial.code_table, true);
    take(c.direction, t.serial.direction, false);
    // A serial that does not move is no serial: a step of 0 or less is not stored.
    if (c.step && *c.step > 0)
        take(c.step, t.serial.step, false);
    take(c.date_style, t.date.style, true);
    take(c.time_style, t.time.style, true);
    take(c.prompt, t.prompt.prompt_text, false);
    take(c.max_length, t.prompt.max_length, false);
    take(c.threshold_on, threshold_on, false);
    t.serial.threshold_on = threshold_on != 0;
    take(c.threshold, t.serial.threshold, false);
    take(c.day_offset, t.date.day_offset, true);
    take(c.minute_offset, t.time.minute_offset, true);
    if (!changed)
        return;
    o->shape.text = t;
    if (redraw)
        shell_draw_all_objects();
    push_undo_snapshot();
}

} // namespace kv::panels
