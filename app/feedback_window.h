#pragma once
// FeedbackWindow: the user writes a remark, optionally a way to reach them, and sends it
// through their own mail program (a mailto: address from Ksystem.ini [Feedback] address).
// Without a valid address the window says so and offers the clipboard instead.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUrl;

namespace kv {

// The longest remark a mail link carries; mail programs refuse much longer links.
inline constexpr int kFeedbackMaxCharacters = 8000;

// True for a plain mail address: one "@", no spaces, nothing a mailto: link would read as
// further headers, recipients or another scheme.
bool valid_feedback_address(const std::string& address);

// The mailto: link of a remark; an empty URL when the address is not valid.
QUrl feedback_mail_url(const std::string& address, const std::string& message, const std::string& contact);

// The remark as sent or copied: the text, the contact and the program's version and system.
std::string feedback_text(const std::string& message, const std::string& contact);

// Opens a URL with the desktop's handler; tests replace it. An empty function restores it.
using UrlOpener = std::function<bool(const QUrl&)>;
void set_url_opener(UrlOpener opener);

class FeedbackWindow : public QDialog {
    Q_OBJECT
public:
    // The address is read from the settings when the window is made.
    explicit FeedbackWindow(QWidget* parent = nullptr);

    // "发送(&S)": checks the remark, opens the mail program; true when the link was handed over.
    bool send_feedback();
    // "复制到剪贴板": the whole remark onto the clipboard.
    void copy_feedback();
    const std::string& address() const { return address_; }

private:
    std::string message() const;
    std::string contact() const;
    // Asks whether to copy the remark instead; copies on yes.
    void offer_copy(const std::string& reason);

    std::string address_;
    QPlainTextEdit* message_box_ = nullptr;
    QLineEdit* contact_box_ = nullptr;
    QLabel* address_label_ = nullptr;
    QPushButton* send_button_ = nullptr;
};

} // namespace kv
