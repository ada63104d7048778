#include "setup/label_properties_window.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/label_limits.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/typed_text.h"
#include "platform/ui/ui_state.h"
#include "setup/new_label_window.h"
#include "setup/setup_links.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

QPointer<LabelPropertiesWindow> g_properties_window;
QPointer<LabelTipWindow> g_tip_window;

QString q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* add_row(QGridLayout* grid, int row, const char* caption, const char* name, QWidget* parent)
{
    grid->addWidget(new QLabel(ui::ui_qtext(caption), parent), row, 0);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromUtf8(name));
    grid->addWidget(box, row, 1);
    return box;
}

} // namespace

LabelPropertiesWindow::LabelPropertiesWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("标签属性");
    setWindowTitle(ui::ui_qtext("标签属性"));
    setModal(true);
    const ui::UpdatingControls updating;
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("高级选择夹1");
    layout->addWidget(tabs);

    auto* general = new QWidget;
    auto* gl = new QGridLayout(general);
    name_ = add_row(gl, 0, "标签名称:", "作品名称编辑框", general);
    gl->addWidget(new QLabel(ui::ui_qtext("说明信息:"), general), 1, 0);
    description_ = new QPlainTextEdit(general);
    ui::bound_typed_text(description_, MAX_TYPED_TEXT_CHARS);
    description_->setObjectName("作品说明编辑框");
    // Lines break at word ends only: Qt's fallback to a break anywhere looks for a word end
    // through the rest of an unbroken run at every line, half a minute for a description
    // of 262,144 letters; such a run is one line to scroll along instead.
    description_->setWordWrapMode(QTextOption::WordWrap);
    gl->addWidget(description_, 1, 1);
    show_tip_ = new QCheckBox(ui::ui_qtext("标签打开时提示"), general);
    show_tip_->setObjectName("标签打开时提示");
    gl->addWidget(show_tip_, 2, 1);
    auto* line = new QFrame(general);
    line->setObjectName("分隔条4");
    line->setFrameShape(QFrame::HLine);
    gl->addWidget(line, 3, 0, 1, 2);
    gl->addWidget(new QLabel(ui::ui_qtext("创建时间:"), general), 4, 0);
    auto* created = new QLabel(general);
    created->setObjectName("创建时间标签");
    gl->addWidget(created, 4, 1);
    gl->addWidget(new QLabel(ui::ui_qtext("修改时间:"), general), 5, 0);
    auto* modified = new QLabel(general);
    modified->setObjectName("修改时间标签");
    gl->addWidget(modified, 5, 1);
    tabs->addTab(general, ui::ui_qtext("通常信息 "));

    auto* author_page = new QWidget;
    auto* al = new QGridLayout(author_page);
    author_ = add_row(al, 0, "作者:", "作者编辑框", author_page);
    post_code_ = add_row(al, 1, "邮编:", "邮编编辑框", author_page);
    post_code_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), post_code_));
    address_ = add_row(al, 2, "联系地址:", "联系地址编辑框", author_page);
    phone_ = add_row(al, 3, "电话:", "电话编辑框", author_page);
    fax_ = add_row(al, 4, "传真:", "传真编辑框", author_page);
    email_ = add_row(al, 5, "邮件:", "邮件编辑框", author_page);
    home_page_ = add_row(al, 6, "主页:", "主页编辑框", author_page);
    tabs->addTab(author_page, ui::ui_qtext("作者信息 "));

    auto* password_page = new QWidget;
    auto* pl = new QGridLayout(password_page);
    password1_ = add_row(pl, 0, "请输入密码:", "密码编辑框1", password_page);
    password2_ = add_row(pl, 1, "重复输入:", "密码编辑框2", password_page);
    password1_->setEchoMode(QLineEdit::Password);
    password2_->setEchoMode(QLineEdit::Password);
    pl->setRowStretch(2, 1);
    tabs->addTab(password_page, ui::ui_qtext("标签密码 "));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(ui::ui_qtext("确定(&O)"), this);
    ok->setObjectName("确定");
    ok->setDefault(true);
    auto* cancel = new QPushButton(ui::ui_qtext("取消(&C)"), this);
    cancel->setObjectName("取消");
    auto* help = new QPushButton(ui::ui_qtext("帮助(&H)"), this);
    help->setObjectName("帮助");
    for (QPushButton* b : {ok, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &LabelPropertiesWindow::apply_label_properties);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, []() {
        call_slot(setup_links().show_help, "setup_links.show_help", "/jqcz/1.htm");
    });

    ui::translate_captions(this);
    const LabelHeader& h = g_label_header;
    // The times are the label file's own texts, shown as they are.
    created->setText(q(h.created_time));
    modified->setText(q(h.modified_time));
    name_->setText(q(h.label_name));
    {
        const ui::UpdatingControls whole;  // the label's own text, within its file's bound
        description_->setPlainText(q(h.description));
    }
    author_->setText(q(h.author));
    post_code_->setText(q(h.post_code));
    address_->setText(q(h.address));
    phone_->setText(q(h.phone));
    fax_->setText(q(h.fax));
    email_->setText(q(h.email));
    home_page_->setText(q(h.home_page));
    password1_->setText(q(h.password));
    password2_->setText(q(h.password));
    show_tip_->setChecked(h.show_tip_on_open == 1);
}

void LabelPropertiesWindow::apply_label_properties()
{
    if (!passwords_match(password1_->text().toStdString(), password2_->text().toStdString(), this))
        return;
    const std::string password = strip_outer_spaces(password1_->text().toStdString());
    LabelHeader& h = g_label_header;
    h.label_name = name_->text().toStdString();
    h.description = description_->toPlainText().toStdString();
    h.author = author_->text().toStdString();
    h.post_code = post_code_->text().toStdString();
    h.address = address_->text().toStdString();
    h.phone = phone_->text().toStdString();
    h.fax = fax_->text().toStdString();
    h.email = email_->text().toStdString();
    h.home_page = home_page_->text().toStdString();
    h.show_tip_on_open = show_tip_->isChecked() ? 1 : 0;
    h.password = password;
    push_undo_snapshot();
    accept();
}

LabelTipWindow::LabelTipWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("标签提示");
    setWindowTitle(ui::ui_qtext("标签提示"));
    setModal(true);
    const ui::UpdatingControls updating;
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ui::ui_qtext("标签名称:"), this), 0, 0);
    auto* name = new QLineEdit(this);
    name->setObjectName("作品名称编辑框");
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(ui::ui_qtext("说明信息:"), this), 1, 0);
    auto* description = new QPlainTextEdit(this);
    description->setObjectName("作品说明编辑框");
    // As in the label properties window: an unbroken run is one line, laid out once.
    description->setWordWrapMode(QTextOption::WordWrap);
    description->setPlainText(q(g_label_header.description));
    grid->addWidget(description, 1, 1);
    auto* ok = new QPushButton(ui::ui_qtext("确定(&O)"), this);
    ok->setObjectName("确定");
    ok->setDefault(true);
    grid->addWidget(ok, 2, 1, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ui::translate_captions(this);
    // After the captions: the label's name is the user's, never looked up.
    name->setText(q(g_label_header.label_name));
}

void open_label_properties_window()
{
    if (!g_document_open || g_properties_window)
        return;
    LabelPropertiesWindow window(setup_main_window());
    g_properties_window = &window;
    window.exec();
}

void show_label_tip_window()
{
    if (g_label_header.show_tip_on_open != 1 || g_tip_window)
        return;
    LabelTipWindow window(setup_main_window());
    g_tip_window = &window;
    window.exec();
}

} // namespace kv
