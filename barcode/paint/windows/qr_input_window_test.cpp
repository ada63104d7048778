// QrInputWindow offscreen: the business card of the example typed, stored and opened again.

#include "barcode/paint/windows/qr_input_window.h"
#include "document/label_limits.h"
#include "platform/ui/testing/text_routes.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace kv {
namespace {

QLineEdit* edit(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromUtf8(name)); }

TEST(QrInputWindow, BusinessCardIsComposedAndReadBack) {
    std::string stored;
    int stored_kind = -1;
    {
        QrInputWindow w(51, "", 0, [&](const std::string& c, int k) { stored = c, stored_kind = k; });
        EXPECT_EQ(w.windowTitle(), "二维码辅助输入");
        w.findChild<QTabWidget*>("高级选择夹")->setCurrentIndex(1);
        edit(w, "姓名框")->setText("张");
        edit(w, "姓名框1")->setText("三");
        edit(w, "电话框")->setText("010-66668888");
        edit(w, "电话框1")->setText("66");
        w.confirm();
    }
    EXPECT_EQ(stored, "<SOH><DLE>CARD:N:张,三;TIL:;DIV:;COR:;ADR:;ZIP:;TEL:010-66668888P66;M:;FAX:;EM:;URL:;;");
    EXPECT_EQ(stored_kind, 1);
    QrInputWindow again(51, stored, stored_kind, nullptr);
    EXPECT_EQ(again.findChild<QTabWidget*>("高级选择夹")->currentIndex(), 1);
    EXPECT_TRUE(again.findChild<QRadioButton*>("单选框1")->isChecked());
    EXPECT_EQ(edit(again, "姓名框")->text(), "张");
    EXPECT_EQ(edit(again, "姓名框1")->text(), "三");
    EXPECT_EQ(edit(again, "电话框")->text(), "010-66668888");
    EXPECT_EQ(edit(again, "电话框1")->text(), "66");
}

TEST(QrInputWindow, OtherSymbologiesOfferPlainTextOnly) {
    std::string stored;
    int kind = -1;
    QrInputWindow w(50, "PDF text", 3, [&](const std::string& c, int k) { stored = c, kind = k; });
    auto* tabs = w.findChild<QTabWidget*>("高级选择夹");
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(4));
    EXPECT_EQ(w.findChild<QTextEdit*>("TXT编辑框")->toPlainText(), "PDF text");
    w.confirm();
    EXPECT_EQ(stored, "PDF text");
    EXPECT_EQ(kind, 0);
    // A URL kind without "URL:" opens as plain text.
    QrInputWindow u(51, "www.example.com", 7, nullptr);
    EXPECT_EQ(u.findChild<QTabWidget*>("高级选择夹")->currentIndex(), 0);
}

// The text page keeps what a label text stores of a paste; a text the object already
// holds past the typed bound opens and is stored whole.
TEST(QrInputWindow, ATextPastedPastTheBoundKeepsWhatFitsAndAStoredOneStaysWhole) {
    std::string stored;
    {
        QrInputWindow w(51, "", 0, [&](const std::string& c, int) { stored = c; });
        w.findChild<QTextEdit*>("TXT编辑框")->insertPlainText(QString(MAX_TYPED_TEXT_CHARS + 10, 'q'));
        w.confirm();
    }
    EXPECT_EQ(stored, std::string(size_t(MAX_TYPED_TEXT_CHARS), 'q'));
    const std::string held(size_t(MAX_TYPED_TEXT_CHARS) + 1000, 'h');
    QrInputWindow again(51, held, 0, [&](const std::string& c, int) { stored = c; });
    again.confirm();
    EXPECT_EQ(stored, held);
}

// A megabyte put into the text page by the Paste of the box's context menu or by a drop
// from another program: the box never holds more than a label text, and the tip at the
// caret says what was kept and what left out.
TEST(QrInputWindow, AMegabyteByTheMenuOrADropKeepsWhatALabelTextHoldsAndSaysSo) {
    QString megabyte;
    megabyte.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        megabyte += QChar(u'0' + i % 10);
    const QString tip = QString::fromStdString("文字过长：只保留了 " + std::to_string(MAX_TYPED_TEXT_CHARS) +
                                               " 个字符，舍去了 " + std::to_string(1000000 - MAX_TYPED_TEXT_CHARS) +
                                               " 个字符。");
    for (const bool by_menu : {true, false}) {
        SCOPED_TRACE(by_menu ? "context menu" : "drop");
        QToolTip::hideText();
        std::string stored;
        QrInputWindow w(51, "", 0, [&](const std::string& c, int) { stored = c; });
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* box = w.findChild<QTextEdit*>("TXT编辑框");
        ASSERT_TRUE(box != nullptr && box->isVisible());
        int most_held = 0;
        QObject::connect(box->document(), &QTextDocument::contentsChange, box,
                         [&] { most_held = std::max(most_held, box->document()->characterCount() - 1); });
        QWidget* port = box->viewport();
        const QPoint at(10, 10);
        if (by_menu) {
            QGuiApplication::clipboard()->setText(megabyte);
            ui::testing::paste_by_context_menu(port, at);
        } else {
            EXPECT_NE(ui::testing::drop_text(port, at, megabyte, Qt::CopyAction).drop, Qt::IgnoreAction);
        }
        EXPECT_EQ(most_held, MAX_TYPED_TEXT_CHARS);
        EXPECT_TRUE(box->toPlainText() == megabyte.left(MAX_TYPED_TEXT_CHARS)) << box->toPlainText().size();
        EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
        EXPECT_EQ(QToolTip::text(), tip);
        w.confirm();
        EXPECT_TRUE(stored == megabyte.left(MAX_TYPED_TEXT_CHARS).toStdString()) << stored.size();
    }
}

} // namespace
} // namespace kv
