// MaxiCodeWindow offscreen: found by control names, filled from the object's texts.

#include "barcode/paint/windows/maxicode_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kv_barcode_paint_windows_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

QString text_of(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromUtf8(name))->text(); }

TEST(MaxiCodeWindow, RoundTripsTheUpsMessage) {
    MaxiCodeFields f;
    f.city = "Zhengzhou";
    std::string error;
    const std::string data = build_maxicode_data(f, error);
    const MaxiCodeTexts t = split_maxicode_text(data);
    std::string accepted;
    MaxiCodeWindow w(t.mode, t.postal_code, t.country, t.service_class, t.secondary_message,
                     [&](const std::string& d) { accepted = d; });
    EXPECT_EQ(w.windowTitle(), "MaxiCode属性设置");
    EXPECT_EQ(w.findChild<QComboBox*>("MaxiCode_模式")->currentText(), "2 - U.S.A");
    EXPECT_EQ(text_of(w, "索引号编辑框"), "1Z985715269");
    EXPECT_EQ(text_of(w, "收货地城市编辑框"), "Zhengzhou");
    EXPECT_TRUE(w.confirm());
    EXPECT_EQ(accepted, data);
}

TEST(MaxiCodeWindow, DefaultsAndFailedChecks) {
    MaxiCodeWindow w("4", "B1050", "056", "999", "", nullptr);
    EXPECT_EQ(w.findChild<QComboBox*>("MaxiCode_模式")->currentIndex(), -1);   // "4" names no entry
    EXPECT_EQ(text_of(w, "包裹号编辑框"), "100");
    EXPECT_EQ(text_of(w, "收货街道地址编辑框"), "#");
    w.findChild<QComboBox*>("MaxiCode_模式")->setCurrentIndex(1);
    EXPECT_EQ(w.findChild<QLineEdit*>("邮政编码编辑框")->maxLength(), 6);
    w.findChild<QLineEdit*>("国家码编辑框")->clear();
    EXPECT_FALSE(w.confirm());
    EXPECT_EQ(w.last_error(), "国家码不能为空！");
}

// A refused entry in the shown window is said by the program's own message box, with
// its title and in the UI's words.
TEST(MaxiCodeWindow, ARefusalInTheShownWindowIsTheProgramsMessageBox) {
    MaxiCodeWindow w("2", "450000", "156", "012", "", nullptr);
    w.show();
    std::vector<ui::MessageRequest> seen;
    ui::set_message_hook([&](const ui::MessageRequest& r) {
        seen.push_back(r);
        return int(ui::ANSWER_OK);
    });
    w.findChild<QLineEdit*>("国家码编辑框")->clear();
    EXPECT_FALSE(w.confirm());
    ui::set_message_hook({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, ui::g_message_title);
    EXPECT_EQ(seen[0].text, "国家码不能为空！");
    EXPECT_EQ(seen[0].icon, ui::MessageIcon::Warning);
}

// The carrier message in its frame, the secondary message in two frames titled alike.
TEST(MaxiCodeWindow, BoxesSitInTheirTitledFrames) {
    MaxiCodeWindow w("2", "450000", "156", "012", "", nullptr);
    struct Case {
        const char* box;
        const char* frame_title;
    } cases[] = {
        {"邮政编码编辑框", "结构化主要信息(SCM):"}, {"国家码编辑框", "结构化主要信息(SCM):"},
        {"服务等级编辑框", "结构化主要信息(SCM):"}, {"索引号编辑框", "附加信息:"},
        {"取件日期编辑框", "附加信息:"},           {"邮递标识号编辑框", "附加信息:"},
        {"收货地省份编辑框", "附加信息:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(c.box));
        ASSERT_NE(box, nullptr);
        auto* frame = qobject_cast<QGroupBox*>(box->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->title(), QString::fromUtf8(c.frame_title));
    }
    // The two secondary frames are separate: tracking data, then the parcel.
    EXPECT_NE(w.findChild<QLineEdit*>("取件日期编辑框")->parentWidget(),
              w.findChild<QLineEdit*>("邮递标识号编辑框")->parentWidget());
    EXPECT_EQ(w.findChildren<QGroupBox*>().size(), 3);
}

} // namespace
} // namespace kv
