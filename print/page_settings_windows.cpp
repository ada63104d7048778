/*
 * Provides the page number and page header settings dialogs, with the font chooser and sample
 * picture they use. Each constructor builds the controls, then on_created fills them from
 * g_print_settings; handlers keep captions, greying and enabled states in step while the user
 * edits. Fonts and colours wait in members and the rest in the controls until on_confirm writes
 * them back, so cancelling leaves the settings alone. Combo indexes are stored as they stand,
 * which ties the order of the items to the saved values.
 */
#include "print/page_settings_windows.h"

#include "document/display_name.h"
#include "document/globals.h"
#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/page_layout.h"
#include "print/page_layout_form.h"
#include "print/print_entry.h"
#include "print/print_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace kv {

namespace {

// A null filter makes a plain text box. Passing the window as filter routes the box's events
// through that window's eventFilter, which is how the margin boxes get their arrow keys and
// rewriting.
QLineEdit* make_box(const char* name, QWidget* parent, QObject* filter, const char* text = "")
{
    auto* box = new QLineEdit(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromUtf8(name));
    if (filter != nullptr)
        box->installEventFilter(filter);
    return box;
}

// The captions are translated but the object name is not, so the control can be found under the
// same name in any language. Item order matters to callers that store the index.
QComboBox* make_combo(const char* name, QWidget* parent, std::initializer_list<const char*> items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromUtf8(name));
    for (const char* item : items)
        combo->addItem(ui::ui_qtext(item));
    return combo;
}

// The untranslated caption doubles as the object name; callers that need another name set it again
// afterwards.
QPushButton* make_button(const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(ui::ui_qtext(caption), parent);
    b->setObjectName(QString::fromUtf8(caption));
    return b;
}

double number_in(const QLineEdit* box) { return box_number(box->text().toStdString()); }

void set_grey(QLabel* label, bool grey) { label->setStyleSheet(grey ? "color: #808080;" : "color: #000000;"); }


// Up and Down arrows on a spinner box step it by 1.00; leaving it rewrites it with
// two decimals.
bool handle_length_box(QObject* watched, QEvent* event, const std::function<void(QLineEdit*, int)>& spin)
{
    // Anything but a line edit yields null here and is left to normal handling.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box == nullptr)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // With no spin function the arrow key is still consumed, but the value does not
            // change.
            if (spin)
                spin(box, key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const ui::UpdatingControls updating;
        box->setText(QString::fromStdString(mm_text(number_in(box))));
    }
    // Leaving the box returns false too, because the line edit must still receive its own focus
    // event after the text is rewritten.
    return false;
}

} // namespace

// The caller's font is changed only after the user confirms; on cancel the function returns false
// and font keeps its values.
bool choose_print_font(FontProps& font, QWidget* parent)
{
    // A stored size of zero or less opens the chooser at 9 points.
    QFont initial(QString::fromStdString(font.face), font.size > 0 ? font.size : 9);
    initial.setBold(font.bold);
    initial.setItalic(font.italic);
    initial.setUnderline(font.underline);
    initial.setStrikeOut(font.strikeout);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    if (!ok)
        return false;
    font.face = chosen.family().toStdString();
    // Qt reports a point size of -1 for a font sized in pixels, in which case the old size is
    // kept.
    font.size = chosen.pointSize() > 0 ? chosen.pointSize() : font.size;
    font.bold = chosen.bold();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    font.strikeout = chosen.strikeOut();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Sample pictures: a page with the number's place marked, one per position and alignment.

QImage page_number_sample_picture(int position, int alignment)
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    // Without smoothing the thin lines and the small mark keep sharp edges at this size.
    p.setRenderHint(QPainter::Antialiasing, false);
    // QRect counts its last pixel as inside, so right() is 94 and bottom() is 81. The offsets
    // below are taken from those values.
    const QRect page(25, 8, 70, 74);
    p.setPen(QColor(96, 96, 96));
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setPen(QColor(200, 200, 200));
    // Draws the grey text lines at y 22, 30, 38, 46, 54 and 62, leaving the top and bottom strips
    // free for the mark.
    for (int y = page.top() + 14; y < page.bottom() - 12; y += 8)
        p.drawLine(page.left() + 12, y, page.right() - 12, y);
    // Positions 0 and 1 are bottom and top, where the mark lies flat and moves sideways. Positions
    // 2 and 3 are left and right, where it stands upright and moves up and down.
    const bool horizontal = position == 0 || position == 1;
    const QSize mark = horizontal ? QSize(14, 7) : QSize(7, 14);
    const int along_start = horizontal ? page.left() + 3 : page.top() + 3;
    const int along_end = horizontal ? page.right() - 3 - mark.width() : page.bottom() - 3 - mark.height();
    // Along the top or bottom edge the start is 25 + 3 = 28 and the end is 94 - 3 - 14 = 77, so
    // the middle is 105 / 2 = 52 in whole pixels.
    const int along_mid = (along_start + along_end) / 2;
    // Alignment 3, the custom choice, is drawn at the start like alignment 0, since the real
    // margin is not passed in.
    const int along = alignment == 1 ? along_mid : alignment == 2 ? along_end : along_start;
    QPoint at;
    // The bottom position is the default case, so a value outside 1 to 3 is drawn there as well.
    switch (position) {
    case 1: at = QPoint(along, page.top() + 3); break;
    case 2: at = QPoint(page.left() + 3, along); break;
    case 3: at = QPoint(page.right() - 3 - mark.width(), along); break;
    default: at = QPoint(along, page.bottom() - 3 - mark.height()); break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 96, 192));
    p.drawRect(QRect(at, mark));
    return image;
}

// ---------------------------------------------------------------------------------------------
// PageNumberWindow

PageNumberWindow::PageNumberWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("页码设置");
    setWindowTitle(ui::ui_qtext("页码设置"));
    setModal(true);
    // The controls must exist before on_created loads the settings into them.
    build();
    on_created();
}

// The counter r holds the current grid row and is advanced by the last widget placed in that row.
// A new row has to keep this pattern, or later controls land on top of each other.
void PageNumberWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int r = 0;
    grid->addWidget(new QLabel(ui::ui_qtext("位置:"), this), r, 0);
    position_ = make_combo("页位置组合框", this, {"页面底部", "页面顶部", "页面左边", "页面右边"});
    grid->addWidget(position_, r++, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("对齐方式:"), this), r, 0);
    alignment_ = make_combo("页对齐组合框", this, {"左侧", "居中", "右侧", "自定义"});
    grid->addWidget(alignment_, r++, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("数字样式:"), this), r, 0);
    // Filled by hand because make_combo would send the number samples through translation.
    style_ = new QComboBox(this);
    style_->setObjectName("页样式组合框");
    for (const char* s : {"1, 2, 3 …", "- 1 -, - 2 -, - 3 -, …", "a, b, c, …", "A, B, C, …", "一, 二, 三, …",
                          "壹, 贰, 叁, …"})
        style_->addItem(QString::fromUtf8(s));
    grid->addWidget(style_, r++, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("起始页码:"), this), r, 0);
    // The start number is a count, not a length, so it gets no filter and is not rewritten with
    // two decimals.
    start_ = make_box("页起始编辑框", this, nullptr, "1");
    grid->addWidget(start_, r++, 1);
    auto* font = make_button("字体设置", this);
    font->setObjectName("页字体设置");
    grid->addWidget(font, r++, 1);

    auto* extra = new QGroupBox(ui::ui_qtext("附加字符:"), this);
    auto* el = new QGridLayout(extra);
    el->addWidget(new QLabel(ui::ui_qtext("首部:"), extra), 0, 0);
    prefix_ = make_box("首部文字框", extra, nullptr);
    el->addWidget(prefix_, 0, 1);
    el->addWidget(new QLabel(ui::ui_qtext("尾部:"), extra), 1, 0);
    suffix_ = make_box("尾部文字框", extra, nullptr);
    el->addWidget(suffix_, 1, 1);
    grid->addWidget(extra, r++, 0, 1, 2);

    edge_caption_ = new QLabel(ui::ui_qtext("底边距:"), this);
    edge_caption_->setObjectName("标签10");
    grid->addWidget(edge_caption_, r, 0);
    // The window filters its own margin boxes; this one and the side margin box are the only two
    // here that do so, and eventFilter relies on that.
    edge_margin_ = make_box("页边距编辑框", this, this, "0.00");
    grid->addWidget(edge_margin_, r, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("毫米(mm)"), this), r++, 2);
    side_caption_ = new QLabel(ui::ui_qtext("左边距:"), this);
    side_caption_->setObjectName("标签9");
    grid->addWidget(side_caption_, r, 0);
    side_margin_ = make_box("码左边距编辑框", this, this, "0.00");
    grid->addWidget(side_margin_, r, 1);
    side_unit_ = new QLabel(ui::ui_qtext("毫米(mm)"), this);
    side_unit_->setObjectName("标签12");
    grid->addWidget(side_unit_, r++, 2);

    auto* preview_box = new QGroupBox(ui::ui_qtext("－预览－"), this);
    auto* pl = new QVBoxLayout(preview_box);
    picture_ = new QLabel(preview_box);
    picture_->setObjectName("图片框1");
    picture_->setFixedSize(120, 90);
    pl->addWidget(picture_);
    // The preview sits in column 3 beside the first six rows, so it does not advance r.
    grid->addWidget(preview_box, 0, 3, 6, 1);

    mark_ = new QCheckBox(ui::ui_qtext("打印生产线标记"), this);
    mark_->setObjectName("打印生产线选择框");
    grid->addWidget(mark_, r++, 0, 1, 2);
    grid->addWidget(new QLabel(ui::ui_qtext("选择标记图形:"), this), r, 0);
    mark_object_ = new QComboBox(this);
    mark_object_->setObjectName("线图层组合框");
    grid->addWidget(mark_object_, r++, 1, 1, 2);
    grid->addWidget(new QLabel(ui::ui_qtext("连接符号:"), this), r, 0);
    connector_ = make_box("连接符框", this, nullptr, " - ");
    grid->addWidget(connector_, r++, 1);
    hide_number_ = new QCheckBox(ui::ui_qtext("不显示页码"), this);
    hide_number_->setObjectName("不显示页码选择框");
    grid->addWidget(hide_number_, r++, 0, 1, 2);

    auto* range = new QGroupBox(ui::ui_qtext("页码范围:"), this);
    auto* rl = new QHBoxLayout(range);
    filter_all_ = new QRadioButton(ui::ui_qtext("全部"), range);
    filter_all_->setObjectName("全部单选框");
    filter_odd_ = new QRadioButton(ui::ui_qtext("奇数页"), range);
    filter_odd_->setObjectName("奇数单选框");
    filter_even_ = new QRadioButton(ui::ui_qtext("偶数页"), range);
    filter_even_->setObjectName("偶数单选框");
    filter_step_ = new QRadioButton(ui::ui_qtext("跳页:"), range);
    filter_step_->setObjectName("跳页单选框");
    step_ = make_box("页码_增减量框", range, nullptr, "1");
    // The list type is spelled out because radio buttons and a line edit have different pointer
    // types, from which no common type is deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{filter_all_, filter_odd_, filter_even_, filter_step_, step_})
        rl->addWidget(w);
    grid->addWidget(range, r++, 0, 1, 4);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = make_button("确定(&O)", this);
    auto* cancel = make_button("取消(&C)", this);
    auto* help = make_button("帮助(&H)", this);
    // Enter in a box confirms, never the font button that comes first.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    // activated fires only when the user picks an item, so setting an index in on_created does not
    // run these handlers. The same holds for clicked on the check box and radio buttons below.
    connect(position_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { on_position_chosen(); });
    connect(alignment_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { on_alignment_chosen(); });
    connect(font, &QPushButton::clicked, this, &PageNumberWindow::on_font);
    connect(mark_, &QCheckBox::clicked, this, &PageNumberWindow::on_mark_toggled);
    for (QRadioButton* b : {filter_all_, filter_odd_, filter_even_, filter_step_})
        connect(b, &QRadioButton::clicked, this, &PageNumberWindow::on_filter_step);
    connect(ok, &QPushButton::clicked, this, &PageNumberWindow::on_confirm);
    connect(cancel, &QPushButton::clicked, this, &PageNumberWindow::on_cancel);
    connect(help, &QPushButton::clicked, this, &PageNumberWindow::on_help);
}

// Copies the saved settings into the controls. A position or alignment outside the combo falls
// back to the first item. As filling the controls triggers none of the handlers connected in
// build, the dependent states are refreshed by direct calls.
void PageNumberWindow::on_created()
{
    const PageNumberSettings& pn = g_print_settings.page_numbers;
    const ui::UpdatingControls updating;
    ui::translate_captions(this);
    // Chinese numerals are offered only to the Simplified Chinese interface.
    if (text::ui_text("页码设置") != "页码设置") {
        // The higher index goes first; removing item 4 first would move item 5 down into its
        // place.
        style_->removeItem(5);
        style_->removeItem(4);
    }
    position_->setCurrentIndex(pn.position >= 0 && pn.position < 4 ? pn.position : 0);
    alignment_->setCurrentIndex(pn.alignment >= 0 && pn.alignment < 4 ? pn.alignment : 0);
    // This has to follow the removal, because count() may have dropped from 6 to 4. A stored style
    // that is no longer offered leaves the combo without a selection.
    style_->setCurrentIndex(pn.number_style >= 0 && pn.number_style < style_->count() ? pn.number_style : -1);
    // Needs the position and alignment set above, as it reads both from their combos.
    update_margin_captions();
    start_->setText(QString::number(pn.start_number));
    font_ = pn.font;
    colour_ = pn.colour;
    prefix_->setText(QString::fromStdString(pn.prefix));
    suffix_->setText(QString::fromStdString(pn.suffix));
    edge_margin_->setText(QString::fromStdString(mm_text(pn.top_margin)));
    side_margin_->setText(QString::fromStdString(mm_text(pn.left_margin)));
    // The list must be filled before the saved object is looked up in it.
    fill_mark_object_list();
    mark_->setChecked(pn.production_mark_on);
    if (pn.production_mark_on) {
        // The saved value is an object index kept as item data, not a row. If only objects 1 and 3
        // are listed, object 3 is found in row 2. Without a match the placeholder in row 0 stays
        // selected.
        for (int i = 0; i < mark_object_->count(); ++i)
            if (mark_object_->itemData(i).toInt() == pn.mark_object)
                mark_object_->setCurrentIndex(i);
        // The connector and the hide flag are loaded only while the mark is on; otherwise the
        // connector box keeps the " - " it was built with.
        connector_->setText(QString::fromStdString(pn.connector));
        hide_number_->setChecked(pn.hide_number);
    }
    on_mark_toggled();
    if (pn.page_filter == 0)
        filter_all_->setChecked(true);
    else if (pn.page_filter == -1)
        filter_odd_->setChecked(true);
    else if (pn.page_filter == -2)
        filter_even_->setChecked(true);
    else if (pn.page_filter > 0) {
        // A positive filter value is the step itself, while 0, -1 and -2 stand for all, odd and
        // even pages. A value below -2 checks none of the buttons.
        filter_step_->setChecked(true);
        step_->setText(QString::number(pn.page_filter));
    }
    on_filter_step();
}

// Derives captions, greying and the preview from the two combos, so it has to run after a change
// to either. For the right edge with alignment 2 the captions become "右边距:" and "下边距:", because
// the number then moves along a vertical edge.
void PageNumberWindow::update_margin_captions()
{
    const int position = position_->currentIndex();
    const bool vertical = position == 2 || position == 3;
    // The captions stand in the order of the position combo, whose index picks one; no selection
    // falls back to the first.
    const char* edge[] = {"底边距:", "顶边距:", "左边距:", "右边距:"};
    edge_caption_->setText(ui::ui_qtext(edge[position >= 0 && position < 4 ? position : 0]));
    const int align = alignment_->currentIndex();
    if (align == 2)
        side_caption_->setText(ui::ui_qtext(vertical ? "下边距:" : "右边距:"));
    else
        side_caption_->setText(ui::ui_qtext(vertical ? "上边距:" : "左边距:"));
    // A centred number has no distance to a side, so that box is disabled and its caption and unit
    // turn grey.
    const bool centred = align == 1;
    side_margin_->setEnabled(!centred);
    set_grey(side_caption_, centred);
    set_grey(side_unit_, centred);
    show_position_picture();
}

void PageNumberWindow::show_position_picture()
{
    // currentIndex is -1 when nothing is selected, and max turns that into the first choice.
    picture_->setPixmap(QPixmap::fromImage(
        page_number_sample_picture(std::max(0, position_->currentIndex()), std::max(0, alignment_->currentIndex()))));
}

void PageNumberWindow::fill_mark_object_list()
{
    mark_object_->clear();
    // The placeholder carries 0, which is no object index because the loop below counts from 1.
    mark_object_->addItem(QString::fromStdString("--------- " + text::ui_text("请选择图形") + " ---------"), 0);
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const int32_t kind = g_objects[i].shape.kind;
        // Only barcodes, 2D barcodes, paragraphs, texts and pictures are offered. Skipped objects
        // make row and object index differ, so the index is stored with the item.
        if (kind == OBJ_BARCODE || kind == OBJ_2D_BARCODE || kind == OBJ_PARAGRAPH || kind == OBJ_TEXT
            || kind == OBJ_PICTURE)
            mark_object_->addItem(QString::fromStdString(object_display_name(g_objects[i])), i);
    }
    mark_object_->setCurrentIndex(0);
}

void PageNumberWindow::on_position_chosen()
{
    const int position = position_->currentIndex();
    const bool vertical = position == 2 || position == 3;
    const ui::UpdatingControls updating;
    // Only the texts of items 0 and 2 change with the direction. The chosen index is put back
    // afterwards, so the alignment survives the renaming.
    const int keep = alignment_->currentIndex();
    alignment_->setItemText(0, ui::ui_qtext(vertical ? "顶部" : "左侧"));
    alignment_->setItemText(2, ui::ui_qtext(vertical ? "底部" : "右侧"));
    alignment_->setCurrentIndex(keep);
    update_margin_captions();
}

void PageNumberWindow::on_alignment_chosen()
{
    // Centring clears the side margin before its box is disabled, so no leftover distance is saved
    // on confirm.
    if (alignment_->currentIndex() == 1) {
        const ui::UpdatingControls updating;
        side_margin_->setText("0.00");
    }
    update_margin_captions();
}

// Steps the margin by one millimetre and writes it back formatted, so 2.50 becomes 3.50 for
// direction 1 and 1.50 for -1.
void PageNumberWindow::on_edge_margin_spin(int direction)
{
    edge_margin_->setText(QString::fromStdString(mm_text(number_in(edge_margin_) + (direction == 1 ? 1 : -1))));
}

void PageNumberWindow::on_side_margin_spin(int direction)
{
    side_margin_->setText(QString::fromStdString(mm_text(number_in(side_margin_) + (direction == 1 ? 1 : -1))));
}

bool PageNumberWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two margin boxes carry this filter, so a box that is not the edge margin must be
    // the side margin. A true result ends the event here; the rest goes on to QDialog.
    if (handle_length_box(watched, event, [this](QLineEdit* box, int d) {
            if (box == edge_margin_)
                on_edge_margin_spin(d);
            else
                on_side_margin_spin(d);
        }))
        return true;
    return QDialog::eventFilter(watched, event);
}

// Changes the window's own copy only; the settings receive it in on_confirm.
void PageNumberWindow::on_font() { choose_print_font(font_, this); }

// The mark's object, connector and hide option can be edited only while the mark is on. Called
// after loading as well as on a click.
void PageNumberWindow::on_mark_toggled()
{
    const bool on = mark_->isChecked();
    mark_object_->setEnabled(on);
    connector_->setEnabled(on);
    hide_number_->setEnabled(on);
}

void PageNumberWindow::on_filter_step() { step_->setEnabled(filter_step_->isChecked()); }

// Writes straight into the settings, which works because no input is refused here. The dialog is
// accepted once they are complete.
void PageNumberWindow::on_confirm()
{
    PageNumberSettings& pn = g_print_settings.page_numbers;
    pn.position = position_->currentIndex();
    pn.alignment = alignment_->currentIndex();
    pn.number_style = style_->currentIndex();
    const double start = number_in(start_);
    // A start number of zero, a negative one or one within 1e-7 of zero is stored as 1.
    pn.start_number = start > 1e-7 ? whole_count(start) : 1;
    pn.font = font_;
    pn.colour = colour_;
    pn.prefix = prefix_->text().toStdString();
    pn.suffix = suffix_->text().toStdString();
    pn.top_margin = static_cast<float>(number_in(edge_margin_));
    pn.left_margin = static_cast<float>(number_in(side_margin_));
    pn.production_mark_on = mark_->isChecked();
    pn.mark_object = mark_object_->currentData().toInt();
    // Row 0 is the placeholder, so a mark that is ticked without a chosen object is saved as off.
    if (mark_object_->currentIndex() <= 0)
        pn.production_mark_on = false;
    pn.connector = connector_->text().toStdString();
    pn.hide_number = hide_number_->isChecked();
    // If none of the four buttons is checked, the earlier filter value stays in place.
    if (filter_all_->isChecked())
        pn.page_filter = 0;
    else if (filter_odd_->isChecked())
        pn.page_filter = -1;
    else if (filter_even_->isChecked())
        pn.page_filter = -2;
    else if (filter_step_->isChecked())
        pn.page_filter = whole_count(number_in(step_));
    accept();
}

// Nothing has to be undone, since the edits so far touched only the controls and this window's
// members.
void PageNumberWindow::on_cancel() { reject(); }

void PageNumberWindow::on_help()
{
    call_slot(print_window_links().show_help, "print_window_links.show_help", "/code/13.htm");
}

// ---------------------------------------------------------------------------------------------
// PageHeaderWindow

PageHeaderWindow::PageHeaderWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("页眉设置");
    setWindowTitle(ui::ui_qtext("页眉设置"));
    setModal(true);
    // build comes first because on_created reads and fills the controls it makes.
    build();
    on_created();
}

void PageHeaderWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("页眉选择夹");
    // Created without a parent; addTab below hands it to the tab widget, which then owns it.
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    int r = 0;
    text_kind_ = new QRadioButton(ui::ui_qtext("文字页眉:"), page);
    text_kind_->setObjectName("页眉_文字单选框");
    g->addWidget(text_kind_, r++, 0, 1, 3);
    g->addWidget(new QLabel(ui::ui_qtext("内容:"), page), r, 0);
    text_ = make_box("眉文字框", page, nullptr);
    g->addWidget(text_, r, 1);
    font_button_ = make_button("字体", page);
    font_button_->setObjectName("眉字体设置");
    g->addWidget(font_button_, r++, 2);
    object_kind_ = new QRadioButton(ui::ui_qtext("图形页眉:"), page);
    object_kind_->setObjectName("页眉_图形单选框");
    g->addWidget(object_kind_, r++, 0, 1, 3);
    g->addWidget(new QLabel(ui::ui_qtext("图形:"), page), r, 0);
    object_ = new QComboBox(page);
    object_->setObjectName("眉图层组合框");
    g->addWidget(object_, r, 1);
    skip_on_labels_ = new QCheckBox(ui::ui_qtext("标签打印跳过"), page);
    skip_on_labels_->setObjectName("眉打印跳过选择框");
    g->addWidget(skip_on_labels_, r++, 2);
    auto* note = new QLabel(ui::ui_qtext("(注意:选择的图形在标签上不打印)"), page);
    note->setObjectName("眉注意标签");
    g->addWidget(note, r++, 1, 1, 2);
    file_kind_ = new QRadioButton(ui::ui_qtext("文件页眉:"), page);
    file_kind_->setObjectName("页眉_文件单选框");
    g->addWidget(file_kind_, r++, 0, 1, 3);
    g->addWidget(new QLabel(ui::ui_qtext("路径:"), page), r, 0);
    // The path box is filtered for its double click only, and eventFilter keeps it away from the
    // handling of lengths.
    path_ = make_box("眉文件路径框", page, this, "```");
    g->addWidget(path_, r, 1);
    browse_ = new QPushButton("...", page);
    browse_->setObjectName("眉文件选择");
    g->addWidget(browse_, r++, 2);
    g->addWidget(new QLabel(ui::ui_qtext("页眉位置:"), page), r, 0);
    position_ = make_combo("眉位置组合框", page, {"页面顶部", "页面底部"});
    g->addWidget(position_, r++, 1);
    g->addWidget(new QLabel(ui::ui_qtext("对齐方式:"), page), r, 0);
    alignment_ = make_combo("眉对齐组合框", page, {"左侧", "居中", "右侧", "自定义"});
    g->addWidget(alignment_, r++, 1);
    edge_caption_ = new QLabel(ui::ui_qtext("顶边距:"), page);
    edge_caption_->setObjectName("标签6");
    g->addWidget(edge_caption_, r, 0);
    edge_margin_ = make_box("眉顶边距编辑框", page, this, "0.00");
    g->addWidget(edge_margin_, r, 1);
    g->addWidget(new QLabel(ui::ui_qtext("毫米(mm)"), page), r++, 2);
    side_caption_ = new QLabel(ui::ui_qtext("左边距:"), page);
    side_caption_->setObjectName("标签4");
    g->addWidget(side_caption_, r, 0);
    side_margin_ = make_box("眉左边距编辑框", page, this, "0.00");
    g->addWidget(side_margin_, r, 1);
    side_unit_ = new QLabel(ui::ui_qtext("毫米(mm)"), page);
    side_unit_->setObjectName("标签5");
    g->addWidget(side_unit_, r++, 2);
    tabs->addTab(page, ui::ui_qtext("页眉设置"));
    layout->addWidget(tabs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = make_button("确定(&O)", this);
    auto* cancel = make_button("取消(&C)", this);
    auto* help = make_button("帮助(&H)", this);
    // Enter in a box confirms, never the font button that comes first.
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(text_kind_, &QRadioButton::clicked, this, &PageHeaderWindow::on_text_kind);
    connect(object_kind_, &QRadioButton::clicked, this, &PageHeaderWindow::on_object_kind);
    connect(file_kind_, &QRadioButton::clicked, this, &PageHeaderWindow::on_file_kind);
    connect(position_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { on_position_chosen(); });
    connect(alignment_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { on_alignment_chosen(); });
    connect(font_button_, &QPushButton::clicked, this, &PageHeaderWindow::on_font);
    connect(browse_, &QPushButton::clicked, this, &PageHeaderWindow::on_browse);
    connect(ok, &QPushButton::clicked, this, &PageHeaderWindow::on_confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &PageHeaderWindow::on_help);
}

// Kinds 0, 1 and 2 are text, object and file. The controls of one kind are enabled and those of
// the other two disabled; the radio buttons themselves are not touched.
void PageHeaderWindow::enable_kind(int kind)
{
    text_->setEnabled(kind == 0);
    font_button_->setEnabled(kind == 0);
    object_->setEnabled(kind == 1);
    skip_on_labels_->setEnabled(kind == 1);
    path_->setEnabled(kind == 2);
    browse_->setEnabled(kind == 2);
}

void PageHeaderWindow::on_created()
{
    const PageHeaderSettings& ph = g_print_settings.page_header;
    {
        // The inner block ends the updating guard as soon as the captions are translated and
        // fitted, before the settings are loaded.
        const ui::UpdatingControls updating;
        ui::translate_captions(this);
        ui::fit_to_captions(this);
    }
    font_ = ph.font;
    colour_ = ph.colour;
    // Qt does not let the checked button of an exclusive group be unchecked directly. Exclusivity
    // is therefore switched off while the three are cleared, then switched on again.
    text_kind_->setAutoExclusive(false);
    object_kind_->setAutoExclusive(false);
    file_kind_->setAutoExclusive(false);
    text_kind_->setChecked(false);
    object_kind_->setChecked(false);
    file_kind_->setChecked(false);
    text_kind_->setAutoExclusive(true);
    object_kind_->setAutoExclusive(true);
    file_kind_->setAutoExclusive(true);
    // The text controls are enabled by default, so a header kind that matches none of the branches
    // leaves them usable with no button checked.
    enable_kind(0);
    if (ph.header_kind == HEADER_TEXT) {
        text_kind_->setChecked(true);
        text_->setText(QString::fromStdString(ph.text));
    } else if (ph.header_kind == HEADER_OBJECT) {
        // Called by hand because setChecked does not emit clicked. It fills the object list, so it
        // must come before the saved name is selected.
        on_object_kind();
        object_kind_->setChecked(true);
        select_combo_item_by_text(object_, ph.object_name);
        // The setting says whether to print on labels and the box says whether to skip them, so
        // the value is inverted here and again in on_confirm.
        skip_on_labels_->setChecked(ph.print_on_labels == 0);
    } else if (ph.header_kind == HEADER_FILE) {
        on_file_kind();
        file_kind_->setChecked(true);
        path_->setText(QString::fromStdString(ph.file_path));
    }
    position_->setCurrentIndex(ph.position >= 0 && ph.position < 2 ? ph.position : 0);
    alignment_->setCurrentIndex(ph.alignment >= 0 && ph.alignment < 4 ? ph.alignment : 0);
    edge_margin_->setText(QString::fromStdString(mm_text(ph.top_margin)));
    side_margin_->setText(QString::fromStdString(mm_text(ph.left_margin)));
    const bool centred = ph.alignment == 1;
    side_margin_->setEnabled(!centred);
    set_grey(side_caption_, centred);
    set_grey(side_unit_, centred);
    on_position_chosen();
    // Skipped for a centred header, because on_alignment_chosen would replace the margin just
    // loaded with 0.00. The greying for that case is already done above.
    if (!centred)
        on_alignment_chosen();
    else
        side_caption_->setText(ui::ui_qtext("左边距:"));
    path_->setToolTip(QString::fromStdString(
        text::ui_text("可以给相对路径，表示与标签文件同一目录。") + "\r\n" + text::ui_text("如：") + "\"data.kvd\""
        + text::ui_text("表示标签文件目录下的data.kvd文件。") + "\r\n" + text::ui_text("如：") + "\"aaa\\data.kvd\""
        + text::ui_text("表示标签文件目录下aaa文件夹下的data.kvd文件。")));
}

void PageHeaderWindow::on_text_kind() { enable_kind(0); }

// Rebuilds the list on each call, which puts the selection back on the placeholder. Clicking the
// object button again therefore drops an earlier choice.
void PageHeaderWindow::on_object_kind()
{
    enable_kind(1);
    object_->clear();
    object_->addItem(QString::fromStdString("--------- " + text::ui_text("请选择图形") + " ---------"));
    const std::string source_word = text::ui_text("数据源");
    // Objects whose name contains the translated word for a data source are left out. The name is
    // tested but the display name is shown, and that text is what on_confirm stores.
    for (const LabelObject& o : g_objects)
        if (o.name.find(source_word) == std::string::npos)
            object_->addItem(QString::fromStdString(object_display_name(o)));
    object_->setCurrentIndex(0);
}

void PageHeaderWindow::on_file_kind() { enable_kind(2); }

void PageHeaderWindow::on_position_chosen()
{
    edge_caption_->setText(ui::ui_qtext(position_->currentIndex() == 0 ? "顶边距:" : "底边距:"));
}

void PageHeaderWindow::on_alignment_chosen()
{
    const int a = alignment_->currentIndex();
    // Without a selection the caption and the margin box stay as they are.
    if (a < 0)
        return;
    side_caption_->setText(ui::ui_qtext(a == 2 ? "右边距:" : "左边距:"));
    const bool centred = a == 1;
    // The margin is cleared when the header is centred, and choosing another alignment enables the
    // box again but does not bring the old value back.
    if (centred)
        side_margin_->setText("0.00");
    side_margin_->setEnabled(!centred);
    set_grey(side_caption_, centred);
    set_grey(side_unit_, centred);
}

bool PageHeaderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the path box opens the file dialog, the same as the browse button, and is
    // consumed so that the box does not also select a word.
    if (watched == path_ && event->type() == QEvent::MouseButtonDblClick) {
        on_browse();
        return true;
    }
    // The path is excluded because leaving its box would otherwise rewrite it as a number with two
    // decimals. The margin boxes pass no spin function, so arrow keys do nothing in them.
    if (watched != path_ && handle_length_box(watched, event, nullptr))
        return true;
    return QDialog::eventFilter(watched, event);
}

void PageHeaderWindow::on_font() { choose_print_font(font_, this); }

void PageHeaderWindow::on_browse()
{
    ui::FileDialogRequest request;
    request.object_name = "路径对话框";
    request.filter = text::ui_text("标签文件(*.kvd)|*.kvd");
    request.default_extension = "kvd";
    const ui::FileDialogResult result = ui::run_file_dialog(request, this);
    // Cancelling the file dialog keeps the path that was in the box.
    if (result.accepted)
        path_->setText(QString::fromStdString(result.path));
}

void PageHeaderWindow::on_confirm()
{
    // Checked on a copy: a refused choice changes nothing until it is corrected.
    PageHeaderSettings ph = g_print_settings.page_header;
    // Each branch fills only the fields of its own kind; those of the other kinds keep their saved
    // values. Font and colour therefore change only when a text header is confirmed.
    if (text_kind_->isChecked()) {
        ph.header_kind = HEADER_TEXT;
        ph.text = text_->text().toStdString();
        ph.font = font_;
        ph.colour = colour_;
    } else if (object_kind_->isChecked()) {
        ph.header_kind = HEADER_OBJECT;
        ph.object_name = object_->currentText().toStdString();
        ph.print_on_labels = skip_on_labels_->isChecked() ? 0 : 1;
        // Row 0 is the placeholder and -1 means no selection. Returning before accept keeps the
        // window open for another choice.
        if (object_->currentIndex() <= 0) {
            ui::show_message(text::ui_text("请选择作为页眉的图形！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
            return;
        }
        // Only a result of 0 refuses the object; other results let it pass.
        if (data_source_is_exclusive(ph.object_name) == 0) {
            ui::show_message(text::ui_text("“") + ph.object_name + text::ui_text("”") + text::ui_text("连接的数据源不能被其他图形连接，请设置为独享！"),
                             ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
            return;
        }
    } else if (file_kind_->isChecked()) {
        ph.header_kind = HEADER_FILE;
        ph.file_path = path_->text().toStdString();
    }
    // Position, alignment and margins apply to all three kinds, so they are read outside the
    // branches.
    ph.position = position_->currentIndex();
    ph.alignment = alignment_->currentIndex();
    ph.top_margin = static_cast<float>(number_in(edge_margin_));
    ph.left_margin = static_cast<float>(number_in(side_margin_));
    // The one place where the settings change, reached only after the checks above have passed.
    g_print_settings.page_header = ph;
    accept();
}

void PageHeaderWindow::on_help()
{
    call_slot(print_window_links().show_help, "print_window_links.show_help", "/code/12.htm");
}

} // namespace kv
