/*
 * Builds four modal dialogs over the shared object table g_objects and writes what the user
 * confirms back into an object's shape record. The first three open only for a selected object:
 * the constructor stores its index and fills the controls from it, and confirming looks the object
 * up again by that index and stores the fields. The fourth lists objects of several kinds and sets
 * one flag on each listed one. Confirming ends with an undo snapshot, taken after the fields are
 * written so that it holds the new values. Cancelling goes to reject and leaves the objects
 * untouched.
 */
#include "vardata/windows/variable_windows.h"

#include "document/barcode_types.h"
#include "document/label_limits.h"
#include "barcode/linear/windows/window_links.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/chars.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/processes.h"
#include "platform/ui/typed_text.h"
#include "platform/ui/ui_state.h"
#include "vardata/core/text_steps.h"
#include "vardata/windows/window_links.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <algorithm>

namespace kv::vardata {

namespace {

// Captions and object names here are UTF-8 literals, many of them Chinese, so they go through this
// conversion rather than a Latin-1 one, which would garble them.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* label(QWidget* parent, const char* text, int x, int y, int w, int h = 20)
{
    auto* l = new QLabel(q(text), parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y, int w = 80)
{
    auto* b = new QPushButton(q(text), parent);
    b->setObjectName(q(name));
    b->setGeometry(x, y, w, 26);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name, int x, int y, int w, int h = 19)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(q(name));
    e->setGeometry(x, y, w, h);
    return e;
}

// Writes the selected index to the caller's member even when no object is found. The windows keep
// this index, not the pointer, and search again on confirming. A null result means there is
// nothing to load.
LabelObject* current(int& index)
{
    index = window_links().selected_index();
    return g_objects.find(index);
}

// Translation comes first because the fit has to measure the final captions. Call it once the
// child controls exist and before the object's own data is loaded into them.
void translate_if_needed(QWidget* w)
{
    ui::translate_captions(w);
    ui::fit_to_captions(w);
}

// Types whose head and tail texts accept integers only.
bool integer_only_type(int type)
{
    // Every type with a fixed length below is also in this list, so head and tail characters typed
    // or pasted for those symbols are digits, which take one GBK byte each in the length sum on
    // confirming.
    switch (type) {
    case BC_CODE128C: case BC_EAN8: case BC_EAN13: case BC_UPCA: case BC_UPCE: case BC_UPCE_INVERTED:
    case BC_GS1_128C: case BC_ELEC_SUPERVISION: case BC_DRUG_SUPERVISION: case BC_CODE11: case BC_TELEPEN:
    case BC_LOGMARS: return true;
    default: return false;
    }
}

// Digit count of the EAN and UPC symbols; 0 for other types.
int fixed_length(int type)
{
    // A nonzero result also serves as the switch in AdditionalCharsWindow::on_confirm: those types
    // get their data padded or cut, while 0 leaves the data as it is.
    switch (type) {
    case BC_EAN13: return 13;
    case BC_EAN8: return 8;
    case BC_UPCA: return 12;
    case BC_UPCE: case BC_UPCE_INVERTED: return 7;
    default: return 0;
    }
}

} // namespace

// ---------------------------------------------------------------- CharsBox

CharsBox::CharsBox(QWidget* parent) : QPlainTextEdit(parent) { ui::bound_typed_text(this, MAX_TYPED_TEXT_CHARS); }

// The result is UTF-8, with line breaks as '\n'. Its size in bytes is therefore not its GBK
// length, which is measured separately where it matters.
std::string CharsBox::text() const { return toPlainText().toStdString(); }

// Filters characters one by one and keeps the rest in order. With both flags on, "12-3", a line
// break and "4" come out as "1234"; with both off, the text passes unchanged.
QString CharsBox::allowed(const QString& typed) const
{
    QString out;
    for (QChar c : typed) {
        // Qt text documents mark line ends with the Unicode separators, so checking only '\n' and
        // '\r' could let a line break into a one-line box.
        if (single_line_ && (c == '\n' || c == '\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator))
            continue;
        // The comparison takes ASCII digits only; QChar::isDigit would also accept full-width and
        // other Unicode digits.
        if (integer_only_ && !(c >= '0' && c <= '9'))
            continue;
        out += c;
    }
    return out;
}

// Text set from code with setPlainText does not come through here or through the paste handler, so
// the flags restrict what the user enters and not what the object already holds.
void CharsBox::keyPressEvent(QKeyEvent* e)
{
    // Arrow keys carry no text, and Backspace or Ctrl+C carry a control character. Both must reach
    // the base class, or the box could not be edited or copied from when digits only are allowed.
    const bool editing_key = e->text().isEmpty() || e->text().at(0).category() == QChar::Other_Control;
    // Enter needs its own test: its text is a control character, so it would count as an editing
    // key and start a new line.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && single_line_)
        return;
    if (!editing_key && !e->text().isEmpty() && allowed(e->text()).isEmpty())
        return;
    QPlainTextEdit::keyPressEvent(e);
}

// Paste and drop arrive here. Unwanted characters are removed and the rest is inserted, so a
// number with spaces in it still pastes; data without text is ignored.
void CharsBox::insertFromMimeData(const QMimeData* source)
{
    if (source != nullptr && source->hasText())
        insertPlainText(allowed(source->text()));
}

// ---------------------------------------------------------------- AdditionalCharsWindow

AdditionalCharsWindow::AdditionalCharsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(q("AdditionalCharsWindow"));
    setWindowTitle(q("附加字符设置"));
    setFixedSize(339, 212);
    auto* group = new QGroupBox(q("附加字符:"), this);
    group->setObjectName(q("分组框5"));
    group->setGeometry(8, 6, 323, 160);
    label(group, "首部:", 12, 28, 50);
    head_ = new CharsBox(group);
    head_->setObjectName(q("首部文字框"));
    head_->setGeometry(62, 24, 250, 43);
    label(group, "尾部:", 12, 88, 50);
    tail_ = new CharsBox(group);
    tail_->setObjectName(q("尾部文字框"));
    tail_->setGeometry(62, 84, 250, 43);
    QPushButton* ok = button(this, "确认", "确定(&O)", 150, 176);
    QPushButton* cancel = button(this, "取消", "取消(&C)", 245, 176);
    connect(ok, &QPushButton::clicked, this, [this] { on_confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    translate_if_needed(this);
    // Lives to the end of the constructor, so it covers all the loading below.
    ui::UpdatingControls updating;
    LabelObject* o = current(index_);
    if (o == nullptr)
        return;
    const ShapeRecord& s = o->shape;
    if (s.kind == OBJ_TEXT) {
        head_->setPlainText(QString::fromStdString(s.text.head_text));
        tail_->setPlainText(QString::fromStdString(s.text.tail_text));
    } else if (s.kind == OBJ_2D_BARCODE) {
        head_->setPlainText(QString::fromStdString(s.barcode_2d.head_text));
        tail_->setPlainText(QString::fromStdString(s.barcode_2d.tail_text));
    } else if (s.kind == OBJ_BARCODE) {
        head_->setPlainText(QString::fromStdString(s.barcode.head_text));
        tail_->setPlainText(QString::fromStdString(s.barcode.tail_text));
        // Only linear barcodes are held to one line, and to digits if the type demands it; text
        // and 2D barcode objects keep the multi-line box. A stored text is shown in full even when
        // it does not fit these limits.
        for (CharsBox* b : {head_, tail_}) {
            b->set_single_line(true);
            b->set_integer_only(integer_only_type(s.barcode.type));
            b->setLineWrapMode(QPlainTextEdit::NoWrap);
        }
    }
}

void AdditionalCharsWindow::on_confirm()
{
    LabelObject* o = g_objects.find(index_);
    if (o != nullptr && o->shape.kind == OBJ_TEXT) {
        o->shape.text.head_text = head_->text();
        o->shape.text.tail_text = tail_->text();
    } else if (o != nullptr && o->shape.kind == OBJ_2D_BARCODE) {
        o->shape.barcode_2d.head_text = head_->text();
        o->shape.barcode_2d.tail_text = tail_->text();
    } else if (o != nullptr && o->shape.kind == OBJ_BARCODE) {
        // Lives until this branch ends, so it covers both the write to the main window's edit box
        // and the barcode rebuild.
        ui::UpdatingControls updating;
        LinearBarcodeProps& p = o->shape.barcode;
        p.head_text = head_->text();
        p.tail_text = tail_->text();
        // Only symbols with a fixed digit count enter here, and the new head and tail must already
        // be stored because the room for data is computed from them.
        if (const int n = fixed_length(p.type)) {
            // Head, data and tail together keep the symbol's digit count.
            const int addon = p.options.ean.addon_on ? (p.options.ean.addon_five ? 5 : 2) : 0;
            // The room is what head and tail leave of the symbol and its add-on. EAN-13 with a
            // five-digit add-on and a two-digit head gives 5 + 13 - 2 = 16. The arithmetic is
            // signed so that a head and tail longer than the symbol give a negative number, not a
            // huge one.
            const long long room = static_cast<long long>(addon) + n -
                                   static_cast<long long>(text::gbk_byte_length(p.head_text) +
                                                          text::gbk_byte_length(p.tail_text));
            if (room <= 0) {
                // Head and tail alone fill the symbol, as with an eight-digit head on EAN-8
                // without an add-on, so no data digits are left.
                p.data.clear();
            } else {
                // Putting as many zeros in front as there is room guarantees enough characters to
                // cut from the right. With room 11, "123" becomes "00000000123", while
                // "6901234567892" loses its first two digits and becomes "01234567892".
                const std::string padded = std::string(static_cast<std::size_t>(room), '0') + p.data;
                p.data = text::char_right(padded, static_cast<std::size_t>(room));
            }
            // Shows the adjusted data in the main window, where the old digits would otherwise
            // stay visible. The cast yields null if that control is not present as a line edit,
            // and the step is skipped.
            if (auto* box = qobject_cast<QLineEdit*>(find_main_control("条码数字编辑框")))
                box->setText(QString::fromStdString(p.data));
            // Must follow the data adjustment, since the rebuild is given only the index and has
            // to find the final values in the object.
            call_slot(window_links().rebuild_barcode, "vardata::window_links.rebuild_barcode", index_);
        }
    }
    shell_draw_all_objects();
    push_undo_snapshot();
    accept();
}

// ---------------------------------------------------------------- CharSegmentWindow

CharSegmentWindow::CharSegmentWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(q("CharSegmentWindow"));
    setWindowTitle(q("字符分段设置"));
    setFixedSize(293, 178);
    auto* group = new QGroupBox(q("分段设置:"), this);
    group->setObjectName(q("分段分组框_高级文字3"));
    group->setGeometry(8, 6, 277, 124);
    label(group, "分段符号:", 10, 26, 70);
    separator_ = edit(group, "分段符号编辑框", 80, 26, 45);
    label(group, "(默认空格)", 132, 26, 120);
    label(group, "分段规则:", 10, 62, 70);
    rule_ = edit(group, "分段规则编辑框", 80, 62, 177);
    label(group, "(逗号分割,如: 1,2,3,4)", 80, 86, 190);
    QPushButton* ok = button(this, "确认", "确定(&O)", 104, 142);
    QPushButton* cancel = button(this, "取消", "取消(&C)", 199, 142);
    connect(ok, &QPushButton::clicked, this, [this] { on_confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    translate_if_needed(this);
    ui::UpdatingControls updating;
    LabelObject* o = current(index_);
    if (o == nullptr)
        return;
    const ShapeRecord& s = o->shape;
    // Both pointers are set together or not at all, so testing sep is enough to use rule. Kinds
    // without segmentation leave both boxes empty.
    const std::string* sep = nullptr;
    const std::string* rule = nullptr;
    if (s.kind == OBJ_BARCODE) {
        sep = &s.barcode.segment_separator;
        rule = &s.barcode.segment_rule;
    } else if (s.kind == OBJ_TEXT) {
        sep = &s.text.segment_separator;
        rule = &s.text.segment_rule;
    } else if (s.kind == OBJ_PARAGRAPH) {
        sep = &s.paragraph.segment_separator;
        rule = &s.paragraph.segment_rule;
    }
    if (sep != nullptr) {
        separator_->setText(QString::fromStdString(*sep));
        rule_->setText(QString::fromStdString(*rule));
    }
}

void CharSegmentWindow::on_confirm()
{
    bool changed = false;
    if (LabelObject* o = g_objects.find(index_)) {
        ShapeRecord& s = o->shape;
        std::string* sep = nullptr;
        std::string* rule = nullptr;
        if (s.kind == OBJ_BARCODE) {
            sep = &s.barcode.segment_separator;
            rule = &s.barcode.segment_rule;
        } else if (s.kind == OBJ_TEXT) {
            sep = &s.text.segment_separator;
            rule = &s.text.segment_rule;
        } else if (s.kind == OBJ_PARAGRAPH) {
            sep = &s.paragraph.segment_separator;
            rule = &s.paragraph.segment_rule;
        }
        if (sep != nullptr) {
            // The rule is stored exactly as typed; the list of numbers is not parsed or checked
            // here.
            const std::string new_sep = separator_->text().toStdString();
            const std::string new_rule = rule_->text().toStdString();
            // Compare before assigning: after the two writes below, old and new would always be
            // equal and no undo step would be recorded.
            changed = new_sep != *sep || new_rule != *rule;
            *sep = new_sep;
            *rule = new_rule;
        }
    }
    shell_draw_all_objects();
    // A changed setting is a change of the label: one undo step, which marks it modified,
    // so closing the program asks to save it. Confirming it unchanged records nothing.
    if (changed)
        push_undo_snapshot();
    accept();
}

// ---------------------------------------------------------------- SpecialDataWindow

SpecialDataWindow::SpecialDataWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(q("SpecialDataWindow"));
    setWindowTitle(q("数据特殊处理"));
    resize(460, 330);
    static const char* const texts[9] = {"常规",           "小数点保留位数:", "强制限制文字长度:",
                                         "字母小写到大写", "字母大写到小写",  "数值到大写繁体",
                                         "数值到大写简体", "数值到金额繁体",  "数值到金额简体"};
    auto* group = new QButtonGroup(this);
    // The loop index is at once the button's position, its group id and the mode number stored in
    // the object, so the order of the captions must follow the mode values.
    for (int m = 0; m < 9; ++m) {
        modes_[m] = new QRadioButton(q(texts[m]), this);
        modes_[m]->setObjectName(QString("单选框%1").arg(m));
        modes_[m]->setGeometry(16, 12 + m * 26, 150, 22);
        group->addButton(modes_[m], m);
        connect(modes_[m], &QRadioButton::clicked, this, [this, m] { on_mode_chosen(m); });
    }
    // The option boxes line up with their radio buttons: row 1 starts at 12 + 26 = 38 and row 2 at
    // 12 + 52 = 64. Moving a mode means moving its boxes too.
    decimals_ = edit(this, "小数点位编辑框", 170, 38, 40, 22);
    decimals_->setText("2");
    thousands_ = new QCheckBox(q("使用千分位分隔符,"), this);
    thousands_->setObjectName(q("千分位框"));
    thousands_->setGeometry(216, 38, 150, 22);
    rounding_ = new QCheckBox(q("四舍五入"), this);
    rounding_->setObjectName(q("四舍五入框"));
    rounding_->setGeometry(372, 38, 84, 22);
    length_ = edit(this, "限制长度编辑框", 170, 64, 40, 22);
    // This default, like the one for decimals, stays in the box unless the stored mode uses it, so
    // switching to that mode starts from 2.
    length_->setText("2");
    auto* sample = new QGroupBox(q("示例:"), this);
    sample->setObjectName(q("分组框1"));
    sample->setGeometry(216, 90, 190, 60);
    example_ = label(sample, "12345.67", 10, 24, 170);
    example_->setObjectName(q("标签1"));
    QLabel* note = label(this, "", 216, 156, 190, 80);
    note->setObjectName(q("说明标签"));
    note->setWordWrap(true);
    QPushButton* ok = button(this, "确认", "确定(&O)", 190, 290);
    QPushButton* cancel = button(this, "取消", "取消(&C)", 280, 290);
    QPushButton* help = button(this, "帮助", "帮助(&H)", 370, 290);
    connect(ok, &QPushButton::clicked, this, [this] { on_confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    (void)help;  // no action

    if (text::edition_language() != 0) {
        translate_if_needed(this);
        // The Chinese numerals mean nothing outside the Chinese edition.
        for (int m = 5; m <= 8; ++m)
            modes_[m]->hide();
        note->setFixedHeight(152);
        ok->move(ok->x(), 175);
        cancel->move(cancel->x(), 175);
        help->move(help->x(), 175);
        resize(width(), 248);
    }
    ui::UpdatingControls updating;
    // Starts with all options off; the stored mode then turns on only its own.
    enable_options(false, false);
    LabelObject* o = current(index_);
    if (o == nullptr)
        return;
    const SpecialProcessing& s =
        o->shape.kind == OBJ_PARAGRAPH ? o->shape.paragraph.special : o->shape.text.special;
    // The range check protects the array index. With a mode outside 0 to 8 no button is checked,
    // and confirming then stores mode 0.
    if (s.mode >= 0 && s.mode <= 8)
        modes_[s.mode]->setChecked(true);
    // Checking a button from code emits toggled but not clicked, so on_mode_chosen does not run
    // and the matching options must be enabled here.
    if (s.mode == SPECIAL_DECIMALS) {
        enable_options(true, false);
        decimals_->setText(QString::number(s.decimals));
        thousands_->setChecked(s.thousands);
        rounding_->setChecked(s.rounding);
    } else if (s.mode == SPECIAL_LEFT) {
        enable_options(false, true);
        length_->setText(QString::number(s.length_limit));
    }
}

void SpecialDataWindow::enable_options(bool decimals, bool length)
{
    decimals_->setEnabled(decimals);
    thousands_->setEnabled(decimals);
    rounding_->setEnabled(decimals);
    length_->setEnabled(length);
}

void SpecialDataWindow::on_mode_chosen(int mode)
{
    // At most one option set is on at a time; modes that take no option disable both.
    enable_options(mode == SPECIAL_DECIMALS, mode == SPECIAL_LEFT);
    if (mode == SPECIAL_NONE) {
        if (const LabelObject* o = g_objects.find(index_))
            example_->setText(QString::fromStdString(o->shape.kind == OBJ_PARAGRAPH ? o->shape.paragraph.text
                                                                                     : o->shape.text.text));
    }
}

void SpecialDataWindow::on_confirm()
{
    // Falls back to mode 0 when no button is checked. The loop may stop at the first hit because
    // the button group is exclusive.
    int mode = 0;
    for (int m = 0; m < 9; ++m)
        if (modes_[m]->isChecked()) {
            mode = m;
            break;
        }
    if (LabelObject* o = g_objects.find(index_)) {
        SpecialProcessing& s = o->shape.kind == OBJ_PARAGRAPH ? o->shape.paragraph.special : o->shape.text.special;
        // Clamps before narrowing to 32 bits, so an entry of 3000000000 is stored as 2147483647
        // and does not wrap to a negative number.
        auto whole = [](const QLineEdit* e) {
            const long long v = read_whole_number(e->text().toStdString());
            return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        };
        // Only the chosen mode's options are written. The others keep their stored values and are
        // not lost by switching modes.
        if (mode == SPECIAL_DECIMALS) {
            s.decimals = whole(decimals_);
            s.thousands = thousands_->isChecked();
            s.rounding = rounding_->isChecked();
        } else if (mode == SPECIAL_LEFT) {
            s.length_limit = whole(length_);
        }
        s.mode = mode;
    }
    // The dialog is hidden before the redraw. The snapshot still comes after the object's fields
    // are written, which is the order that matters.
    accept();
    shell_draw_all_objects();
    push_undo_snapshot();
}

// ---------------------------------------------------------------- InterfaceVariablesWindow

InterfaceVariablesWindow::InterfaceVariablesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(q("InterfaceVariablesWindow"));
    setWindowTitle(q("设置接口变量"));
    setFixedSize(420, 360);
    auto* top = label(this, "", 0, 0, 420, 6);
    top->setObjectName(q("顶边标签1"));
    auto* picture = label(this, "", 12, 12, 32, 32);
    picture->setObjectName(q("图片框1"));
    QLabel* note = label(this, " 请选择设为接口变量的图形：", 52, 16, 300);
    note->setObjectName(q("说明标签"));
    list_ = new QListWidget(this);
    list_->setObjectName(q("选择列表框1"));
    list_->setGeometry(12, 48, 396, 220);
    content_ = edit(this, "编辑框1", 12, 276, 396, 22);
    content_->setText("*");
    // A preview only: it keeps the "*" until a listed object is selected, and edits to the
    // object's content are not possible here.
    content_->setReadOnly(true);
    auto* second = label(this, "", 12, 304, 10, 10);
    second->setObjectName(q("标签2"));
    QPushButton* ok = button(this, "超级按钮4", "确定(&O)", 150, 322);
    QPushButton* cancel = button(this, "超级按钮1", "取消(&C)", 240, 322);
    QPushButton* help = button(this, "超级按钮2", "帮助(&H)", 330, 322);
    QPushButton* ok_picture = button(this, "图形按钮1", "", 12, 322, 26);
    QPushButton* cancel_picture = button(this, "图形按钮2", "", 44, 322, 26);
    QPushButton* other_picture = button(this, "图形按钮3", "", 76, 322, 26);
    ok_picture->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel_picture->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    other_picture->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    for (QPushButton* b : {ok, ok_picture})
        connect(b, &QPushButton::clicked, this, [this] { on_confirm(); });
    for (QPushButton* b : {cancel, cancel_picture})
        connect(b, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { on_help(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { on_item_selected(); });

    translate_if_needed(this);
    ui::UpdatingControls updating;
    list_->clear();
    // Object indices start at 1. The result of find is dereferenced at once, so the loop relies on
    // every index up to size() having an object.
    for (int32_t i = 1; i <= static_cast<int32_t>(g_objects.size()); ++i) {
        const LabelObject& o = *g_objects.find(i);
        const int32_t k = o.shape.kind;
        if (k != OBJ_PARAGRAPH && k != OBJ_TEXT && k != OBJ_PICTURE && k != OBJ_BARCODE && k != OBJ_2D_BARCODE)
            continue;
        // The alias is added only when it tells something new: name "A1" with alias "Price" shows
        // as "A1(Price)", while an empty or equal alias shows just "A1".
        std::string caption = o.name;
        if (!o.shape.alias.empty() && o.shape.alias != o.name)
            caption += "(" + o.shape.alias + ")";
        // Passing the list as parent appends the item and hands its ownership to the list.
        auto* item = new QListWidgetItem(QString::fromStdString(caption), list_);
        // Rows and object indices differ because other kinds are skipped: if object 1 is skipped
        // and object 2 is listed, row 0 carries index 2. Later lookups must use this value and not
        // the row.
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a check state is what makes the box appear; the checkable flag alone does not
        // show one.
        item->setCheckState(o.shape.is_interface_variable ? Qt::Checked : Qt::Unchecked);
    }
}

void InterfaceVariablesWindow::on_item_selected()
{
    const QListWidgetItem* item = list_->currentItem();
    // No current row gives 0, which is below the first valid index and ends the method with the
    // preview unchanged.
    const int32_t i = item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
    const LabelObject* o = i >= 1 ? g_objects.find(i) : nullptr;
    if (o == nullptr)
        return;
    const ShapeRecord& s = o->shape;
    // Points at the field that holds the content for each kind; for a picture that is its path,
    // not the image.
    const std::string* shown = nullptr;
    switch (s.kind) {
    case OBJ_PARAGRAPH: shown = &s.paragraph.text; break;
    case OBJ_TEXT: shown = &s.text.text; break;
    case OBJ_PICTURE: shown = &s.picture.path; break;
    case OBJ_BARCODE: shown = &s.barcode.data; break;
    case OBJ_2D_BARCODE: shown = &s.barcode_2d.data; break;
    default: break;
    }
    if (shown != nullptr)
        content_->setText(QString::fromStdString(*shown));
}

void InterfaceVariablesWindow::on_confirm()
{
    // Flags change only for listed objects, and they are all written before the single snapshot,
    // so one undo takes back the whole selection.
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (LabelObject* o = g_objects.find(item->data(Qt::UserRole).toInt()))
            o->shape.is_interface_variable = item->checkState() == Qt::Checked;
    }
    push_undo_snapshot();
    accept();
}

void InterfaceVariablesWindow::on_help()
{
    ui::open_help_topic(shell_program_folder(),
                        "\\korvell.chm::/jqcz/comd.html");
}

// ---------------------------------------------------------------- entry points

namespace {

template <typename W>
void open_for_current(QWidget* parent)
{
    // Index 0 means no selection. The test comes before construction, so no window appears that
    // would have nothing to edit.
    if (window_links().selected_index() == 0)
        return;
    // The dialog lives on the stack and exec blocks until it closes, so it is destroyed on return
    // and is never left for the parent to delete.
    W w(parent != nullptr ? parent
                                                      : shell_main_window());
    w.exec();
}

} // namespace

void open_additional_chars_window(QWidget* parent) { open_for_current<AdditionalCharsWindow>(parent); }
void open_char_segment_window(QWidget* parent) { open_for_current<CharSegmentWindow>(parent); }
void open_special_data_window(QWidget* parent) { open_for_current<SpecialDataWindow>(parent); }

void open_interface_variables_window(QWidget* parent)
{
    // Needs no selection test because this window works on the whole object table.
    InterfaceVariablesWindow w(parent != nullptr ? parent
                                                      : shell_main_window());
    w.exec();
}

} // namespace kv::vardata
