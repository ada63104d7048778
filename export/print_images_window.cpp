/*
 * Lets the user save the label pages as numbered BMP files and reports how many were written. The
 * constructor builds the boxes and connects the buttons; the folder button and the presets only
 * fill boxes in, and the OK button reads them all again. The run then goes from the checks of the
 * entries through the set-up of the shared print engine to the page export, and its result picks
 * the closing message. The folder last used is kept in a global, where the folder button starts
 * the next time. The checks stand before the set-up, so a refused entry leaves the engine
 * untouched.
 */
#include "export/print_images_window.h"

#include "document/globals.h"
#include "document/page_header_objects.h"
#include "export/export_paths.h"
#include "export/page_images.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/page_header.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_windows.h"
#include "render/ui_text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

// Written by the folder button and again at each OK, also when a later check refuses the entries.
std::string g_image_folder;
std::string g_image_start_name;
// The two resolutions of the last run that passed the checks; 0 until there has been one.
int32_t g_image_dpi_x = 0;
int32_t g_image_dpi_y = 0;

namespace {

// The first entry must stay the custom one, as index 0 unlocks the boxes. The others are taken
// apart at the multiplication sign with one blank on each side, so a new entry has to be written
// in the same way, horizontal value first.
const char* const kPresets[] = {"自定义...",  "96 × 96",   "200 × 200", "200 × 360", "300 × 300",
                                "300 × 360",  "360 × 360", "360 × 180", "400 × 360", "400 × 400",
                                "600 × 360",  "600 × 600", "720 × 360", "720 × 720"};

struct Depth {
    const char* text;
    int bits;
};
// The first entry is the depth a new window starts with. The bits are stored with the item, so the
// text can be translated freely.
const Depth kDepths[] = {{"单色位图 (*.bmp)", 1},
                         {"16色位图 (*.bmp)", 4},
                         {"256色位图 (*.bmp)", 8},
                         {"24位位图 (*.bmp)", 24},
                         {"32位位图 (*.bmp)", 32}};

QLabel* label(const char* name, const char* text, QWidget* parent, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(ui::ui_qtext(text), parent);
    l->setObjectName(QString::fromUtf8(name));
    // A caption with a mnemonic shows its "&" unless it names the box it leads to.
    l->setBuddy(buddy);
    return l;
}

QPushButton* button(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(ui::ui_qtext(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

std::string trimmed(const QString& s) { return s.trimmed().toStdString(); }

// A resolution box: a whole number, 0 for anything else.
int32_t dpi_of(const QLineEdit* box)
{
    // Text such as "abc", "12.5" or a number too big for an int fails to convert and gives 0. A
    // negative number is returned as it is; the caller refuses anything below 1.
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Engine state a run changes, put back when the run ends however it ends.
struct RunReset {
    ~RunReset() { g_print_engine.reset_print_state(); }
};

} // namespace

PrintToImagesWindow::PrintToImagesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("PrintToImagesWindow");
    setWindowTitle(ui::ui_qtext("打印标签图片设置"));
    setModal(true);
    resize(430, 300);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("高级选择夹");
    auto* tab = new QWidget(tabs);
    tab->setObjectName("保存设置");
    tabs->addTab(tab, ui::ui_qtext(" 保存设置"));
    auto* grid = new QGridLayout(tab);

    folder_ = new QLineEdit(tab);
    folder_->setObjectName("目录编辑框");
    auto* choose = button("选择目录", "...", tab);
    choose->setFixedWidth(32);
    name_ = new QLineEdit(tab);
    name_->setObjectName("名称编辑框");
    presets_ = new QComboBox(tab);
    presets_->setObjectName("分辨率组合框");
    // Added without translation, because the text is read back as numbers when a preset is chosen.
    for (const char* p : kPresets)
        presets_->addItem(QString::fromUtf8(p));
    dpi_x_ = new QLineEdit("300", tab);
    dpi_x_->setObjectName("分辨率编辑框1");
    dpi_y_ = new QLineEdit("300", tab);
    dpi_y_->setObjectName("分辨率编辑框2");
    depth_ = new QComboBox(tab);
    depth_->setObjectName("位深度组合框");
    for (const Depth& d : kDepths)
        depth_->addItem(ui::ui_qtext(d.text), d.bits);

    grid->addWidget(label("标签5", "保存目录(&S):", tab, folder_), 0, 0);
    grid->addWidget(folder_, 0, 1, 1, 3);
    grid->addWidget(choose, 0, 4);
    grid->addWidget(label("标签4", "起始名(&N):", tab, name_), 1, 0);
    grid->addWidget(name_, 1, 1, 1, 3);
    grid->addWidget(label("标签9", ".bmp", tab), 1, 4);
    grid->addWidget(label("标签8", "分辨率(DPI):", tab), 2, 0);
    grid->addWidget(presets_, 2, 1, 1, 3);
    grid->addWidget(label("标签6", "横向:", tab), 3, 0);
    grid->addWidget(dpi_x_, 3, 1);
    grid->addWidget(label("标签7", "像素/英寸", tab), 3, 2);
    grid->addWidget(label("标签1", "纵向:", tab), 4, 0);
    grid->addWidget(dpi_y_, 4, 1);
    grid->addWidget(label("标签2", "像素/英寸", tab), 4, 2);
    grid->addWidget(label("标签3", "位图类型(&T):", tab, depth_), 5, 0);
    grid->addWidget(depth_, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);
    layout->addWidget(tabs);

    // The status line has a row of its own over the buttons, a line high while empty;
    // a long status line must not widen the window.
    status_ = label("提示标签", "", this);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status_->setMinimumHeight(status_->fontMetrics().height());
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = button("确认", "确定(&O)", this);
    auto* cancel = button("取消", "取消(&C)", this);
    auto* help = button("帮助", "帮助(&H)", this);
    // Enter in a box confirms, never the folder button that comes first.
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(help);
    layout->addLayout(row);

    connect(choose, &QPushButton::clicked, this, &PrintToImagesWindow::choose_print_images_folder);
    // activated is sent for a choice by the user and not when the index is set in code, so such
    // code has to call the slot itself.
    connect(presets_, qOverload<int>(&QComboBox::activated), this, &PrintToImagesWindow::apply_resolution_preset);
    connect(ok, &QPushButton::clicked, this, &PrintToImagesWindow::start_print_labels_as_images);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &PrintToImagesWindow::show_print_images_help);
    // Comes last, when the widgets whose captions it goes through exist.
    ui::translate_captions(this);
}

void PrintToImagesWindow::apply_resolution_preset(int item)
{
    // The custom entry unlocks the boxes and leaves the numbers of the last preset in them as a
    // starting point.
    if (item <= 0) {
        dpi_x_->setEnabled(true);
        dpi_y_->setEnabled(true);
        return;
    }
    dpi_x_->setEnabled(false);
    dpi_y_->setEnabled(false);
    // "360 × 180" gives 360 for the horizontal box and 180 for the vertical one.
    const QStringList parts = presets_->itemText(item).split(QString::fromUtf8(" × "));
    if (parts.size() == 2) {
        dpi_x_->setText(parts[0]);
        dpi_y_->setText(parts[1]);
    }
}

void PrintToImagesWindow::choose_print_images_folder()
{
    const std::string p = exporting::browse_for_folder(findChild<QPushButton*>("选择目录"), g_image_folder,
                                                       text::ui_text("请选择要保存的目录："));
    // A cancelled dialog gives an empty path; the remembered folder and the box keep their values.
    if (p.empty())
        return;
    g_image_folder = exporting::with_final_separator(p);
    folder_->setText(QString::fromStdString(g_image_folder));
}

void PrintToImagesWindow::show_print_images_help()
{
    call_slot(print_window_links().show_help, "print_window_links.show_help", "/jqcz1/DPI.htm");
}

bool PrintToImagesWindow::refuse(const char* text)
{
    ui::show_message(text::ui_text(text), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
    return false;
}

// Checks the entries one by one and stops at the first that fails, with one message. The window
// stays open after a run, so the user can correct an entry or export again.
void PrintToImagesWindow::start_print_labels_as_images()
{
    g_image_folder = trimmed(folder_->text());
    g_image_start_name = trimmed(name_->text());
    const int32_t x = dpi_of(dpi_x_), y = dpi_of(dpi_y_);
    if (x < 1 || y < 1) {
        refuse("分辨率无效！");
        return;
    }
    // Pages are drawn at the larger resolution: past this the picture cannot be held.
    if (x > kMaxImageDpi || y > kMaxImageDpi) {
        refuse("分辨率不能大于 2400 像素/英寸！");
        return;
    }
    if (g_image_folder.empty()) {
        refuse("请选择要保存的目录！");
        return;
    }
    // The separator is added before the folder is checked, so a refusal names the folder with its
    // final slash.
    g_image_folder = exporting::with_final_separator(g_image_folder);
    // Already in the UI's language, with the folder named as it stands.
    if (const std::string refusal = exporting::folder_refusal(g_image_folder); !refusal.empty()) {
        ui::show_message(refusal, ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        return;
    }
    if (g_image_start_name.empty()) {
        refuse("请输入要保存的起始文件名！");
        return;
    }
    // The cleaned name is used for the files, while the global keeps the name as typed. An entry
    // like "../" leaves nothing and is refused here, after the check for an empty box has let it
    // through.
    const std::string name = exporting::sanitise_file_name(g_image_start_name);
    if (name.empty()) {
        refuse("起始文件名无效！");
        return;
    }
    if (g_page_setup.pattern > 1) {
        refuse("您好，本功能不支持页面底纹！");
        return;
    }
    // Header objects and header files only matter while headers are on.
    if (PageHeaderObjects::shows_more_than_text(g_print_settings)) {
        refuse("您好，本功能不支持页眉图形和页眉文件！");
        return;
    }
    status_->setText(ui::ui_qtext("正在处理，请稍后 ……"));
    // Painted at once, because the run below keeps the event loop from doing it until the work is
    // over.
    status_->repaint();
    g_image_dpi_x = x;
    g_image_dpi_y = y;
    // For 360 x 180 the pages are drawn at 360 both ways; x and y are still handed to the export,
    // which stores the picture at the two resolutions asked for.
    g_image_dpi = std::max(x, y);
    const ui::BusyScope busy;
    PageImagesResult r;
    {
        // The run's records are counted afresh before the engine is laid out.
        if (!configure_print_engine_for_run()) {
            status_->clear();
            return;
        }
        // Lives to the end of this block, so the engine is reset before a closing message opens,
        // and also if an exception leaves the block. The result is declared outside because it is
        // needed after that.
        const RunReset reset;
        g_print_engine.reset_print_state();
        merge_page_header_file();
        call_slot(print_entry_services().prepare_print_run, "print_entry_services.prepare_print_run");
        std::vector<int32_t> none;
        r = export_pages_as_bitmaps(g_print_engine, g_image_folder, name, depth_->currentData().toInt(), x, y,
                                    none, false);
    }
    const std::string count = text::ui_text("已保存图片文件数：") + std::to_string(r.written);
    // The order of the branches decides the message: a picture that could not be created is
    // reported as such before the page count is looked at, since the advice to lower the
    // resolution is the useful one.
    if (r.canvas_failed) {
        status_->clear();
        ui::show_message(text::ui_text("无法创建页面图片，请降低分辨率！"), ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
    } else if (r.pages <= 0) {
        status_->clear();
        ui::show_message(text::ui_text("没有可保存的页面！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
    } else if (r.draw_failed || !r.failed_file.empty()) {
        // A failure while drawing has no file to name, so the reason stays empty; a failed write
        // adds a line with the file and its error. Pages saved before the failure remain and are
        // counted in the message.
        const std::string why =
            r.failed_file.empty() ? std::string() : "\n" + exporting::write_failure_line(r.failed_file, r.failed_error);
        status_->setText(QString::fromStdString(count));
        ui::show_message(text::ui_text("图片保存失败！") + why + "\n" + count, ui::MessageIcon::Error, ui::MessageButtons::Ok,
                         this);
    } else {
        status_->setText(ui::ui_qtext("图片保存完成！") + " " + QString::fromStdString(count));
        ui::show_message(text::ui_text("图片保存完成！") + "\n" + count, ui::MessageIcon::Information, ui::MessageButtons::Ok,
                         this);
    }
}

void open_print_to_images_window(QWidget* parent)
{
    // Without an open document there are no labels to draw, so the request is dropped silently.
    if (!g_document_open)
        return;
    PrintToImagesWindow window(parent);
    // Blocks until the window is closed, which is why it can live on the stack.
    window.exec();
}

} // namespace kv
