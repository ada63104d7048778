/*
 * Asks which pages of a prepared run to print and hands the answer to the print_pages slot.
 * open_page_range_window runs the dialog modally; the radio buttons decide whether the text box
 * can be edited, and OK turns the checked choice into a page list. The file also holds the preview
 * page number and the shared window links, and a helper that selects a combo item by its text.
 */
#include "print/page_range_window.h"

#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "print/page_range.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_windows.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv {

// Zero is read as page 1 when the current page is printed.
int32_t g_preview_page = 0;

// The links are created on the first call and the same object is returned from then on, so a slot
// set through the reference is seen by later callers.
PrintWindowLinks& print_window_links()
{
    static PrintWindowLinks links;
    return links;
}

// The scan does not stop at a match, so of several equal texts the last one is selected. Without a
// match the selection stays as it was.
void select_combo_item_by_text(QComboBox* combo, const std::string& text)
{
    const QString wanted = QString::fromStdString(text);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == wanted)
            combo->setCurrentIndex(i);
}

PrintPageRangeWindow::PrintPageRangeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("打印页码设置");
    setWindowTitle(ui::ui_qtext("打印页码设置"));
    setModal(true);
    resize(418, 234);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel("Korvell", this);
    head->setObjectName("产品名标签");
    head->setStyleSheet("font-weight: bold; font-size: 16px; color: #30507a;");
    layout->addWidget(head);
    auto* group = new QGroupBox(ui::ui_qtext("页码范围:"), this);
    group->setObjectName("页码范围分组框");
    auto* gl = new QGridLayout(group);
    all_ = new QRadioButton(ui::ui_qtext("全部(&A)"), group);
    all_->setObjectName("全部(&A)");
    current_ = new QRadioButton(ui::ui_qtext("当前页(&U)"), group);
    current_->setObjectName("当前页(&U)");
    range_ = new QRadioButton(ui::ui_qtext("页码范围(&G):"), group);
    range_->setObjectName("页码范围(&G):");
    box_ = new QLineEdit(group);
    box_->setObjectName("编辑框1");
    auto* hint = new QLabel(ui::ui_qtext("请输入页码和/或逗号分割的页码范围(例如:1,3,5-12)"), group);
    hint->setObjectName("提示标签");
    hint->setWordWrap(true);
    gl->addWidget(all_, 0, 0, 1, 2);
    gl->addWidget(current_, 1, 0, 1, 2);
    gl->addWidget(range_, 2, 0);
    gl->addWidget(box_, 2, 1);
    gl->addWidget(hint, 3, 0, 1, 2);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(ui::ui_qtext("确定(&O)"), this);
    ok->setObjectName("确定(&O)");
    auto* cancel = new QPushButton(ui::ui_qtext("取消(&C)"), this);
    cancel->setObjectName("取消(&C)");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // setChecked does not emit clicked, so the box has to be disabled by hand to match the
    // starting choice.
    all_->setChecked(true);
    set_box_enabled(false);
    connect(all_, &QRadioButton::clicked, this, [this]() { set_box_enabled(false); });
    connect(current_, &QRadioButton::clicked, this, [this]() { set_box_enabled(false); });
    connect(range_, &QRadioButton::clicked, this, [this]() { set_box_enabled(true); });
    connect(ok, &QPushButton::clicked, this, &PrintPageRangeWindow::on_page_range_ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Captions are translated first, so the fitting works on the final texts.
    ui::translate_captions(this);
    ui::fit_to_captions(this);
}

void PrintPageRangeWindow::set_box_enabled(bool on)
{
    box_->setEnabled(on);
    box_->setStyleSheet(on ? "background-color: #FFFFFF;" : "background-color: #ECECEC;");
}

void PrintPageRangeWindow::on_page_range_ok()
{
    // The window disappears before printing starts, which is why the error message below takes the
    // parent widget as its owner.
    hide();
    const PrintEntryServices& s = print_entry_services();
    if (all_->isChecked()) {
        // An empty list with 0 stands for the whole run; the other two choices pass an explicit
        // list with 1.
        call_slot(s.print_pages, "print_entry_services.print_pages", std::vector<int32_t>{}, 0);
    } else if (current_->isChecked()) {
        call_slot(s.print_pages, "print_entry_services.print_pages",
                  std::vector<int32_t>{g_preview_page == 0 ? 1 : g_preview_page}, 1);
    } else {
        // The page count the run was laid out with; a list naming no page prints
        // nothing and is refused before the driver commits anything.
        const std::optional<std::vector<int32_t>> pages =
            parse_page_range(box_->text().toStdString(), g_print_engine.page_count);
        if (!pages)
            ui::show_message(text::ui_text("页码范围无效！"), ui::MessageIcon::Error, ui::MessageButtons::Ok,
                             parentWidget());
        else
            call_slot(s.print_pages, "print_entry_services.print_pages", *pages, 1);
    }
    // Reached from each branch, a refused list included, so the dialog ends here in any case.
    accept();
}

void open_page_range_window(QWidget* parent)
{
    // The window lives on the stack: exec blocks until it closes, then its child widgets are
    // destroyed with it.
    PrintPageRangeWindow window(parent);
    window.exec();
}

} // namespace kv
