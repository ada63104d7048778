/*
 * Builds the settings dialog in code, fills it from Ksystem.ini and writes the edited values back.
 * Data makes a round trip: load_settings gives an AppSettings, show_settings spreads it over the
 * controls, shown_settings collects it again, and on_ok saves it and tells listeners through
 * signals. The undo buttons are a shortcut past that path, writing their one key at once. Radio
 * ids and combo box positions are tied to the stored numbers, and each colour button carries its
 * colour as a property, so the controls themselves hold all the editing state.
 */
#include "app/settings_window.h"

#include "app/translation.h"
#include "platform/text/numbers.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace kv {
namespace {

// Decodes a UTF-8 literal; captions and object names both pass through here.
QString zh(const char* text) { return QString::fromUtf8(text); }

// Returns the pointer with its own type, so a control can be created, named and stored in a typed
// member in one expression. It takes no ownership.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(zh(name));
    return widget;
}

// Red is the low byte of a Windows colour: 16776960 is 0xFFFF00 and gives red 0, green 255, blue
// 255. Bits above 24 are ignored.
QColor to_qcolor(std::uint32_t rgb)
{
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>((rgb >> 16) & 0xFF));
}

// Inverse of to_qcolor; alpha is dropped, so the result stays within 24 bits.
std::uint32_t from_qcolor(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8)
        | (static_cast<std::uint32_t>(c.blue()) << 16);
}

// Dynamic property in which a colour button keeps its value. The button's background merely
// displays it and is never parsed back.
constexpr const char* kColourProperty = "windowsRgb";

} // namespace

// Most controls are created without a parent and receive one when their layout is attached to the
// dialog or a group box. The button groups are not widgets and enter no layout, so they are given
// the dialog as owner directly.
SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(zh("设置"));
    auto* layout = new QVBoxLayout(this);

    // What field-bound objects show in the designer.
    auto* fields = named(new QGroupBox(zh("连接数据库后显示:")), "连接后分组框");
    auto* fields_layout = new QVBoxLayout(fields);
    field_display_ = new QButtonGroup(this);
    const char* field_names[] = {"连接后单选框1", "连接后单选框2", "连接后单选框3"};
    const char* field_captions[] = {"连接成功后显示原内容", "连接成功后显示对应的“字段名”", "连接成功后显示第一条记录"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = named(new QRadioButton(zh(field_captions[i])), field_names[i]);
        // The id is the stored display mode, 0 to 2, so checkedId can be saved without a lookup.
        // The order of the captions is therefore part of the file format.
        field_display_->addButton(radio, i);
        fields_layout->addWidget(radio);
    }
    layout->addWidget(fields);

    // Guide lines and assistance lines.
    auto* guides = named(new QGroupBox(zh("页面辅助线设置:")), "辅助线分组框");
    auto* guides_layout = new QGridLayout(guides);
    mark_line_style_ = named(new QComboBox, "辅助线类型组合框");
    // Item order fixes the stored value, which is the position plus one: the third item, index 2,
    // is style 3. Inserting a style anywhere but at the end would change the meaning of existing
    // files.
    for (const char* style : {"直线", "划线", "点线", "点划线", "双点划线", "内直线"})
        mark_line_style_->addItem(zh(style));
    mark_line_colour_ = named(new QPushButton, "辅助线色选择器1");
    guides_layout->addWidget(named(new QLabel(zh("线型:")), "辅助线类型标签"), 0, 0);
    guides_layout->addWidget(mark_line_style_, 0, 1);
    guides_layout->addWidget(named(new QLabel(zh("颜色:")), "辅助线颜色标签"), 0, 2);
    guides_layout->addWidget(mark_line_colour_, 0, 3);
    assistance_style_ = new QButtonGroup(this);
    const char* assistance_captions[] = {"样式1", "样式2", "样式3", "不显示"};
    for (int i = 0; i < 4; ++i) {
        // The string may end with the loop pass because setObjectName receives a QString copy. The
        // number in the name is the position, not the id: the radio whose name ends in 4 has id 0.
        const std::string name = "辅助线单选框" + std::to_string(i + 1);
        auto* radio = named(new QRadioButton(zh(assistance_captions[i])), name.c_str());
        // Styles 1..3; the fourth radio is "none", value 0.
        assistance_style_->addButton(radio, i < 3 ? i + 1 : 0);
        guides_layout->addWidget(radio, 1, i);
    }
    assistance_colour_ = named(new QPushButton, "辅助线色选择器");
    auto* assistance_reset = named(new QPushButton(zh("默认")), "辅助线默认按钮");
    guides_layout->addWidget(named(new QLabel(zh("选中辅助线颜色:")), "辅助线色标签"), 2, 0, 1, 2);
    guides_layout->addWidget(assistance_colour_, 2, 2);
    guides_layout->addWidget(assistance_reset, 2, 3);
    layout->addWidget(guides);

    // Pictures and drawing.
    auto* picture = named(new QGroupBox(zh("图片存储方式:")), "图片分组框");
    auto* picture_layout = new QHBoxLayout(picture);
    // No button group is needed: radio buttons with the same parent exclude one another, and the
    // group box becomes the parent of this pair alone. The drawing mode pair below works the same
    // way.
    picture_embed_ = named(new QRadioButton(zh("嵌入方式")), "图嵌入单选框");
    picture_link_ = named(new QRadioButton(zh("链接方式")), "图链接单选框");
    picture_layout->addWidget(picture_embed_);
    picture_layout->addWidget(picture_link_);
    layout->addWidget(picture);

    auto* drawing = named(new QGroupBox(zh("画图设置:")), "画图分组框");
    auto* drawing_layout = new QVBoxLayout(drawing);
    edit_true_ = named(new QRadioButton(zh("画图后直接进入编辑状态。")), "真编辑单选框");
    edit_false_ = named(new QRadioButton(zh("画图后可以继续画同样的图形,可以编辑刚画好的图形。")), "假编辑单选框");
    drawing_layout->addWidget(edit_true_);
    drawing_layout->addWidget(edit_false_);
    layout->addWidget(drawing);

    // Editing, files, start-up.
    auto* general = named(new QGroupBox(zh("常规")), "常规分组框");
    auto* form = new QFormLayout(general);
    clear_clipboard_ = named(new QCheckBox(zh("新建标签时清空剪贴板")), "清空剪切板选择框");
    auto_backup_ = named(new QCheckBox(zh("保存标签时自动备份(*.bak)")), "自动备份选择框");
    start_screen_ = named(new QCheckBox(zh("启动时不显示启动画面")), "启动画面选择框");
    form->addRow(clear_clipboard_);
    form->addRow(auto_backup_);
    form->addRow(start_screen_);
    auto* undo_row = new QHBoxLayout;
    undo_depth_ = named(new QLineEdit, "撤消次数编辑框");
    auto* undo_confirm = named(new QPushButton(zh("确认")), "确认");
    auto* undo_default = named(new QPushButton(zh("置默认值")), "置默认值");
    undo_row->addWidget(undo_depth_);
    undo_row->addWidget(undo_confirm);
    undo_row->addWidget(undo_default);
    form->addRow(named(new QLabel(zh("撤消次数:")), "撤消次数标签"), undo_row);
    nudge_step_ = named(new QLineEdit, "微调步长编辑框");
    form->addRow(named(new QLabel(zh("微调步长(mm):")), "微调步长标签"), nudge_step_);
    background_ = named(new QPushButton, "背景色选择器");
    form->addRow(named(new QLabel(zh("画布背景色:")), "背景色标签"), background_);
    ui_language_ = named(new QComboBox, "界面语言组合框");
    ui_language_->addItem(zh("简体中文"));
    ui_language_->addItem(zh("繁体中文"));
    ui_language_->addItem(QStringLiteral("English"));
    form->addRow(named(new QLabel(zh("界面语言(重启后生效):")), "界面语言标签"), ui_language_);
    update_url_ = named(new QLineEdit, "版本检查网址编辑框");
    form->addRow(named(new QLabel(zh("版本检查网址:")), "版本检查网址标签"), update_url_);
    feedback_address_ = named(new QLineEdit, "反馈地址编辑框");
    form->addRow(named(new QLabel(zh("意见反馈邮箱:")), "反馈地址标签"), feedback_address_);
    layout->addWidget(general);

    auto* buttons = new QHBoxLayout;
    auto* ok = named(new QPushButton(zh("确定(&O)")), "确定按钮");
    auto* cancel = named(new QPushButton(zh("取消(&C)")), "取消按钮");
    // Enter pressed in one of the text boxes therefore acts as OK.
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The pointer is captured by value, since the loop variable is gone by the time a button is
    // clicked.
    for (QPushButton* picker : {mark_line_colour_, assistance_colour_, background_})
        connect(picker, &QPushButton::clicked, this, [this, picker] { choose_colour(picker); });
    connect(assistance_reset, &QPushButton::clicked, this, &SettingsWindow::on_assistance_default);
    connect(undo_confirm, &QPushButton::clicked, this, &SettingsWindow::on_undo_confirm);
    connect(undo_default, &QPushButton::clicked, this, &SettingsWindow::on_undo_default);
    connect(ok, &QPushButton::clicked, this, &SettingsWindow::on_ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    ui::translate_captions(this);
    // After the captions: the web address and the mail address are the user's, stored as shown.
    show_settings(load_settings());
}

// Sets value and appearance together, so they cannot drift apart; change a picker's colour through
// here. The mask removes the unused top byte before the value can reach the file. name() yields
// #rrggbb, so 0xFFFF00 is painted as #00ffff.
void SettingsWindow::set_picker_colour(QPushButton* picker, std::uint32_t colour)
{
    colour &= 0xFFFFFFu;
    picker->setProperty(kColourProperty, static_cast<qulonglong>(colour));
    picker->setStyleSheet(QStringLiteral("background-color: %1;").arg(to_qcolor(colour).name()));
}

// A button without the property would read as 0, black. The constructor ends with show_settings,
// which sets all three pickers before a user can click one.
std::uint32_t SettingsWindow::picker_colour(const QPushButton* picker)
{
    return static_cast<std::uint32_t>(picker->property(kColourProperty).toULongLong());
}

void SettingsWindow::choose_colour(QPushButton* picker)
{
    const QColor chosen = QColorDialog::getColor(to_qcolor(picker_colour(picker)), this);
    // Cancelling the colour dialog returns an invalid colour, and the button then keeps its old
    // one. The file is not touched until OK.
    if (chosen.isValid())
        set_picker_colour(picker, from_qcolor(chosen));
}

// Any AppSettings may be passed in, so numbers without a matching control fall back as the typed
// accessors do: display mode 7 selects 2, and guide style 0 selects index 2, which is style 3.
void SettingsWindow::show_settings(const AppSettings& s)
{
    field_display_->button((s.field_display_mode == 0 || s.field_display_mode == 1) ? s.field_display_mode : 2)
        ->setChecked(true);
    mark_line_style_->setCurrentIndex((s.mark_line_style >= 1 && s.mark_line_style <= 6) ? s.mark_line_style - 1 : 2);
    set_picker_colour(mark_line_colour_, s.mark_line_colour);
    // button() returns null for an unknown id, so a style such as 9 ends up on radio 1 instead of
    // a null call.
    QAbstractButton* assistance = assistance_style_->button(s.assistance_line_style);
    (assistance ? assistance : assistance_style_->button(1))->setChecked(true);
    set_picker_colour(assistance_colour_, s.assistance_line_colour);
    (s.picture_storage ? picture_link_ : picture_embed_)->setChecked(true);
    (s.edit_after_draw ? edit_true_ : edit_false_)->setChecked(true);
    clear_clipboard_->setChecked(s.clear_clipboard == 1);
    auto_backup_->setChecked(s.auto_backup != 0);
    start_screen_->setChecked(s.start_screen == 1);
    // Clamped so that the box shows the depth that would be stored: 500 appears as 100.
    undo_depth_->setText(QString::number(clamp_undo_depth(s.undo_depth)));
    // The step is kept in hundredths of a millimetre, so 100 stands for 1 mm in the box;
    // shown_settings multiplies by 100 on the way back.
    nudge_step_->setText(QString::fromStdString(text::hundredths_as_decimal(s.nudge_step)));
    set_picker_colour(background_, s.canvas_background);
    ui_language_->setCurrentIndex((s.ui_language >= 0 && s.ui_language <= 2) ? s.ui_language : 0);
    update_url_->setText(QString::fromStdString(s.update_url));
    feedback_address_->setText(QString::fromStdString(s.feedback_address));
}

// Empty or non-numeric text counts as 10. Numbers go through the common clamp, so "25.9" gives 25
// and "500" gives 100.
int SettingsWindow::typed_undo_depth() const
{
    bool ok = false;
    const double n = undo_depth_->text().trimmed().toDouble(&ok);
    return clamp_undo_depth(ok ? n : 10.0);
}

// Every member is assigned from a control. A new setting needs a line here and one in
// show_settings; otherwise OK would save the struct's default over the user's value.
AppSettings SettingsWindow::shown_settings() const
{
    AppSettings s;
    // checkedId is -1 when no radio is checked; the default mode is used then.
    s.field_display_mode = field_display_->checkedId() >= 0 ? field_display_->checkedId() : 2;
    s.mark_line_style = mark_line_style_->currentIndex() + 1;
    s.mark_line_colour = picker_colour(mark_line_colour_);
    s.assistance_line_style = assistance_style_->checkedId() >= 0 ? assistance_style_->checkedId() : 1;
    s.assistance_line_colour = picker_colour(assistance_colour_);
    s.picture_storage = picture_link_->isChecked() ? 1 : 0;
    s.edit_after_draw = edit_false_->isChecked() ? 0 : 1;
    s.clear_clipboard = clear_clipboard_->isChecked() ? 1 : 0;
    s.auto_backup = auto_backup_->isChecked() ? 1 : 0;
    s.start_screen = start_screen_->isChecked() ? 1 : 0;
    s.undo_depth = typed_undo_depth();
    // The box shows millimetres; the file holds label units. Text without a number keeps the old step.
    bool ok = false;
    // Spaces and the letter m are removed so that a typed unit is accepted: "1.5 mm" becomes "1.5"
    // and is stored as 150.
    QString step = nudge_step_->text();
    step.remove(QLatin1Char(' '));
    step.remove(QLatin1Char('m'));
    const double mm = step.toDouble(&ok);
    s.nudge_step = (ok && std::isfinite(mm) && std::fabs(mm) < 1e6) ? static_cast<float>(mm * 100.0)
                                                                    : nudge_step_setting();
    s.canvas_background = picker_colour(background_);
    s.ui_language = ui_language_->currentIndex();
    s.update_url = update_url_->text().trimmed().toStdString();
    s.feedback_address = feedback_address_->text().trimmed().toStdString();
    return s;
}

// A failed save returns before accept, so the window and the entered values remain for another
// try. The limit is the depth plus one: depth 10 announces 11. Both signals go out before the
// dialog closes.
void SettingsWindow::on_ok()
{
    const AppSettings s = shown_settings();
    if (!save_settings(s)) {
        emit save_failed();
        return;
    }
    emit undo_limit_changed(s.undo_depth + 1);
    emit applied(s);
    accept();
}

// Stores the depth without waiting for OK, so a later Cancel does not take it back. The box is
// rewritten first and shows the clamped number even when the write fails.
void SettingsWindow::on_undo_confirm()
{
    const int depth = typed_undo_depth();
    undo_depth_->setText(QString::number(depth));
    if (!write_setting(Setting::undo_depth, static_cast<long long>(depth))) {
        emit save_failed();
        return;
    }
    emit undo_limit_changed(depth + 1);
}

void SettingsWindow::on_undo_default()
{
    undo_depth_->setText(QStringLiteral("10"));
    // Going through the confirm step stores the default and announces limit 11, just as if 10 had
    // been typed and confirmed.
    on_undo_confirm();
}

// Resets the two controls to the values AppSettings starts with. Unlike the undo default, nothing
// is written until OK.
void SettingsWindow::on_assistance_default()
{
    assistance_style_->button(1)->setChecked(true);
    set_picker_colour(assistance_colour_, 16776960u); // cyan
}

} // namespace kv
