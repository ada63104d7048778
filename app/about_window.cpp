#include "app/about_window.h"

#include "app/services.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutWindow");
    setWindowTitle(QString::fromStdString(ui_text("关于 Korvell")));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel("<h2>Korvell</h2>", this);
    name->setObjectName("名称标签");
    auto* version = new QLabel(QString::fromStdString(ui_text("版本")) + " " + KORVELL_VERSION_TEXT, this);
    version->setObjectName("版本标签");
    auto* purpose = new QLabel(QString::fromStdString(ui_text("条码标签设计与打印系统")), this);
    purpose->setObjectName("说明标签");
    auto* ok = new QPushButton(QString::fromStdString(ui_text("确定(&O)")), this);
    ok->setObjectName("确定(&O)");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(purpose);
    layout->addWidget(ok, 0, Qt::AlignRight);
    translate_captions(this);
}

} // namespace kv
