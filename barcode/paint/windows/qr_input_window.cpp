#include "barcode/paint/windows/qr_input_window.h"

#include "document/barcode_types.h"
#include "document/label_limits.h"
#include "platform/text/ui_text.h"
#include "platform/ui/caption_fit.h"
#include "platform/ui/captions.h"
#include "platform/ui/typed_text.h"
#include "platform/ui/ui_state.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kv {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

struct CardBox {
    const char* name;
    const char* label;
    std::string QrCard::*field;
};
const CardBox kCard[] = {
    {"姓名框", "*姓:", &QrCard::surname},        {"姓名框1", "*名:", &QrCard::given_name},
    {"手机框", "手机:", &QrCard::mobile},        {"电话框", "*电话:", &QrCard::telephone},
    {"电话框1", "- 分机:", &QrCard::telephone_ext}, {"传真框", "传真:", &QrCard::fax},
    {"传真框1", "- 分机:", &QrCard::fax_ext},    {"职位框", "职位:", &QrCard::title},
    {"部门框", "部门:", &QrCard::department},    {"公司框", "公司:", &QrCard::company},
    {"地址框", "地址:", &QrCard::address},       {"邮编框", "邮编:", &QrCard::postcode},
    {"邮件框", "E-Mail:", &QrCard::email},       {"网址框", "网站:", &QrCard::website},
};

QLineEdit* line(QWidget* parent, QFormLayout* form, const char* name, const char* label) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    form->addRow(ui::ui_qtext(label), e);
    return e;
}

QRadioButton* radio(QWidget* parent, QLayout* layout, QButtonGroup* group, const char* name, const char* caption) {
    auto* r = new QRadioButton(ui::ui_qtext(caption), parent);
    r->setObjectName(QString::fromUtf8(name));
    group->addButton(r);
    layout->addWidget(r);
    return r;
}

} // namespace

template <typename T> T* QrInputWindow::child(const char* name) const {
    return findChild<T*>(QString::fromUtf8(name));
}

QrInputWindow::QrInputWindow(int barcode_type, const std::string& data, int content_kind,
                             std::function<void(const std::string&, int)> accepted, QWidget* parent)
    : QDialog(parent), kind_(content_kind), accepted_(std::move(accepted)) {
    setObjectName("QrInputWindow");
    setWindowTitle(ui::ui_qtext("二维码辅助输入"));
    setModal(true);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("高级选择夹");

    auto* text_page = new QWidget;
    auto* text_layout = new QVBoxLayout(text_page);
    auto* txt = new QTextEdit(text_page);
    txt->setObjectName("TXT编辑框");
    txt->setAcceptRichText(false);
    ui::bound_typed_text(txt, MAX_TYPED_TEXT_CHARS);
    text_layout->addWidget(txt);
    tabs->addTab(text_page, ui::ui_qtext("文本 "));

    auto* card_page = new QWidget;
    auto* card_form = new QFormLayout(card_page);
    for (const auto& b : kCard) line(card_page, card_form, b.name, b.label);
    auto* card_group = new QButtonGroup(card_page);
    auto* card_choices = new QVBoxLayout;
    radio(card_page, card_choices, card_group, "单选框1", "中国移动")->setChecked(true);
    radio(card_page, card_choices, card_group, "单选框2", "中国联通");
    radio(card_page, card_choices, card_group, "单选框3", "meCard");
    radio(card_page, card_choices, card_group, "单选框4", "vCard");
    card_form->addRow(ui::ui_qtext("格式:"), card_choices);
    tabs->addTab(card_page, ui::ui_qtext("名片 "));

    auto* sms_page = new QWidget;
    auto* sms_form = new QFormLayout(sms_page);
    line(sms_page, sms_form, "接收人框", "接 收 人:");
    line(sms_page, sms_form, "短信内容框", "短信内容:");
    auto* sms_group = new QButtonGroup(sms_page);
    auto* sms_choices = new QVBoxLayout;
    radio(sms_page, sms_choices, sms_group, "单选框5", "中国移动")->setChecked(true);
    radio(sms_page, sms_choices, sms_group, "单选框6", "中国联通");
    sms_form->addRow(ui::ui_qtext("格式:"), sms_choices);
    tabs->addTab(sms_page, ui::ui_qtext("短信 "));

    auto* web_page = new QWidget;
    auto* web_layout = new QVBoxLayout(web_page);
    auto* web_group = new QButtonGroup(web_page);
    auto* plain_url = radio(web_page, web_layout, web_group, "单选框7", "普通网址");
    auto* bookmark = radio(web_page, web_layout, web_group, "单选框8", "网址书签");
    plain_url->setChecked(true);
    auto* inner = new QTabWidget(web_page);
    inner->setObjectName("高级选择夹1");
    auto* url_page = new QWidget;
    auto* url_form = new QFormLayout(url_page);
    line(url_page, url_form, "URL编辑框", "URL:");
    auto* mark_page = new QWidget;
    auto* mark_form = new QFormLayout(mark_page);
    line(mark_page, mark_form, "书签框1", "标题:");
    line(mark_page, mark_form, "书签框2", "网址:");
    inner->addTab(url_page, "URL");
    inner->addTab(mark_page, ui::ui_qtext("书签"));
    web_layout->addWidget(inner);
    connect(plain_url, &QRadioButton::clicked, inner, [inner] { inner->setCurrentIndex(0); });
    connect(bookmark, &QRadioButton::clicked, inner, [inner] { inner->setCurrentIndex(1); });
    tabs->addTab(web_page, ui::ui_qtext("网络"));

    auto* mail_page = new QWidget;
    auto* mail_form = new QFormLayout(mail_page);
    line(mail_page, mail_form, "收件人框", "收 件 人:");
    line(mail_page, mail_form, "邮件主题", "邮件主题:");
    line(mail_page, mail_form, "邮件内容框", "邮件内容:");
    tabs->addTab(mail_page, ui::ui_qtext("邮件"));

    auto* ok = new QPushButton(ui::ui_qtext("确定(&O)"), this);
    ok->setObjectName("确认");
    auto* cancel = new QPushButton(ui::ui_qtext("取消(&C)"), this);
    cancel->setObjectName("取消");
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(ok);
    layout->addWidget(cancel);
    ui::fit_to_captions(this);

    ui::UpdatingControls quiet;
    if (!symbology_2d(barcode_type).content_forms) {
        for (int i = 1; i <= 4; ++i) tabs->setTabVisible(i, false);
        txt->setPlainText(q(data));
        return;
    }
    QrFields f;
    const int shown = parse_qr_content(content_kind, data, f);
    show_fields(f);
    switch (shown) {
    case QR_TEXT: tabs->setCurrentIndex(0); break;
    case QR_CARD_MOBILE: case QR_CARD_UNICOM: case QR_CARD_MECARD: case QR_CARD_VCARD:
        tabs->setCurrentIndex(1);
        child<QRadioButton>(shown == QR_CARD_MOBILE ? "单选框1" : shown == QR_CARD_UNICOM ? "单选框2"
                                                     : shown == QR_CARD_MECARD          ? "单选框3"
                                                                                        : "单选框4")
            ->setChecked(true);
        break;
    case QR_SMS_MOBILE: case QR_SMS_UNICOM:
        tabs->setCurrentIndex(2);
        child<QRadioButton>(shown == QR_SMS_MOBILE ? "单选框5" : "单选框6")->setChecked(true);
        break;
    case QR_URL: tabs->setCurrentIndex(3); plain_url->setChecked(true); inner->setCurrentIndex(0); break;
    case QR_BOOKMARK: tabs->setCurrentIndex(3); bookmark->setChecked(true); inner->setCurrentIndex(1); break;
    case QR_MAIL: tabs->setCurrentIndex(4); break;
    default: break;
    }
}

void QrInputWindow::show_fields(const QrFields& f) {
    {
        const ui::UpdatingControls whole;  // the object's own text, within its file's bound
        child<QTextEdit>("TXT编辑框")->setPlainText(q(f.text));
    }
    for (const auto& b : kCard) child<QLineEdit>(b.name)->setText(q(f.card.*(b.field)));
    child<QLineEdit>("接收人框")->setText(q(f.sms_to));
    child<QLineEdit>("短信内容框")->setText(q(f.sms_text));
    child<QLineEdit>("URL编辑框")->setText(q(f.url));
    child<QLineEdit>("书签框1")->setText(q(f.bookmark_title));
    child<QLineEdit>("书签框2")->setText(q(f.bookmark_url));
    child<QLineEdit>("收件人框")->setText(q(f.mail_to));
    child<QLineEdit>("邮件主题")->setText(q(f.mail_subject));
    child<QLineEdit>("邮件内容框")->setText(q(f.mail_body));
}

QrFields QrInputWindow::read_fields() const {
    QrFields f;
    f.text = child<QTextEdit>("TXT编辑框")->toPlainText().toStdString();
    for (const auto& b : kCard) f.card.*(b.field) = child<QLineEdit>(b.name)->text().toStdString();
    f.sms_to = child<QLineEdit>("接收人框")->text().toStdString();
    f.sms_text = child<QLineEdit>("短信内容框")->text().toStdString();
    f.url = child<QLineEdit>("URL编辑框")->text().toStdString();
    f.bookmark_title = child<QLineEdit>("书签框1")->text().toStdString();
    f.bookmark_url = child<QLineEdit>("书签框2")->text().toStdString();
    f.mail_to = child<QLineEdit>("收件人框")->text().toStdString();
    f.mail_subject = child<QLineEdit>("邮件主题")->text().toStdString();
    f.mail_body = child<QLineEdit>("邮件内容框")->text().toStdString();
    return f;
}

void QrInputWindow::confirm() {
    const QrFields f = read_fields();
    const int page = child<QTabWidget>("高级选择夹")->currentIndex();
    auto ticked = [&](const char* name) { return child<QRadioButton>(name)->isChecked(); };
    int kind = kind_;
    std::string content;
    switch (page) {
    case 0: kind = QR_TEXT; content = f.text; break;
    case 1:
        if (ticked("单选框1")) kind = QR_CARD_MOBILE;
        else if (ticked("单选框2")) kind = QR_CARD_UNICOM;
        else if (ticked("单选框3")) kind = QR_CARD_MECARD;
        else if (ticked("单选框4")) kind = QR_CARD_VCARD;
        else break;
        content = build_qr_content(kind, f);
        break;
    case 2:
        if (ticked("单选框5")) kind = QR_SMS_MOBILE;
        else if (ticked("单选框6")) kind = QR_SMS_UNICOM;
        else break;
        content = build_qr_content(kind, f);
        break;
    case 3:
        if (ticked("单选框7")) kind = QR_URL;
        else if (ticked("单选框8")) kind = QR_BOOKMARK;
        else break;
        content = build_qr_content(kind, f);
        break;
    case 4: kind = QR_MAIL; content = build_qr_content(kind, f); break;
    default: break;
    }
    if (accepted_) accepted_(content, kind);
    accept();
}

} // namespace kv
