/*
 * Lets the user write a remark and hands it to the mail program as a mailto link, with the
 * clipboard as the other way out. The Send button runs send_feedback, which checks the text, its
 * length and the address before building the link and opening it. An empty remark only gets a
 * warning, while the later failures go through offer_copy so that the text is not lost. Both ways
 * use feedback_text, so the mail and the clipboard carry the same content. The window closes as
 * accepted only after the link was opened.
 */
#include "app/feedback_window.h"

#include "app/services.h"
#include "app/settings.h"
#include "platform/ui/captions.h"
#include "platform/ui/messages.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

// Holds the replacement for opening links. While it is empty, send_feedback uses QDesktopServices,
// so setting an empty opener brings the default back.
UrlOpener& url_opener()
{
    static UrlOpener opener;
    return opener;
}

} // namespace

void set_url_opener(UrlOpener opener) { url_opener() = std::move(opener); }

// Checks the form only, not whether the mailbox exists. Each domain part must begin and end with a
// letter or digit, so the domain "a-1.b" matches and "a-.b" does not. A domain without a dot is
// accepted as well.
bool valid_feedback_address(const std::string& address)
{
    if (address.empty() || address.size() > 254)
        return false;
    // Local part and domain without separators a mail link gives a meaning to.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9.!#$%'*+\\-/=^_`{|}~]+@[A-Za-z0-9](?:[A-Za-z0-9\\-]*[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9\\-]*[A-Za-z0-9])?)*$"));
    return pattern.match(QString::fromStdString(address)).hasMatch();
}

// Puts the remark first, then a blank line, the contact or a note that none was given, and last
// the program version and the system's name.
std::string feedback_text(const std::string& message, const std::string& contact)
{
    std::string text = message;
    text += "\n\n";
    text += ui_text("联系方式：") + (contact.empty() ? ui_text("（未填写）") : contact);
    text += "\nKorvell " KORVELL_VERSION_TEXT "; " + QSysInfo::prettyProductName().toStdString();
    return text;
}

// Returns an empty URL for an address that fails the check, which is how send_feedback recognises
// a wrong setting.
QUrl feedback_mail_url(const std::string& address, const std::string& message, const std::string& contact)
{
    if (!valid_feedback_address(address))
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromStdString(address));
    // Every character that means something in a link is encoded, so the remark stays one body;
    // line breaks as CR LF, as mail links write them.
    auto encoded = [](const std::string& s) {
        QString text = QString::fromStdString(s);
        // Existing CR LF pairs are reduced to LF first, or the second step would turn them into CR
        // CR LF. Thus "a\r\nb" and "a\nb" both end up as "a%0D%0Ab".
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return QString::fromLatin1(QUrl::toPercentEncoding(text));
    };
    // The values are already percent-encoded, so the only bare '=' and '&' are those that separate
    // subject and body. An '&' in the remark arrives as "%26".
    url.setQuery(QStringLiteral("subject=") + encoded(ui_text("Korvell 意见反馈")) + QStringLiteral("&body=") +
                     encoded(feedback_text(message, contact)),
                 QUrl::StrictMode);
    return url;
}

// The address is read from the settings once, here, so a change made while the window is open has
// no effect on it.
FeedbackWindow::FeedbackWindow(QWidget* parent) : QDialog(parent), address_(feedback_address_setting())
{
    setObjectName(QStringLiteral("FeedbackWindow"));
    setWindowTitle(QStringLiteral("意见反馈"));
    setModal(true);
    // Files dropped here mean nothing; the main window refuses them while this is open.
    setAcceptDrops(false);
    resize(460, 360);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("请写下您对 Korvell 的意见或建议，我们会认真阅读每一条反馈。"), this);
    intro->setObjectName(QStringLiteral("反馈说明标签"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    message_box_ = new QPlainTextEdit(this);
    message_box_->setObjectName(QStringLiteral("反馈内容编辑框"));
    message_box_->setPlaceholderText(QStringLiteral("意见或建议"));
    // Tab moves on to the contact box instead of putting a tab into the remark.
    message_box_->setTabChangesFocus(true);
    layout->addWidget(message_box_, 1);

    auto* contact_row = new QHBoxLayout;
    auto* contact_label = new QLabel(QStringLiteral("联系方式:"), this);
    contact_label->setObjectName(QStringLiteral("联系方式标签"));
    contact_box_ = new QLineEdit(this);
    contact_box_->setObjectName(QStringLiteral("联系方式编辑框"));
    contact_box_->setPlaceholderText(QStringLiteral("电子邮箱或电话（可不填）"));
    contact_box_->setMaxLength(200);
    contact_label->setBuddy(contact_box_);
    contact_row->addWidget(contact_label);
    contact_row->addWidget(contact_box_, 1);
    layout->addLayout(contact_row);

    address_label_ = new QLabel(this);
    address_label_->setObjectName(QStringLiteral("反馈地址说明标签"));
    address_label_->setWordWrap(true);
    address_label_->setTextFormat(Qt::PlainText);
    layout->addWidget(address_label_);

    auto* buttons = new QHBoxLayout;
    send_button_ = new QPushButton(QStringLiteral("发送(&S)"), this);
    send_button_->setObjectName(QStringLiteral("发送按钮"));
    // Enter in the contact box presses Send, while in the remark it starts a new line.
    send_button_->setDefault(true);
    auto* copy = new QPushButton(QStringLiteral("复制到剪贴板"), this);
    copy->setObjectName(QStringLiteral("复制按钮"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("取消按钮"));
    buttons->addStretch(1);
    buttons->addWidget(send_button_);
    buttons->addWidget(copy);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(send_button_, &QPushButton::clicked, this, [this]() {
        // A failed attempt leaves the window open with the remark in it, even when the user chose
        // to copy it.
        if (send_feedback())
            accept();
    });
    // Copying needs only a remark: neither the address nor the length limit matters here.
    connect(copy, &QPushButton::clicked, this, [this]() {
        if (message().empty()) {
            ui::show_message(ui_text("请先填写反馈内容！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
            return;
        }
        copy_feedback();
        ui::show_message(ui_text("反馈内容已复制到剪贴板。"), ui::MessageIcon::Information, ui::MessageButtons::Ok,
                         this);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs once the widgets exist, since their captions are set above in Chinese.
    translate_captions(this);
    // Set after the captions: the address is data, not a caption.
    if (valid_feedback_address(address_))
        address_label_->setText(ui::ui_qtext("发送时将打开您的邮件程序，收件人：") + QString::fromStdString(address_));
    else
        address_label_->setText(ui::ui_qtext("尚未设置反馈邮箱，无法通过邮件发送。可以把内容复制到剪贴板，再用其他方式发给我们。"));
    message_box_->setFocus();
}

// Trimmed, so a remark of only spaces and line breaks counts as empty for both Send and Copy.
std::string FeedbackWindow::message() const { return message_box_->toPlainText().trimmed().toStdString(); }

std::string FeedbackWindow::contact() const { return contact_box_->text().trimmed().toStdString(); }

void FeedbackWindow::copy_feedback()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(feedback_text(message(), contact())));
}

// Shows the reason and the question in one message. It returns nothing because the callers report
// failure whatever the answer is.
void FeedbackWindow::offer_copy(const std::string& reason)
{
    const int answer = ui::show_message(reason + "\n" + ui_text("是否把反馈内容复制到剪贴板？"),
                                        ui::MessageIcon::Question, ui::MessageButtons::YesNo, this);
    if (answer == ui::ANSWER_YES)
        copy_feedback();
}

// Returns true once the mail program has been given the link. That does not mean the mail was
// sent, as the user still has to confirm it there.
bool FeedbackWindow::send_feedback()
{
    const std::string text = message();
    if (text.empty()) {
        ui::show_message(ui_text("请先填写反馈内容！"), ui::MessageIcon::Warning, ui::MessageButtons::Ok, this);
        message_box_->setFocus();
        return false;
    }
    // Counts UTF-16 units, not the bytes of the std::string above: a common Chinese character
    // counts as 1 here but takes three bytes in UTF-8. A remark of exactly the limit still passes.
    if (message_box_->toPlainText().trimmed().size() > kFeedbackMaxCharacters) {
        offer_copy(ui_text("反馈内容太长，邮件程序可能无法接收。"));
        return false;
    }
    // Tested apart from a malformed address, which also gives an empty URL below, so that each
    // case gets its own message.
    if (address_.empty()) {
        offer_copy(ui_text("尚未设置反馈邮箱，无法通过邮件发送。"));
        return false;
    }
    const QUrl url = feedback_mail_url(address_, text, contact());
    if (url.isEmpty()) {
        offer_copy(ui_text("反馈邮箱设置有误：") + address_);
        return false;
    }
    const bool opened = url_opener() ? url_opener()(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        offer_copy(ui_text("无法打开邮件程序。"));
        return false;
    }
    ui::show_message(ui_text("已在邮件程序中写好反馈，请在那里确认并发送。"), ui::MessageIcon::Information,
                     ui::MessageButtons::Ok, this);
    return true;
}

} // namespace kv
