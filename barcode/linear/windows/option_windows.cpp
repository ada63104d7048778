#include "barcode/linear/windows/option_windows.h"

#include "barcode/linear/input_rules.h"
#include "barcode/linear/windows/window_links.h"
#include "barcode/linear/windows/window_text.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/shell_services.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/ui_state.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace kv {

namespace {

QComboBox* width_list(QWidget* parent, const char* name, int first, int x, int y)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setGeometry(x, y, 80, 22);
    for (int n = first; n <= 20; ++n)
        c->addItem(QString("%1 X").arg(n));
    return c;
}

void select_position(QComboBox* list, int position)
{
    if (position >= 0 && position < list->count())
        list->setCurrentIndex(position);
}

// A sample of the bearer-bar kind: bars with a frame (0, 1) or with bars above
// and below (2, 3); the kinds "with characters" leave room for the text line.
QPixmap bearer_sample(int kind)
{
    QPixmap pixmap(120, 60);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    const bool with_text = kind == 1 || kind == 3;
    const int bottom = with_text ? 44 : 54;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int x = 20; x < 100; x += 6)
        p.drawRect(x, 10, (x / 6) % 2 ? 2 : 3, bottom - 10);
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    if (kind == 0 || kind == 1)
        p.drawRect(6, 6, 108, bottom - 2);
    else {
        p.drawLine(6, 6, 114, 6);
        p.drawLine(6, bottom + 2, 114, bottom + 2);
    }
    if (with_text) {
        p.setPen(Qt::black);
        p.drawText(QRect(0, 46, 120, 14), Qt::AlignCenter, QStringLiteral("1234567890"));
    }
    return pixmap;
}

void finish_option_change()
{
    shell_draw_all_objects();
    push_undo_snapshot();
    shell_show_selection_size();
}

} // namespace

// ---------------------------------------------------------------- bearer bars

BearerBarWindow::BearerBarWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("BearerBarWindow");
    setWindowTitle(QString::fromUtf8("支承条设置"));
    setModal(true);
    resize(380, 206);

    // The width hints stand under their lists: beside them they would run under the buttons.
    window_label(this, "类型:", 10, 12, 126);
    kind_ = new QComboBox(this);
    kind_->setObjectName("组合框1");
    kind_->setGeometry(138, 10, 140, 22);
    for (const char* k : {"矩形", "矩形(包含字符)", "顶部/底部", "顶部/底部(包含字符)"})
        kind_->addItem(QString::fromUtf8(k));
    window_label(this, "空白区宽度:", 10, 44, 126);
    quiet_ = width_list(this, "组合框2", 1, 138, 42);
    window_label(this, "(模块宽度的倍数)", 138, 66, 232);
    window_label(this, "条宽:", 10, 92, 126);
    bar_ = width_list(this, "组合框3", 1, 138, 90);
    window_label(this, "(模块宽度的倍数)", 138, 114, 232);
    picture_ = new QLabel(this);
    picture_->setObjectName("图片框1");
    picture_->setGeometry(250, 138, 120, 60);

    auto* ok = new QPushButton(QString::fromUtf8("确定(&O)"), this);
    ok->setObjectName("确认");
    ok->setGeometry(290, 10, 80, 24);
    auto* cancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    cancel->setObjectName("取消");
    cancel->setGeometry(290, 40, 80, 24);

    ui::translate_captions(this);
    ui::fit_to_captions(this);
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int) { on_bearer_bar_kind_selected(); });
    connect(ok, &QPushButton::clicked, this, [this]() { on_bearer_bar_confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    on_bearer_bar_window_created();
}

void BearerBarWindow::on_bearer_bar_window_created()
{
    {
        ui::UpdatingControls updating;
        if (const LabelObject* o = selected_barcode(); o != nullptr && type_has_bearer_bars(o->shape.barcode.type)) {
            const BearerBarOptions& b = o->shape.barcode.bearer;
            select_position(kind_, b.style);
            select_position(quiet_, b.quiet_width);
            select_position(bar_, b.bar_width);
        }
    }
    on_bearer_bar_kind_selected();
}

void BearerBarWindow::on_bearer_bar_kind_selected()
{
    picture_->setPixmap(bearer_sample(kind_->currentIndex()));
}

void BearerBarWindow::on_bearer_bar_confirm()
{
    const int index = linear_window_links().selected_index();
    if (LabelObject* o = selected_barcode(); o != nullptr && type_has_bearer_bars(o->shape.barcode.type)) {
        BearerBarOptions& b = o->shape.barcode.bearer;
        b.style = kind_->currentIndex();
        b.quiet_width = quiet_->currentIndex();
        b.bar_width = bar_->currentIndex();
        g_modified = true;
        call_slot(linear_window_links().regenerate_object, "linear_window_links.regenerate_object", index);
    }
    finish_option_change();
    accept();
}

// ---------------------------------------------------------------- add-on code

AddOnCodeWindow::AddOnCodeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("AddOnCodeWindow");
    setWindowTitle(QString::fromUtf8("附加码设置窗口"));
    setModal(true);
    resize(360, 150);

    // The width hint stands under its list: beside it, it would run under the buttons.
    window_label(this, "附加码长度:", 10, 12, 110);
    length_ = new QComboBox(this);
    length_->setObjectName("样式组合框");
    length_->setGeometry(122, 10, 80, 22);
    length_->addItem(QStringLiteral("2"));
    length_->addItem(QStringLiteral("5"));
    window_label(this, "左空白区宽度:", 10, 44, 110);
    gap_ = width_list(this, "左边空白区组合框", 0, 122, 42);
    window_label(this, "(模块宽度的倍数)", 122, 66, 228);
    window_label(this, "样式:", 10, 98, 110);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        styles_[i] = new QRadioButton(QString::number(i + 1), this);
        styles_[i]->setObjectName(QString::fromUtf8("样式%1单选框").arg(i + 1));
        styles_[i]->setGeometry(122 + i * 60, 96, 56, 22);
        group->addButton(styles_[i]);
    }

    auto* ok = new QPushButton(QString::fromUtf8("确定(&O)"), this);
    ok->setObjectName("确认");
    ok->setGeometry(270, 10, 80, 24);
    auto* cancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
    cancel->setObjectName("取消");
    cancel->setGeometry(270, 40, 80, 24);

    ui::translate_captions(this);
    ui::fit_to_captions(this);
    connect(ok, &QPushButton::clicked, this, [this]() { on_addon_confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    on_addon_window_created();
}

void AddOnCodeWindow::on_addon_window_created()
{
    const LabelObject* o = selected_barcode();
    if (o == nullptr)
        return;
    ui::UpdatingControls updating;
    const EanOptions& e = o->shape.barcode.options.ean;
    select_position(length_, e.addon_five != 0 ? 1 : 0);
    select_position(gap_, addon_gap_position(e.addon_gap));
    // Exclusive buttons cannot all be cleared while grouped; tick the one that shows.
    styles_[addon_style_choice(e.addon_style)]->setChecked(true);
}

void AddOnCodeWindow::on_addon_confirm()
{
    const LinearWindowLinks& links = linear_window_links();
    const int index = links.selected_index();
    if (LabelObject* o = selected_barcode()) {
        LinearBarcodeProps& b = o->shape.barcode;
        EanOptions& e = b.options.ean;
        e.addon_five = length_->currentIndex();
        e.addon_gap = static_cast<float>(gap_->currentIndex());
        e.addon_style = styles_[0]->isChecked() ? 0 : styles_[1]->isChecked() ? 1 : 2;

        // The data box follows the new add-on length; the object takes its text.
        auto* box = qobject_cast<QLineEdit*>(find_main_control("条码数字编辑框"));
        auto* addon = qobject_cast<QAbstractButton*>(find_main_control("条码附加码选择框"));
        const bool addon_on = addon != nullptr ? addon->isChecked() : e.addon_on;
        const AddonDataBox d = addon_data_box(b.type, addon_on, e.addon_five != 0,
                                              box != nullptr ? box->text().toStdString() : b.data, b.data);
        if (box != nullptr) {
            ui::UpdatingControls updating;
            box->setMaxLength(d.max_length);
            box->setText(QString::fromStdString(d.text));
        }
        b.data = d.text;
        g_modified = true;
        call_slot(links.regenerate_object, "linear_window_links.regenerate_object", index);
    }
    finish_option_change();
    accept();
}

void open_bearer_bar_window(QWidget* parent)
{
    BearerBarWindow window(parent != nullptr ? parent
                                          : shell_main_window());
    window.exec();
}

void open_addon_code_window(QWidget* parent)
{
    AddOnCodeWindow window(parent != nullptr ? parent
                                          : shell_main_window());
    window.exec();
}

} // namespace kv
