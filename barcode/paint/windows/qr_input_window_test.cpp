// QrInputWindow offscreen: the business card of the example typed, stored and opened again.

#include "barcode/paint/windows/qr_input_window.h"
#include "document/label_limits.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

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

} // namespace
} // namespace kv
