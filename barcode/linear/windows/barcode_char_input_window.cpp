#include "barcode/linear/windows/barcode_char_input_window.h"

#include "barcode/linear/windows/input_rule_validator.h"
#include "platform/text/shell_services.h"
#include "platform/ui/captions.h"

#include "document/barcode_types.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/input_rules.h"
#include "barcode/linear/windows/window_links.h"
#include "barcode/linear/windows/window_text.h"
#include "document/globals.h"
#include "platform/ui/ui_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace kv {

namespace {

int g_input_type = BC_EAN13;

constexpr int kNoLimit = 32767;  // QLineEdit's own default maximum

std::string text_of(const QLineEdit* box)
{
    return box->text().toStdString();
}

// The AI line a row's list shows; "" for its empty entry.
std::string line_of(const QComboBox* list)
{
    return list->currentIndex() <= 0 ? std::string() : list->currentData().toString().toStdString();
}

} // namespace

int barcode_input_chosen_type()
{
    return g_input_type;
}

BarcodeCharInputWindow::BarcodeCharInputWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("BarcodeCharInputWindow");
    setWindowTitle(QString::fromUtf8("条码字符辅助输入"));
    setModal(true);
    resize(408, 177);

    window_label(this, "类型:", 10, 12, 86);
    type_list_ = new QComboBox(this);
    type_list_->setObjectName("类型组合框辅助");
    type_list_->setGeometry(98, 10, 208, 22);
    for (const BarcodeTypeEntry& e : linear_barcode_type_list())
        type_list_->addItem(QString::fromUtf8(e.text), e.type);

    window_label(this, "字符数字:", 10, 42, 86);
    data_box_ = new QLineEdit(this);
    data_box_->setObjectName("条码数字辅助");
    data_box_->setGeometry(98, 40, 208, 22);

    window_label(this, "校验码:", 10, 72, 86);
    check_digit_box_ = new QLineEdit(QStringLiteral("*"), this);
    check_digit_box_->setObjectName("条码校验码");
    check_digit_box_->setGeometry(98, 70, 50, 22);
    check_digit_box_->setReadOnly(true);

    check_box_ = new QCheckBox(QString::fromUtf8("启用校验码"), this);
    check_box_->setObjectName("启用自校验选择框");
    check_box_->setGeometry(154, 70, 152, 22);

    window_label(this, "附加码:", 10, 102, 86);
    addon_box_ = new QLineEdit(this);
    addon_box_->setObjectName("附加条码数字辅助");
    addon_box_->setGeometry(98, 100, 100, 22);
    addon_box_->setValidator(new InputRuleValidator(true, false, addon_box_));

    gs1_frame_ = new QFrame(this);
    gs1_frame_->setObjectName("外形框1");
    gs1_frame_->setFrameShape(QFrame::StyledPanel);
    gs1_frame_->setGeometry(8, 128, 466, 116);
    window_label(gs1_frame_, "AI 应用标识符:", 6, 2, 120);
    window_label(gs1_frame_, "条码字符:", 130, 2, 100);
    for (int k = 0; k < 6; ++k) {
        const int x = (k % 2) * 232 + 6;
        const int y = (k / 2) * 30 + 24;
        ai_lists_[k] = new QComboBox(gs1_frame_);
        ai_lists_[k]->setObjectName(QString::fromUtf8("AI值组合框%1").arg(k + 1));
        ai_lists_[k]->setGeometry(x, y, 120, 22);
        ai_boxes_[k] = new QLineEdit(gs1_frame_);
        ai_boxes_[k]->setObjectName(QString::fromUtf8("条码数字%1").arg(k + 1));
        ai_boxes_[k]->setGeometry(x + 124, y, 98, 22);
    }
    gs1_frame_->hide();

    ok_ = new QPushButton(QString::fromUtf8("完成(&O)"), this);
    ok_->setObjectName("确认");
    ok_->setGeometry(314, 17, 80, 24);
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    cancel_->setObjectName("取消");
    cancel_->setGeometry(314, 45, 80, 24);
    cancel_->setAutoDefault(false);

    ui::translate_captions(this);

    connect(type_list_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (ui::g_updating_controls == 0)
            on_input_type_selected();
    });
    connect(data_box_, &QLineEdit::textChanged, this, [this](const QString&) { on_input_data_changed(); });
    for (int k = 0; k < 6; ++k) {
        connect(ai_lists_[k], &QComboBox::currentIndexChanged, this, [this, k](int) {
            if (ui::g_updating_controls == 0)
                apply_ai_choice(ai_lists_[k], ai_boxes_[k]);
        });
    }
    connect(ok_, &QPushButton::clicked, this, [this]() { confirm_barcode_input(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    on_barcode_input_window_created();
}

void BarcodeCharInputWindow::fill_ai_lists()
{
    ui::UpdatingControls updating;
    const std::string list = gs1_ai_display_list();
    QStringList lines;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find("\r\n", start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            lines.push_back(QString::fromStdString(list.substr(start, end - start)));
        start = end + 2;
    }
    for (QComboBox* c : ai_lists_) {
        c->clear();
        c->addItem(QString(), QString());
        // The line is also the item's data: the shown text may be translated.
        for (const QString& line : lines)
            c->addItem(line, line);
        c->setCurrentIndex(0);
    }
}

void BarcodeCharInputWindow::on_barcode_input_window_created()
{
    fill_ai_lists();
    LabelObject* object = selected_barcode();
    if (object != nullptr) {
        g_input_type = object->shape.barcode.type;
    }
    {
        ui::UpdatingControls updating;
        const int position = linear_barcode_type_position(g_input_type);
        type_list_->setCurrentIndex(position >= 0 ? position : 0);
    }
    on_input_type_selected();
    if (object == nullptr)
        return;

    const LinearBarcodeProps& b = object->shape.barcode;
    {
        ui::UpdatingControls updating;
        check_box_->setChecked(b.options.check_digit);
        addon_box_->setEnabled(false);
    }
    const std::string& data = b.data;
    auto without_last = [](const std::string& s, size_t n) { return s.substr(0, s.size() > n ? s.size() - n : 0); };
    switch (b.type) {
    case BC_MAIL:
        data_box_->setText(QString::fromStdString(without_last(data, 1)));
        break;
    case BC_ELEC_SUPERVISION:
        data_box_->setText(QString::fromStdString(data.size() > 20 ? data.substr(data.size() - 20) : data));
        break;
    case BC_EAN8:
    case BC_EAN13:
    case BC_UPCA:
    case BC_UPCE:
    case BC_UPCE_INVERTED:
        if (b.options.ean.addon_on) {
            const size_t e = b.options.ean.addon_five != 0 ? 5 : 2;
            {
                ui::UpdatingControls updating;
                addon_box_->setEnabled(true);
                addon_box_->setMaxLength(static_cast<int>(e));
                addon_max_length_ = static_cast<int>(e);
                addon_box_->setText(QString::fromStdString(data.size() >= e ? data.substr(data.size() - e) : data));
            }
            data_box_->setText(QString::fromStdString(without_last(data, e + 1)));
        } else {
            addon_box_->setMaxLength(kNoLimit);
            addon_max_length_ = 0;
            data_box_->setText(QString::fromStdString(without_last(data, 1)));
        }
        break;
    case BC_GS1_128_MULTI:
        load_gs1_elements(data, b.gs1_layout);
        break;
    default:
        data_box_->setText(QString::fromStdString(data));
        break;
    }
    data_box_->setCursorPosition(static_cast<int>(data_box_->text().size()));
}

void BarcodeCharInputWindow::on_input_type_selected()
{
    ui::UpdatingControls updating;
    g_input_type = type_list_->currentData().toInt();

    const bool gs1 = g_input_type == BC_GS1_128_MULTI;
    gs1_frame_->setVisible(gs1);
    if (gs1) {
        if (width() == 408) {
            resize(482, 251);
            ok_->move(314, 16);
            cancel_->move(394, 16);
        }
    } else if (width() != 408) {
        resize(408, 177);
        ok_->move(314, 17);
        cancel_->move(314, 45);
    }

    check_digit_box_->clear();
    data_box_->clear();
    addon_box_->clear();
    check_box_->setChecked(false);
    check_box_->setEnabled(false);

    const InputRule rule = input_rule_for_type(g_input_type);
    data_box_->setMaxLength(rule.max_length > 0 ? rule.max_length : kNoLimit);
    delete data_box_->validator();
    data_box_->setValidator(rule.digits_only || rule.to_upper
                                ? new InputRuleValidator(rule.digits_only, rule.to_upper, data_box_)
                                : nullptr);
    check_box_->setChecked(rule.check_box == CHECK_BOX_TICKED_DISABLED);
    check_box_->setEnabled(rule.check_box == CHECK_BOX_ENABLED_CLEARED);
    data_box_->setFocus();
}

std::string BarcodeCharInputWindow::combined_text() const
{
    const std::string d = text_of(data_box_);
    if (const LabelObject* o = selected_barcode(); o != nullptr && o->shape.barcode.extra_on)
        return o->shape.barcode.head_text + d + o->shape.barcode.tail_text;
    return d;
}

void BarcodeCharInputWindow::on_input_data_changed()
{
    if (ui::g_updating_controls != 0)
        return;
    ui::UpdatingControls updating;
    check_digit_box_->clear();
    const std::string digit =
        input_check_digit_text(g_input_type, text_of(data_box_), combined_text(), check_box_->isChecked());
    check_digit_box_->setText(QString::fromStdString(digit));
}

void BarcodeCharInputWindow::apply_ai_choice(QComboBox* list, QLineEdit* box)
{
    const std::string line = line_of(list);
    if (line.empty()) {
        box->clear();
        return;
    }
    const int max = gs1_row_max_length(line);
    box->setMaxLength(max > 0 ? max : kNoLimit);
    box->setFocus();
}

void BarcodeCharInputWindow::load_gs1_elements(const std::string& element_string, const std::string& segment_list)
{
    const std::vector<Gs1LoadedRow> rows = kv::load_gs1_elements(element_string, segment_list);
    for (size_t k = 0; k < rows.size() && k < 6; ++k) {
        if (rows[k].ai_index <= 0 || rows[k].ai_index >= ai_lists_[k]->count())
            continue;
        {
            ui::UpdatingControls updating;
            ai_lists_[k]->setCurrentIndex(rows[k].ai_index);
        }
        apply_ai_choice(ai_lists_[k], ai_boxes_[k]);
        ai_boxes_[k]->setText(QString::fromStdString(rows[k].data));
    }
}

void BarcodeCharInputWindow::show_input_message(const std::string& message, int icon)
{
    show_linear_message(translate_fixed_message(message), icon, this);
}

bool BarcodeCharInputWindow::confirm_barcode_input()
{
    LabelObject* object = selected_barcode();
    std::string result;

    if (g_input_type == BC_GS1_128_MULTI) {
        std::vector<Gs1Row> rows;
        for (int k = 0; k < 6; ++k) {
            if (line_of(ai_lists_[k]).empty())
                ai_boxes_[k]->clear();
            rows.push_back({line_of(ai_lists_[k]), text_of(ai_boxes_[k])});
        }
        const Gs1Composition c = compose_gs1_rows(rows);
        if (!c.ok) {
            show_input_message(c.message, INPUT_ICON_ERROR);
            if (c.failed_row >= 0 && c.failed_row < 6) {
                ai_boxes_[c.failed_row]->setFocus();
                ai_boxes_[c.failed_row]->selectAll();
            }
            return false;
        }
        if (object != nullptr) {
            object->shape.barcode.gs1_layout = c.segment_list;
            object->shape.barcode.data = c.element_string;
        }
        result = c.element_string;
    } else {
        InputEntry entry;
        entry.type = g_input_type;
        entry.data_box = text_of(data_box_);
        entry.combined = combined_text();
        entry.check_digit_text = check_digit_box_->text().toStdString();
        entry.addon = text_of(addon_box_);
        entry.addon_max_length = addon_max_length_;
        const InputVerdict v = confirm_linear_input(entry);
        if (v.ok && v.data_box != entry.data_box) {
            ui::UpdatingControls updating;
            data_box_->setText(QString::fromStdString(v.data_box));
        }
        if (!v.ok) {
            show_input_message(v.message, v.icon);
            return false;
        }
        result = v.result;
    }

    // Hand the entry to the main window's linear page.
    const QString r = QString::fromStdString(result);
    auto* main_data = qobject_cast<QLineEdit*>(find_main_control("条码数字编辑框"));
    auto* main_type = qobject_cast<QComboBox*>(find_main_control("条码类型组合框"));
    auto* main_check = qobject_cast<QCheckBox*>(find_main_control("条码自校验选择框"));
    {
        ui::UpdatingControls updating;
        if (main_data != nullptr) {
            // The box still has the previous type's limit, which would cut the entry; the
            // page sets the new type's limit up when the type change is applied.
            main_data->setMaxLength(kNoLimit);
            main_data->setText(r);
        }
        if (main_type != nullptr)
            main_type->setCurrentIndex(type_list_->currentIndex());
        else if (object != nullptr)
            object->shape.barcode.type = g_input_type;
        if (main_check != nullptr)
            main_check->setChecked(check_box_->isChecked());
        else if (object != nullptr)
            object->shape.barcode.options.check_digit = check_box_->isChecked();
        if (addon_box_->text().isEmpty()) {
            if (auto* addon = qobject_cast<QCheckBox*>(find_main_control("条码附加码选择框")))
                addon->setChecked(false);
            if (QWidget* button = find_main_control("条码附加码设置按钮"))
                button->setEnabled(false);
        }
    }
    linear_window_links().on_barcode_type_changed(main_data != nullptr ? main_data->text().toStdString() : result);
    accept();
    return true;
}

void open_barcode_input_window(QWidget* parent)
{
    BarcodeCharInputWindow window(parent != nullptr ? parent
                                          : shell_main_window());
    window.exec();
}

} // namespace kv
