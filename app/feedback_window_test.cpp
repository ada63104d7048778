// The feedback window: mail links, the missing address, the clipboard, and drops while open.
#include "app/feedback_window.h"

#include "app/commands.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdlib>
#include <vector>

namespace kv {
namespace {

// Each refused row would make the link mean something else: "?cc=" and "&body=" add headers, the
// comma adds a second recipient, "\r\n" starts a new mail header, and "javascript:" names another
// scheme.
TEST(FeedbackAddress, OnlyPlainMailAddressesAreTaken)
{
    struct Case {
        const char* address;
        bool valid;
    } cases[] = {
        {"support@example.com", true},
        {"first.last+korvell@mail.example.org", true},
        {"", false},
        {"support", false},
        {"a@b@c.com", false},
        {"support@example.com?cc=other@example.com", false},
        {"support@example.com&body=x", false},
        {"support@example.com, other@example.com", false},
        {"sup port@example.com", false},
        {"javascript:alert(1)@x.com", false},
        {"support@-example.com", false},
        {"support@example.com\r\nBcc: x@y.z", false},
    };
    // The address is streamed into the failure text, so a failing row can be told from the others.
    for (const Case& c : cases)
        EXPECT_EQ(valid_feedback_address(c.address), c.valid) << c.address;
    // 250 letters and "@b.cn" make 255 characters. The form is that of a plain address, so this
    // row is about length alone.
    EXPECT_FALSE(valid_feedback_address(std::string(250, 'a') + "@b.cn"));
}

TEST(FeedbackAddress, TheRemarkStaysOneBodyOfTheLink)
{
    const std::string message = "打印 & 预览?\nsubject=x&to=evil@example.com #1 100%";
    const QUrl url = feedback_mail_url("support@example.com", message, "13800000000");
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@example.com");
    const QUrlQuery query(url);
    // FullyDecoded turns escapes such as %26 back into "&" after the query has been split, so the
    // items compare with the plain text. Exactly two items prove that nothing in the remark was
    // split off.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[0].second, "Korvell 意见反馈");
    EXPECT_EQ(items[1].first, "body");
    const QString body = items[1].second;
    // The "\n" of the remark comes back as "\r\n", the line break mail bodies use. Only the start
    // is compared, because the contact and the program's version follow the text.
    EXPECT_TRUE(body.startsWith(QString::fromStdString("打印 & 预览?\r\nsubject=x&to=evil@example.com #1 100%")));
    EXPECT_TRUE(body.contains("13800000000"));
    EXPECT_TRUE(body.contains("Korvell "));

    // An invalid address gives an empty URL, not a link without a recipient.
    EXPECT_TRUE(feedback_mail_url("not an address", message, "").isEmpty());
}

// Keeps each test away from the desktop: settings go to a temporary folder, and message boxes and
// opened links are recorded and answered from the fields below.
class FeedbackWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_program_folder(folder_.path().toStdString());
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return answer_;
        });
        // The link is recorded even when the opener is set to fail, so a test can tell a failed
        // hand-over from a link that was never tried.
        set_url_opener([this](const QUrl& url) {
            opened_.push_back(url);
            return opener_answer_;
        });
        // The clipboard is shared by the whole process, so text left by an earlier test could pass
        // for a copy made by this one.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // Both hooks hold this fixture's pointer and must be gone before it is destroyed.
        set_url_opener({});
        ui::set_message_hook({});
        set_program_folder("");
    }
    static void type(FeedbackWindow& w, const char* message, const char* contact = "")
    {
        w.findChild<QPlainTextEdit*>("反馈内容编辑框")->setPlainText(QString::fromUtf8(message));
        w.findChild<QLineEdit*>("联系方式编辑框")->setText(QString::fromUtf8(contact));
    }

    QTemporaryDir folder_;
    std::vector<std::string> messages_;
    std::vector<QUrl> opened_;
    // "No" is the default, so a test that expects a copy has to ask for it.
    int answer_ = ui::ANSWER_NO;
    bool opener_answer_ = true;
};

TEST_F(FeedbackWindowTest, SendsThroughTheMailProgramOfTheSetAddress)
{
    // The setting comes first, as the window reads its address only when it is made.
    ASSERT_TRUE(write_setting(Setting::feedback_address, "support@example.com"));
    FeedbackWindow w;
    EXPECT_EQ(w.address(), "support@example.com");
    EXPECT_TRUE(w.findChild<QLabel*>("反馈地址说明标签")->text().contains("support@example.com"));
    type(w, "标签打印偏移", "me@example.com");
    w.show();
    // Clicking the button, not calling send_feedback, also tests the button's connection and the
    // closing with Accepted.
    w.findChild<QPushButton*>("发送按钮")->click();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].path(), "support@example.com");
    EXPECT_TRUE(QUrlQuery(opened_[0]).queryItemValue("body", QUrl::FullyDecoded).contains("标签打印偏移"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(FeedbackWindowTest, NothingIsSentWithoutARemark)
{
    ASSERT_TRUE(write_setting(Setting::feedback_address, "support@example.com"));
    FeedbackWindow w;
    // Spaces and line breaks alone count as no remark.
    type(w, "   \n  ");
    EXPECT_FALSE(w.send_feedback());
    EXPECT_TRUE(opened_.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "请先填写反馈内容！");
}

TEST_F(FeedbackWindowTest, WithoutAUsableAddressTheRemarkCanGoToTheClipboard)
{
    // The first three rows fail on the address, so no link is opened. The last has a valid address
    // but an opener that returns false, so one link is recorded before the clipboard is offered.
    struct Case {
        const char* address;
        int answer;
        bool opener_works;
        bool copied;
    } cases[] = {
        {"", ui::ANSWER_YES, true, true},
        {"", ui::ANSWER_NO, true, false},
        {"support@example.com?bcc=x@y.z", ui::ANSWER_YES, true, true},
        {"support@example.com", ui::ANSWER_YES, false, true},  // no mail program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ASSERT_TRUE(write_setting(Setting::feedback_address, c.address));
        // All rows share one fixture, so the clipboard and both records are emptied before each.
        QGuiApplication::clipboard()->clear();
        messages_.clear();
        opened_.clear();
        answer_ = c.answer;
        opener_answer_ = c.opener_works;
        FeedbackWindow w;
        if (std::string(c.address).empty()) {
            EXPECT_TRUE(w.findChild<QLabel*>("反馈地址说明标签")->text().contains("尚未设置反馈邮箱"));
        }
        type(w, "希望支持更多条码", "QQ 12345");
        EXPECT_FALSE(w.send_feedback());
        EXPECT_EQ(opened_.size(), c.opener_works ? 0u : 1u);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("是否把反馈内容复制到剪贴板？"), std::string::npos);
        const QString clip = QGuiApplication::clipboard()->text();
        // A copy counts only when both the remark and the contact are in it; with "No" the
        // clipboard stays as cleared.
        EXPECT_EQ(clip.contains("希望支持更多条码") && clip.contains("QQ 12345"), c.copied) << clip.toStdString();
    }
}

TEST_F(FeedbackWindowTest, OverlongRemarksAreNotPutInALink)
{
    ASSERT_TRUE(write_setting(Setting::feedback_address, "support@example.com"));
    FeedbackWindow w;
    // 8001 characters, one more than the limit.
    type(w, std::string(kFeedbackMaxCharacters + 1, 'x').c_str());
    EXPECT_FALSE(w.send_feedback());
    EXPECT_TRUE(opened_.empty());
}

// Drags a file onto the window and drops it there, as the desktop does. True when the window
// took the drag.
bool drop_file(QWidget* window, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so the result is true only if the window itself accepts the drag.
    enter.setAccepted(false);
    QApplication::sendEvent(window, &enter);
    // Sent even after a refused drag, so a window that opened the file all the same would be
    // noticed. sendEvent returns after handling, so the local mime data outlives both events.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return enter.isAccepted();
}

// Adds a real main window, built on fresh globals for each test.
class FeedbackFromMainWindow : public FeedbackWindowTest {
protected:
    void SetUp() override
    {
        FeedbackWindowTest::SetUp();
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        designer_passes() = {};
        // Makes the page view and the tooltips before the window opens.
        initialise_globals();
        window_ = open_main_window();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
    }
    void TearDown() override
    {
        g_modified = false;
        // The window goes before finalise_program frees the page view and tooltips. If it has
        // already closed itself, the QPointer is null and the delete does nothing.
        delete window_.data();
        finalise_program();
        reset_document_globals();
        reset_app_globals();
        FeedbackWindowTest::TearDown();
    }
    QPointer<MainWindow> window_;
};

TEST_F(FeedbackFromMainWindow, HelpMenuOpensItAndDroppedFilesWaitTillItCloses)
{
    // A real label file that a drop would open: the sample label of the program folder.
    const QString dropped = folder_.filePath("dropped.kvd");
    const char* program = std::getenv("KORVELL_PROGRAM_DIR");
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(program) + "/Template/_画条码图形/条码标签示例.kvd", dropped));
    const std::string before = g_label_path;
    // Both start at the failing value, so the checks below also fail if the callback never runs.
    bool seen = false, drag_taken = true;
    // Must be set before the command: run_command returns only once the modal window has closed,
    // and the Cancel click in here closes it.
    ui::testing::when_modal_opens([&](QWidget* modal) {
        seen = modal->objectName() == "FeedbackWindow";
        drag_taken = drop_file(window_, dropped);
        modal->findChild<QPushButton*>("取消按钮")->click();
    });
    EXPECT_TRUE(window_->run_command(CMD_FEEDBACK));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(drag_taken);
    EXPECT_EQ(g_label_path, before);
    EXPECT_EQ(g_objects.size(), 0);

    // Once it is closed, the same drop opens the label.
    EXPECT_TRUE(drop_file(window_, dropped));
    // The label opens once the drop has been delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return g_objects.size() == 4; }, 10000));
    // Repeats the awaited condition so that a timeout reports the real object count.
    EXPECT_EQ(g_objects.size(), 4);
    EXPECT_TRUE(messages_.empty());
}

} // namespace
} // namespace kv
