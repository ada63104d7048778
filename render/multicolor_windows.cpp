#include "render/multicolor_windows.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "render/env.h"
#include "render/renderers.h"
#include "render/text_chars.h"
#include "render/ui_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <charconv>
#include <random>

namespace kv::render {

MulticolorWindowHooks g_multicolor_window_hooks;

namespace {

constexpr std::int32_t kUnused = static_cast<std::int32_t>(0xFF000000u);

std::int32_t random_colour()
{
    static std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<int> d(0, 255);
    const int r = d(gen), g = d(gen), b = d(gen);
    return r | (g << 8) | (b << 16);
}

void warn(const std::string& text)
{
    kv::ui::show_message(text::ui_text(text), kv::ui::MessageIcon::Warning);
}

LabelObject* current_object()
{
    return g_objects.find(g_view.selected_index);
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text)
{
    auto* r = new QRadioButton(QString::fromUtf8(text::ui_text(text).c_str()), parent);
    r->setObjectName(QString::fromUtf8(name));
    r->setAutoExclusive(false);
    return r;
}

} // namespace

bool multicolor_range_valid(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ')
            squeezed += c;
    if (squeezed.empty())
        return false;
    int parts = 0;
    std::string part;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos)) {
        if (text[pos] == '-') {
            ++parts;
            part.clear();
        } else {
            part += text.substr(pos, char_length_at(text, pos));
        }
    }
    if (!part.empty())
        ++parts;
    return parts == 2;
}

ColourBox::ColourBox(QWidget* parent) : QWidget(parent)
{
    setFixedSize(22, 22);
}

void ColourBox::set_colour(std::int32_t c)
{
    colour_ = c;
    update();
}

void ColourBox::mousePressEvent(QMouseEvent*)
{
    emit pressed();
}

void ColourBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (colour_ == kUnused) {
        p.fillRect(rect(), palette().window());
    } else {
        const auto v = static_cast<std::uint32_t>(colour_);
        p.fillRect(rect(), QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)));
    }
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

MulticolorWindowBase::MulticolorWindowBase(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    colour_group = new QGroupBox(QString::fromUtf8(text::ui_text("颜色组:").c_str()), this);
    auto* grid = new QGridLayout(colour_group);
    for (int i = 0; i < 20; ++i) {
        auto* b = new ColourBox(colour_group);
        b->setObjectName(QString::fromUtf8(("颜色框" + std::to_string(i + 1)).c_str()));
        b->set_colour(i < 6 ? random_colour() : kUnused);
        grid->addWidget(b, i / 10, i % 10);
        connect(b, &ColourBox::pressed, this, [this, i] { pick_colour(i + 1); });
        boxes[static_cast<std::size_t>(i)] = b;
    }
    grid->addWidget(new QLabel(QString::fromUtf8(text::ui_text("(单击颜色块可以修改)").c_str()), colour_group), 2, 0, 1, 10);
    layout->addWidget(colour_group);
    auto* count_row = new QHBoxLayout;
    count_row->addWidget(new QLabel(QString::fromUtf8(text::ui_text("个数:").c_str()), this));
    count_edit = new QLineEdit(QStringLiteral("6"), this);
    count_edit->setObjectName(QString::fromUtf8("颜色组_个数"));
    count_row->addWidget(count_edit);
    random_button = new QPushButton(QString::fromUtf8(text::ui_text("随机颜色").c_str()), this);
    random_button->setObjectName(QString::fromUtf8("颜色组_随机"));
    count_row->addWidget(random_button);
    layout->addLayout(count_row);
    auto* order_row = new QHBoxLayout;
    order_row->addWidget(new QLabel(QString::fromUtf8(text::ui_text("颜色排列:").c_str()), this));
    const char* names[3] = {"排列方式_单选框1", "排列方式_单选框2", "排列方式_单选框3"};
    const char* texts[3] = {"顺序", "随机", "系统随机"};
    for (int i = 0; i < 3; ++i) {
        order_radios[static_cast<std::size_t>(i)] = radio(this, names[i], texts[i]);
        order_row->addWidget(order_radios[static_cast<std::size_t>(i)]);
    }
    order_radios[0]->setChecked(true);
    layout->addLayout(order_row);
    auto* buttons = new QHBoxLayout;
    confirm_button = new QPushButton(QString::fromUtf8(text::ui_text("确定(&O)").c_str()), this);
    confirm_button->setObjectName(QString::fromUtf8("确认"));
    cancel_button = new QPushButton(QString::fromUtf8(text::ui_text("取消(&C)").c_str()), this);
    cancel_button->setObjectName(QString::fromUtf8("取消"));
    // Enter in a box confirms, never the random colour button that comes first.
    confirm_button->setDefault(true);
    buttons->addWidget(confirm_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);
    connect(count_edit, &QLineEdit::textEdited, this, [this] { on_count_changed(); });
    connect(random_button, &QPushButton::clicked, this, [this] { on_random_colours(); });
    connect(cancel_button, &QPushButton::clicked, this, [this] { on_cancel(); });
}

int MulticolorWindowBase::valid_count()
{
    const std::string t = count_edit->text().trimmed().toStdString();
    int n = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc{} || r.ptr != t.data() + t.size() || n < 1 || n > 20) {
        warn("颜色组个数在1-20之间！");
        return 0;
    }
    return n;
}

void MulticolorWindowBase::on_count_changed()
{
    const int n = valid_count();
    if (n == 0)
        return;
    for (int i = 0; i < 20; ++i) {
        ColourBox* b = boxes[static_cast<std::size_t>(i)];
        if (i >= n)
            b->set_colour(kUnused);
        else if (b->colour() == kUnused)
            b->set_colour(random_colour());
    }
}

void MulticolorWindowBase::on_random_colours()
{
    const int n = valid_count();
    if (n == 0)
        return;
    for (int i = 0; i < 20; ++i)
        boxes[static_cast<std::size_t>(i)]->set_colour(i < n ? random_colour() : kUnused);
}

void MulticolorWindowBase::on_cancel()
{
    reject();
}

void MulticolorWindowBase::pick_colour(int box)
{
    if (box < 1 || box > 20)
        return;
    ColourBox* b = boxes[static_cast<std::size_t>(box - 1)];
    if (b->colour() == kUnused)
        return;
    std::int32_t c = b->colour();
    bool ok = false;
    if (slot_filled(g_multicolor_window_hooks.pick_colour, "render::g_multicolor_window_hooks.pick_colour")) {
        ok = g_multicolor_window_hooks.pick_colour(c, this);
    } else {
        std::uint32_t u = static_cast<std::uint32_t>(c);
        ok = kv::ui::choose_colour(u, this);
        c = static_cast<std::int32_t>(u);
    }
    if (ok)
        b->set_colour(c);
}

void MulticolorWindowBase::load_colours_and_order(const std::vector<std::int32_t>& colours, int order)
{
    const int n = static_cast<int>(std::min<std::size_t>(colours.size(), 20));
    count_edit->setText(QString::number(n));
    for (int i = 0; i < 20; ++i)
        boxes[static_cast<std::size_t>(i)]->set_colour(i < n ? colours[static_cast<std::size_t>(i)] : kUnused);
    for (QRadioButton* r : order_radios)
        r->setChecked(false);
    order_radios[order == 0 ? 0 : (order == 1 ? 1 : 2)]->setChecked(true);
}

int MulticolorWindowBase::checked_order() const
{
    return order_radios[0]->isChecked() ? 0 : (order_radios[1]->isChecked() ? 1 : 2);
}

void MulticolorWindowBase::finish(bool stored)
{
    // Without a suitable object nothing changed, so nothing is redrawn or recorded.
    if (stored) {
        if (slot_filled(g_multicolor_window_hooks.redraw, "render::g_multicolor_window_hooks.redraw"))
            g_multicolor_window_hooks.redraw();
        else
            draw_all_objects();
        push_undo_snapshot();
    }
    accept();
}

MulticolorTextWindow::MulticolorTextWindow(QWidget* parent) : MulticolorWindowBase(parent)
{
    setWindowTitle(QString::fromUtf8(text::ui_text("多彩文字设置").c_str()));
    colour_group->setObjectName(QString::fromUtf8("分组框2"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8(text::ui_text("颜色范围:").c_str()), this));
    all_radio = radio(this, "颜色范围_单选框1", "全部");
    range_radio = radio(this, "颜色范围_单选框2", "范围:");
    range_edit = new QLineEdit(this);
    range_edit->setObjectName(QString::fromUtf8("颜色范围_编辑框"));
    row->addWidget(all_radio);
    row->addWidget(range_radio);
    row->addWidget(range_edit);
    row->addWidget(new QLabel(QString::fromUtf8(text::ui_text("(格式如: 2-5 )").c_str()), this));
    all_radio->setChecked(true);
    static_cast<QVBoxLayout*>(layout())->insertLayout(2, row);
    connect(all_radio, &QRadioButton::clicked, this, [this] { range_radio->setChecked(false); all_radio->setChecked(true); });
    connect(range_radio, &QRadioButton::clicked, this, [this] { all_radio->setChecked(false); range_radio->setChecked(true); });
    for (QRadioButton* r : order_radios)
        connect(r, &QRadioButton::clicked, this, [this, r] {
            for (QRadioButton* o : order_radios)
                o->setChecked(o == r);
        });
    connect(confirm_button, &QPushButton::clicked, this, [this] { on_confirm(); });
    on_created();
}

void MulticolorTextWindow::on_created()
{
    LabelObject* o = current_object();
    if (!o || (o->shape.kind != OBJ_TEXT && o->shape.kind != OBJ_BARCODE))
        return;
    const bool text = o->shape.kind == OBJ_TEXT;
    setWindowTitle(QString::fromUtf8(text::ui_text(text ? "多彩文字设置" : "多彩字符设置").c_str()));
    const MulticolorSettings& m = text ? o->shape.text.multicolor : o->shape.barcode.multicolor;
    if (m.colours.empty())
        return;
    load_colours_and_order(m.colours, m.order);
    const bool all = m.range == "-65535";
    all_radio->setChecked(all);
    range_radio->setChecked(!all);
    range_edit->setText(all ? QString() : QString::fromUtf8(m.range.c_str()));
}

void MulticolorTextWindow::on_confirm()
{
    const int n = valid_count();
    if (n == 0)
        return;
    const std::string range = range_edit->text().toStdString();
    if (range_radio->isChecked() && !multicolor_range_valid(range)) {
        warn("颜色范围设置无效！");
        return;
    }
    LabelObject* o = current_object();
    if (!o || (o->shape.kind != OBJ_TEXT && o->shape.kind != OBJ_BARCODE)) {
        finish(false);
        return;
    }
    MulticolorSettings& m = o->shape.kind == OBJ_TEXT ? o->shape.text.multicolor : o->shape.barcode.multicolor;
    m.colours.clear();
    for (int i = 0; i < n; ++i)
        m.colours.push_back(boxes[static_cast<std::size_t>(i)]->colour());
    m.range = all_radio->isChecked() ? "-65535" : range;
    m.order = checked_order();
    finish(true);
}

MulticolorQrWindow::MulticolorQrWindow(QWidget* parent) : MulticolorWindowBase(parent)
{
    setWindowTitle(QString::fromUtf8(text::ui_text("多彩二维码设置").c_str()));
    colour_group->setObjectName(QString::fromUtf8("外形框1"));
    auto* group = new QGroupBox(QString::fromUtf8(text::ui_text("多彩方式:").c_str()), this);
    group->setObjectName(QString::fromUtf8("分组框1"));
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QString::fromUtf8(text::ui_text("图案样式:").c_str()), group));
    for (int k = 1; k <= 8; ++k) {
        const std::string name = "单选框" + std::to_string(k);
        auto* r = new QRadioButton(QString::number(k), group);
        r->setObjectName(QString::fromUtf8(name.c_str()));
        r->setAutoExclusive(false);
        style_radios[static_cast<std::size_t>(k - 1)] = r;
        row->addWidget(r);
        connect(r, &QRadioButton::clicked, this, [this, r] {
            for (QRadioButton* o : style_radios)
                o->setChecked(o == r);
        });
    }
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, group);
    for (QRadioButton* r : order_radios)
        connect(r, &QRadioButton::clicked, this, [this, r] {
            for (QRadioButton* o : order_radios)
                o->setChecked(o == r);
        });
    connect(confirm_button, &QPushButton::clicked, this, [this] { on_confirm(); });
    on_created();
}

void MulticolorQrWindow::on_created()
{
    LabelObject* o = current_object();
    if (!o || o->shape.kind != OBJ_2D_BARCODE)
        return;
    const MulticolorSettings& m = o->shape.barcode_2d.multicolor;
    if (m.colours.empty())
        return;
    load_colours_and_order(m.colours, m.order);
    int k = 0;
    std::from_chars(m.range.data(), m.range.data() + m.range.size(), k);
    for (int i = 0; i < 8; ++i)
        style_radios[static_cast<std::size_t>(i)]->setChecked(i + 1 == k);
}

void MulticolorQrWindow::on_confirm()
{
    const int n = valid_count();
    if (n == 0)
        return;
    LabelObject* o = current_object();
    if (!o || o->shape.kind != OBJ_2D_BARCODE) {
        finish(false);
        return;
    }
    MulticolorSettings& m = o->shape.barcode_2d.multicolor;
    m.colours.clear();
    for (int i = 0; i < n; ++i)
        m.colours.push_back(boxes[static_cast<std::size_t>(i)]->colour());
    for (int i = 0; i < 8; ++i)
        if (style_radios[static_cast<std::size_t>(i)]->isChecked())
            m.range = std::to_string(i + 1);
    m.order = checked_order();
    finish(true);
}

} // namespace kv::render
