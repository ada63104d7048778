#include "app/layer_alias_window.h"

#include "app/services.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

std::string alias_shown(const std::string& name, const std::string& alias)
{
    return alias == name ? std::string() : alias;
}

std::string alias_after_edit(const std::string& name, const std::string& alias, const std::string& typed)
{
    return typed == name ? alias : typed;
}

LayerAliasWindow::LayerAliasWindow(const std::string& name, const std::string& alias, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("LayerAliasWindow");
    setWindowTitle(QString::fromStdString(ui_text("设置图层别名")));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromStdString(ui_text("图层别名:")), this);
    label->setObjectName("别名标签");
    entry_ = new QLineEdit(this);
    entry_->setObjectName("编辑框1");
    auto* ok = new QPushButton(QString::fromStdString(ui_text("确定(&O)")), this);
    ok->setObjectName("确定(&O)");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(ui_text("取消(&C)")), this);
    cancel->setObjectName("取消(&C)");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addWidget(label);
    layout->addWidget(entry_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    translate_captions(this);
    // After the captions: the alias is the user's name, never looked up.
    entry_->setText(QString::fromStdString(alias_shown(name, alias)));
}

std::string LayerAliasWindow::entered_text() const { return entry_->text().toStdString(); }

bool edit_layer_alias(const std::string& name, std::string& alias, QWidget* parent)
{
    LayerAliasWindow window(name, alias, parent);
    if (window.exec() != QDialog::Accepted)
        return false;
    const std::string updated = alias_after_edit(name, alias, window.entered_text());
    if (updated == alias)
        return false;
    alias = updated;
    return true;
}

} // namespace kv
