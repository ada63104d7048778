#include "barcode/linear/windows/check_digit_command.h"

#include "barcode/linear/linear_data.h"
#include "barcode/linear/windows/window_links.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/text/quoted.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QLineEdit>

#include <vector>

namespace kv {

namespace {

bool has_check_rule(int type)
{
    return examine_check_digit(type, std::string()).verdict != CHECK_DIGIT_NO_RULE;
}

} // namespace

void check_digit_menu_command()
{
    const LinearWindowLinks& links = linear_window_links();
    QWidget* parent = shell_main_window();

    // The barcodes the command looks at, with their object indexes.
    std::vector<int> indexes;
    std::vector<CheckDigitTarget> targets;
    for (int i = 1; i <= g_objects.size(); ++i) {
        const ShapeRecord& shape = g_objects[i].shape;
        if (shape.kind != OBJ_BARCODE || !has_check_rule(shape.barcode.type))
            continue;
        const LinearBarcodeProps& b = shape.barcode;
        indexes.push_back(i);
        targets.push_back({b.type, b.extra_on, b.head_text, b.data, b.tail_text});
    }

    const std::vector<CheckDigitTarget> before = targets;
    auto ask = [parent](const std::string& text, const std::string& expected) {
        const std::string question = check_digit_question(text, expected);
        return ui::show_message(question, ui::MessageIcon::Question, ui::MessageButtons::YesNo, parent) ==
               ui::ANSWER_YES;
    };
    const CheckDigitRun run = run_check_digit_command(targets, ask);

    const int selected = links.selected_index();
    for (size_t k : run.changed) {
        const int i = indexes[k];
        LinearBarcodeProps& b = g_objects[i].shape.barcode;
        b.head_text = targets[k].head;
        b.data = targets[k].data;
        b.tail_text = targets[k].tail;
        if (i == selected) {
            if (auto* box = qobject_cast<QLineEdit*>(find_main_control("条码数字编辑框"))) {
                ui::UpdatingControls updating;
                box->setText(QString::fromStdString(b.data));
            }
        }
    }

    // Corrections made before a No stay, so the label shows and records them too.
    if (run.redraw) {
        g_modified = true;
        shell_draw_all_objects();
        push_undo_snapshot();
    }
    if (run.stopped)
        return;
    if (run.too_short > 0) {
        // A text that lacks data places gets no digit computed over missing places.
        for (size_t k = 0; k < before.size(); ++k) {
            const std::string text = check_digit_examined_text(before[k]);
            if (examine_check_digit(before[k].type, text).verdict != CHECK_DIGIT_TOO_SHORT)
                continue;
            ui::show_message(text::ui_text("条码") + text::ui_text("“") + kv::text::quoted_value(text) + text::ui_text("”") +
                                 text::ui_text("长度不足，无法计算校验码！"),
                             ui::MessageIcon::Warning, ui::MessageButtons::Ok, parent);
        }
        return;
    }
    if (run.nothing_found)
        ui::show_message(text::ui_text("没有发现错误！"), ui::MessageIcon::Information, ui::MessageButtons::Ok,
                         parent);
}

} // namespace kv
