/*
 * Builds the driver and paper pages of two window styles, holds their number boxes to rules, and
 * moves values between the boxes and PrintSettings. A box with a NumberRule keeps refused text
 * visible while its last accepted number stays in a property of the box, and the form reads its
 * numbers through kept_number, so half-typed text does not reach a calculation. The show, sync,
 * reset and read methods use the widgets without null checks, so the pages and the gap, count and
 * mirror rows have to be built first. read_into collects the whole form, while follow_auto_layout
 * and reset_for_label_printer write the automatic layout flag straight to g_print_settings.
 */
#include "print/page_layout_form.h"

#include "document/globals.h"
#include "platform/text/numbers.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"
#include "print/page_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace kv {

// Cuts toward zero, so 3.9 gives 3 and -0.5 gives 0.
int32_t whole_count(double v)
{
    // The limit lies below the int32_t maximum of 2147483647, so the cast cannot overflow. NaN
    // compares false with the limit and needs the isfinite test.
    if (!std::isfinite(v) || std::fabs(v) > 2e9)
        return 0;
    return static_cast<int32_t>(v);
}

// Returns the count to put in place of v, or 0 when v can stay. With most = 100, 150 gives 100,
// 0.4 gives 1 and 7 gives 0.
int32_t held_count(double v, int32_t most)
{
    // A fraction above the limit is let through when it cuts to the limit: 100.5 with most = 100
    // gives 0. A value too large for whole_count comes back from it as 0, differs from most and is
    // held to most.
    if (v > double(most))
        return whole_count(v) == most ? 0 : most;
    return whole_count(v) < 1 ? 1 : 0;
}

// least_taken makes the lower limit itself acceptable; spaces lets validate ignore blanks in the
// text.
NumberRule::NumberRule(Kind kind, double least, double most, QObject* parent, bool least_taken, bool spaces)
    : QValidator(parent), kind_(kind), least_(least), most_(most), least_taken_(least_taken), spaces_(spaces)
{
}

// Invalid makes the line edit drop the key or paste, so it is kept for text that cannot become a
// number. Intermediate leaves the text in place but makes hasAcceptableInput false, which the
// functions below take as refused.
QValidator::State NumberRule::validate(QString& input, int&) const
{
    // Blanks are removed from a copy, so the user's text and caret stay as they are.
    QString text = input;
    if (spaces_)
        text.remove(' ');
    // Each part is optional so that a number can be typed key by key: an empty text, "-" and "."
    // all pass here. Letters, including an exponent, and commas do not.
    static const QRegularExpression number_like(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?$"));
    if (!number_like.match(text).hasMatch())
        return Invalid;
    // A number past the box's rule stays as typed, whole, to be refused with the box's
    // message: a key or paste that a box dropped would leave another number in it.
    if (text.size() > 24)
        return Intermediate;
    bool ok = false;
    // The C locale keeps the point as decimal sign whatever the user's regional settings.
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return Intermediate;  // empty, a sign or a point alone
    if (v > most_)
        return Intermediate;
    // A count has to be plain digits: "3.0" and "+3" are refused although their value is whole.
    const bool whole = !text.contains('.') && !text.startsWith('+') && !text.startsWith('-');
    if (kind_ == Kind::Count && !whole)
        return Intermediate;
    // With a least of 0, the text "0" passes when least_taken is set and is refused otherwise.
    if (least_taken_ ? v < least_ : !(v > least_))
        return Intermediate;
    // A length the box shows with two decimals: one that shows as its least (0.001 as
    // 0.00) is no length above it.
    if (kind_ == Kind::Length && !least_taken_ && !(text::round_as_typed(v, 2) > least_))
        return Intermediate;
    return Acceptable;
}

namespace {
constexpr const char* kKept = "kv_kept_number";

// A ruled box drops all blanks, so "1 000" reads as 1000. A box without a rule goes through
// box_number, which stops at the first character that does not fit and reads the same text as 1.
double text_number(const QLineEdit* box)
{
    QString text = box->text();
    const auto* rule = dynamic_cast<const NumberRule*>(box->validator());
    text.remove(' ');
    return rule != nullptr ? QLocale::c().toDouble(text) : box_number(box->text().toStdString());
}
} // namespace

// The box is the parent of the rule and deletes it with itself, so the caller must not delete the
// returned pointer.
NumberRule* hold_to_rule(QLineEdit* box, NumberRule::Kind kind, double least, double most, bool least_taken,
                         bool spaces)
{
    auto* rule = new NumberRule(kind, least, most, box, least_taken, spaces);
    box->setValidator(rule);
    // With a most of 100, typing 500 stores 5, then 50, and the refused 500 leaves 50 as the kept
    // number.
    const auto keep = [box] {
        if (box->hasAcceptableInput())
            box->setProperty(kKept, text_number(box));
    };
    // Text already in the box counts too; without this call its number would be unknown until the
    // next edit.
    keep();
    // textChanged also follows setText, unlike textEdited, so values set by code are kept as well.
    QObject::connect(box, &QLineEdit::textChanged, box, keep);
    return rule;
}

// The number a calculation may use at any moment, even while the box shows refused text.
double kept_number(const QLineEdit* box)
{
    if (dynamic_cast<const NumberRule*>(box->validator()) == nullptr)
        return box_number(box->text().toStdString());
    if (box->hasAcceptableInput())
        return text_number(box);
    // A ruled box that has never held acceptable text has no such property, and the empty variant
    // converts to 0.
    return box->property(kKept).toDouble();
}

// Builds the message from the rule's limits without testing the text; first_refused_box decides
// whether the box is refused. A box without a NumberRule gives an empty string.
std::string refused_number_text(const QLineEdit* box, const char* caption)
{
    const auto* rule = dynamic_cast<const NumberRule*>(box->validator());
    if (rule == nullptr)
        return {};
    // The caption as the window shows it, without its colon.
    QString name = QString::fromStdString(text::ui_text(caption)).trimmed();
    // Both the ASCII and the full-width colon are cut, since a translated caption may end in
    // either.
    while (name.endsWith(':') || name.endsWith(QChar(0xFF1A)))
        name.chop(1);
    // Whole limits are shown without decimals, others with two: 100 as "100", 0.5 as "0.50".
    const auto number = [](double v) { return QLocale::c().toString(v, 'f', v == std::floor(v) ? 0 : 2); };
    QString said;
    // The three-argument arg replaces all markers in one pass, so a "%2" inside a caption would
    // not be filled in.
    if (rule->kind() == NumberRule::Kind::Count)
        said = QString::fromStdString(text::ui_text("%1必须是 %2 到 %3 之间的整数！"))
                   .arg(name, number(rule->least()), number(rule->most()));
    else
        said = QString::fromStdString(text::ui_text("%1必须大于 %2 毫米，且不大于 %3 毫米！"))
                   .arg(name, number(rule->least()), number(rule->most()));
    return said.toStdString();
}

// The order of the list decides which box is reported. When none is refused the result is empty
// and which is left untouched, so the caller should set it beforehand.
std::string first_refused_box(std::initializer_list<RuledBox> boxes, QLineEdit** which)
{
    // Disabled boxes are passed over, because the user could not correct them.
    for (const RuledBox& b : boxes)
        if (b.box != nullptr && b.box->isEnabled() && b.box->validator() != nullptr && !b.box->hasAcceptableInput()) {
            if (which != nullptr)
                *which = b.box;
            return refused_number_text(b.box, b.caption);
        }
    return {};
}

// Just the caption goes through ui_qtext; the object name stays as given, so a lookup by name does
// not depend on the text shown.
QRadioButton* named_radio(const char* name, const char* caption, QWidget* parent)
{
    auto* r = new QRadioButton(ui::ui_qtext(caption), parent);
    r->setObjectName(QString::fromUtf8(name));
    return r;
}

QCheckBox* named_check(const char* name, const char* caption, QWidget* parent)
{
    auto* c = new QCheckBox(ui::ui_qtext(caption), parent);
    c->setObjectName(QString::fromUtf8(name));
    return c;
}

PageLayoutForm::PageLayoutForm(Style style, QWidget* window, BoxMaker make_box)
    : style_(style), window_(window), make_box_(std::move(make_box))
{
}

// ---------------------------------------------------------------------------------------------
// Building

void PageLayoutForm::make_printer_kind(QWidget* parent)
{
    // Radio buttons exclude each other among siblings, so the parent given here, or a later
    // reparenting, sets the group.
    label_printer = named_radio("标签打印机单选框", "标签打印机", parent);
    sheet_printer = named_radio("普通打印机单选框", "普通打印机", parent);
}

QHBoxLayout* PageLayoutForm::printer_kind_row()
{
    auto* row = new QHBoxLayout;
    make_printer_kind(window_);
    row->addWidget(label_printer);
    row->addWidget(sheet_printer);
    row->addStretch(1);
    return row;
}

// The new-label style puts the printer kind on this page; the other style takes it from
// printer_kind_row and shows a resolution caption instead.
void PageLayoutForm::add_driver_page(QTabWidget* tabs)
{
    // The new-label window has no printer kind row above its pages.
    const bool with_kind = style_ == Style::NewLabel;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    if (with_kind)
        make_printer_kind(page);
    standard_driver = named_radio("标准驱动单选框", "Windows 标准驱动", page);
    pixel_driver = named_radio("像素驱动单选框", "Korvell 专用指令模拟驱动", page);
    if (!with_kind) {
        grid->addWidget(standard_driver, 0, 0, 1, 2);
        grid->addWidget(pixel_driver, 1, 0, 1, 2);
        grid->addWidget(new QLabel(ui::ui_qtext("打印机分辨率:"), page), 2, 0);
    }
    resolution = new QComboBox(page);
    resolution->setObjectName("打印机分辨率组合框");
    // Entries follow the table order, so a combo index is also an index into kResolutionTable;
    // read_into depends on it.
    for (const ResolutionEntry& e : kResolutionTable)
        resolution->addItem(QString::fromUtf8(e.text));
    if (!with_kind)
        grid->addWidget(resolution, 2, 1);
    auto* note = new QLabel(
        ui::ui_qtext("    本选项是 Korvell 针对“标签打印机”制定的打印驱动标准，实现了条码标签的高质量打印。\r\n"
            "    选择本选项后，条码在编辑时按驱动方式的尺寸等比例缩放。"),
        page);
    if (!with_kind)
        note->setObjectName("驱动说明标签");
    note->setWordWrap(true);
    if (with_kind) {
        // Adding the buttons to these layouts moves them to two separate parents. Left together on
        // the page, choosing a driver would uncheck the printer kind.
        auto* kind_group = new QWidget(page);
        auto* kg = new QHBoxLayout(kind_group);
        kg->addWidget(label_printer);
        kg->addWidget(sheet_printer);
        auto* driver_group = new QWidget(page);
        auto* dg = new QVBoxLayout(driver_group);
        dg->addWidget(standard_driver);
        dg->addWidget(pixel_driver);
        grid->addWidget(kind_group, 0, 0, 1, 2);
        grid->addWidget(driver_group, 1, 0, 1, 2);
        grid->addWidget(resolution, 2, 0, 1, 2);
    }
    grid->addWidget(note, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);
    tabs->addTab(page, ui::ui_qtext("打印驱动"));
    // Only the pixel driver prints at a resolution of its own.
    QObject::connect(standard_driver, &QRadioButton::clicked, window_, [this]() { resolution->setEnabled(false); });
    // clicked comes from the user and not from setChecked, so code that selects a driver must set
    // the resolution box's state itself. The lambda uses this form, which therefore has to outlive
    // the window's connections.
    QObject::connect(pixel_driver, &QRadioButton::clicked, window_, [this]() { resolution->setEnabled(true); });
}

void PageLayoutForm::add_paper_page(QTabWidget* tabs)
{
    const bool new_label = style_ == Style::NewLabel;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int r = 0;
    if (!new_label)
        grid->addWidget(new QLabel(ui::ui_qtext("纸张:"), page), r, 0);
    paper = new QComboBox(page);
    paper->setObjectName("纸张组合框");
    // Same order as kPaperTable, with the custom entry last; the methods below recognise it by
    // count() - 1.
    for (const PaperEntry& e : kPaperTable)
        paper->addItem(ui::ui_qtext(e.name));
    if (new_label)
        grid->addWidget(paper, r++, 0, 1, 2);
    else
        grid->addWidget(paper, r++, 1);
    paper_w = add_box_row(grid, page, r, "纸张宽度:", "纸张宽度编辑框", Box::PaperSize);
    paper_h = add_box_row(grid, page, r, "纸张高度:", "纸张高度编辑框", Box::PaperSize);
    add_radio_pair(grid, page, r, portrait, "纵向单选框", "纵向", landscape, "横向单选框", "横向");
    top = add_box_row(grid, page, r, "顶边留空:", "顶边位置编辑框", Box::Length);
    // Held in a member because show_left_caption rewrites it when the mirror changes.
    left_caption = new QLabel(ui::ui_qtext("左边留空:"), page);
    left_caption->setObjectName("透明标签9");
    grid->addWidget(left_caption, r, 0);
    left = make_box_("左边位置编辑框", page, Box::Length);
    grid->addWidget(left, r++, 1);
    // The other style needs its own add_mirror_row call before show_left_caption or read_into,
    // which both use mirror.
    if (new_label)
        add_mirror_row(grid, page, r);
    grid->setRowStretch(r, 1);
    tabs->addTab(page, ui::ui_qtext("纸张"));
}

// row is the next free grid row on entry and on return, so further rows can follow directly.
void PageLayoutForm::add_gap_and_count_rows(QGridLayout* grid, QWidget* page, int& row)
{
    h_gap = add_box_row(grid, page, row, "水平间距:", "水平间距编辑框", Box::Length);
    v_gap = add_box_row(grid, page, row, "垂直间距:", "垂直间距编辑框", Box::Length);
    columns = add_box_row(grid, page, row, "列数:", "打印列数", Box::Count);
    rows = add_box_row(grid, page, row, "行数:", "打印行数", Box::Count);
    auto_layout = named_check("自动计算选择框", "自动计算", page);
    grid->addWidget(auto_layout, row++, 0, 1, 2);
    add_radio_pair(grid, page, row, row_order, "水平排列单选框", "水平", column_order, "垂直排列单选框", "垂直");
}

void PageLayoutForm::add_mirror_row(QGridLayout* grid, QWidget* page, int& row)
{
    mirror = named_check("打印镜像选择框", "镜像位置", page);
    grid->addWidget(mirror, row++, 0, 1, 2);
}

QLineEdit* PageLayoutForm::add_box_row(QGridLayout* grid, QWidget* page, int& row, const char* caption,
                                       const char* name, Box kind)
{
    grid->addWidget(new QLabel(ui::ui_qtext(caption), page), row, 0);
    QLineEdit* box = make_box_(name, page, kind);
    grid->addWidget(box, row++, 1);
    return box;
}

void PageLayoutForm::add_radio_pair(QGridLayout* grid, QWidget* page, int& row, QRadioButton*& first,
                                    const char* first_name, const char* first_caption, QRadioButton*& second,
                                    const char* second_name, const char* second_caption)
{
    // A widget of its own makes the pair a separate exclusive group. Otherwise choosing the order
    // of the slots would uncheck the paper orientation on the same page.
    if (style_ == Style::NewLabel) {
        auto* pair = new QWidget(page);
        auto* layout = new QHBoxLayout(pair);
        first = named_radio(first_name, first_caption, pair);
        second = named_radio(second_name, second_caption, pair);
        layout->addWidget(first);
        layout->addWidget(second);
        grid->addWidget(pair, row++, 0, 1, 2);
        return;
    }
    // Here the buttons are children of the page itself and share one exclusive group with other
    // radio buttons directly on it, so a second pair belongs on another page.
    auto* layout = new QHBoxLayout;
    first = named_radio(first_name, first_caption, page);
    second = named_radio(second_name, second_caption, page);
    layout->addWidget(first);
    layout->addWidget(second);
    grid->addLayout(layout, row++, 0, 1, 2);
}

// ---------------------------------------------------------------------------------------------
// Edits

double PageLayoutForm::number(const QLineEdit* box) const { return kept_number(box); }

// Returns false for the custom entry, whose size the user types, and true otherwise. An index of
// -1 locks the size boxes but leaves their text.
bool PageLayoutForm::choose_paper(int index)
{
    if (index == paper->count() - 1) {
        paper_w->setEnabled(true);
        paper_h->setEnabled(true);
        return false;
    }
    paper_w->setEnabled(false);
    paper_h->setEnabled(false);
    if (index >= 0 && index < int(kPaperTable.size())) {
        const ui::UpdatingControls updating;
        paper_w->setText(kPaperTable[index].width);
        paper_h->setText(kPaperTable[index].height);
    }
    return true;
}

void PageLayoutForm::enable_custom_paper_size()
{
    const bool custom = paper->currentIndex() == paper->count() - 1;
    paper_w->setEnabled(custom);
    paper_h->setEnabled(custom);
}

// A sheet printer just gets its paper controls back. For a label printer the paper follows from
// the labels: 40 x 30 mm in 2 columns with a gap of 2 gives 82 x 30, or 62 x 40 in landscape.
void PageLayoutForm::sync_paper(double label_width, double label_height)
{
    if (!label_printer->isChecked()) {
        paper->setEnabled(true);
        enable_custom_paper_size();
        return;
    }
    const ui::UpdatingControls updating;
    // The derived size belongs to no fixed paper, so the custom entry stands for it, locked
    // against typing.
    paper->setCurrentIndex(paper->count() - 1);
    paper->setEnabled(false);
    paper_w->setEnabled(false);
    paper_h->setEnabled(false);
    const bool turned = landscape->isChecked();
    const double width = label_printer_paper_width(label_width, label_height, number(columns), number(h_gap), turned);
    paper_w->setText(QString::fromStdString(mm_text(static_cast<float>(width))));
    paper_h->setText(QString::fromStdString(mm_text(turned ? label_width : label_height)));
}

// The index goes first: the given sizes then replace any text a reaction to the index change has
// put in, and the enabling at the end reads the new index.
void PageLayoutForm::show_paper(int index, const std::string& width, const std::string& height)
{
    paper->setCurrentIndex(index);
    paper_w->setText(QString::fromStdString(width));
    paper_h->setText(QString::fromStdString(height));
    enable_custom_paper_size();
}

// An index of -1, which resolution_combo_index returns for an unlisted resolution, leaves the
// combo without a selection.
void PageLayoutForm::show_driver(bool pixel, int resolution_index)
{
    resolution->setCurrentIndex(resolution_index);
    standard_driver->setChecked(!pixel);
    pixel_driver->setChecked(pixel);
    resolution->setEnabled(pixel);
}

// The count boxes are locked while the layout is automatic. The result tells the caller whether to
// calculate the counts.
bool PageLayoutForm::follow_auto_layout()
{
    const bool on = auto_layout->isChecked();
    rows->setEnabled(!on);
    columns->setEnabled(!on);
    g_print_settings.auto_layout = on ? 1 : 0;
    return on;
}

void PageLayoutForm::show_counts(bool label_printer_counts, const PrintSettings& ps)
{
    const ui::UpdatingControls updating;
    // A box already keeping the count is left as typed: rewriting it under the caret
    // would put the next key behind a text the user did not type.
    const auto show = [](QLineEdit* box, int32_t count) {
        // Refused text in an enabled box is left for the user to finish if its kept number
        // matches. In a disabled box it is replaced, since nobody could correct it there.
        if (whole_count(kept_number(box)) == count && (box->isEnabled() || box->hasAcceptableInput()))
            return;
        box->setText(QString::number(count));
    };
    // A label printer prints one row at a time.
    if (label_printer_counts) {
        show(columns, ps.printer_columns);
        show(rows, 1);
        rows->setEnabled(false);
    } else {
        // This branch does not enable the boxes again; the caller sets that, as show_layout_counts
        // does.
        show(columns, ps.columns);
        show(rows, ps.rows);
    }
}

void PageLayoutForm::show_layout_counts(const PrintSettings& ps)
{
    const ui::UpdatingControls updating;
    auto_layout->setChecked(ps.auto_layout != 0);
    rows->setEnabled(ps.auto_layout == 0);
    columns->setEnabled(ps.auto_layout == 0);
    // Has to come after the enabling above: show looks at isEnabled, and for a label printer the
    // rows box must end up disabled even without automatic layout.
    show_counts(ps.printer_kind == 1, ps);
}

// The gaps and the count texts stay as they were; the counts are merely locked, because automatic
// layout is switched on.
void PageLayoutForm::reset_for_sheet_printer()
{
    standard_driver->setChecked(true);
    // Checking the button by code emits no clicked signal, so the resolution box is disabled by
    // hand.
    resolution->setEnabled(false);
    const ui::UpdatingControls updating;
    top->setText("4.00");
    left->setText("5.00");
    // Position of A4 in kPaperTable, and so in the combo; it has to move with the table.
    constexpr int a4 = 4;
    paper->setCurrentIndex(a4);
    paper_w->setEnabled(false);
    paper_h->setEnabled(false);
    paper_w->setText(kPaperTable[a4].width);
    paper_h->setText(kPaperTable[a4].height);
    auto_layout->setChecked(true);
    auto_layout->setEnabled(true);
    rows->setEnabled(false);
    columns->setEnabled(false);
    row_order->setEnabled(true);
    column_order->setEnabled(true);
}

// The horizontal gap is kept because it counts toward the paper width sync_paper derives. The
// paper boxes are not touched here, so sync_paper has to bring them up to date.
void PageLayoutForm::reset_for_label_printer()
{
    standard_driver->setChecked(true);
    resolution->setEnabled(false);
    const ui::UpdatingControls updating;
    v_gap->setText("0.00");
    top->setText("0.00");
    left->setText("0.00");
    // With a single row, both slot orders give the same sequence.
    row_order->setEnabled(false);
    column_order->setEnabled(false);
    auto_layout->setChecked(false);
    auto_layout->setEnabled(false);
    g_print_settings.auto_layout = 0;
    columns->setEnabled(true);
    rows->setEnabled(false);
    columns->setText("1");
    rows->setText("1");
}

void PageLayoutForm::show_left_caption()
{
    // In the mirror the columns count from the right edge, so the same box then holds the right
    // margin.
    left_caption->setText(ui::ui_qtext(mirror->isChecked() ? "右边留空:" : "左边留空:"));
}

// Refused text does not stop the reading: the box's last accepted number is stored. A caller that
// wants to refuse it has to ask first_refused_box beforehand.
void PageLayoutForm::read_into(PrintSettings& ps) const
{
    // Anything but a checked sheet printer counts as a label printer, the 1 that
    // show_layout_counts tests for.
    ps.printer_kind = sheet_printer->isChecked() ? 0 : 1;
    ps.paper_index = paper->currentIndex();
    ps.paper_width = static_cast<float>(number(paper_w));
    ps.paper_height = static_cast<float>(number(paper_h));
    ps.horizontal_gap = static_cast<float>(number(h_gap));
    ps.vertical_gap = static_cast<float>(number(v_gap));
    ps.top_margin = static_cast<float>(number(top));
    ps.left_margin = static_cast<float>(number(left));
    ps.landscape = portrait->isChecked() ? 0 : 1;
    ps.mirror = mirror->isChecked();
    ps.printer_columns = whole_count(number(columns));
    // One box feeds both fields; show_counts later reads back printer_columns or columns depending
    // on the printer kind.
    ps.columns = ps.printer_columns;
    ps.rows = whole_count(number(rows));
    ps.auto_layout = auto_layout->isChecked() ? 1 : 0;
    ps.pixel_driver = pixel_driver->isChecked();
    const int res = resolution->currentIndex();
    // The dpi is 0 with the standard driver or without a selection, which also keeps an index of
    // -1 out of the table. With the pixel driver, index 1 gives 203.
    ps.printer_dpi = ps.pixel_driver && res >= 0 && res < int(kResolutionTable.size()) ? kResolutionTable[res].dpi : 0;
}

} // namespace kv
