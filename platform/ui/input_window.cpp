#include "platform/ui/input_window.h"

#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdio>

namespace kv::ui {

namespace {

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }
} // namespace

InputWindow::InputWindow(const std::string& prompt, const std::string& title, const std::string& default_text,
                         int mode, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("InputWindow");
    setWindowTitle(title.empty() ? ui_qtext("请输入：") : QString::fromStdString(title));

    prompt_label_ = new QLabel(QString::fromStdString(prompt), this);
    prompt_label_->setObjectName("说明标签");
    prompt_label_->setWordWrap(true);

    entry_ = new QLineEdit(QString::fromStdString(default_text), this);
    entry_->setObjectName("编辑框1");
    switch (mode) {
    case INPUT_PASSWORD: entry_->setEchoMode(QLineEdit::Password); break;
    case INPUT_INTEGER:
        entry_->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*"), entry_));
        break;
    case INPUT_DECIMAL:
        entry_->setValidator(
            new QRegularExpressionValidator(QRegularExpression("-?[0-9]*([.][0-9]*)?"), entry_));
        break;
    default: break;
    }
    entry_->selectAll();

    ok_button_ = new QPushButton(ui_qtext("确定输入(&O)"), this);
    ok_button_->setObjectName("确定输入(&O)");
    ok_button_->setDefault(true);
    cancel_button_ = new QPushButton(ui_qtext("取消(&C)"), this);
    cancel_button_->setObjectName("取消(&C)");
    connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_button_);
    buttons->addWidget(cancel_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_label_);
    layout->addWidget(entry_);
    layout->addLayout(buttons);

    const bool no_prompt = blank(prompt);
    prompt_label_->setVisible(!no_prompt);
    setMinimumWidth(360);
    if (no_prompt)
        setFixedHeight(132);
}

std::string InputWindow::entered_text() const { return entry_->text().toStdString(); }

int ask_text(const std::string& prompt, const std::string& title, const std::string& default_text,
             std::string& out, int mode, QWidget* parent)
{
    // Nobody is there to type: answered as if cancelled, and the question is left on stderr.
    if (unattended()) {
        std::fprintf(stderr, "%s %s\n", title.c_str(), prompt.c_str());
        std::fflush(stderr);
        return 0;
    }
    InputWindow window(prompt, title, default_text, mode, parent);
    if (window.exec() != QDialog::Accepted)
        return 0;
    out = window.entered_text();
    return 1;
}

} // namespace kv::ui
