// EAN-13, EAN-8, UPC-A and UPC-E data one digit short of its symbol, as the data
// box keeps it, opened in the running program: the designer, the print preview,
// the page images, the selected-barcode export in every format and the batch
// images all draw the number completed with its check digit, with the object's
// check-digit switch on or off. Read back with zxing-cpp and zbar.

// zbar first: ZXing's macros clash with its wrappers.
#include "export/testing/zbar_read.h"

#include "app/commands.h"
#include "app/document_link.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/page_view.h"
#include "app/program.h"
#include "app/settings.h"
#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/paint/testing/paint_test_support.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/metafile/metafile_testing.h"
#include "platform/ui/canvas_control.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "print/print_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

namespace kv {
namespace {

namespace mt = metafile::testing;

struct ShortNumber {
    int32_t type;
    const char* stored;   // what the data box holds: the digits without their check digit
    const char* formats;  // zxing's name of the symbology
    const char* read;     // the number a scanner reads
};

const ShortNumber kNumbers[] = {
    {BC_EAN13, "690123456001", "EAN-13", "6901234560015"},
    {BC_EAN8, "9638507", "EAN-8", "96385074"},
    {BC_UPCA, "03600029145", "UPC-A", "036000291452"},
    {BC_UPCE, "425261", "UPC-E", "04252614"},
};

std::string without_spaces(std::string s)
{
    std::erase(s, ' ');
    return s;
}

class ShortEanData : public ::testing::Test {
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
        window->resize(1200, 800);
        settle();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        g_modified = false;
        ui::set_file_dialog_hook({});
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
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }

    // A label file of one barcode, written and then opened through the File menu's command.
    void open_label(const ShortNumber& n, bool check_digit, float module_mils = 31.25f, bool serial = false)
    {
        reset_document_globals();
        g_page_setup.width = 100;
        g_page_setup.height = 40;
        g_page_setup.colour = 0xFFFFFF;
        LabelObject o;
        o.name = "ean";
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{500, 500}, PointF{9500, 3000}};
        auto& b = o.shape.barcode;
        b.type = n.type;
        b.data = n.stored;
        b.fore_colour = 0;
        b.back_colour = COLOUR_NONE;
        b.show_text = true;
        b.font.face = "Arial";
        b.font.size = 9;
        b.options.ratio = 2.0f;
        b.options.module_width = module_mils;  // 31.25: 3 pixels at 96 dpi
        b.options.check_digit = check_digit;
        if (serial) {
            b.content_mode = CONTENT_SERIAL;
            b.serial.step = 1;
        }
        g_objects.push_back(o);
        const std::string file = path("short.kvd");
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file));
        reset_document_globals();
        ui::set_file_dialog_hook([file](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, file, 1}; });
        window->run_command(CMD_OPEN);
        ui::set_file_dialog_hook({});
        settle();
        ASSERT_EQ(g_label_path, file);
        ASSERT_EQ(g_objects.size(), 1);
        ASSERT_EQ(g_objects[1].shape.barcode.data, n.stored);
        // One label a page, for the preview and the page images.
        g_print_settings.printer_kind = 1;
        g_print_settings.printer_columns = 1;
        g_print_settings.auto_layout = 0;
        g_print_settings.label_quantity = 1;
        g_print_settings.start_position = 1;
    }
    QImage designer_canvas() const { return window->canvas("主画板组件")->image(); }
    // The page the print preview shows, read while its window is open.
    QImage preview_page()
    {
        QImage shown;
        bool seen = false;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            seen = true;
            if (PrintPreviewWindow* w = print_preview_window())
                shown = w->page_image().copy();
            modal->close();
        });
        window->run_command(CMD_PRINT_PREVIEW);
        settle();
        EXPECT_TRUE(seen);
        return shown;
    }
    // A window of the image commands filled in with the folder and a start name, confirmed.
    void run_image_window(QAction* action, const std::string& folder, const std::string& name)
    {
        ASSERT_NE(action, nullptr);
        bool seen = false;
        ui::testing::when_modal_opens([&](QWidget* modal) {
            seen = true;
            modal->findChild<QLineEdit*>("目录编辑框")->setText(QString::fromStdString(folder));
            modal->findChild<QLineEdit*>("名称编辑框")->setText(QString::fromStdString(name));
            modal->findChild<QPushButton*>("确认")->click();
            modal->findChild<QPushButton*>("取消")->click();
        });
        action->trigger();
        settle();
        EXPECT_TRUE(seen);
    }
    std::string export_selected(const std::string& file)
    {
        ui::set_file_dialog_hook([file](const ui::FileDialogRequest&) {
            ui::FileDialogResult r;
            r.accepted = true;
            r.path = file;
            return r;
        });
        messages.clear();
        designer::selected_index() = 1;
        window->findChild<QAction*>("导出选中条码图片")->trigger();
        settle();
        ui::set_file_dialog_hook({});
        return messages.empty() ? std::string() : messages.back();
    }
    static QImage loaded(const std::string& file)
    {
        const image::Loaded img = image::load_file(file);
        EXPECT_TRUE(img.ok()) << file << ": " << img.message;
        return img.image;
    }

    QPointer<MainWindow> window;
    QTemporaryDir dir;
    std::vector<std::string> messages;
};

TEST_F(ShortEanData, EveryRouteDrawsTheNumberWithItsCheckDigitWhateverTheSwitch)
{
    for (const ShortNumber& n : kNumbers) {
        for (const bool check_digit : {true, false}) {
            const std::string label = std::string(n.formats) + (check_digit ? " switch on" : " switch off");
            SCOPED_TRACE(label);
            open_label(n, check_digit);
            if (HasFatalFailure())
                return;
            std::vector<std::pair<std::string, QImage>> pictures;
            pictures.emplace_back("designer", designer_canvas());
            pictures.emplace_back("preview", preview_page());

            const std::string folder = path(std::to_string(n.type) + (check_digit ? "on" : "off"));
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
            messages.clear();
            run_image_window(window->findChild<QAction*>("打印到图片"), folder, "page");
            EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
            pictures.emplace_back("page image", loaded(folder + "/page_0.bmp"));

            for (const char* ext : {"bmp", "jpg", "tif"}) {
                const std::string file = folder + "/selected." + ext;
                EXPECT_EQ(export_selected(file), "条码图片导出成功！") << ext;
                pictures.emplace_back(std::string("selected .") + ext, loaded(file));
            }
            for (const bool wmf : {false, true}) {
                const std::string file = folder + (wmf ? "/selected.wmf" : "/selected.emf");
                EXPECT_EQ(export_selected(file), "条码图片导出成功！") << file;
                if (!mt::converters_available(wmf))
                    continue;
                const auto img = mt::render_metafile(file, wmf, 1200);
                ASSERT_TRUE(img.has_value()) << file;
                pictures.emplace_back(wmf ? "selected .wmf" : "selected .emf", *img);
            }

            designer::selected_index() = 1;
            auto* popup = window->findChild<QMenu*>("复制");  // the object menu of the canvas
            ASSERT_NE(popup, nullptr);
            const std::string batch = folder + "/batch";
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(batch)));
            messages.clear();
            run_image_window(popup->findChild<QAction*>("复制_批量导出条码图片"), batch, "img");
            EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
            pictures.emplace_back("batch image", loaded(batch + "/img.bmp"));

            for (const auto& [route, picture] : pictures) {
                SCOPED_TRACE(route);
                ASSERT_FALSE(picture.isNull());
                const QImage framed = testing::with_margin(picture, 40);
                EXPECT_EQ(testing::decode(framed, n.formats).text, n.read);
                // zbar reads what a hand scanner reads; metafiles it reads through the same raster.
                EXPECT_EQ(testing::zbar_read(framed), n.read);
            }
            // The label keeps the digits as they were stored.
            EXPECT_EQ(g_objects[1].shape.barcode.data, n.stored);
        }
    }
}

// The same digits counted as a serial number: the first label shows them with their one
// check digit, the second the next number with its own, by every route that draws labels.
TEST_F(ShortEanData, ASerialOneDigitShortGetsOneCheckDigitOnEveryRoute)
{
    const char* second[] = {"690123456002", "9638508", "03600029146", "425262"};
    for (size_t k = 0; k < std::size(kNumbers); ++k) {
        const ShortNumber& n = kNumbers[k];
        SCOPED_TRACE(n.formats);
        open_label(n, true, 31.25f, true);
        if (HasFatalFailure())
            return;
        g_print_settings.label_quantity = 2;
        const std::string prefix = n.type == BC_UPCE ? "0" : "";
        const std::string first_read = n.read;
        const std::string second_read =
            prefix + second[k] + std::to_string(check_digit_for_type(n.type, second[k]));

        std::vector<std::tuple<std::string, QImage, std::string>> pictures;
        pictures.emplace_back("designer", designer_canvas(), first_read);
        pictures.emplace_back("preview", preview_page(), first_read);
        const std::string folder = path("serial" + std::to_string(n.type));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        messages.clear();
        run_image_window(window->findChild<QAction*>("打印到图片"), folder, "page");
        EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：2"});
        pictures.emplace_back("page image 1", loaded(folder + "/page_0.bmp"), first_read);
        pictures.emplace_back("page image 2", loaded(folder + "/page_1.bmp"), second_read);

        designer::selected_index() = 1;
        auto* popup = window->findChild<QMenu*>("复制");
        ASSERT_NE(popup, nullptr);
        const std::string batch = folder + "/batch";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(batch)));
        messages.clear();
        run_image_window(popup->findChild<QAction*>("复制_批量导出条码图片"), batch, "img");
        EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：2"});
        pictures.emplace_back("batch image 1", loaded(batch + "/img1.bmp"), first_read);
        pictures.emplace_back("batch image 2", loaded(batch + "/img2.bmp"), second_read);

        for (const auto& [route, picture, read] : pictures) {
            SCOPED_TRACE(route);
            ASSERT_FALSE(picture.isNull());
            const QImage framed = testing::with_margin(picture, 40);
            EXPECT_EQ(testing::decode(framed, n.formats).text, read);
            EXPECT_EQ(testing::zbar_read(framed), read);
        }
        EXPECT_EQ(g_objects[1].shape.barcode.data, n.stored);
    }
}

// Ticking "附加码" on a 12-digit EAN-13 in the property panel: the check digit comes
// before the add-on's digits, and the symbol reads with its add-on.
TEST_F(ShortEanData, TickingTheAddOnKeepsTheCheckDigitBeforeTheAddOnDigits)
{
    // Two pixels a module: the add-on fits on the label beside the symbol.
    open_label(kNumbers[0], true, 20.8333f);
    ASSERT_FALSE(HasFatalFailure());
    // The user clicks on the barcode: the panel shows it.
    ui::CanvasControl* canvas = window->canvas("主画板组件");
    const PointF at = g_page_view->label_to_canvas_px(PointF{2000, 1500});
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(int(at.x), int(at.y)));
    settle();
    ASSERT_EQ(designer::selected_index(), 1);
    auto* data = window->findChild<QLineEdit*>("条码数字编辑框");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), "690123456001");
    auto* addon = window->findChild<QCheckBox*>("条码附加码选择框");
    ASSERT_NE(addon, nullptr);
    ASSERT_TRUE(addon->isEnabled());
    addon->click();
    settle();
    EXPECT_TRUE(g_objects[1].shape.barcode.options.ean.addon_on);
    EXPECT_EQ(g_objects[1].shape.barcode.data, "690123456001500");
    EXPECT_EQ(data->text().toStdString(), "690123456001500");

    const QImage shown = testing::with_margin(designer_canvas(), 40);
    EXPECT_EQ(without_spaces(testing::decode(shown, "EAN-13", true).text), "690123456001500");
    const std::string file = path("addon.bmp");
    EXPECT_EQ(export_selected(file), "条码图片导出成功！");
    const QImage exported = testing::with_margin(loaded(file), 40);
    EXPECT_EQ(without_spaces(testing::decode(exported, "EAN-13", true).text), "690123456001500");
}

} // namespace
} // namespace kv
