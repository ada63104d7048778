/*
 * Asks for the print-time contents of a label in a modal dialog and writes the answers back into
 * the label's objects. Rows and objects are matched by position alone: row k belongs to the k-th
 * object in g_objects that has prompt settings, so the prompt lists must follow that order and
 * g_objects must not change while the window is open. Print checks the entries before storing
 * them; leaving another way raises the cancelled flag and blanks them. The caller learns the
 * outcome from shared globals, not from a return value.
 */
#include "print/input_print_window.h"

#include "barcode/linear/input_rules.h"
#include "barcode/linear/windows/window_text.h"
#include "document/globals.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "print/print_driver.h"
#include "print/print_preview_window.h"
#include "print/print_windows.h"
#include "print/run_data.h"
#include "render/barcodes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace kv {

int32_t g_input_clear_after_print = 0;

namespace {

// Pointers into g_objects itself, in object order, so writing through them changes the label. They
// hold only until objects are added or removed; each caller therefore builds the list anew and
// does not keep it.
std::vector<PromptSettings*> prompts()
{
    std::vector<PromptSettings*> r;
    for (LabelObject& o : g_objects)
        if (PromptSettings* p = prompt_of(o.shape))
            r.push_back(p);
    return r;
}

// The refusal of what box k holds when the print-time object it fills cannot carry it,
// "" otherwise: a linear symbol refuses the characters its data box refuses, over the
// symbol's data the entry gives (the head and tail texts around it).
std::string entry_refusal(size_t k, const std::string& entry)
{
    // Counts only objects with prompt settings, so that k means the same object as in prompts().
    // With a text, a barcode and another text that all prompt, k = 1 reaches the barcode. A k past
    // the last one runs out of the loop and refuses nothing.
    size_t seen = 0;
    for (const LabelObject& o : g_objects) {
        if (prompt_of(o.shape) == nullptr)
            continue;
        if (seen++ != k)
            continue;
        // Only linear barcodes are checked here; an entry for any other kind, a 2D barcode
        // included, passes.
        if (o.shape.kind != OBJ_BARCODE)
            return {};
        const LinearBarcodeProps& b = o.shape.barcode;
        return linear_character_refusal(b.type, render::barcode_symbol_data(b, entry));
    }
    return {};
}

} // namespace

// An object without a value gets the empty text, not its old entry, and surplus values are
// dropped: two values for three objects leave the third blank. An empty list thus blanks them all.
void apply_print_inputs(const std::vector<std::string>& values)
{
    const std::vector<PromptSettings*> list = prompts();
    for (size_t k = 0; k < list.size(); ++k)
        list[k]->entered_text = k < values.size() ? values[k] : std::string();
}

void clear_print_inputs() { apply_print_inputs({}); }

InputAndPrintWindow::InputAndPrintWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("InputAndPrintWindow");
    setWindowTitle(ui::ui_qtext("输入打印"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(ui::ui_qtext("打印数据:"), this);
    group->setObjectName("打印数据:");
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
    const PrintInputLists& lists = g_print_input_lists;
    // At least one row, so that without prompts there is still a box under the default caption.
    const size_t rows = std::max<size_t>(lists.prompts.size(), 1);
    std::vector<QLabel*> captions;
    for (size_t k = 0; k < rows; ++k) {
        auto* caption = new QLabel(ui::ui_qtext("内容:"), group);
        captions.push_back(caption);
        caption->setObjectName(k == 0 ? "提示说明标签" : QString("提示说明标签%1").arg(k));
        caption->setMinimumSize(176, 22);
        auto* box = new QLineEdit(group);
        box->setObjectName(k == 0 ? "输入内容框" : QString("输入内容框%1").arg(k));
        box->setMinimumSize(293, 22);
        // A row with no listed length, or with one of 0 or less, keeps the line edit's own
        // maximum.
        const int32_t limit = k < lists.max_lengths.size() ? lists.max_lengths[k] : 0;
        if (limit > 0)
            box->setMaxLength(limit);
        // The filter gets Enter ahead of the box and the dialog, whose default-button handling
        // would otherwise act on it.
        box->installEventFilter(this);
        grid->addWidget(caption, int(k), 0);
        grid->addWidget(box, int(k), 1);
        boxes_.push_back(box);
    }
    layout->addWidget(group);
    auto* bottom = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    clear_after_ = new QCheckBox(ui::ui_qtext("打印后清除输入"), this);
    clear_after_->setObjectName("打印后清除输入");
    keep_showing_ = new QCheckBox(ui::ui_qtext("打印后继续显示"), this);
    keep_showing_->setObjectName("打印后继续显示");
    keep_showing_->setChecked(true);
    enter_prints_ = new QCheckBox(ui::ui_qtext("输入内容回车打印"), this);
    enter_prints_->setObjectName("输入内容回车打印");
    for (QCheckBox* c : {clear_after_, keep_showing_, enter_prints_})
        checks->addWidget(c);
    bottom->addLayout(checks);
    bottom->addStretch(1);
    auto* print = new QPushButton(ui::ui_qtext("打印(&P)"), this);
    print->setObjectName("打印(&P)");
    print->setDefault(false);
    // Auto-default lets Enter press this button once it has the focus, which ends the walk through
    // the rows that eventFilter makes.
    print->setAutoDefault(true);
    auto* end = new QPushButton(ui::ui_qtext("结束(&C)"), this);
    end->setObjectName("结束(&C)");
    end->setAutoDefault(false);
    bottom->addWidget(print);
    bottom->addWidget(end);
    layout->addLayout(bottom);
    print_ = print;
    connect(print, &QPushButton::clicked, this, [this]() { on_input_print(); });
    connect(end, &QPushButton::clicked, this, &QDialog::reject);
    // clicked is sent for the user's clicks and not for setChecked, so loading the stored state
    // below does not write it back.
    connect(enter_prints_, &QCheckBox::clicked, this, [](bool on) {
        call_slot(print_window_links().write_setting, "print_window_links.write_setting",
            "Print", "enter", on ? "1" : "0");
    });
    ui::translate_captions(this);
    // After the captions: the prompts are the label's own texts, never looked up.
    for (size_t k = 0; k < lists.prompts.size() && k < captions.size(); ++k)
        captions[k]->setText(QString::fromStdString(lists.prompts[k]));

    // Earlier entries return unless the last Print asked for clearing. The length limits are
    // already set, so a longer text is cut to its row's limit.
    if (g_input_clear_after_print == 0) {
        const std::vector<PromptSettings*> list = prompts();
        for (size_t k = 0; k < list.size() && k < boxes_.size(); ++k)
            boxes_[k]->setText(QString::fromStdString(list[k]->entered_text));
    } else {
        clear_after_->setChecked(true);
    }
    // Without a read hook the answer is "0"; a stored value other than "0" ticks the box.
    const std::string enter =
        slot_filled(print_window_links().read_setting, "print_window_links.read_setting") ?
            print_window_links().read_setting("Print", "enter", "0") : "0";
    enter_prints_->setChecked(enter != "0");
    adjustSize();
    if (!boxes_.empty())
        boxes_.front()->setFocus();
}

// The lists serve one window only: they must be filled again before the next one is built, or it
// shows a single row with the default caption.
InputAndPrintWindow::~InputAndPrintWindow() { g_print_input_lists = PrintInputLists(); }

bool InputAndPrintWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (enter_prints_->isChecked()) {
                // This may refuse an entry and leave the window open; the key is consumed either
                // way.
                on_input_print();
                return true;
            }
            // Enter moves to the next row, after the last to the print button.
            auto it = std::find(boxes_.begin(), boxes_.end(), watched);
            if (it != boxes_.end() && it + 1 != boxes_.end())
                (*(it + 1))->setFocus();
            else
                print_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void InputAndPrintWindow::on_input_print()
{
    // Both flags are stored before the entries are checked, so even a refused Print changes them.
    g_input_keep_showing = keep_showing_->isChecked() ? 1 : 0;
    g_input_clear_after_print = clear_after_->isChecked() ? 1 : 0;
    std::vector<std::string> values;
    for (QLineEdit* b : boxes_)
        values.push_back(b->text().toStdString());
    // An entry its symbol cannot carry is refused as the data box refuses it: the window
    // stays with the entry selected, so that nothing prints without it.
    for (size_t k = 0; k < values.size(); ++k) {
        // Stops at the first refusal, with nothing stored yet: a good row 1 and a bad row 2 leave
        // both objects as they were.
        const std::string refusal = entry_refusal(k, values[k]);
        if (refusal.empty())
            continue;
        ui::show_message(translate_fixed_message(refusal), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        boxes_[k]->setFocus();
        boxes_[k]->selectAll();
        return;
    }
    apply_print_inputs(values);
    accept();
}

// Escape and the window's close button arrive here as well as 结束, since QDialog routes them
// through reject(). The flag and the blanked entries are in place before the base call ends the
// modal loop.
void InputAndPrintWindow::reject()
{
    g_input_cancelled = 1;
    clear_print_inputs();
    QDialog::reject();
}

void open_input_and_print_window()
{
    QWidget* owner = print_preview_window();
    if (owner == nullptr)
        owner = shell_main_window();
    // Lives on the stack: exec() blocks until Print or cancel, and the destructor then empties the
    // prompt lists.
    InputAndPrintWindow window(owner);
    window.exec();
}

} // namespace kv
