#include "setup/new_label_window.h"

#include "document/file_commands.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/events.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/engine/print_engine.h"
#include "render/env.h"
#include "render/label_page.h"
#include "print/page_layout.h"
#include "document/label_limits.h"
#include "print/page_layout_form.h"
#include "setup/setup_links.h"
#include "setup/template_folder.h"
#include "setup/template_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace kv {

namespace {

QPointer<NewLabelWindow> g_new_label_window;

// The date-time text of a label's created and modified fields.
std::string date_time_text()
{
    return current_saved_time();
}

} // namespace

std::string strip_outer_spaces(std::string_view text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

bool passwords_match(const std::string& first, const std::string& second, QWidget* parent)
{
    if (strip_outer_spaces(first) == strip_outer_spaces(second))
        return true;
    ui::show_message(text::ui_text("重复输入的密码不相同！"), ui::MessageIcon::Error, ui::MessageButtons::Ok,
                     parent);
    return false;
}

NewLabelWindow::NewLabelWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("新建标签");
    setWindowTitle(ui::ui_qtext("新建标签"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    back_canvas_ = new gdi::ImageCanvas(1, 1);
    // Margins and gaps have spinners; the paper size and the counts do not.
    using Box = PageLayoutForm::Box;
    form_ = std::make_unique<PageLayoutForm>(PageLayoutForm::Style::NewLabel, this,
                                             [this](const char* name, QWidget* parent, Box kind) {
                                                 return make_box(name, parent, kind == Box::Length);
                                             });
    {
        const ui::UpdatingControls updating;
        build();
        // When a label is open, Cancel gives back what it had.
        had_label_ = g_document_open;
        if (had_label_) {
            saved_print_settings_ = g_print_settings;
            saved_page_setup_ = g_page_setup;
            saved_label_path_ = g_label_path;
        }
        ui::translate_captions(this);
        ui::fit_to_captions(this);
        fill_template_categories();
        list_templates_in_folder(template_root() + "/" + current_category());
    }
    setAcceptDrops(true);
    printer_dpi_ = call_slot(setup_links().refresh_printer_dpi, "setup_links.refresh_printer_dpi");
    load_new_label_defaults();
    check_new_label_layout();
    g_new_label_window = this;
}

NewLabelWindow::~NewLabelWindow() { delete back_canvas_; }

QLineEdit* NewLabelWindow::make_box(const char* name, QWidget* parent, bool spinner)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->installEventFilter(this);
    box->setProperty("spinner", spinner);
    // Each box refuses what is no number as it is typed; the label's size, its corner
    // and the counts have bounds of their own (build).
    const std::string n = name;
    if (n == "打印列数" || n == "打印行数")
        hold_to_rule(box, NumberRule::Kind::Count, 1, kMostLayoutCount);
    else if (n == "标签圆角角度")
        hold_to_rule(box, NumberRule::Kind::Count, 0, MAX_LABEL_CORNER, true, true);
    else if (n == "标签宽度框" || n == "标签高度框")
        hold_to_rule(box, NumberRule::Kind::Length, 0, MAX_LABEL_SIZE_MM, false);
    else
        hold_to_rule(box, NumberRule::Kind::Length, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity());
    if (!spinner)
        return box;
    // The spinner's two buttons inside the box's right edge, as an up-down control.
    for (int direction : {1, -1}) {
        auto* b = new QToolButton(box);
        b->setObjectName(box->objectName() + (direction > 0 ? "_上" : "_下"));
        b->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->setAutoRaise(true);
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, box, direction] { step_box(box, direction); });
    }
    box->setTextMargins(0, 0, 14, 0);
    return box;
}

namespace {

// The two spinner buttons of a box, stacked in its right edge.
void place_spinner(QLineEdit* box)
{
    auto* up = box->findChild<QToolButton*>(box->objectName() + "_上", Qt::FindDirectChildrenOnly);
    auto* down = box->findChild<QToolButton*>(box->objectName() + "_下", Qt::FindDirectChildrenOnly);
    if (up == nullptr || down == nullptr)
        return;
    const int w = 14, h = box->height() / 2;
    up->setGeometry(box->width() - w - 1, 1, w, h - 1);
    down->setGeometry(box->width() - w - 1, h, w, box->height() - h - 1);
}

} // namespace

void NewLabelWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    outer_tabs_ = new QTabWidget(this);
    outer_tabs_->setObjectName("高级选择夹");
    layout->addWidget(outer_tabs_);

    outer_tabs_->addTab(build_template_page(), ui::ui_qtext("从模板打开"));
    outer_tabs_->setTabToolTip(0, ui::ui_qtext("打开Korvell自带的模板例程"));
    outer_tabs_->addTab(build_new_label_page(), ui::ui_qtext("新建标签"));
    outer_tabs_->setTabToolTip(1, ui::ui_qtext("创建一个新的标签文件"));

    form_->add_driver_page(inner_tabs_);
    form_->add_paper_page(inner_tabs_);
    inner_tabs_->addTab(build_label_page(), ui::ui_qtext("标签"));
    inner_tabs_->addTab(build_info_page(), ui::ui_qtext("信息"));

    layout->addLayout(build_button_row());

    connect_layout_controls();
    connect_template_page();
    connect_buttons();
}

// The category tree, the template list and the chosen template's preview.
QWidget* NewLabelWindow::build_template_page()
{
    auto* template_page = new QWidget;
    auto* tl = new QHBoxLayout(template_page);
    tree_ = new QTreeWidget(template_page);
    tree_->setObjectName("树型框1");
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(150);
    list_ = new QListWidget(template_page);
    list_->setObjectName("模板列表框");
    auto* preview_column = new QVBoxLayout;
    preview_ = new QLabel(template_page);
    preview_->setObjectName("画板1");
    preview_->setFixedSize(133, 190);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setAutoFillBackground(true);
    QPalette pal = preview_->palette();
    pal.setColor(QPalette::Window, QColor(218, 223, 217));
    preview_->setPalette(pal);
    info_ = new QLabel(ui::ui_qtext("标签尺寸:\r\n纸张尺寸:\r\n打印数量:"), template_page);
    info_->setObjectName("标签信息标签");
    preview_column->addWidget(preview_);
    preview_column->addWidget(info_);
    preview_column->addStretch(1);
    tl->addWidget(tree_);
    tl->addWidget(list_, 1);
    tl->addLayout(preview_column);
    return template_page;
}

// The new-label page: the four inner pages and the layout preview beside them.
QWidget* NewLabelWindow::build_new_label_page()
{
    auto* new_page = new QWidget;
    auto* nl = new QHBoxLayout(new_page);
    inner_tabs_ = new QTabWidget(new_page);
    inner_tabs_->setObjectName("高级选择夹2");
    nl->addWidget(inner_tabs_, 1);
    auto* view_column = new QVBoxLayout;
    layout_view_ = new QLabel(new_page);
    layout_view_->setObjectName("画板3");
    layout_view_->setFixedSize(180, 230);
    layout_view_->setAlignment(Qt::AlignCenter);
    warning_ = new QLabel(ui::ui_qtext("纸张尺寸小于标签尺寸！"), new_page);
    warning_->setObjectName("警告标签");
    warning_->setStyleSheet("color: red");
    warning_->setVisible(false);
    view_column->addWidget(layout_view_);
    view_column->addWidget(warning_);
    view_column->addStretch(1);
    nl->addLayout(view_column);
    return new_page;
}

// "标签": the label's size, shape and corner, its gaps and counts.
QWidget* NewLabelWindow::build_label_page()
{
    auto* label_page = new QWidget;
    auto* ll = new QGridLayout(label_page);
    int r = 0;
    label_w_ = form_->add_box_row(ll, label_page, r, "标签宽度:", "标签宽度框", PageLayoutForm::Box::Length);
    label_h_ = form_->add_box_row(ll, label_page, r, "标签高度:", "标签高度框", PageLayoutForm::Box::Length);
    ll->addWidget(build_shape_choice(label_page), r++, 0, 1, 2);
    corner_caption_ = new QLabel(ui::ui_qtext("圆角大小:"), label_page);
    corner_caption_->setObjectName("标签圆角");
    ll->addWidget(corner_caption_, r, 0);
    corner_ = make_box("标签圆角角度", label_page, false);
    ll->addWidget(corner_, r++, 1);
    form_->add_gap_and_count_rows(ll, label_page, r);
    ll->setRowStretch(r, 1);
    return label_page;
}

// The four shapes, each a picture beside its radio.
QWidget* NewLabelWindow::build_shape_choice(QWidget* parent)
{
    auto* shapes = new QWidget(parent);
    auto* sl = new QGridLayout(shapes);
    shape_rect_ = named_radio("标签矩形单选框", "   矩形", shapes);
    shape_ellipse_ = named_radio("标签圆形单选框", "   圆形", shapes);
    shape_round_ = named_radio("标签圆角矩形单选框", "   圆角矩形", shapes);
    shape_diamond_ = named_radio("标签菱形单选框", "   菱形", shapes);
    const char* pictures[] = {"图片框4", "图片框5", "图片框6", "图片框8"};
    QRadioButton* shape_radios[] = {shape_rect_, shape_ellipse_, shape_round_, shape_diamond_};
    for (int i = 0; i < 4; ++i) {
        auto* picture = new QLabel(shapes);
        picture->setObjectName(QString::fromUtf8(pictures[i]));
        picture->setFixedSize(24, 16);
        picture->setFrameShape(QFrame::NoFrame);
        picture->setPixmap(QPixmap::fromImage(render::label_shape_picture(i, picture->width(), picture->height())));
        picture->installEventFilter(this);
        sl->addWidget(picture, i, 0);
        sl->addWidget(shape_radios[i], i, 1);
    }
    return shapes;
}

// "信息": the description, the password twice and the tip flag.
QWidget* NewLabelWindow::build_info_page()
{
    auto* info_page = new QWidget;
    auto* il = new QGridLayout(info_page);
    il->addWidget(new QLabel(ui::ui_qtext("说明信息:"), info_page), 0, 0);
    description_ = new QLineEdit(info_page);
    description_->setObjectName("作品说明编辑框");
    il->addWidget(description_, 0, 1);
    il->addWidget(new QLabel(ui::ui_qtext("请输入密码:"), info_page), 1, 0);
    password1_ = new QLineEdit(info_page);
    password1_->setObjectName("密码编辑框1");
    password1_->setEchoMode(QLineEdit::Password);
    il->addWidget(password1_, 1, 1);
    il->addWidget(new QLabel(ui::ui_qtext("重复输入:"), info_page), 2, 0);
    password2_ = new QLineEdit(info_page);
    password2_->setObjectName("密码编辑框2");
    password2_->setEchoMode(QLineEdit::Password);
    il->addWidget(password2_, 2, 1);
    show_tip_ = new QCheckBox(ui::ui_qtext("标签打开时提示"), info_page);
    show_tip_->setObjectName("标签打开时提示");
    il->addWidget(show_tip_, 3, 1);
    il->setRowStretch(4, 1);
    return info_page;
}

QHBoxLayout* NewLabelWindow::build_button_row()
{
    auto* buttons = new QHBoxLayout;
    no_start_ = new QCheckBox(ui::ui_qtext("启动时不再显示此对话框"), this);
    no_start_->setObjectName("启动时不再显示");
    open_button_ = new QPushButton(ui::ui_qtext("打开...(&P)"), this);
    open_button_->setObjectName("打开");
    ok_button_ = new QPushButton(ui::ui_qtext("确定(&O)"), this);
    ok_button_->setObjectName("确认");
    ok_button_->setDefault(true);
    cancel_button_ = new QPushButton(ui::ui_qtext("取消(&C)"), this);
    cancel_button_->setObjectName("取消");
    help_button_ = new QPushButton(ui::ui_qtext("帮助(&H)"), this);
    help_button_->setObjectName("帮助");
    buttons->addWidget(no_start_);
    buttons->addStretch(1);
    for (QPushButton* b : {open_button_, ok_button_, cancel_button_, help_button_})
        buttons->addWidget(b);
    return buttons;
}

// Every layout control runs the layout recomputation.
void NewLabelWindow::connect_layout_controls()
{
    for (QLineEdit* box : {form_->paper_w, form_->paper_h, form_->h_gap, form_->v_gap, form_->left, form_->top})
        connect(box, &QLineEdit::textChanged, this, [this]() { check_new_label_layout(); });
    // The label's size, its corner and the counts hold to their rules as they are typed
    // (NumberRule): past the most the box takes a key is refused; what is below the least
    // is said by the warning line and refused by OK.
    for (QLineEdit* box : {label_w_, label_h_, corner_, form_->columns, form_->rows})
        connect(box, &QLineEdit::textChanged, this, [this]() { check_new_label_layout(); });
    connect(form_->paper, &QComboBox::activated, this, [this](int index) { select_paper_entry(index); });
    connect(form_->label_printer, &QRadioButton::clicked, this, [this]() { choose_label_printer(); });
    connect(form_->sheet_printer, &QRadioButton::clicked, this, [this]() { choose_sheet_printer(); });
    connect(form_->auto_layout, &QCheckBox::clicked, this, [this]() { toggle_auto_layout(); });
    for (QRadioButton* b : {form_->row_order, form_->column_order, form_->landscape, form_->portrait})
        connect(b, &QRadioButton::clicked, this, [this]() { check_new_label_layout(); });
    connect(form_->mirror, &QCheckBox::clicked, this, [this]() {
        check_new_label_layout();
        form_->show_left_caption();
    });
    for (QRadioButton* b : {shape_rect_, shape_ellipse_, shape_diamond_, shape_round_}) {
        connect(b, &QRadioButton::clicked, this, [this, b]() {
            const bool round = b == shape_round_;
            corner_->setEnabled(round);
            corner_caption_->setEnabled(round);
            check_new_label_layout();
        });
    }
}

void NewLabelWindow::connect_template_page()
{
    connect(tree_, &QTreeWidget::itemClicked, this, [this]() { choose_template_category(1); });
    connect(list_, &QListWidget::currentRowChanged, this, [this]() { preview_selected_list_template(); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this]() { create_label_from_template_item(); });
    connect(outer_tabs_, &QTabWidget::currentChanged, this, [this](int tab) { preselect_first_template(tab); });
}

void NewLabelWindow::connect_buttons()
{
    connect(open_button_, &QPushButton::clicked, this, []() {
        // The open command closes this window (without Cancel's restore) when a
        // file is chosen.
        open_label_command();
    });
    connect(ok_button_, &QPushButton::clicked, this, [this]() { create_new_label(); });
    connect(cancel_button_, &QPushButton::clicked, this, [this]() { cancel_new_label(); });
    connect(help_button_, &QPushButton::clicked, this, [this]() { show_new_label_help(); });
}

bool NewLabelWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box != nullptr) {
        const bool spinner = box->property("spinner").toBool();
        if (spinner && event->type() == QEvent::Resize)
            place_spinner(box);
        // Leaving a box writes the number it keeps with two decimals; a size its rule does
        // not take stays as typed, for the warning line and OK to refuse.
        const bool sized = box == label_w_ || box == label_h_;
        if (event->type() == QEvent::FocusOut && box != corner_ && box != form_->columns && box != form_->rows &&
            (!sized || box->hasAcceptableInput())) {
            const ui::UpdatingControls updating;
            box->setText(QString::fromStdString(mm_text(number(box))));
        } else if (spinner && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step_box(box, key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString name = watched->objectName();
        const int shape = name == "图片框4"   ? PAGE_RECTANGLE
                          : name == "图片框5" ? PAGE_ELLIPSE
                          : name == "图片框6" ? PAGE_ROUNDED_RECT
                          : name == "图片框8" ? PAGE_DIAMOND
                                              : -1;
        if (shape >= 0) {
            set_shape_radio(shape);
            corner_->setEnabled(shape == PAGE_ROUNDED_RECT);
            corner_caption_->setEnabled(shape == PAGE_ROUNDED_RECT);
            check_new_label_layout();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void NewLabelWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void NewLabelWindow::dropEvent(QDropEvent* event)
{
    const std::string dropped = ui::dropped_local_files(*event->mimeData());
    if (dropped.empty())
        return;
    event->acceptProposedAction();
    // The drop closes this window (without Cancel's restore) and opens the file, once
    // the window system has finished delivering the drop: ending the window inside its
    // own drop handler pulls it away from under the drag protocol.
    QMetaObject::invokeMethod(this, [dropped] { on_files_dropped(dropped); }, Qt::QueuedConnection);
}

double NewLabelWindow::number(const QLineEdit* box) const { return kept_number(box); }

std::string NewLabelWindow::refused_box(QLineEdit** which) const
{
    return first_refused_box({{label_w_, "标签宽度:"}, {label_h_, "标签高度:"}, {corner_, "圆角大小:"},
                              {form_->columns, "列数:"}, {form_->rows, "行数:"}},
                             which);
}

void NewLabelWindow::set_text(QLineEdit* box, const std::string& text)
{
    box->setText(QString::fromStdString(text));
}

void NewLabelWindow::set_shape_radio(int shape)
{
    QRadioButton* radios[] = {shape_rect_, shape_ellipse_, shape_round_, shape_diamond_};
    for (QRadioButton* b : radios) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    if (shape >= 0 && drawn_label_shape(shape) == shape)
        radios[shape]->setChecked(true);
}

void NewLabelWindow::step_box(QLineEdit* box, int direction)
{
    {
        const ui::UpdatingControls updating;
        box->setText(QString::fromStdString(mm_text(number(box) + direction)));
    }
    check_new_label_layout();
}

void NewLabelWindow::check_new_label_layout()
{
    if (ui::g_updating_controls)
        return;
    compute_paper_layout();
    read_new_label_print_settings();
    g_page_setup.width = static_cast<float>(number(label_w_));
    g_page_setup.height = static_cast<float>(number(label_h_));
    if (shape_rect_->isChecked()) {
        g_page_setup.shape = PAGE_RECTANGLE;
    } else if (shape_ellipse_->isChecked()) {
        g_page_setup.shape = PAGE_ELLIPSE;
    } else if (shape_round_->isChecked()) {
        g_page_setup.shape = PAGE_ROUNDED_RECT;
        g_page_setup.corner = whole_count(number(corner_));
    } else if (shape_diamond_->isChecked()) {
        g_page_setup.shape = PAGE_DIAMOND;
    }

    PrintJobRequest request;
    request.label_quantity = g_print_settings.label_quantity;
    request.columns = form_->label_printer->isChecked() ? whole_count(number(form_->columns)) : 1;
    request.start_position = g_print_settings.start_position;
    const PrintJob job = make_print_job(g_print_settings, g_page_setup, request);
    g_print_engine.configure(job);
    keep_worked_out_grid(g_print_settings, job, lay_out(job));
    int32_t total = 0;
    const int32_t result = g_print_engine.compute_layout(total);
    // A box holding what its rule does not take yet: the warning line says why, as OK will.
    const std::string refused = refused_box();
    if (!refused.empty()) {
        warning_->setText(QString::fromStdString(refused));
        warning_->setVisible(true);
        return;
    }
    if (result <= 0) {
        warning_->setText(ui::ui_qtext(result < 0 ? "打印数量无效！" : "纸张尺寸小于标签尺寸！"));
        warning_->setVisible(true);
        return;
    }
    warning_->setVisible(false);
    LayoutPreviewInput in;
    // A page of the largest counts holds more slots than a count takes; the preview
    // walks only those it shows.
    in.count = static_cast<int32_t>(
        std::min<int64_t>(int64_t(g_print_engine.labels_per_row()) * g_print_engine.rows_per_page(), INT32_MAX));
    in.sheet_printer = form_->sheet_printer->isChecked();
    in.portrait = form_->portrait->isChecked();
    in.landscape_checked = form_->landscape->isChecked();
    in.mirror = form_->mirror->isChecked();
    in.row_by_row = form_->row_order->isChecked();
    in.per_row = g_print_engine.labels_per_row();
    in.rows = g_print_engine.rows_per_page();
    // The scale follows one axis of "画板3"; when the page is drawn taller (or wider) than
    // the control, shrink the area so the whole page shows rather than losing its edge.
    const int view_w = layout_view_->width();
    const int view_h = layout_view_->height();
    in.preview_width = view_w;
    in.preview_height = view_h;
    QImage picture = draw_layout_preview(*back_canvas_, in);
    for (int pass = 0; pass < 3 && !picture.isNull() && (picture.width() > view_w || picture.height() > view_h);
         ++pass) {
        const double f = std::min(double(view_w) / picture.width(), double(view_h) / picture.height());
        in.preview_width = std::max(1, int(in.preview_width * f));
        in.preview_height = std::max(1, int(in.preview_height * f));
        picture = draw_layout_preview(*back_canvas_, in);
    }
    if (!picture.isNull())
        layout_view_->setPixmap(QPixmap::fromImage(picture));
    show_new_label_layout_counts();
}

void NewLabelWindow::compute_paper_layout()
{
    form_->sync_paper(number(label_w_), number(label_h_));
}

void NewLabelWindow::read_new_label_print_settings()
{
    PrintSettings ps;
    ps.quantity.from_field = 0;
    ps.quantity.copies = 1;
    form_->read_into(ps);
    ps.start_position = 1;
    ps.vertical_order = form_->column_order->isChecked() ? 1 : 0;
    ps.label_quantity = 1;
    g_print_settings = ps;
}

void NewLabelWindow::show_new_label_layout_counts()
{
    form_->show_layout_counts(g_print_settings);
}

void NewLabelWindow::select_paper_entry(int index)
{
    if (form_->choose_paper(index))
        check_new_label_layout();
}

void NewLabelWindow::choose_label_printer()
{
    form_->reset_for_label_printer();
    check_new_label_layout();
}

void NewLabelWindow::choose_sheet_printer()
{
    form_->reset_for_sheet_printer();
    check_new_label_layout();
}

void NewLabelWindow::toggle_auto_layout()
{
    if (form_->follow_auto_layout())
        check_new_label_layout();
    form_->show_counts(form_->label_printer->isChecked(), g_print_settings);
}

void NewLabelWindow::load_new_label_defaults()
{
    const ui::UpdatingControls updating;
    auto read = [](const char* section, const char* key, const char* fallback) {
        return setup_read(section, key, fallback);
    };
    no_start_->setChecked(read("Open", "newfiles", "0") != "0");
    int paper = whole_count(box_number(read("Newsice", "paper1", "4")));
    if (paper < -1 || paper >= form_->paper->count())
        paper = -1;
    form_->show_paper(paper, read("Newsice", "paper2", "210.00"), read("Newsice", "paper3", "297.00"));
    const bool landscape = read("Newsice", "paper4", "0") != "0";
    form_->portrait->setChecked(!landscape);
    form_->landscape->setChecked(landscape);
    set_text(form_->top, read("Newsice", "paper5", "0.00"));
    set_text(form_->left, read("Newsice", "paper6", "0.00"));
    const bool vertical = read("Newsice", "paper7", "0") != "0";
    form_->row_order->setChecked(!vertical);
    form_->column_order->setChecked(vertical);
    form_->mirror->setChecked(read("Newsice", "paper8", "0") != "0");
    form_->show_left_caption();
    const bool label_printer = read("Newsice", "paper0", "0") != "0";
    form_->label_printer->setChecked(label_printer);
    form_->sheet_printer->setChecked(!label_printer);
    form_->row_order->setEnabled(!label_printer);
    form_->column_order->setEnabled(!label_printer);
    if (label_printer) {
        form_->portrait->setChecked(true);
        form_->landscape->setChecked(false);
    }
    form_->auto_layout->setEnabled(!label_printer);
    form_->show_driver(read("Newsice", "PrintQD", "0") != "0",
                       printer_dpi_ != 0 ? resolution_combo_index(printer_dpi_) : -1);
    set_text(label_w_, read("Newsice", "width", "90.00"));
    set_text(label_h_, read("Newsice", "high", "55.00"));
    set_text(form_->h_gap, read("Newsice", "jianju", "2.00"));
    set_text(form_->v_gap, read("Newsice", "hangju", "2.00"));
    set_text(form_->columns, read("Newsice", "lieshu", "1"));
    set_text(form_->rows, read("Newsice", "hangshu", "1"));
    const bool automatic = read("Newsice", "AutoLH", "1") == "1";
    form_->auto_layout->setChecked(automatic);
    form_->columns->setEnabled(!automatic);
    form_->rows->setEnabled(!automatic);
    if (automatic && label_printer) {
        form_->rows->setEnabled(false);
        set_text(form_->rows, "1");
    }
    corner_->setEnabled(false);
    corner_caption_->setEnabled(false);
    set_shape_radio(-1);
    const int shape = whole_count(box_number(read("Newsice", "shape", "0")));
    if (shape >= 0 && drawn_label_shape(shape) == shape)
        set_shape_radio(shape);
    if (shape == PAGE_ROUNDED_RECT) {
        corner_->setEnabled(true);
        corner_caption_->setEnabled(true);
        set_text(corner_, read("Newsice", "shapejd", "20"));
    }
}

void NewLabelWindow::save_new_label_defaults()
{
    auto text = [](const QLineEdit* box) { return box->text().toStdString(); };
    setup_write("Open", "newfiles", no_start_->isChecked() ? "1" : "0");
    setup_write("Newsice", "paper0", form_->sheet_printer->isChecked() ? "0" : "1");
    setup_write("Newsice", "PrintQD", form_->pixel_driver->isChecked() ? "1" : "0");
    setup_write("Newsice", "width", text(label_w_));
    setup_write("Newsice", "high", text(label_h_));
    setup_write("Newsice", "jianju", text(form_->h_gap));
    setup_write("Newsice", "hangju", text(form_->v_gap));
    setup_write("Newsice", "lieshu", text(form_->columns));
    setup_write("Newsice", "hangshu", text(form_->rows));
    setup_write("Newsice", "AutoLH", form_->auto_layout->isChecked() ? "1" : "0");
    const char* shape = shape_rect_->isChecked()      ? "0"
                        : shape_ellipse_->isChecked() ? "1"
                        : shape_round_->isChecked()   ? "2"
                        : shape_diamond_->isChecked() ? "3"
                                                      : nullptr;
    if (shape != nullptr) {
        setup_write("Newsice", "shape", shape);
        if (std::string(shape) == "2")
            setup_write("Newsice", "shapejd", text(corner_));
    }
    setup_write("Newsice", "paper1", std::to_string(form_->paper->currentIndex()));
    setup_write("Newsice", "paper2", text(form_->paper_w));
    setup_write("Newsice", "paper3", text(form_->paper_h));
    setup_write("Newsice", "paper4", form_->portrait->isChecked() ? "0" : "1");
    setup_write("Newsice", "paper5", text(form_->top));
    setup_write("Newsice", "paper6", text(form_->left));
    setup_write("Newsice", "paper7", form_->row_order->isChecked() ? "0" : "1");
    setup_write("Newsice", "paper8", form_->mirror->isChecked() ? "1" : "0");
}

void NewLabelWindow::fill_template_categories()
{
    tree_->clear();
    // The fixed items show their names translated (their folders keep the Chinese names on
    // disk); a folder the user made is shown as it is named.
    auto add = [this](QTreeWidgetItem* parent, const std::string& disk_name, int picture, bool fixed = true) {
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(fixed ? text::ui_text(disk_name) : disk_name));
        item->setData(0, ui::kOwnNameRole, !fixed);
        item->setData(0, Qt::UserRole, QString::fromStdString(disk_name));
        item->setIcon(0, style()->standardIcon(picture == 1 ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon));
        return item;
    };
    QTreeWidgetItem* demos = add(nullptr, "基本功能演示", 1);
    for (const char* standard : kStandardTemplateFolders)
        add(demos, standard, 0);
    QTreeWidgetItem* templates = add(nullptr, "标签模板", 1);
    const std::string others = "其他类";
    for (const std::string& name : list_template_subfolders(template_root())) {
        if (name.front() == '_' || name.rfind(others, 0) == 0 || name.rfind(text::ui_text(others), 0) == 0)
            continue;
        add(templates, name, 0, false);
    }
    add(templates, others, 0);
    templates->setExpanded(true);
    demos->setExpanded(true);
    tree_->setCurrentItem(templates->child(0));
}

void NewLabelWindow::list_templates_in_folder(const std::string& folder)
{
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& file : list_template_files(folder)) {
        auto* item = new QListWidgetItem(QString::fromStdString(file.substr(0, file.size() - 4)), list_);
        item->setData(ui::kOwnNameRole, true);
    }
    list_->setCurrentRow(-1);
}

std::string NewLabelWindow::current_category() const
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr)
        return {};
    // A top-level entry stands for its first child.
    if (item->parent() == nullptr && item->childCount() > 0)
        item = item->child(0);
    return item->data(0, Qt::UserRole).toString().toStdString();
}

void NewLabelWindow::choose_template_category(int cause)
{
    if (cause != 1)
        return;
    list_templates_in_folder(template_root() + "/" + current_category());
}

void NewLabelWindow::preselect_first_template(int tab)
{
    if (tab != 0 || !list_->selectedItems().isEmpty() || list_->count() == 0)
        return;
    list_->setCurrentRow(0);
    preview_selected_list_template();
}

std::string NewLabelWindow::selected_template_path() const
{
    const QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || item->text().isEmpty())
        return {};
    return template_root() + "/" + current_category() + "/" + item->text().toStdString();
}

void NewLabelWindow::preview_selected_list_template()
{
    const std::string path = selected_template_path();
    if (path.empty())
        return;
    // The preview reads the template into the label records and puts them back,
    // the live layout of this window included.
    preview_template_file(path, preview_, info_);
}

bool NewLabelWindow::open_template_into_designer(const std::string& path)
{
    // The open label is replaced only once the template has been read; a refused
    // template leaves it, its path and its objects as they were.
    std::string read_path = path;
    int32_t is_protected = 0;
    if (g_document.open_label_file(read_path, is_protected, 0) != 1)
        return false;
    g_document_open = true;
    g_label_path = read_path;
    add_recent_file(g_label_path);
    call_slot(setup_links().apply_printer_resolution, "setup_links.apply_printer_resolution", 3);
    render::rebuild_picture_cache();
    call_slot(file_command_hooks().after_load, "file_command_hooks.after_load");
    call_slot(setup_links().show_loaded_label, "setup_links.show_loaded_label");
    return true;
}

void NewLabelWindow::create_new_label()
{
    if (!passwords_match(password1_->text().toStdString(), password2_->text().toStdString(), this))
        return;
    // Nothing is made, nor kept for the next label, of a size or count its box refuses.
    QLineEdit* which = nullptr;
    const std::string refused = refused_box(&which);
    if (!refused.empty()) {
        for (QWidget* p = which; p != nullptr; p = p->parentWidget())
            if (inner_tabs_->indexOf(p) >= 0) {
                outer_tabs_->setCurrentIndex(1);
                inner_tabs_->setCurrentWidget(p);
            }
        which->setFocus();
        which->selectAll();
        ui::show_message(refused, ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
        return;
    }
    save_new_label_defaults();

    const bool template_way = outer_tabs_->currentIndex() == 0 && !list_->selectedItems().isEmpty();
    if (template_way) {
        const std::string path = selected_template_path();
        if (path.empty())
            return;
        if (!open_template_into_designer(path))
            return;
        call_slot(setup_links().reset_clipboard, "setup_links.reset_clipboard");
        g_new_label_window = nullptr;
        accept();
        g_document.show_label_tip();
        return;
    }

    // A label from the boxes: the open label's objects, selection and guide lines go.
    g_objects.clear();
    render::g_view.selected_index = 0;
    render::g_view.selection.clear();
    g_guide_lines.clear();
    call_slot(setup_links().reset_clipboard, "setup_links.reset_clipboard");
    read_new_label_print_settings();
    call_slot(setup_links().apply_printer_resolution, "setup_links.apply_printer_resolution", 3);
    PageSetup page;
    page.width = static_cast<float>(number(label_w_));
    page.height = static_cast<float>(number(label_h_));
    page.shape = shape_rect_->isChecked()      ? 0
                 : shape_ellipse_->isChecked() ? 1
                 : shape_round_->isChecked()   ? 2
                 : shape_diamond_->isChecked() ? 3
                                               : 0;
    page.colour = 0xFFFFFF;
    page.pattern = 1;
    page.pattern_colour = static_cast<int32_t>(0xFF000000u);
    page.corner = page.shape == PAGE_ROUNDED_RECT ? whole_count(number(corner_)) : 0;
    g_document_open = true;
    LabelHeader& h = g_label_header;
    h.label_name.clear();
    h.description = description_->text().toStdString();
    h.author.clear();
    h.post_code.clear();
    h.address.clear();
    h.phone.clear();
    h.fax.clear();
    h.email.clear();
    h.home_page.clear();
    h.show_tip_on_open = show_tip_->isChecked() ? 1 : 0;
    h.reserved_value = 0;
    h.password = password1_->text().toStdString();
    h.created_time = date_time_text();
    h.modified_time = date_time_text();
    g_print_settings.paper_width = static_cast<float>(number(form_->paper_w));
    g_print_settings.paper_height = static_cast<float>(number(form_->paper_h));
    g_page_setup = page;
    g_label_path.clear();
    call_slot(file_command_hooks().reset_history, "file_command_hooks.reset_history");
    call_slot(setup_links().show_new_label, "setup_links.show_new_label");
    g_new_label_window = nullptr;
    accept();
}

void NewLabelWindow::create_label_from_template_item()
{
    if (outer_tabs_->currentIndex() != 0 || list_->selectedItems().isEmpty())
        return;
    const std::string path = selected_template_path();
    if (path.empty())
        return;
    if (!open_template_into_designer(path))
        return;
    g_new_label_window = nullptr;
    accept();
    g_document.show_label_tip();
}

void NewLabelWindow::cancel_new_label()
{
    if (had_label_) {
        g_print_settings = saved_print_settings_;
        g_page_setup = saved_page_setup_;
        g_label_path = saved_label_path_;
    }
    g_new_label_window = nullptr;
    QDialog::reject();
}

void NewLabelWindow::reject() { cancel_new_label(); }

void NewLabelWindow::show_new_label_help()
{
    call_slot(setup_links().show_help, "setup_links.show_help",
        outer_tabs_->currentIndex() == 0 ? "/gnjs/2.htm" : "/gnjs/1.htm");
}

bool new_label_window_open() { return !g_new_label_window.isNull(); }

QDialog* new_label_window() { return g_new_label_window.data(); }

void open_new_label_window()
{
    if (new_label_window_open())
        return;
    NewLabelWindow window(setup_main_window());
    window.exec();
}

void close_new_label_window()
{
    if (g_new_label_window) {
        NewLabelWindow* w = g_new_label_window;
        g_new_label_window = nullptr;
        w->done(QDialog::Accepted);
    }
}

void new_label_from_defaults()
{
    // The window's own rules make the label; it is never shown.
    NewLabelWindow window(setup_main_window());
    window.create_new_label();
}

} // namespace kv
