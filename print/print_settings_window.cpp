/*
 * Shows the label's print settings in a tabbed dialog and writes them back while the user edits.
 * Most layout edits end in update_print_settings_hint, which reads the boxes into
 * g_print_settings, configures the shared print engine and shows the page count with a small
 * drawing. Changes made by code run under ui::UpdatingControls, so that they do not start that
 * cycle on half-filled boxes. Because the global changes live, the window keeps one copy for
 * Cancel to restore and another for close_with to compare. OK, Preview and Print check the counts
 * before they read, configure and lay out.
 */
#include "print/print_settings_window.h"

#include "data/links.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/page_header.h"
#include "print/page_layout.h"
#include "print/page_layout_form.h"
#include "print/page_settings_windows.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_windows.h"
#include "print/engine/resolution.h"
#include "document/display_name.h"
#include "document/label_document.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kv {

namespace {

void error_box(const char* text, QWidget* parent)
{
    ui::show_message(text::ui_text(text), ui::MessageIcon::Error, ui::MessageButtons::Ok, parent);
}
void warning_box(const char* text, QWidget* parent)
{
    ui::show_message(text::ui_text(text), ui::MessageIcon::Warning, ui::MessageButtons::Ok, parent);
}

// Why a quantity field gives no usable total: the source that cannot be read, naming
// its file, or else the sum.
void report_unusable_quantity(QWidget* parent)
{
    const PrintEntryServices& s = print_entry_services();
    const std::string cause = call_slot(s.quantity_source_failure, "print_entry_services.quantity_source_failure");
    if (!cause.empty())
        ui::show_message(cause, ui::MessageIcon::Error, ui::MessageButtons::Ok, parent);
    else
        error_box("所选字段的数量总和小于0或溢出！请确认字段类型是否为数值型！", parent);
}

// Lays the run out with the window's settings; a quantity or sheet that cannot take a
// label is refused with a message and false.
bool layout_fits(const char* too_small, QWidget* parent)
{
    // Takes the label total that compute_layout hands out, so the check leaves the window's
    // label_total_ alone.
    int32_t scratch = 0;
    int32_t pages = g_print_engine.compute_layout(scratch);
    if (pages < 0) {
        error_box("打印数量无效！", parent);
        return false;
    }
    // A positive page count can still be overruled by the sheet's geometry. It becomes 0 here, so
    // both cases end in the caller's own message.
    if (pages > 0 && !sheet_geometry_fits())
        pages = 0;
    if (pages == 0) {
        error_box(too_small, parent);
        return false;
    }
    return true;
}

// The hint wraps where its words end, never between a bracket and what it holds: a
// translation's space after the bracket does not break ("labels ( of 10 labels)").
// The Chinese hint keeps its own text, which fits its column.
std::string bracket_kept_with_its_words(std::string text)
{
    // A translation ending in "( " has its last space replaced by U+00A0, which is two bytes in
    // UTF-8, so the text grows by one byte. The size test comes first because size() - 2 would
    // wrap round for a shorter text.
    if (text::ui_language() != 0 && text.size() >= 2 && text.compare(text.size() - 2, 2, "( ") == 0)
        text.replace(text.size() - 1, 1, "\u00a0");
    return text;
}

QPushButton* button(const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(ui::ui_qtext(caption), parent);
    b->setObjectName(QString::fromUtf8(caption));
    return b;
}

// Red is in the lowest byte: 0x0000FF gives rgb(255,0,0) and 0xFF0000 gives rgb(0,0,255).
void colour_swatch(QPushButton* b, int32_t rgb)
{
    const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, bl = (rgb >> 16) & 0xFF;
    b->setStyleSheet(QString("background-color: rgb(%1,%2,%3);").arg(r).arg(g).arg(bl));
}

} // namespace

// Builds the widgets, fills them from g_print_settings, then sets up the copies page, which
// depends on the label's data sources. The first hint runs last, when every box has its value.
PrintSettingsWindow::PrintSettingsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("打印设置");
    setWindowTitle(ui::ui_qtext("打印设置"));
    setModal(true);
    // Owned by this window and deleted in the destructor; draw_print_layout_preview lends it to
    // the drawing code by reference.
    back_canvas_ = new gdi::ImageCanvas(1, 1);
    // Copied before the filling below, which can itself change the settings, such as a column
    // count out of range or a quantity field that gives no total. Cancel goes back to this state.
    saved_settings_ = g_print_settings;
    saved_modified_ = g_modified;
    // Every millimetre box steps with the arrow keys; the counts do not.
    using Box = PageLayoutForm::Box;
    // The form makes its boxes through this callback, so they get the same number rules and the
    // same event filter as the boxes this window makes itself.
    form_ = std::make_unique<PageLayoutForm>(PageLayoutForm::Style::PrintSettings, this,
                                             [this](const char* name, QWidget* parent, Box kind) {
                                                 return box(name, parent, kind != Box::Count);
                                             });
    {
        const ui::UpdatingControls updating;
        build();
        ui::translate_captions(this);
        ui::fit_to_captions(this);
    }
    const bool preview_open =
        call_slot(print_window_links().preview_window_open, "print_window_links.preview_window_open");
    // Both commands need a document. Over an open preview they are hidden, and the window just
    // hands the settings back to that preview.
    preview_button_->setVisible(g_document_open && !preview_open);
    print_button_->setVisible(g_document_open && !preview_open);
    // Filling stops when the bound data has no printable record, which has been said by then.
    // opened_ tells open_print_settings_window not to run this half-filled window.
    if (!fill_print_settings_window()) {
        opened_ = false;
        return;
    }
    {
        const ui::UpdatingControls updating;
        fill_quantity_source_combo();
        const PrintQuantity& q = g_print_settings.quantity;
        if (q.from_field == 1) {
            field_copies_->setChecked(true);
            fixed_copies_->setChecked(false);
            copies_->setEnabled(false);
            source_group_->setEnabled(true);
            const PrintEngineServices& e = print_engine_services();
            // An unfilled slot counts as -1, which goes back to fixed copies without a word; -2 is
            // reported first.
            label_total_ = slot_filled(e.total_print_quantity, "print_engine_services.total_print_quantity") ? e.total_print_quantity() : -1;
            if (label_total_ == -1 || label_total_ == -2) {
                // A sum that cannot be used is said, as a print says it, before the
                // copies go back to one per record.
                if (label_total_ == -2)
                    report_unusable_quantity(this);
                switch_to_fixed_copies();
                g_print_settings.quantity.from_field = 0;
            } else {
                label_quantity_->setText(QString::number(label_total_));
                // The source has to be selected before the fields are filled, because
                // fill_field_combo lists the fields of the current source.
                select_combo_item_by_text(source_, q.source_name);
                fill_field_combo();
                // A text source's field is found by its column, whatever UI language named it.
                const int32_t source = source_->currentIndex() >= 0 ? source_->currentData().toInt() : 0;
                const int32_t place = g_objects.valid_index(source)
                                          ? data::find_source_field(g_objects[source].shape.data_source, q.field_name)
                                          : 0;
                // Looks for the stored place, not the row: blank field names get no row, so the
                // two can differ. A place of 0 means the column was not found, and the name is
                // tried instead.
                const int item = place > 0 ? field_->findData(place) : -1;
                if (item >= 0)
                    field_->setCurrentIndex(item);
                else
                    select_combo_item_by_text(field_, q.field_name);
            }
        } else {
            switch_to_fixed_copies();
        }
        serial_object_->setEnabled(false);
        if (g_print_settings.quantity.internal_serial) {
            internal_serial_->setChecked(true);
            // Called by hand, because setChecked does not emit clicked. It fills the list that the
            // stored name is then looked up in.
            on_internal_serial();
            select_combo_item_by_text(serial_object_, g_print_settings.quantity.serial_object);
        }
    }
    update_print_settings_hint();
    // Taken after the first hint, which has already written the boxes back into the settings. What
    // the boxes make of a stored value is therefore not mistaken for a change by the user.
    opened_settings_ = g_print_settings;
}

PrintSettingsWindow::~PrintSettingsWindow()
{
    delete back_canvas_;
}

QLineEdit* PrintSettingsWindow::box(const char* name, QWidget* parent, bool length)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QString::fromUtf8(name));
    // eventFilter tells millimetre boxes from counts by this property.
    b->setProperty("length", length);
    b->installEventFilter(this);
    // Counts from one; the layout counts take fewer than the label counts.
    const std::string n = name;
    // The column and row boxes are recognised by their object names, so renaming one in the form
    // would give it the larger limit of the label counts.
    if (!length)
        hold_to_rule(b, NumberRule::Kind::Count, 1, n == "打印列数" || n == "打印行数" ? kMostLayoutCount : kMostCount);
    else
        hold_to_rule(b, NumberRule::Kind::Length, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity());
    return b;
}

double PrintSettingsWindow::number(const QLineEdit* b) const { return kept_number(b); }

// Gives the message for the first refused box in the order listed, or an empty text when all five
// are taken. The box itself comes back through the optional pointer.
std::string PrintSettingsWindow::refused_count(QLineEdit** which) const
{
    return first_refused_box({{label_quantity_, "打印数量:"}, {copies_, "单条复制:"}, {start_, "起始位置:"},
                              {form_->columns, "列数:"}, {form_->rows, "行数:"}},
                             which);
}

// Walks from the refused box up through its parents until one of them is a tab page. The label
// quantity lies outside the tabs, so for it no parent matches and the page in front stays.
bool PrintSettingsWindow::counts_taken()
{
    QLineEdit* which = nullptr;
    const std::string said = refused_count(&which);
    if (said.empty())
        return true;
    // The page that holds the box comes up with it.
    for (QWidget* p = which; p != nullptr; p = p->parentWidget())
        if (tabs_->indexOf(p) >= 0)
            tabs_->setCurrentWidget(p);
    // Comes after the page change, because a box on a hidden page cannot take the focus.
    which->setFocus();
    which->selectAll();
    ui::show_message(said, ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
    return false;
}

// For text written by code: the guard keeps the textChanged handlers from counting the layout
// again, so a caller that needs a new hint must ask for it.
void PrintSettingsWindow::set_text(QLineEdit* b, const std::string& text)
{
    const ui::UpdatingControls updating;
    b->setText(QString::fromStdString(text));
}

void PrintSettingsWindow::build()
{
    auto* layout = new QHBoxLayout(this);
    auto* left_column = new QVBoxLayout;
    layout->addLayout(left_column, 1);

    left_column->addLayout(form_->printer_kind_row());

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("打印设置选择夹");
    left_column->addWidget(tabs_);

    form_->add_driver_page(tabs_);
    form_->add_paper_page(tabs_);
    tabs_->addTab(build_place_page(), ui::ui_qtext("位置"));
    // Taken once the place page has been built, since that page adds the count rows to the form.
    columns_ = form_->columns;
    tabs_->addTab(build_advanced_page(), ui::ui_qtext("高级"));
    tabs_->addTab(build_copies_page(), ui::ui_qtext("多份打印"));

    // Outside the pages: quantity, hint and preview.
    left_column->addWidget(build_quantity_group());
    build_side_column(layout);

    // Connected last: the handlers use widgets from all the pages, and the first texts set by the
    // builders should not start them.
    connect_layout_controls();
    connect_advanced_page();
    connect_copies_page();
    connect_buttons();
}

QWidget* PrintSettingsWindow::build_place_page()
{
    auto* place_page = new QWidget;
    auto* ll = new QGridLayout(place_page);
    int r = 0;
    form_->add_gap_and_count_rows(ll, place_page, r);
    form_->add_mirror_row(ll, place_page, r);
    // Made by the form like its other rows, but owned by this window's logic:
    // update_print_settings_hint corrects it and sets its upper limit.
    start_ = form_->add_box_row(ll, place_page, r, "起始位置:", "打印起始位置编辑框", PageLayoutForm::Box::Count);
    ll->setRowStretch(r, 1);
    return place_page;
}

QWidget* PrintSettingsWindow::build_advanced_page()
{
    auto* advanced = new QWidget;
    auto* al = new QGridLayout(advanced);
    int r = 0;
    h_corr_ = form_->add_box_row(al, advanced, r, "横向校正:", "水平校正编辑框", PageLayoutForm::Box::Length);
    v_corr_ = form_->add_box_row(al, advanced, r, "纵向校正:", "垂直校正编辑框", PageLayoutForm::Box::Length);
    h_gap_corr_ = form_->add_box_row(al, advanced, r, "横向间距:", "水平间距校正编辑框", PageLayoutForm::Box::Length);
    v_gap_corr_ = form_->add_box_row(al, advanced, r, "纵向间距:", "垂直间距校正编辑框", PageLayoutForm::Box::Length);
    border_ = named_check("打印边框选择框", "打印边框", advanced);
    al->addWidget(border_, r++, 0, 1, 2);
    inner_cut_ = named_check("打印内裁切选择框", "内裁切线", advanced);
    al->addWidget(inner_cut_, r++, 0, 1, 2);
    cut_points_ = named_check("打印裁切点选择框", "裁切点", advanced);
    al->addWidget(cut_points_, r++, 0, 1, 2);
    outer_cut_ = named_check("打印外裁切选择框", "外裁切线", advanced);
    // The row number is not advanced here, because the offset box goes into the second column of
    // the same row and advances it there.
    al->addWidget(outer_cut_, r, 0);
    auto* offset_row = new QHBoxLayout;
    offset_row->addWidget(new QLabel(ui::ui_qtext("外移:"), advanced));
    outer_offset_ = box("外裁切外移值编辑框", advanced);
    offset_row->addWidget(outer_offset_);
    al->addLayout(offset_row, r++, 1);
    al->addWidget(new QLabel(ui::ui_qtext("颜色:"), advanced), r, 0);
    cut_colour_ = new QPushButton(advanced);
    cut_colour_->setObjectName("裁切线颜色选择器");
    cut_colour_->setFixedWidth(48);
    al->addWidget(cut_colour_, r++, 1);
    auto* marks = new QHBoxLayout;
    page_numbers_ = named_check("打印页码", "页码:", advanced);
    page_number_button_ = button("设置(&U)", advanced);
    // The helper names a button after its caption, and the two settings buttons have nearly the
    // same one, so each gets a name that tells its purpose.
    page_number_button_->setObjectName("页码设置按钮");
    page_header_ = named_check("打印页眉", "页眉:", advanced);
    page_header_button_ = button("设置(&H)", advanced);
    page_header_button_->setObjectName("页眉设置按钮");
    marks->addWidget(page_numbers_);
    marks->addWidget(page_number_button_);
    marks->addWidget(page_header_);
    marks->addWidget(page_header_button_);
    al->addLayout(marks, r++, 0, 1, 2);
    al->setRowStretch(r, 1);
    return advanced;
}

QWidget* PrintSettingsWindow::build_copies_page()
{
    auto* copies_page = new QWidget;
    auto* cl = new QGridLayout(copies_page);
    int r = 0;
    fixed_copies_ = named_radio("单条复制单选框", "单条复制:", copies_page);
    cl->addWidget(fixed_copies_, r, 0);
    // Made as a count, so it takes whole numbers from 1 and does not step with the arrow keys.
    copies_ = box("单条复制编辑框", copies_page, false);
    copies_->setText("1");
    cl->addWidget(copies_, r++, 1);
    field_copies_ = named_radio("字段数量单选框", "数据库数量字段打印", copies_page);
    cl->addWidget(field_copies_, r++, 0, 1, 2);
    cl->addWidget(build_source_group(copies_page), r++, 0, 1, 2);
    auto* field_note = new QLabel(ui::ui_qtext("    根据数据库字段里设置的“数量值”来生成打印对应数量的标签。\r\n"), copies_page);
    field_note->setObjectName("数量说明标签");
    field_note->setWordWrap(true);
    cl->addWidget(field_note, r++, 0, 1, 2);
    internal_serial_ = named_check("打印内部流水选择框", "内部流水", copies_page);
    cl->addWidget(internal_serial_, r++, 0, 1, 2);
    cl->addWidget(new QLabel(ui::ui_qtext("流水图形:"), copies_page), r, 0);
    serial_object_ = new QComboBox(copies_page);
    serial_object_->setObjectName("内部流水图层组合框");
    cl->addWidget(serial_object_, r++, 1);
    cl->setRowStretch(r, 1);
    return copies_page;
}

QGroupBox* PrintSettingsWindow::build_source_group(QWidget* parent)
{
    source_group_ = new QGroupBox(parent);
    source_group_->setObjectName("数据库外形框");
    auto* sl = new QGridLayout(source_group_);
    sl->addWidget(new QLabel(ui::ui_qtext("数据源名:"), source_group_), 0, 0);
    source_ = new QComboBox(source_group_);
    source_->setObjectName("数据源组合框");
    sl->addWidget(source_, 0, 1);
    sl->addWidget(new QLabel(ui::ui_qtext("连接字段:"), source_group_), 1, 0);
    field_ = new QComboBox(source_group_);
    field_->setObjectName("字段组合框");
    sl->addWidget(field_, 1, 1);
    return source_group_;
}

QGroupBox* PrintSettingsWindow::build_quantity_group()
{
    auto* quantity = new QGroupBox(ui::ui_qtext("打印数量:"), this);
    quantity->setObjectName("打印数量分组框");
    auto* ql = new QVBoxLayout(quantity);
    label_quantity_ = box("标签数量编辑框", quantity, false);
    // A first value for the time before filling. label_quantity_from_sources replaces it with the
    // stored count or the number of records.
    label_quantity_->setText("1");
    ql->addWidget(label_quantity_);
    auto* quantity_note = new QLabel(ui::ui_qtext("    如果连接了数据库，此处禁止设置并显示数据库可打印记录数。"), quantity);
    quantity_note->setObjectName("数量提示标签");
    quantity_note->setWordWrap(true);
    ql->addWidget(quantity_note);
    return quantity;
}

// The layout preview, the hint below it and the window's buttons.
void PrintSettingsWindow::build_side_column(QHBoxLayout* layout)
{
    auto* right_column = new QVBoxLayout;
    layout->addLayout(right_column);
    preview_ = new QLabel(this);
    preview_->setObjectName("画板1");
    // The layout drawing is made to exactly this size, since draw_print_layout_preview passes the
    // label's width and height on.
    preview_->setFixedSize(220, 320);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet("background-color: #DADFD9;");
    right_column->addWidget(preview_);
    hint_ = new QLabel(this);
    hint_->setObjectName("提示标签");
    hint_->setWordWrap(true);
    hint_->setMinimumHeight(36);
    right_column->addWidget(hint_);
    right_column->addStretch(1);
    ok_button_ = button("确定(&O)", this);
    cancel_button_ = button("取消(&C)", this);
    preview_button_ = button("打印预览(&V)", this);
    print_button_ = button("打印(&P)", this);
    help_button_ = button("帮助(&H)", this);
    for (QPushButton* b : {ok_button_, cancel_button_, preview_button_, print_button_, help_button_})
        right_column->addWidget(b);
    // Enter in a box takes the settings as OK does, never the first button of the window.
    ok_button_->setDefault(true);
}

// The printer kind, paper, layout and count boxes, and the quantity: each edit
// counts the hint again.
void PrintSettingsWindow::connect_layout_controls()
{
    auto hint = [this]() { update_print_settings_hint(); };
    // The buttons and lists are connected to clicked and activated, which Qt emits for the user's
    // actions alone. Checks and selections made by code therefore run no handler, and code that
    // needs the effect calls it directly.
    connect(form_->sheet_printer, &QRadioButton::clicked, this, &PrintSettingsWindow::on_print_settings_sheet_printer);
    connect(form_->label_printer, &QRadioButton::clicked, this, &PrintSettingsWindow::on_print_settings_label_printer);
    connect(form_->paper, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { on_print_settings_paper_chosen(); });
    connect(form_->landscape, &QRadioButton::clicked, this, &PrintSettingsWindow::on_print_settings_landscape);
    connect(form_->mirror, &QCheckBox::clicked, this, &PrintSettingsWindow::on_print_settings_mirror);
    connect(form_->auto_layout, &QCheckBox::clicked, this, &PrintSettingsWindow::on_print_settings_auto_layout);
    for (QRadioButton* b : {form_->portrait, form_->row_order, form_->column_order})
        connect(b, &QRadioButton::clicked, this, hint);
    // The count boxes hold to their rules as they are typed (NumberRule); a count a box
    // does not take yet is said by the hint and refused by OK, Preview and Print.
    for (QLineEdit* b : {form_->columns, form_->rows})
        connect(b, &QLineEdit::textChanged, this, hint);
    for (QLineEdit* b : {form_->paper_w, form_->paper_h, form_->top, form_->left, form_->h_gap, form_->v_gap})
        connect(b, &QLineEdit::textChanged, this, hint);
    // textChanged, unlike clicked, is also emitted when code sets a text. This is why boxes are
    // filled under UpdatingControls.
    for (QLineEdit* b : {label_quantity_, start_})
        connect(b, &QLineEdit::textChanged, this, hint);
}

void PrintSettingsWindow::connect_copies_page()
{
    connect(copies_, &QLineEdit::textChanged, this, [this]() {
        // Without this test, a text set by code would overwrite the stored copies while the window
        // is still being filled.
        if (ui::g_updating_controls)
            return;
        g_print_settings.quantity.copies = whole_count(number(copies_));
        update_print_settings_hint();
    });
    connect(fixed_copies_, &QRadioButton::clicked, this, &PrintSettingsWindow::on_fixed_copies);
    // Choosing the option does not yet switch the quantity over: from_field becomes 1 in
    // on_quantity_field_chosen, once a field has given a usable total.
    connect(field_copies_, &QRadioButton::clicked, this, [this]() {
        copies_->setEnabled(false);
        source_group_->setEnabled(true);
        // The fields to choose from come with the option: the bound source's, else the
        // first source's.
        bool chosen = false;
        // on_fixed_copies clears both lists, so a return to this option comes through here again.
        // A stored source name that is no longer found leads to the first source.
        if (source_->currentIndex() < 0 && source_->count() > 0) {
            select_combo_item_by_text(source_, g_print_settings.quantity.source_name);
            if (source_->currentIndex() < 0)
                source_->setCurrentIndex(0);
            chosen = true;
        }
        if (chosen || field_->count() == 0) {
            fill_field_combo();
            // The copies follow a field once one is chosen: none shows as chosen before.
            field_->setCurrentIndex(-1);
        }
    });
    connect(source_, QOverload<int>::of(&QComboBox::activated), this, [this](int) { fill_field_combo(); });
    connect(field_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { on_quantity_field_chosen(); });
    connect(internal_serial_, &QCheckBox::clicked, this, &PrintSettingsWindow::on_internal_serial);
}

void PrintSettingsWindow::connect_advanced_page()
{
    connect(border_, &QCheckBox::clicked, this, &PrintSettingsWindow::on_border);
    // The three kinds of cut mark exclude each other, so each handler clears the other two. They
    // are check boxes, so a second click on the same one leaves none chosen. The outer offset can
    // be edited with the outer cut lines alone.
    connect(inner_cut_, &QCheckBox::clicked, this, [this]() {
        cut_points_->setChecked(false);
        outer_cut_->setChecked(false);
        outer_offset_->setEnabled(false);
    });
    connect(cut_points_, &QCheckBox::clicked, this, [this]() {
        inner_cut_->setChecked(false);
        outer_cut_->setChecked(false);
        outer_offset_->setEnabled(false);
    });
    connect(outer_cut_, &QCheckBox::clicked, this, [this]() {
        inner_cut_->setChecked(false);
        cut_points_->setChecked(false);
        outer_offset_->setEnabled(outer_cut_->isChecked());
    });
    connect(cut_colour_, &QPushButton::clicked, this, [this]() {
        // The dialog works on a copy, so the colour and its swatch stay as they were unless the
        // choice is confirmed.
        auto c = static_cast<std::uint32_t>(cut_colour_value_);
        if (ui::choose_colour(c, this)) {
            cut_colour_value_ = static_cast<int32_t>(c);
            colour_swatch(cut_colour_, cut_colour_value_);
        }
    });
    connect(page_numbers_, &QCheckBox::clicked, this,
            [this]() { on_page_mark(page_numbers_, page_number_button_, false); });
    connect(page_header_, &QCheckBox::clicked, this,
            [this]() { on_page_mark(page_header_, page_header_button_, true); });
    connect(page_number_button_, &QPushButton::clicked, this, [this]() {
        PageNumberWindow w(this);
        w.exec();
    });
    connect(page_header_button_, &QPushButton::clicked, this, [this]() {
        PageHeaderWindow w(this);
        w.exec();
    });
}

void PrintSettingsWindow::on_page_mark(QCheckBox* mark, QPushButton* settings, bool header)
{
    // A label printer in landscape takes neither header nor page numbers. The mark clicked last
    // gives way here; in on_print_settings_landscape the orientation does, and in
    // on_print_settings_label_printer the marks do.
    if (mark->isChecked() && form_->landscape->isChecked() && form_->label_printer->isChecked()) {
        warning_box("不支持标签横向的<页眉、页码>打印！", this);
        mark->setChecked(false);
        return;
    }
    // The flag is written to the settings at once as well, because this handler does not go
    // through update_print_settings_hint.
    settings->setEnabled(mark->isChecked());
    if (header) {
        g_print_settings.page_header_on = mark->isChecked() ? 1 : 0;
        return;
    }
    g_print_settings.page_numbers_on = mark->isChecked() ? 1 : 0;
    // Turning page numbers on fills in what has no usable value yet: alignment 1, start number 1
    // and a top margin of 5. Values above zero are kept.
    if (mark->isChecked()) {
        PageNumberSettings& pn = g_print_settings.page_numbers;
        if (pn.alignment <= 0)
            pn.alignment = 1;
        if (pn.start_number <= 0)
            pn.start_number = 1;
        // Written as a negated comparison, so that a margin that is not a number also gets the
        // default.
        if (!(pn.top_margin > 1e-7f))
            pn.top_margin = 5.0f;
    }
}

void PrintSettingsWindow::connect_buttons()
{
    connect(ok_button_, &QPushButton::clicked, this, &PrintSettingsWindow::on_print_settings_ok);
    connect(cancel_button_, &QPushButton::clicked, this, &PrintSettingsWindow::reject);
    // The argument chooses the command: 0 opens the preview and 1 prints.
    connect(preview_button_, &QPushButton::clicked, this, [this]() { preview_or_print_from_settings(0); });
    connect(print_button_, &QPushButton::clicked, this, [this]() { preview_or_print_from_settings(1); });
    connect(help_button_, &QPushButton::clicked, this, []() {
        call_slot(print_window_links().show_help, "print_window_links.show_help", "/code/1.htm");
    });
}

bool PrintSettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    // Count boxes lack the length mark and fall through to the default handling, as do objects
    // that are not line edits.
    if (b != nullptr && b->property("length").toBool()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                // Steps by one whole millimetre and keeps the fraction: 12.5 becomes 13.5 with Up
                // and 11.5 with Down.
                set_text(b, mm_text(number(b) + (key->key() == Qt::Key_Up ? 1 : -1)));
                // set_text holds the textChanged handlers back, so for the margins and gaps the
                // hint is asked for by hand.
                const bool layout_box = b == form_->top || b == form_->left || b == form_->h_gap || b == form_->v_gap;
                if (layout_box)
                    update_print_settings_hint();
                // The key is used up here and does not reach the box as well.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && b->hasAcceptableInput()) {
            // A length its rule does not take stays as typed, for the hint and OK to refuse.
            set_text(b, mm_text(number(b)));
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Filling and reading

void PrintSettingsWindow::label_quantity_from_sources(bool& refused)
{
    refused = false;
    const int32_t bound = label_has_bound_objects();
    // The answer has three cases. -1 means bound data without a printable record: this is said and
    // refused. A positive count is shown and locked, because the records decide the quantity. With
    // 0, or with nothing bound, the user types the number.
    const int32_t count = bound == 1 ? printable_record_count() : 0;
    const ui::UpdatingControls updating;
    if (bound == 1 && count != 0) {
        if (count == -1) {
            ui::show_message(no_printable_records_message(), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
            refused = true;
            return;
        }
        label_quantity_->setText(QString::number(count));
        label_quantity_->setEnabled(false);
        return;
    }
    // A stored count past what the box takes shows what the box takes, as the window
    // reads it so.
    label_quantity_->setText(QString::number(std::min(g_print_settings.label_quantity, kMostCount)));
    label_quantity_->setEnabled(true);
}

bool PrintSettingsWindow::fill_print_settings_window()
{
    PrintSettings& ps = g_print_settings;
    // Covers the whole filling, so a box filled early does not make the hint read the boxes after
    // it, which still hold old values, back into the settings.
    const ui::UpdatingControls updating;
    border_->setChecked(ps.print_border);
    const bool label_printer = ps.printer_kind != 0;
    // A label printer starts at position 1 and has no cut marks, printing order, automatic layout
    // or vertical gap, so those controls are cleared or locked. on_print_settings_label_printer
    // applies the same to the start and the cut marks when the user switches.
    if (label_printer) {
        form_->v_gap->setEnabled(false);
        form_->label_printer->setChecked(true);
        for (QCheckBox* c : {inner_cut_, cut_points_, outer_cut_}) {
            c->setEnabled(false);
            c->setChecked(false);
        }
        outer_offset_->setEnabled(false);
        start_->setText("1");
        start_->setEnabled(false);
        form_->row_order->setEnabled(false);
        form_->column_order->setEnabled(false);
        form_->auto_layout->setEnabled(false);
    } else {
        form_->sheet_printer->setChecked(true);
        // A printed border excludes all cut marks, so stored marks are shown unchecked while the
        // border is on. on_border keeps the same rule for clicks.
        const bool border = border_->isChecked();
        inner_cut_->setEnabled(!border);
        cut_points_->setEnabled(!border);
        outer_cut_->setEnabled(!border);
        inner_cut_->setChecked(!border && ps.inner_cut_lines);
        cut_points_->setChecked(!border && ps.cut_points);
        outer_cut_->setChecked(!border && ps.outer_cut_lines);
        outer_offset_->setEnabled(!border && outer_cut_->isChecked());
        start_->setText(QString::number(ps.start_position));
        start_->setEnabled(true);
        form_->row_order->setEnabled(true);
        form_->column_order->setEnabled(true);
    }
    outer_offset_->setText(QString::fromStdString(mm_text(ps.outer_cut_offset)));
    cut_colour_value_ = ps.cut_line_colour;
    colour_swatch(cut_colour_, cut_colour_value_);
    // A stored resolution of 0 means none was chosen; the list then shows the one the printer
    // reports.
    int32_t res = resolution_combo_index(ps.printer_dpi);
    if (ps.printer_dpi == 0)
        res = resolution_combo_index(call_slot(print_window_links().printer_dpi, "print_window_links.printer_dpi"));
    form_->show_driver(ps.pixel_driver, res);
    // A stored paper index outside the list, negative or past its end, falls back to the custom
    // entry. The stored width and height are shown either way.
    const bool listed = ps.paper_index >= 0 && ps.paper_index < form_->paper->count();
    form_->show_paper(listed ? ps.paper_index : kCustomPaperIndex, mm_text(ps.paper_width), mm_text(ps.paper_height));
    form_->h_gap->setText(QString::fromStdString(mm_text(ps.horizontal_gap)));
    form_->v_gap->setText(QString::fromStdString(mm_text(ps.vertical_gap)));
    form_->top->setText(QString::fromStdString(mm_text(ps.top_margin)));
    form_->left->setText(QString::fromStdString(mm_text(ps.left_margin)));
    form_->portrait->setChecked(ps.landscape == 0);
    form_->landscape->setChecked(ps.landscape == 1);
    form_->row_order->setChecked(ps.vertical_order == 0);
    form_->column_order->setChecked(ps.vertical_order == 1);
    bool refused = false;
    label_quantity_from_sources(refused);
    // Leaves the rest of the controls unfilled, which is acceptable because the constructor then
    // marks the window as not opened.
    if (refused)
        return false;
    form_->mirror->setChecked(ps.mirror);
    form_->auto_layout->setChecked(ps.auto_layout != 0);
    // Under automatic layout the columns and rows are results, not input, so their boxes are
    // locked.
    form_->rows->setEnabled(!form_->auto_layout->isChecked());
    form_->columns->setEnabled(!form_->auto_layout->isChecked());
    form_->show_counts(label_printer, ps);
    // Runs after show_counts, so the 1 replaces what that call wrote. The setting is corrected
    // together with the box to keep the two in step.
    if (ps.printer_columns == 0 || ps.printer_columns > kMostLayoutCount) {
        ps.printer_columns = 1;
        form_->columns->setText("1");
    }
    page_numbers_->setChecked(ps.page_numbers_on == 1);
    page_header_->setChecked(ps.page_header_on == 1);
    page_number_button_->setEnabled(page_numbers_->isChecked());
    page_header_button_->setEnabled(page_header_->isChecked());
    h_corr_->setText(QString::fromStdString(mm_text(ps.horizontal_correction)));
    v_corr_->setText(QString::fromStdString(mm_text(ps.vertical_correction)));
    h_gap_corr_->setText(QString::fromStdString(mm_text(ps.horizontal_gap_correction)));
    v_gap_corr_->setText(QString::fromStdString(mm_text(ps.vertical_gap_correction)));
    form_->show_left_caption();
    return true;
}

void PrintSettingsWindow::fill_quantity_source_combo()
{
    // Each entry carries its object's index from 1 as item data; other objects lie between the
    // sources, so the row would not give it.
    source_->clear();
    for (int32_t i = 1; i <= g_objects.size(); ++i)
        if (g_objects[i].shape.kind == OBJ_DATA_SOURCE)
            source_->addItem(QString::fromStdString(g_objects[i].name), i);
    // The first item added to a combo box becomes current by itself. It is deselected so that no
    // source looks chosen.
    source_->setCurrentIndex(-1);
}

void PrintSettingsWindow::fill_field_combo()
{
    field_->clear();
    // 0 stands for no source and fails the range test below, which leaves the field list empty.
    const int32_t index = source_->currentIndex() >= 0 ? source_->currentData().toInt() : 0;
    if (index < 1 || index > g_objects.size())
        return;
    // Without the data layer: the field names the data-source object keeps, each with
    // its place (from 1) in that list.
    const std::vector<std::string>& names = g_objects[index].shape.data_source.field_names;
    // The place is kept with each name because blank names are skipped: for the names "a", "" and
    // "c", the entry "c" is in row 1 but carries place 3.
    for (std::size_t j = 0; j < names.size(); ++j)
        if (!names[j].empty())
            field_->addItem(QString::fromStdString(names[j]), static_cast<int>(j + 1));
}

// Copies the controls into g_print_settings. It does not refuse anything itself: the commands call
// counts_taken first, while the hint reads the boxes as they stand and reports a refused count
// afterwards.
void PrintSettingsWindow::read_print_settings_window()
{
    PrintSettings& ps = g_print_settings;
    call_slot(print_window_links().set_paper_size, "print_window_links.set_paper_size",
        number(form_->paper_w), number(form_->paper_h));
    form_->read_into(ps);
    // A label printer has no start slot to choose, so its start is 1 whatever the box holds.
    ps.start_position = ps.printer_kind == 1 ? 1 : whole_count(number(start_));
    ps.vertical_order = form_->row_order->isChecked() ? 0 : 1;
    ps.print_border = border_->isChecked();
    const int32_t copies = whole_count(number(copies_));
    // At least one copy is stored, even when the box gives 0.
    ps.quantity.copies = copies <= 0 ? 1 : copies;
    ps.label_quantity = whole_count(number(label_quantity_));
    // Row 0 is the line asking the user to choose, so the serial counts as on from row 1 upwards.
    // Otherwise the stored object name is left as it was.
    ps.quantity.internal_serial = internal_serial_->isChecked() && serial_object_->currentIndex() > 0;
    if (ps.quantity.internal_serial)
        ps.quantity.serial_object = serial_object_->currentText().toStdString();
    ps.inner_cut_lines = inner_cut_->isChecked();
    ps.cut_points = cut_points_->isChecked();
    ps.outer_cut_lines = outer_cut_->isChecked();
    ps.cut_line_colour = cut_colour_value_;
    ps.page_numbers_on = page_numbers_->isChecked() ? 1 : 0;
    ps.page_header_on = page_header_->isChecked() ? 1 : 0;
    ps.horizontal_correction = static_cast<float>(number(h_corr_));
    ps.vertical_correction = static_cast<float>(number(v_corr_));
    ps.horizontal_gap_correction = static_cast<float>(number(h_gap_corr_));
    ps.vertical_gap_correction = static_cast<float>(number(v_gap_corr_));
    // The offset belongs to the outer cut lines and is stored as 0 while they are off.
    ps.outer_cut_offset = ps.outer_cut_lines ? static_cast<float>(number(outer_offset_)) : 0.0f;
}

// Turns the stored settings into a job for the engine. It has to follow read_print_settings_window
// and come before compute_layout, which lays out the job configured here.
void PrintSettingsWindow::configure_engine()
{
    PrintSettings& ps = g_print_settings;
    PrintJobRequest request;
    request.label_quantity = ps.label_quantity;
    // With copies from a field the box shows the labels; the run walks the records, as
    // the tool bar's print does.
    if (ps.quantity.from_field == 1) {
        // The number of records replaces the quantity when there are some; with 0 or a negative
        // answer the number from the box stays.
        const int32_t records = printable_record_count();
        if (records > 0)
            request.label_quantity = records;
    }
    // The column count goes into the request for a label printer alone, and is at least 1; for a
    // sheet printer the request carries 1.
    request.columns = ps.printer_kind == 1 ? std::max(whole_count(number(columns_)), 1) : 1;
    request.start_position = ps.start_position;
    // The layout counts a quantity field by the total this window shows.
    request.field_total = label_total_;
    const PrintJob job = make_print_job(ps, g_page_setup, request);
    g_print_engine.configure(job);
    // Writes the grid worked out from this job back into the settings, so that they agree with
    // what the engine was given.
    keep_worked_out_grid(ps, job, lay_out(job));
}

// ---------------------------------------------------------------------------------------------
// Live layout

void PrintSettingsWindow::update_print_settings_hint()
{
    // Code is filling the boxes, so reading them now would store half-set values.
    if (ui::g_updating_controls)
        return;
    sync_paper_fields();
    read_print_settings_window();
    // From here on the function corrects boxes itself. Without the guard, each correction would
    // come back through textChanged and start the hint again.
    const ui::UpdatingControls updating;
    PrintSettings& ps = g_print_settings;
    // The start as its box shows it: a start written past the page (a stored one, or one
    // a smaller grid leaves behind) is held to the page.
    const double shown_start = box_number(start_->text().toStdString());
    // For a label printer the start has to lie within one row: with 3 columns a start of 4 goes
    // back to 1, while 3 stays. A single column leaves 1 as the sole choice.
    if (ps.printer_kind == 1) {
        if (form_->columns->text() == "1" || shown_start - number(form_->columns) > 1e-7)
            start_->setText("1");
    }
    // The start slot is held to the page before the engine sees it, so the hint
    // never counts pages for a start the box no longer shows.
    if (ps.printer_kind == 0) {
        // Within the range a start slot is read in.
        const int64_t slot_count = std::clamp<int64_t>(
            int64_t(whole_count(number(form_->columns))) * whole_count(number(form_->rows)), 1, 2000000000);
        // The box's own number: one past the whole-number range reads as no slot at all.
        // A start typed past the page stays as typed, refused by the hint and OK; one the
        // window wrote follows the page.
        if (!start_->isModified() && shown_start - double(slot_count) > 1e-7)
            start_->setText(QString::number(slot_count));
        // Read again because the box may just have been corrected. On a grid of 2 columns by 3
        // rows, a stored start of 8 becomes 6, while a typed 8 stays: Qt marks a box as modified
        // when the user types and clears the mark on setText.
        ps.start_position = whole_count(number(start_));
    }
    configure_engine();
    // Also gives label_total_, which the text, the drawing and the next configure_engine use.
    const int32_t pages = g_print_engine.compute_layout(label_total_);
    // The earlier drawing stays in place, since there is no layout to draw.
    if (pages < 0) {
        hint_->setText(ui::ui_qtext("打印数量无效！"));
        return;
    }
    if (pages == 0) {
        hint_->setText(ui::ui_qtext("警告： 纸张尺寸小于标签尺寸！"));
    } else {
        // Multiplied in 64 bits, so large counts cannot overflow. With 3 labels in a row and 7
        // rows the text says 21 per page.
        const int64_t per_page = int64_t(g_print_engine.labels_per_row()) * g_print_engine.rows_per_page();
        hint_->setText(QString::fromStdString(text::ui_text("可以打印 ") + std::to_string(pages)
                                              + text::ui_text(form_->label_printer->isChecked() ? " 排/每排 " : " 页/每页 ")
                                              + std::to_string(per_page)
                                              + bracket_kept_with_its_words(text::ui_text(" 个( ")) + text::ui_text("共 ")
                                              + std::to_string(label_total_) + text::ui_text(" 个)")));
        start_->setProperty("upper_limit", QVariant::fromValue<qlonglong>(per_page));
        // A start past the page's last slot is refused as it is typed.
        if (auto* rule = dynamic_cast<NumberRule*>(const_cast<QValidator*>(start_->validator())))
            rule->set_most(double(std::clamp<int64_t>(per_page, 1, kMostCount)));
    }
    // After compute_layout, because the drawing takes its columns and rows from the engine.
    draw_print_layout_preview();
    show_auto_layout_counts();
    // A count typed that its box does not take yet: the hint says why, as OK will.
    const std::string refused = refused_count();
    if (!refused.empty())
        hint_->setText(QString::fromStdString(refused));
}

void PrintSettingsWindow::sync_paper_fields()
{
    form_->sync_paper(g_page_setup.width, g_page_setup.height);
}

void PrintSettingsWindow::draw_print_layout_preview()
{
    // A page of no width has no scale to draw it at.
    if (!(g_print_settings.paper_width > 0.0f) && form_->sheet_printer->isChecked())
        return;
    // Mixes three sources: the controls for orientation and order, the stored settings for the
    // start slot, and the engine for the grid it has worked out.
    LayoutPreviewInput in;
    in.count = label_total_;
    in.first = g_print_settings.start_position;
    in.sheet_printer = form_->sheet_printer->isChecked();
    in.portrait = form_->portrait->isChecked();
    in.landscape_checked = form_->landscape->isChecked();
    in.mirror = form_->mirror->isChecked();
    in.row_by_row = form_->row_order->isChecked();
    in.per_row = g_print_engine.labels_per_row();
    in.rows = g_print_engine.rows_per_page();
    in.preview_width = preview_->width();
    in.preview_height = preview_->height();
    // A null picture leaves the last drawing on the label instead of blanking it.
    const QImage picture = draw_layout_preview(*back_canvas_, in);
    if (!picture.isNull())
        preview_->setPixmap(QPixmap::fromImage(picture));
}

void PrintSettingsWindow::show_auto_layout_counts()
{
    form_->show_layout_counts(g_print_settings);
}

// ---------------------------------------------------------------------------------------------
// Handlers

void PrintSettingsWindow::on_print_settings_sheet_printer()
{
    form_->v_gap->setEnabled(true);
    start_->setEnabled(true);
    form_->reset_for_sheet_printer();
    // With the border on, the cut marks stay locked on a sheet printer too.
    if (!border_->isChecked()) {
        const ui::UpdatingControls updating;
        inner_cut_->setEnabled(true);
        cut_points_->setEnabled(true);
        outer_cut_->setEnabled(true);
    }
    update_print_settings_hint();
}

void PrintSettingsWindow::on_print_settings_label_printer()
{
    // The printer kind wins over the marks here: they are switched off with a warning and the
    // change goes on. Their settings follow when the hint reads the boxes.
    if ((page_header_->isChecked() || page_numbers_->isChecked()) && form_->landscape->isChecked()) {
        warning_box("不支持标签横向的<页眉、页码>打印！", this);
        page_header_->setChecked(false);
        page_numbers_->setChecked(false);
        page_header_button_->setEnabled(false);
        page_number_button_->setEnabled(false);
    }
    form_->v_gap->setEnabled(false);
    form_->reset_for_label_printer();
    {
        // Changing the start would otherwise run the hint before the cut marks are cleared. One
        // call after the block covers all the changes.
        const ui::UpdatingControls updating;
        start_->setText("1");
        start_->setEnabled(false);
        for (QCheckBox* c : {inner_cut_, cut_points_, outer_cut_}) {
            c->setChecked(false);
            c->setEnabled(false);
        }
    }
    update_print_settings_hint();
}

void PrintSettingsWindow::on_print_settings_paper_chosen()
{
    if (form_->choose_paper(form_->paper->currentIndex()))
        update_print_settings_hint();
}

void PrintSettingsWindow::on_print_settings_landscape()
{
    // The orientation gives way to the marks here, and nothing is recounted because the layout
    // goes back to portrait.
    if ((page_header_->isChecked() || page_numbers_->isChecked()) && form_->label_printer->isChecked()) {
        warning_box("不支持标签横向的<页眉、页码>打印！", this);
        form_->portrait->setChecked(true);
        return;
    }
    update_print_settings_hint();
}

void PrintSettingsWindow::on_print_settings_mirror()
{
    form_->show_left_caption();
    update_print_settings_hint();
}

void PrintSettingsWindow::on_print_settings_auto_layout()
{
    // The hint runs again when the form asks for it; the counts are shown in either case.
    if (form_->follow_auto_layout())
        update_print_settings_hint();
    show_auto_layout_counts();
}

// Changes the controls and label_total_ but not from_field, which the caller has to clear when it
// was set.
void PrintSettingsWindow::switch_to_fixed_copies()
{
    source_group_->setEnabled(false);
    fixed_copies_->setChecked(true);
    field_copies_->setChecked(false);
    copies_->setEnabled(true);
    // The copies the window reads the stored count as.
    set_text(copies_, std::to_string(std::clamp(g_print_settings.quantity.copies, 1, kMostCount)));
    label_total_ = whole_count(number(label_quantity_));
}

void PrintSettingsWindow::on_fixed_copies()
{
    copies_->setEnabled(true);
    source_group_->setEnabled(false);
    // Cleared before the hint below, so that configure_engine no longer takes the quantity from a
    // field.
    g_print_settings.quantity.from_field = 0;
    g_print_settings.quantity.copies = whole_count(number(copies_));
    bool refused = false;
    // While a field was chosen the quantity box showed its total. This puts back the number of
    // records or the stored quantity before the box is read.
    label_quantity_from_sources(refused);
    if (refused)
        return;
    g_print_settings.label_quantity = whole_count(number(label_quantity_));
    label_total_ = whole_count(number(label_quantity_));
    update_print_settings_hint();
    // No source or field looks chosen any more, and the field option then selects its source anew
    // on the next click.
    source_->setCurrentIndex(-1);
    field_->setCurrentIndex(-1);
}

// Enters the chosen field into the settings first, asks for the total, and takes the entry back
// when the total cannot be used.
void PrintSettingsWindow::on_quantity_field_chosen()
{
    if (field_->count() == 0 || field_->currentIndex() < 0)
        return;
    const PrintEntryServices& s = print_entry_services();
    const std::string source_name = source_->currentText().toStdString();
    const bool data_layer = slot_filled(s.find_source_object, "print_entry_services.find_source_object");
    // With the data layer present its own search decides. Otherwise the objects are scanned for
    // the first data source with this name, and 0 stands for none.
    int32_t index = data_layer ? s.find_source_object(source_name) : 0;
    if (!data_layer)
        for (int32_t i = 1; i <= g_objects.size() && index == 0; ++i)
            if (g_objects[i].shape.kind == OBJ_DATA_SOURCE && g_objects[i].name == source_name)
                index = i;
    if (index < 1 || index > g_objects.size()) {
        error_box("数据源丢失，请检查！", this);
        return;
    }
    PrintQuantity& q = g_print_settings.quantity;
    // Kept for from_field: a field without a usable total leaves the quantity counted the way it
    // was before.
    const PrintQuantity before = q;
    q.source_name = source_name;
    q.field_name = field_->currentText().toStdString();
    // The field's place in the source's list; a text source reads that column, every other
    // kind the column its stored field-index list gives for it.
    const QVariant place = field_->currentData();
    // An entry without a stored place falls back to its row, counted from 1.
    const int32_t j = place.isValid() ? place.toInt() : field_->currentIndex() + 1;
    int32_t position = j;
    if (g_objects[index].shape.data_source.kind != SRC_TEXT &&
        slot_filled(s.source_field_position, "print_entry_services.source_field_position"))
        position = s.source_field_position(index, j);
    q.field_position = position;
    const PrintEngineServices& e = print_engine_services();
    // Set before the total is asked for: the function takes no arguments, so the choice has to be
    // in the global settings already.
    q.from_field = 1;
    const int32_t total = slot_filled(e.total_print_quantity, "print_engine_services.total_print_quantity") ? e.total_print_quantity() : -1;
    // A total of 0 is refused like the negative ones, and an unfilled slot counts as -1.
    if (total < 1) {
        report_unusable_quantity(this);
        q.source_name.clear();
        q.field_name.clear();
        q.from_field = before.from_field;
        return;
    }
    label_total_ = total;
    {
        // The total belongs to the field, so the box shows it locked. The guard leaves the recount
        // to the one call below.
        const ui::UpdatingControls updating;
        label_quantity_->setEnabled(false);
        label_quantity_->setText(QString::number(total));
    }
    update_print_settings_hint();
}

void PrintSettingsWindow::on_internal_serial()
{
    serial_object_->setEnabled(internal_serial_->isChecked());
    serial_object_->clear();
    // Row 0 is a prompt and not an object; read_print_settings_window relies on this when it tests
    // for a row above 0.
    serial_object_->addItem(QString::fromStdString("----- " + text::ui_text("请选择图形") + " -----"));
    for (const LabelObject& o : g_objects) {
        const ShapeRecord& s = o.shape;
        // Each of the three kinds keeps its content mode in its own part of the record, so the
        // kind has to be tested before the mode.
        const bool serial = (s.kind == OBJ_BARCODE && s.barcode.content_mode == CONTENT_SERIAL)
                            || (s.kind == OBJ_TEXT && s.text.content_mode == CONTENT_SERIAL)
                            || (s.kind == OBJ_2D_BARCODE && s.barcode_2d.content_mode == CONTENT_SERIAL);
        if (serial)
            serial_object_->addItem(QString::fromStdString(object_display_name(o)));
    }
    // The list is rebuilt on each call, so an earlier choice is lost. The constructor selects the
    // stored object again after calling this.
    serial_object_->setCurrentIndex(0);
}

void PrintSettingsWindow::on_border()
{
    const bool sheet = form_->sheet_printer->isChecked();
    // Cut marks need a sheet printer and no border. One that is locked is also cleared, so that a
    // hidden choice is not stored.
    for (QCheckBox* c : {inner_cut_, cut_points_, outer_cut_}) {
        c->setEnabled(sheet && !border_->isChecked());
        if (!c->isEnabled())
            c->setChecked(false);
    }
    if (!outer_cut_->isEnabled())
        outer_offset_->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Commands

bool PrintSettingsWindow::landscape_refused() const
{
    // The click handlers refuse this combination too, but stored settings can bring it in without
    // a click, so the commands test it again.
    return (page_header_->isChecked() || page_numbers_->isChecked()) && form_->landscape->isChecked()
           && form_->label_printer->isChecked();
}

void PrintSettingsWindow::close_with(int result)
{
    // One undo step for the whole visit, and only when the user changed something.
    if (!(g_print_settings == opened_settings_)) {
        g_modified = true;
        push_undo_snapshot();
    }
    // done() ends the window without going through reject(), so the new settings are not replaced
    // by the saved ones.
    done(result);
}

void PrintSettingsWindow::on_print_settings_ok()
{
    // Lets events still waiting in the queue reach the boxes before they are checked and read.
    ui::process_pending_events();
    if (!counts_taken())
        return;
    if (landscape_refused()) {
        warning_box("不支持标签横向的<页眉、页码>打印！", this);
        return;
    }
    // The settings are read first, then the resolution is applied, and the engine is configured
    // last so that its job is made after both.
    read_print_settings_window();
    apply_printer_resolution(RES_SETTINGS_CHANGED);
    configure_engine();
    // A run of more labels than can be counted is never kept.
    int32_t scratch = 0;
    // Stops at a negative count alone: a label larger than its paper can be kept with OK, although
    // the hint warns of it. Preview, Print and an open preview demand a layout that fits.
    if (g_print_engine.compute_layout(scratch) < 0) {
        error_box("打印数量无效！", this);
        return;
    }
    // Over an open preview the new layout is drawn at once: one that cannot be laid out
    // keeps this window open (the preview prepares its run again when it redraws).
    if (call_slot(print_window_links().preview_window_open, "print_window_links.preview_window_open")
        && !layout_fits("纸张页面尺寸小于标签尺寸！", this))
        return;
    close_with(QDialog::Accepted);
}

void PrintSettingsWindow::preview_or_print_from_settings(int print)
{
    if (!counts_taken())
        return;
    if (landscape_refused()) {
        warning_box("不支持标签横向的<页眉、页码>打印！", this);
        return;
    }
    read_print_settings_window();
    apply_printer_resolution(RES_SETTINGS_CHANGED);
    configure_engine();
    if (!layout_fits("纸张尺寸小于标签尺寸！", this))
        return;
    const PrintEntryServices& s = print_entry_services();
    // Asked before the engine is reset, so that a missing printer leaves the window open with no
    // run prepared.
    if (print == 1 && call_slot(s.installed_printer_count, "print_entry_services.installed_printer_count") < 1) {
        error_box("没有发现安装打印机，无法打印！", this);
        return;
    }
    // Reset, header, prepare: the preview follows the same order when it prepares its run again.
    g_print_engine.reset_print_state();
    merge_page_header_file();
    call_slot(s.prepare_print_run, "print_entry_services.prepare_print_run");
    // This modal window closes before the preview or the job starts, and the undo step is taken at
    // the same time.
    close_with(QDialog::Accepted);
    if (print != 1) {
        // The preview needs no reset here, since its own window resets the engine when it is
        // destroyed.
        call_slot(s.open_preview_window, "print_entry_services.open_preview_window");
        return;
    }
    call_slot(s.print_pages, "print_entry_services.print_pages", std::vector<int32_t>{}, 0);
    // Printing is over when the call returns, so the run is dropped and the resolution applied for
    // the printer is taken back.
    g_print_engine.reset_print_state();
    restore_label_resolution();
}

// Escape and the window's close button end here as well, as in every QDialog, so they undo the
// live edits like the Cancel button.
void PrintSettingsWindow::reject()
{
    // Cancel gives the label back the settings it had when the window opened.
    g_print_settings = saved_settings_;
    g_modified = saved_modified_;
    // The paper size has been passed on with each reading of the boxes, so it has to be put back
    // separately from the settings.
    call_slot(print_window_links().set_paper_size, "print_window_links.set_paper_size",
        saved_settings_.paper_width, saved_settings_.paper_height);
    QDialog::reject();
}

// Gives false both when the window could not be opened and when it was cancelled, so a caller that
// must tell them apart cannot do so from this result.
bool open_print_settings_window(QWidget* parent)
{
    PrintSettingsWindow window(parent);
    if (!window.opened())
        return false;
    return window.exec() == QDialog::Accepted;
}

} // namespace kv
