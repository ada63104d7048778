// The linear barcode page's refusals that hold a number or a character set, met by a user
// of the English and of the Traditional Chinese interface: the words around the value are
// in the interface's language, with the warning or error icon the refusal calls for.
#include "app/caption_walk_testing.h"
#include "app/main_window.h"
#include "app/testing/simplified_left.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/text/traditional.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

using testing::simplified_left;

bool has_cjk(const std::string& text)
{
    for (QChar c : QString::fromStdString(text))
        if (c.unicode() >= 0x3000)
            return true;
    return false;
}

class LinearRefusals : public testing::CaptionWalk, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        start_in_language(GetParam());
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            seen.push_back({r.text, r.icon});
            return int(ui::ANSWER_OK);
        });
        window = open_main_window();
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(ui::testing::deliver_queued_events());
    }
    void TearDown() override
    {
        g_modified = false;
        if (window)
            window->close();
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        delete window.data();
        CaptionWalk::TearDown();
    }
    template <class T = QWidget>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromUtf8(name));
    }
    // A new linear barcode dragged on the canvas at height y, its type chosen through the
    // type combo; its index.
    int32_t draw_barcode_of_type(int32_t type, int y)
    {
        window->select_drawing_tool(1);
        auto* canvas = window->canvas("主画板组件");
        QTest::mousePress(canvas, Qt::LeftButton, {}, {300, y});
        QTest::mouseMove(canvas, {400, y + 30});
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, {480, y + 60});
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        const int32_t i = static_cast<int32_t>(g_objects.size());
        EXPECT_EQ(g_objects[i].shape.kind, OBJ_BARCODE);
        auto* types = find<QComboBox>("条码类型组合框");
        const int item = types->findData(type);
        EXPECT_GE(item, 0);
        types->setCurrentIndex(item);
        emit types->activated(item);
        EXPECT_TRUE(ui::testing::deliver_queued_events());
        EXPECT_EQ(g_objects[i].shape.barcode.type, type);
        return i;
    }
    void type_enter(const std::string& text)
    {
        auto* box = find<QLineEdit>("条码数字编辑框");
        box->setFocus();
        box->selectAll();
        box->setText(QString());
        QTest::keyClicks(box, QString::fromStdString(text));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(ui::testing::deliver_queued_events());
    }

    struct Seen {
        std::string text;
        ui::MessageIcon icon;
    };
    std::vector<Seen> seen;
    QPointer<MainWindow> window;
};

TEST_P(LinearRefusals, ARefusalHoldingANumberIsInTheInterfaceLanguageWithItsIcon)
{
    const bool english = GetParam() == 2;
    struct Case {
        int32_t type;
        const char* typed;
        const char* value;    // what the message keeps as it is
        const char* english;  // the whole message in English
        ui::MessageIcon icon;
    } cases[] = {
        {BC_UPC_SUPP2, "3", " 2 ", "Wrong number of barcode characters! It should be 2 barcode digits!",
         ui::MessageIcon::Error},
        {BC_ITF14, "123", " 13,14", "The barcode length should be 13,14", ui::MessageIcon::Warning},
        {BC_POSTNET, "1234", " 5,9,11", "The barcode length should be 5,9,11", ui::MessageIcon::Warning},
        {BC_GS1_128B, "10AB#", " 0~9,A~Z,a~z,", "The barcode data is 0~9,A~Z,a~z,!\"%&'()*+,-./:;<=>?_",
         ui::MessageIcon::Warning},
    };
    int y = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t i = draw_barcode_of_type(c.type, y);
        y += 100;
        const std::string before = g_objects[i].shape.barcode.data;
        seen.clear();
        type_enter(c.typed);
        ASSERT_EQ(seen.size(), 1u);
        const Seen& m = seen.front();
        EXPECT_EQ(m.icon, c.icon) << m.text;
        EXPECT_NE(m.text.find(c.value), std::string::npos) << m.text;
        if (english) {
            EXPECT_EQ(m.text, c.english);
            EXPECT_FALSE(has_cjk(m.text)) << m.text;
        } else {
            EXPECT_TRUE(has_cjk(m.text)) << m.text;
            EXPECT_EQ(simplified_left(m.text), "") << m.text;
        }
        EXPECT_EQ(g_objects[i].shape.barcode.data, before) << "a refused entry is not stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LinearRefusals, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 1 ? "Traditional" : "English");
                         });

} // namespace
} // namespace kv
