/*
 * Runs the modal preview dialog, from a page number to a scaled picture on screen. show_page takes
 * each request: it prepares the run when g_preview_needs_prepare asks for it, has the print driver
 * draw the page onto an in-memory canvas, and passes on to display_preview_page, which scales that
 * canvas for the chosen zoom. Opening the settings or printing resets the shared engine under the
 * open window, so both leave the flag set for the next page drawn. The constructor draws page 1
 * itself, so refused() must be asked before the window is shown.
 */
#include "print/print_preview_window.h"

#include "document/globals.h"
#include "document/hooks.h"
#include "platform/gdi/canvas.h"
#include "platform/printing/queries.h"
#include "platform/text/chars.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/page_header.h"
#include "print/engine/print_engine.h"
#include "print/print_driver.h"
#include "print/print_entry.h"
#include "print/print_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdlib>

namespace kv {

// Upper bound for the page numbers that show_page and go_to_page accept. The constructor stores
// the result of compute_layout as it comes, which can be zero or negative when nothing can be laid
// out; show_page then still lets page 1 through.
int32_t g_preview_page_count = 0;
// 1 while the engine's run has been reset under the open window and must be prepared again before
// a page is drawn. The destructor clears it, so that the request does not carry over to the next
// preview.
int32_t g_preview_needs_prepare = 0;

namespace {

// A QPointer turns null by itself when the window is destroyed, so print_preview_window() needs no
// clearing step for a window that lives on the stack.
QPointer<PrintPreviewWindow> g_preview;

// The object name is the untranslated caption, so it stays the same whatever text the interface
// language puts on the button.
QPushButton* button(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(ui::ui_qtext(name), parent);
    b->setObjectName(name);
    return b;
}

// Counts through the out parameter of bound_source_of, whose return value is not needed here. The
// flag starts false for each object, and g_objects is indexed from 1.
int32_t bound_object_count()
{
    int32_t n = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        bool bound = false;
        bound_source_of(g_objects[i], bound);
        n += bound ? 1 : 0;
    }
    return n;
}

} // namespace

PrintPreviewWindow::PrintPreviewWindow(QWidget* parent) : QDialog(parent), canvas_(std::make_unique<gdi::ImageCanvas>())
{
    setObjectName("PrintPreviewWindow");
    setWindowTitle(ui::ui_qtext("打印预览 - 共1页/ 第1页"));
    setModal(true);
    resize(900, 650);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* print = button("打印(&P)", this);
    previous_ = button("上一页(&V)", this);
    next_ = button("下一页(&N)", this);
    auto* go = button("到指定页(&V)", this);
    auto* settings = button("打印设置(&U)", this);
    auto* close = button("关闭(&C)", this);
    zoom_ = new QComboBox(this);
    zoom_->setObjectName("缩放组合框");
    for (const char* item : {"居中显示", "实际大小", "150%", "200%"})
        zoom_->addItem(ui::ui_qtext(item));
    for (QWidget* w : std::initializer_list<QWidget*>{print, previous_, next_, go, zoom_, settings, close})
        bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);
    auto* back = new QLabel(this);
    back->setObjectName("背景标签");
    auto* back_layout = new QVBoxLayout(back);
    frame_ = new QScrollArea(back);
    frame_->setObjectName("图片框2");
    frame_->setAlignment(Qt::AlignCenter);
    frame_->setStyleSheet("QScrollArea { background-color: rgb(79, 102, 104); }");
    frame_->verticalScrollBar()->setObjectName("纵向滚动条");
    frame_->horizontalScrollBar()->setObjectName("横向滚动条");
    page_view_ = new QLabel;
    page_view_->setObjectName("图片框1");
    page_view_->setAlignment(Qt::AlignCenter);
    page_view_->setStyleSheet("background-color: rgb(79, 102, 104);");
    // The scroll area takes ownership of the label, which was made without a parent for that
    // reason.
    frame_->setWidget(page_view_);
    back_layout->addWidget(frame_);
    layout->addWidget(back, 1);
    busy_ = new QLabel(ui::ui_qtext("正在生成预览图片…"), this);
    busy_->setObjectName("标签1");
    busy_->hide();
    layout->addWidget(busy_);
    auto* status = new QStatusBar(this);
    status->setObjectName("状态条1");
    status->setSizeGripEnabled(false);
    // The loop variable is a reference to the pointer, so the new labels land in status_ itself,
    // where update_preview_status finds them.
    for (QLabel*& part : status_) {
        part = new QLabel(status);
        status->addWidget(part, 1);
    }
    layout->addWidget(status);

    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(next_, &QPushButton::clicked, this, [this]() { show_page(g_preview_page + 1); });
    connect(previous_, &QPushButton::clicked, this, [this]() { show_page(g_preview_page - 1); });
    connect(go, &QPushButton::clicked, this, [this]() { go_to_page(); });
    connect(settings, &QPushButton::clicked, this, [this]() { open_settings(); });
    connect(print, &QPushButton::clicked, this, [this]() { print_from_preview(); });
    // Connected after the items are in: the first addItem moves the index from -1 to 0, and the
    // handler would then have run before frame_ and page_view_ existed.
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this]() { display_preview_page(); });

    ui::translate_captions(this);
    // The driver keeps a plain pointer to the canvas. It must be set before show_page draws, and
    // the destructor takes it back before canvas_ is freed.
    g_print_driver.set_preview_canvas(canvas_.get());
    g_preview = this;
    header_failure_shown_ = page_header_file_failed();
    update_preview_status();
    int32_t total = 0;
    g_preview_page_count = g_print_engine.compute_layout(total);
    show_page(1);
}

PrintPreviewWindow::~PrintPreviewWindow()
{
    g_preview_needs_prepare = 0;
    // Takes back this window's own canvas and leaves another one in place. The body runs before
    // the members are destroyed, so the driver never holds a freed canvas.
    if (g_print_driver.preview_canvas == canvas_.get())
        g_print_driver.set_preview_canvas(nullptr);
    g_print_engine.reset_print_state();
}

const QImage& PrintPreviewWindow::page_image() const { return canvas_->image(); }

void PrintPreviewWindow::set_caption()
{
    // One text with the page count as %1 and the page as %2: English names them in the
    // other order ("page 2 of 152").
    setWindowTitle(QString::fromStdString(text::ui_text("打印预览 - 共%1页/ 第%2页"))
                       .arg(g_preview_page_count)
                       .arg(g_preview_page));
}

void PrintPreviewWindow::merge_header_once()
{
    // The run that opened the window has said once that the header file does not open.
    merge_page_header_file(!header_failure_shown_);
    // Once set, it stays set: after a first failed merge has been shown, later merges by this
    // window pass false and stay quiet.
    header_failure_shown_ = header_failure_shown_ || page_header_file_failed();
}

void PrintPreviewWindow::prepare_if_needed()
{
    if (g_preview_needs_prepare == 0)
        return;
    // The order is reset, header, prepare, as in print_from_preview. The flag is cleared last,
    // once the run is in place for render_preview_page.
    g_print_engine.reset_print_state();
    merge_header_once();
    call_slot(print_entry_services().prepare_print_run, "print_entry_services.prepare_print_run");
    g_preview_needs_prepare = 0;
}

void PrintPreviewWindow::show_page(int32_t page)
{
    // The previous and next buttons pass their number unchecked, so the range is held here. With a
    // count of 0 the bound becomes 1: page 1 is drawn and page 2 is ignored.
    if (page < 1 || page > std::max(g_preview_page_count, 1))
        return;
    // Qt stacks override cursors, so both ways out below must restore this one, or the wait cursor
    // would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    prepare_if_needed();
    g_preview_page = page;
    busy_->show();
    // Paints the notice at once, because the drawing below blocks the event loop and a normal
    // update would come too late.
    busy_->repaint();
    if (g_print_driver.render_preview_page(page) == 0) {
        // The refusal has been said; a blank page with a print button would only hide it.
        busy_->hide();
        QApplication::restoreOverrideCursor();
        refused_ = true;
        // During construction the window is not visible and there is no exec() to end, so just the
        // flag is left for open_print_preview_window to read.
        if (isVisible())
            reject();
        return;
    }
    display_preview_page();
    previous_->setEnabled(page > 1);
    next_->setEnabled(page < g_preview_page_count);
    set_caption();
    busy_->hide();
    QApplication::restoreOverrideCursor();
}

void PrintPreviewWindow::display_preview_page()
{
    // Works from the canvas as last drawn, so a change of zoom does not go through the driver
    // again.
    QPixmap picture = QPixmap::fromImage(canvas_->image());
    // A page drawn dot for dot at a printer's resolution is shown at the screen's.
    const int32_t dpi = g_print_driver.preview_canvas_dpi();
    const double screen = gdi::screen_dpi();
    // With a canvas at 192 dpi and a screen at 96 the factor is 0.5: a picture 1000 pixels wide
    // shows at 500 in actual size and at 750 in the 150% mode. A canvas that gives no resolution
    // is taken dot for dot.
    const double to_screen = dpi > 0 ? screen / dpi : 1.0;
    const int mode = zoom_->currentIndex();
    if (mode <= 0) {
        if (std::abs(to_screen - 1.0) > 1e-9)
            picture = picture.scaled(int(picture.width() * to_screen), int(picture.height() * to_screen),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Centred in the frame; a page larger than the frame scrolls, so that its edges
        // and the page number at its foot can be brought into view.
        page_view_->setMinimumSize(picture.size());
        // A resizable widget grows with the frame, which lets the label centre its picture; the
        // minimum size set above stops it shrinking below the picture, and that brings up the
        // scroll bars.
        frame_->setWidgetResizable(true);
        frame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        frame_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        page_view_->setPixmap(picture);
        frame_->horizontalScrollBar()->setEnabled(true);
        frame_->verticalScrollBar()->setEnabled(true);
        frame_->horizontalScrollBar()->setValue(0);
        frame_->verticalScrollBar()->setValue(0);
    } else {
        // Drops the minimum left by the centred mode, which would keep the resize below from going
        // under the size of an earlier, larger picture.
        page_view_->setMinimumSize(0, 0);
        const double k = (mode == 1 ? 1.0 : mode == 2 ? 1.5 : 2.0) * to_screen;
        const int w = int(picture.width() * k), h = int(picture.height() * k);
        frame_->setWidgetResizable(false);
        frame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        frame_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        page_view_->setPixmap(picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        page_view_->resize(w, h);
        frame_->horizontalScrollBar()->setEnabled(true);
        frame_->verticalScrollBar()->setEnabled(true);
        frame_->horizontalScrollBar()->setValue(0);
        frame_->verticalScrollBar()->setValue(0);
    }
    page_view_->setFocus();
}

void PrintPreviewWindow::update_preview_status()
{
    status_[0]->setText(ui::ui_qtext("打印机: ") + QString::fromStdString(printing::default_printer_name()));
    status_[1]->setText(ui::ui_qtext("纸张: ") + QString::fromStdString(g_print_engine.paper_size_text()));
    status_[2]->setText(ui::ui_qtext("标签: ") + QString::fromStdString(g_print_engine.label_size_text()));
    const int32_t bound = bound_object_count();
    status_[3]->setText(bound > 0 ? QString::fromStdString(text::join_words(
                                        {text::ui_text("数据库: "), text::ui_text("共有"), std::to_string(bound), text::ui_text("处连接！")}))
                                  : ui::ui_qtext("数据库: ") + ui::ui_qtext("未连接！"));
    status_[4]->setText(g_objects.size() > 0 ? ui::ui_qtext(" 准备就绪！") : ui::ui_qtext(" 空标签，无打印数据！"));
}

void PrintPreviewWindow::go_to_page()
{
    std::string text;
    if (ui::ask_text("", text::ui_text("请输入欲跳转的页号:"), "", text, ui::INPUT_INTEGER, this) == 0)
        return;
    // Empty text reads as 0 and is dropped by the range test, like a number past the last page.
    const int32_t n = std::atoi(text.c_str());
    if (n <= 0 || n > g_preview_page_count)
        return;
    show_page(n);
}

void PrintPreviewWindow::open_settings()
{
    if (!g_document_open)
        return;
    // The settings window configures and lays out the same engine, so the prepared run has to go
    // before it opens.
    g_print_engine.reset_print_state();
    const bool confirmed = open_print_settings_window(this);
    update_preview_status();
    // Either way the run was reset: the next page drawn prepares it again.
    g_preview_needs_prepare = 1;
    if (confirmed) {
        // Prepared before the pages are counted; show_page then finds the flag cleared and does
        // not prepare a second time. After a cancel the page on screen stays and the next one
        // drawn prepares the run.
        prepare_if_needed();
        int32_t total = 0;
        g_preview_page_count = std::max(g_print_engine.compute_layout(total), 1);
        show_page(1);
    }
}

void PrintPreviewWindow::print_from_preview()
{
    // Prepares afresh whatever the flag says, so the page range window starts from a new run
    // instead of one already used for drawing pages.
    g_print_engine.reset_print_state();
    merge_header_once();
    const PrintEntryServices& s = print_entry_services();
    call_slot(s.prepare_print_run, "print_entry_services.prepare_print_run");
    g_preview_needs_prepare = 0;
    const int32_t printers = call_slot(s.installed_printer_count, "print_entry_services.installed_printer_count");
    if (printers > 0) {
        call_slot(s.open_page_range_window, "print_entry_services.open_page_range_window");
    } else {
        ui::show_message(text::ui_text("没有发现安装打印机，无法打印！"), ui::MessageIcon::Error, ui::MessageButtons::Ok, this);
    }
    g_print_engine.reset_print_state();
    // The picture on screen stays, but its run is gone: the next page shown must prepare one.
    g_preview_needs_prepare = 1;
    activateWindow();
}

PrintPreviewWindow* print_preview_window() { return g_preview.data(); }

void open_print_preview_window()
{
    QWidget* main = shell_main_window();
    PrintPreviewWindow window(main);
    // Page 1 has been drawn or refused by now. Leaving here destroys the window unseen, and its
    // destructor resets the engine.
    if (window.refused())
        return;
    window.showMaximized();
    window.exec();
}

} // namespace kv
