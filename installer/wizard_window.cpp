/*
 * Shows the install as seven stacked pages and drives it from there. The constructor builds the
 * widgets and fills them from g_package, which must be loaded before. Next on page 4 runs
 * install_package_files inside the click handler; that call reports back through the InstallView
 * methods, which switch pages, paint progress and let pending events in. Cancel and the close box
 * can therefore arrive in the middle of a copy, and they only change g_copying and
 * g_quit_requested for the copy to notice. The window really closes in closeEvent, which emits
 * wizard_closed once.
 */
#include "installer/wizard_window.h"

#include "installer/folders.h"
#include "installer/install_state.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/processes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace kv::installer {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Sets the object name by which findChild can fetch the control, and its place inside the parent.
template <class W> W* named(W* w, const char* name, int x, int y, int width, int height)
{
    w->setObjectName(QString::fromUtf8(name));
    w->setGeometry(x, y, width, height);
    return w;
}

// The heading starts at y 82 because the banner covers the window down to y 80.
QLabel* heading(QWidget* page, const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text), page);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setGeometry(20, 82, 470, 20);
    return l;
}

QLabel* text_label(QWidget* page, const char* name, int x, int y, int w, int h)
{
    auto* l = named(new QLabel(page), name, x, y, w, h);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, int x, int y)
{
    auto* b = named(new QPushButton(QString::fromUtf8(text), parent), name, x, y, 80, 24);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Page 0 has an empty title, as the banner is hidden there. A page outside 0 to 6 gives "" as
// well.
const char* wizard_page_title(int page)
{
    static const char* const titles[] = {"", "许可协议", "自述文本", "安装目录", "开始安装", "正在复制文件...", "安装成功!"};
    return page >= 0 && page <= 6 ? titles[page] : "";
}

InstallWizardWindow::InstallWizardWindow(bool with_minimise, QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | (with_minimise ? Qt::WindowMinimizeButtonHint : Qt::WindowType(0)))
{
    setObjectName("InstallWizardWindow");
    // The form's 526 x 381 with its frame and title bar: this is the client area.
    setFixedSize(520, 345);

    tabs_ = named(new QTabWidget(this), "选择夹1", 5, 3, 514, 321);
    tabs_->tabBar()->hide();
    tabs_->setDocumentMode(true);
    // The tab bar is hidden, so these texts are not seen. The order of the tabs is what matters:
    // the index is the page number used throughout the class.
    const char* tab_texts[] = {"欢迎", "协议", "自述", "目录", "准备", "进度", "信息"};
    QWidget* pages[7];
    for (int i = 0; i < 7; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QString("page%1").arg(i));
        // addTab makes the tab widget the page's parent, so the pages and their controls are
        // deleted with the window.
        tabs_->addTab(pages[i], QString::fromUtf8(tab_texts[i]));
    }

    // 0 welcome
    auto* backing = named(new QLabel(pages[0]), "底纹1", 0, 0, 514, 270);
    backing->setAutoFillBackground(true);
    backing->setStyleSheet("background: white;");
    side_picture_ = named(new QLabel(pages[0]), "图片框1", 0, 0, 164, 270);
    side_picture_->setScaledContents(true);
    auto* frame = named(new QFrame(pages[0]), "外形框2", 176, 20, 320, 230);
    welcome_ = text_label(frame, "欢迎标签", 8, 8, 304, 50);
    QFont big = welcome_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    welcome_->setFont(big);
    auto* hint = text_label(frame, "提示标签", 8, 70, 304, 150);
    hint->setText(QString::fromUtf8("本向导将引导您完成安装。\n\n单击“下一步”按钮继续，或单击“取消”按钮退出安装程序。"));

    // 1 licence
    heading(pages[1], "许可协议：");
    licence_ = named(new QPlainTextEdit(pages[1]), "协议编辑框", 20, 105, 470, 125);
    licence_->setReadOnly(true);
    accept_ = named(new QRadioButton(QString::fromUtf8("我接受"), pages[1]), "接受单选框", 20, 238, 120, 22);
    reject_ = named(new QRadioButton(QString::fromUtf8("我不接受"), pages[1]), "不接受单选框", 160, 238, 120, 22);
    reject_->setChecked(true);
    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // accept_ and one connection is enough. The handler uses previous_ and next_, which are made
    // further down: nothing may toggle accept_ before they exist.
    connect(accept_, &QRadioButton::toggled, this, [this]() { update_wizard_buttons(); });

    // 2 readme
    heading(pages[2], "自述文本：");
    readme_ = named(new QPlainTextEdit(pages[2]), "自述文本编辑框", 20, 105, 470, 155);
    readme_->setReadOnly(true);

    // 3 folder
    heading(pages[3], "安装目录：");
    folder_text_ = text_label(pages[3], "安装目录标签", 20, 105, 470, 100);
    auto* target = new QLabel(QString::fromUtf8("目标目录："), pages[3]);
    target->setGeometry(20, 222, 70, 22);
    folder_box_ = named(new QLineEdit(pages[3]), "目录编辑框", 90, 222, 360, 22);
    browse_ = named(new QPushButton("...", pages[3]), "浏览目录按钮", 456, 221, 34, 24);
    browse_->setAutoDefault(false);
    // Enter in the folder box acts like the Next button.
    connect(folder_box_, &QLineEdit::returnPressed, this, [this]() { on_wizard_next(); });
    connect(browse_, &QPushButton::clicked, this, [this]() { browse_install_folder(); });

    // 4 ready
    heading(pages[4], "开始安装");
    ready_text_ = text_label(pages[4], "开始安装标签", 20, 110, 470, 140);

    // 5 copying
    heading(pages[5], "正在复制文件");
    (new QLabel(QString::fromUtf8("正在复制："), pages[5]))->setGeometry(20, 115, 80, 20);
    file_label_ = text_label(pages[5], "文件名标签", 20, 137, 470, 36);
    (new QLabel(QString::fromUtf8("进度："), pages[5]))->setGeometry(20, 180, 80, 20);
    progress_ = named(new QProgressBar(pages[5]), "复制进度条", 20, 202, 470, 20);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    (new QLabel(QString::fromUtf8("您可以随时单击“取消”按钮中止复制进程。"), pages[5]))->setGeometry(20, 235, 470, 20);

    // 6 finished
    heading(pages[6], "安装成功!");
    finished_text_ = text_label(pages[6], "安装成功标签", 20, 110, 470, 100);
    run_box_ = named(new QCheckBox(QString::fromUtf8("退出后启动被安装软件"), pages[6]), "退出启动选择框", 20, 225, 300, 22);
    // Ticked from the start although hidden, so the tick alone does not mean that the user was
    // offered the choice; run_box_shown_ records that.
    run_box_->setChecked(true);
    run_box_->hide();

    // Around the pages. The banner lies over the top of the page area.
    banner_ = named(new QLabel(this), "画板1", 13, 10, 493, 70);
    auto* strip = named(new QLabel(this), "标签3", 2, 273, 515, 76);
    strip->setAutoFillBackground(true);
    // Each lower() sends its widget to the very bottom, so the order counts: tabs_ ends up below
    // the strip, which would otherwise be covered where the two overlap, from y 273 to 324.
    strip->lower();
    tabs_->lower();
    caption_ = named(new QLabel(QString::fromUtf8("软件安装"), this), "标签1", 9, 287, 59, 24);
    caption_->setEnabled(false);
    separator_ = named(new QFrame(this), "外形框1", 10, 298, 494, 1);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);
    // The caption sits on the line, hiding it behind its own text.
    caption_->setAutoFillBackground(true);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->raise();
    previous_ = button(this, "上一步按钮", "上一步<<(&P)", 220, 308);
    next_ = button(this, "下一步按钮", "下一步>>(&N)", 313, 308);
    cancel_ = button(this, "取消按钮", "取消(&C)", 404, 308);
    connect(previous_, &QPushButton::clicked, this, [this]() { on_wizard_previous(); });
    connect(next_, &QPushButton::clicked, this, [this]() { on_wizard_next(); });
    connect(cancel_, &QPushButton::clicked, this, [this]() { on_wizard_cancel_or_finish(); });

    // Comes last because it goes through show_page and hide_banner, which use the tabs, the
    // buttons and the banner parts.
    init_install_wizard();
}

// Fills the pages from the package header. The texts are set once, so a g_package loaded later
// does not reach a window that is already open.
void InstallWizardWindow::init_install_wizard()
{
    const PackageHeader& h = g_package;
    const QString product = q(h.product_name);
    setWindowTitle(product);
    QPixmap side;
    // The bytes are an encoded image whose format Qt detects. When they are empty or cannot be
    // decoded, the label keeps no picture.
    if (!h.side_picture.empty() && side.loadFromData(reinterpret_cast<const uchar*>(h.side_picture.data()),
                                                     static_cast<uint>(h.side_picture.size())))
        side_picture_->setPixmap(side);
    welcome_->setText(QString::fromUtf8("欢迎使用“") + product + QString::fromUtf8("”！"));
    licence_->setPlainText(q(h.licence_text));
    readme_->setPlainText(q(h.readme_text));
    folder_text_->setText(QString::fromUtf8("安装程序将安装“") + product
                          + QString::fromUtf8("”到下面的目录中。\n\n若想安装到不同的目录，请直接在编辑框中输入新的目录路径。\n\n"
                                              "您可以选择“取消”退出安装程序从而不安装“")
                          + product + QString::fromUtf8("”"));
    folder_box_->setText(q(default_install_folder(h.default_folder, h.under_program_files != 0, running_as_root(),
                                                  shell::home_folder())));
    ready_text_->setText(QString::fromUtf8("现在准备安装“") + product
                         + QString::fromUtf8("”。\n\n单击“下一步”按钮开始安装或单击“上一步”按钮重新输入安装信息。"));
    finished_text_->setText(QString::fromUtf8("“") + product + QString::fromUtf8("”已经被成功安装。\n\n单击“完成”按钮退出安装程序。"));
    show_page(0);
    hide_banner();
}

// Switches the page and its buttons but leaves the banner alone; callers show, hide or repaint it
// themselves.
void InstallWizardWindow::show_page(int page)
{
    page_ = page;
    tabs_->setCurrentIndex(page);
    update_wizard_buttons();
}

void InstallWizardWindow::hide_banner()
{
    banner_->hide();
    caption_->hide();
    separator_->hide();
    banner_title_.clear();
}

// Closes without a question: closing_ tells closeEvent that the decision has been made.
void InstallWizardWindow::close_wizard()
{
    closing_ = true;
    close();
}

// Moves to the nearest page that has something to show. With an empty licence and readme, forward
// from 0 passes 1 and 2 and lands on 3, and backward from 3 lands on 0. Back from 0 gives -1,
// which is clamped to 0 and counts as no move.
void InstallWizardWindow::step_wizard_page(bool forward)
{
    const PackageHeader& h = g_package;
    const int c = page_;
    int n = c;
    do
        n += forward ? 1 : -1;
    while ((n == 1 && h.licence_text.empty()) || (n == 2 && h.readme_text.empty()));
    n = std::clamp(n, 0, 5);
    if (n == c)
        return;
    // Leaving the licence page unaccepted, in either direction, counts as a wish to quit.
    // confirm_cancel_install returns true when the user wants to stay, so the page is kept then
    // and the window closes otherwise.
    if (c == 1 && !accept_->isChecked()) {
        if (!confirm_cancel_install(this))
            close_wizard();
        return;
    }
    if (n == 1) {
        // The licence is accepted anew each time its page is entered.
        accept_->setChecked(false);
        // Checking this button is what clears accept_, since Qt keeps one of an exclusive pair
        // checked.
        reject_->setChecked(true);
    }
    show_page(n);
}

// Does not return from page 4 until the install has ended, because the copy runs inside this call.
// A finished install has already moved to page 6 by then, while a refused folder leaves page 4 in
// place for another try.
void InstallWizardWindow::on_wizard_next()
{
    if (closed_)
        return;
    if (page_ == 4) {
        if (install_package_files(folder_box_->text().toStdString(), *this) == InstallOutcome::cancelled) {
            close_wizard();
            return;
        }
        // Events handled during the copy may have closed the window.
        if (closed_)
            return;
    } else if (page_ < 5) {
        step_wizard_page(true);
        if (closed_)
            return;
    }
    // Needed when coming from the welcome page, where the banner parts are hidden. The title is
    // taken from page_ after the step, so it fits the page actually reached.
    banner_->show();
    draw_wizard_page_title(wizard_page_title(page_));
    caption_->show();
    separator_->show();
}

// Pages 5 and 6 have no way back, so there only the title is painted again.
void InstallWizardWindow::on_wizard_previous()
{
    if (page_ <= 4)
        step_wizard_page(false);
    if (closed_)
        return;
    if (page_ == 0)
        hide_banner();
    else
        draw_wizard_page_title(wizard_page_title(page_));
}

// Previous works on pages 1 to 4. Next is off while copying and on the licence page until it is
// accepted. Run after each page change and each toggle of accept_.
void InstallWizardWindow::update_wizard_buttons()
{
    const int p = page_;
    const bool previous = !(p == 0 || p > 4);
    const bool next = !(p == 5 || (p == 1 && !accept_->isChecked()));
    if (previous_->isEnabled() != previous)
        previous_->setEnabled(previous);
    if (next_->isEnabled() != next)
        next_->setEnabled(next);
}

// One button with two roles: Cancel until show_finished renames it, Finish afterwards. During a
// copy it only clears g_copying, and the question follows from the copy itself through
// confirm_cancel.
void InstallWizardWindow::on_wizard_cancel_or_finish()
{
    if (g_copying) {
        // Asked about before the next record.
        g_copying = false;
        return;
    }
    if (confirm_cancel_install(this))
        return;
    // The program starts in the install folder, and only if the box was really offered and is
    // still ticked. Closing by the title bar does not pass here and so starts nothing.
    if (g_installed && run_box_shown_ && run_box_->isChecked() && !g_main_program_path.empty())
        ui::start_program(g_main_program_path, {}, g_install_dir);
    close_wizard();
}

void InstallWizardWindow::browse_install_folder()
{
    std::string folder = folder_box_->text().toStdString();
    // A cancelled dialog or an empty choice leaves the typed folder as it was.
    if (ui::choose_folder("请输入欲安装到的目录:", folder, this) && !folder.empty())
        folder_box_->setText(q(folder));
    folder_box_->setFocus();
}

// Paints the title right-aligned over the banner picture, or over plain white when there is none.
// In the 493 wide banner a text 100 wide starts at 493 - 100 - 55 = 338.
void InstallWizardWindow::draw_wizard_page_title(const std::string& title)
{
    banner_title_ = title;
    QPixmap canvas(banner_->size());
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    QPixmap picture;
    const std::string& bytes = g_package.banner_picture;
    if (!bytes.empty()
        && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
        p.drawPixmap(QRect(0, 0, canvas.width(), canvas.height()), picture);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    const QString text = q(title);
    const int width = p.fontMetrics().horizontalAdvance(text);
    // drawText places the baseline, so the ascent is added to put the top of the text at y 35.
    const int ascent = p.fontMetrics().ascent();
    // The grey shadow goes first, one pixel right and down, so that the green text lies over it.
    p.setPen(QColor(96, 96, 96));
    p.drawText(canvas.width() - width - 54, 36 + ascent, text);
    p.setPen(QColor(45, 255, 45));
    p.drawText(canvas.width() - width - 55, 35 + ascent, text);
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    banner_->setPixmap(canvas);
}

// Next and Previous are not shown again afterwards, so an install that may still be refused has to
// be checked before this call.
void InstallWizardWindow::show_copy_page()
{
    previous_->hide();
    next_->hide();
    show_page(5);
}

void InstallWizardWindow::show_current_path(const std::string& path)
{
    file_label_->setText(q(path));
    // Painted at once: the copy occupies the event handler, and a normal update would wait until
    // events are next processed.
    file_label_->repaint();
}

void InstallWizardWindow::set_progress(int percent)
{
    progress_->setValue(percent);
    progress_->repaint();
}

// Clicks and close requests made during the copy are delivered from inside this call, so the
// handlers must cope with an install in progress.
void InstallWizardWindow::process_events() { ui::process_pending_events(); }

bool InstallWizardWindow::confirm_cancel() { return confirm_cancel_install(this); }

void InstallWizardWindow::show_run_after_exit_box()
{
    run_box_shown_ = true;
    run_box_->show();
}

// Turns Cancel into Finish. The banner is painted here because this runs from within the install,
// before on_wizard_next gets to its own painting.
void InstallWizardWindow::show_finished()
{
    cancel_->setText(QString::fromUtf8("完成(&F)"));
    show_page(6);
    banner_->show();
    caption_->show();
    separator_->show();
    draw_wizard_page_title(wizard_page_title(6));
}

void InstallWizardWindow::closeEvent(QCloseEvent* event)
{
    // No question after close_wizard or a completed install.
    if (!closing_ && !g_installed) {
        if (g_copying) {
            // Asked at once; a quit stops the copy at the next record, never inside a file.
            if (!confirm_cancel_install(this)) {
                // Both flags are set: clearing g_copying alone means that Cancel was pressed and
                // the question is still to come, while g_quit_requested says it has been answered.
                g_quit_requested = true;
                g_copying = false;
            }
            // Refused even when the user quits, because the install is still running on this
            // window. on_wizard_next closes it once the copy has returned.
            event->ignore();
            return;
        }
        if (confirm_cancel_install(this)) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // A further close event does not emit again, and closed() is already true when the listeners
    // run.
    if (!closed_) {
        closed_ = true;
        emit wizard_closed();
    }
}

} // namespace kv::installer
