#include "print/print_progress_window.h"

#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "print/print_windows.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace kv {

int32_t g_print_cancel = 0;

namespace {
QPointer<PrintProgressWindow> g_progress;
} // namespace

PrintProgressWindow::PrintProgressWindow(QWidget* main_window)
    // Not the main window's child: disabling the main window must leave the stop button usable.
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), main_window_(main_window)
{
    setObjectName("PrintProgressWindow");
    setWindowTitle(ui::ui_qtext("正在进行打印,请稍后......"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(339, 168);
    move(50, 50);
    auto* grid = new QGridLayout(this);
    auto* copies_caption = new QLabel(ui::ui_qtext("已打印份数："), this);
    copies_caption->setObjectName("标签2");
    copies_ = new QLabel("1", this);
    copies_->setObjectName("份数标签");
    auto* page_caption = new QLabel(ui::ui_qtext("当前页号："), this);
    page_caption->setObjectName("标签4");
    page_ = new QLabel("1", this);
    page_->setObjectName("页号标签");
    auto* stop = new QPushButton(ui::ui_qtext("终止打印(&P)"), this);
    stop->setObjectName("终止打印按钮");
    grid->addWidget(copies_caption, 0, 0);
    grid->addWidget(copies_, 0, 1);
    grid->addWidget(page_caption, 1, 0);
    grid->addWidget(page_, 1, 1);
    grid->addWidget(stop, 2, 0, 1, 2, Qt::AlignCenter);
    connect(stop, &QPushButton::clicked, this, []() { g_print_cancel = 1; });
    ui::translate_captions(this);
    // The main window stays disabled while a job runs; this window itself stays usable.
    if (main_window_)
        main_window_->setEnabled(false);
}

PrintProgressWindow::~PrintProgressWindow()
{
    if (main_window_)
        main_window_->setEnabled(true);
}

void PrintProgressWindow::show_progress(int32_t page, int32_t copies)
{
    page_->setText(QString::number(page));
    copies_->setText(QString::number(copies));
}

void PrintProgressWindow::closeEvent(QCloseEvent* event)
{
    // Only the program ends this window: the job goes on.
    event->ignore();
}

PrintProgressWindow* print_progress_window() { return g_progress.data(); }

void open_print_progress_window()
{
    destroy_print_progress_window();
    QWidget* main = shell_main_window();
    // A run without a window on screen (the command line) shows no progress either.
    if (main == nullptr || !main->isVisible())
        return;
    g_progress = new PrintProgressWindow(main);
    // A run started from a modal window (the preview) would leave the stop button
    // blocked by it: the progress window stands over that window instead.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        g_progress->winId();
        if (QWindow* over = modal->windowHandle(); over != nullptr && g_progress->windowHandle() != nullptr)
            g_progress->windowHandle()->setTransientParent(over);
    }
    g_progress->show();
}

void destroy_print_progress_window()
{
    delete g_progress.data();
    g_progress = nullptr;
}

} // namespace kv
