// The batch and page image exports reached as a user reaches them in the running program: the Tools
// menu's "打印到图片" and the canvas pop-up's "批量导出条码图片", acting through the
// program's own print engine, data layer and export canvas.

#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/testing/small_labels.h"
#include "document/barcode_types.h"
#include "barcode/paint/testing/paint_test_support.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "export/batch_images.h"
#include "export/print_images_window.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>

namespace kv {
namespace {

class ExportCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        gdi::set_screen_dpi(96);
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return int(ui::ANSWER_OK);
        });
        initialise_globals();
        load_startup_settings();
        window = open_main_window();
        settle();
        open_default_label();
        ASSERT_TRUE(g_document_open);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        g_modified = false;
        if (window)
            window->close();
        settle();
        delete window.data();
        finalise_program();
        ui::set_message_hook({});
        reset_document_globals();
        reset_app_globals();
    }
    // Everything the last action queued has been delivered (a timer with a delay is
    // waited for by the state it brings).
    void settle() { ASSERT_TRUE(ui::testing::deliver_queued_events()) << "events still being queued after 10 s"; }
    // Fills the modal window that the action opens, confirms it and closes it.
    void run_in_window(QAction* action, const std::string& start_name)
    {
        ASSERT_NE(action, nullptr);
        bool seen = false;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            seen = true;
            modal->findChild<QLineEdit*>("目录编辑框")->setText(dir.path());
            modal->findChild<QLineEdit*>("名称编辑框")->setText(QString::fromStdString(start_name));
            modal->findChild<QPushButton*>("确认")->click();
            modal->findChild<QPushButton*>("取消")->click();
        });
        action->trigger();
        settle();
        EXPECT_TRUE(seen);
    }
    std::string decoded(const std::string& name, const char* formats, const QRect& part = {})
    {
        const image::Loaded img = image::load_file(dir.filePath(QString::fromStdString(name)).toStdString());
        EXPECT_TRUE(img.ok()) << name;
        const QImage picture = part.isNull() ? img.image : img.image.copy(part);
        return testing::decode(testing::with_margin(picture, 20), formats).text;
    }
    // `quantity` labels of 60 x 25 mm on a label printer's roll, one a page.
    static void roll_labels(int32_t quantity)
    {
        g_page_setup.width = 60;
        g_page_setup.height = 25;
        g_print_settings.printer_kind = 1;
        g_print_settings.printer_columns = 1;
        g_print_settings.auto_layout = 0;
        g_print_settings.label_quantity = quantity;
        g_print_settings.start_position = 1;
    }
    LabelObject code128(const std::string& data)
    {
        LabelObject o;
        o.name = "bar";
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{300, 300}, PointF{5300, 1800}};
        auto& b = o.shape.barcode;
        b.type = BC_CODE128_AUTO;
        b.data = data;
        b.back_colour = COLOUR_NONE;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.ratio = 2.0f;
        b.options.module_width = 20.8333f;
        return o;
    }

    QPointer<MainWindow> window;
    QTemporaryDir dir;
    std::vector<std::string> messages;
};

TEST_F(ExportCommands, PrintToImagesFromTheToolsMenuWritesThePrintedPages)
{
    g_objects.clear();
    LabelObject o = code128("100");
    o.shape.barcode.content_mode = CONTENT_SERIAL;
    o.shape.barcode.serial.step = 1;
    g_objects.push_back(o);
    roll_labels(2);
    messages.clear();
    run_in_window(window->findChild<QAction*>("打印到图片"), "page");
    ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：2"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"page_0.bmp", "page_1.bmp"}));
    EXPECT_EQ(decoded("page_0.bmp", "Code128"), "100");
    EXPECT_EQ(decoded("page_1.bmp", "Code128"), "101");
    // Nothing was committed: the label still starts at 100.
    EXPECT_EQ(g_objects[1].shape.barcode.data, "100");
}

// A picture past what is drawn of one is not left off the pages written: none is
// written, and the run says which object, which bound and which label holds it.
TEST_F(ExportCommands, PrintToImagesOfAPicturePastTheDrawingBoundWritesNoPageAndSaysWhy)
{
    g_objects.clear();
    g_objects.push_back(testing::picture_object(testing::black_bmp_past_the_picture_bound()));
    g_label_path = dir.filePath("photo.kvd").toStdString();
    roll_labels(1);
    messages.clear();
    run_in_window(window->findChild<QAction*>("打印到图片"), "page");
    EXPECT_EQ(messages, (std::vector<std::string>{"图形“photo”的图片太大，无法绘制（超过 64 MB）：" + g_label_path,
                                                  "图片保存失败！\n已保存图片文件数：0"}));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExportCommands, BatchImagesFromTheCanvasPopupReadTheBoundSource)
{
    const std::string csv = dir.filePath("codes.txt").toStdString();
    std::ofstream(csv, std::ios::binary) << "K-1\r\nK-2\r\nK-3\r\n";
    g_objects.clear();
    LabelObject src;
    src.name = "codes";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source.kind = SRC_TEXT;
    src.shape.data_source.text.path = csv;
    src.shape.data_source.text.separator = ",";
    src.shape.data_source.text.separator_kind = SEP_COMMA;
    g_objects.push_back(src);
    LabelObject o = code128("fixed");
    o.shape.barcode.content_mode = CONTENT_FIELD;
    o.shape.barcode.binding.source_name = "codes";
    o.shape.barcode.binding.field_position = 1;
    g_objects.push_back(o);
    designer::selected_index() = 2;
    auto* popup = window->findChild<QMenu*>("复制");  // the object menu of the canvas
    ASSERT_NE(popup, nullptr);
    messages.clear();
    QDir(dir.path()).mkdir("out");
    run_in_window(popup->findChild<QAction*>("复制_批量导出条码图片"), "img");
    ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：3"});
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(decoded("img" + std::to_string(i) + ".bmp", "Code128"), "K-" + std::to_string(i));
}

} // namespace
} // namespace kv
