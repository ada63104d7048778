// The picture export commands reached from the running window's menus.

#include "app/main_window.h"

#include "app/commands.h"
#include "app/globals.h"
#include "app/program.h"
#include "designer/designer_state.h"
#include "render/env.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/image/image.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

// Starts the real main window for each test, with the message and file dialogs replaced by hooks
// that record what was asked and answer at once.
class ExportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_app_globals();
        reset_document_globals();
        // A fixed resolution keeps the expected pixel sizes the same on every machine.
        gdi::set_screen_dpi(96);
        // Installed before start-up, so messages shown while the program starts are recorded too.
        // A test clears the list before it compares.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            return ui::ANSWER_OK;
        });
        initialise_globals();
        load_startup_settings();
        window = open_main_window();
        window->resize(1200, 800);
        settle();
    }
    void TearDown() override
    {
        // Keeps the label from counting as changed when the window closes.
        g_modified = false;
        ui::set_file_dialog_hook({});
        if (window)
            window->close();
        settle();
        // The QPointer is null if closing already destroyed the window, and deleting null does
        // nothing.
        delete window.data();
        finalise_program();
        ui::set_message_hook({});
        reset_document_globals();
        reset_app_globals();
    }
    // Everything the last action queued has been delivered (a timer with a delay is
    // waited for by the state it brings).
    void settle() { ASSERT_TRUE(ui::testing::deliver_queued_events()) << "events still being queued after 10 s"; }
    // Accepts every later file dialog with this path and records the request. The hook stays in
    // place until the next call or TearDown replaces it.
    void answer_dialog_with(const std::string& path)
    {
        ui::set_file_dialog_hook([this, path](const ui::FileDialogRequest& r) {
            dialogs.push_back(r);
            ui::FileDialogResult out;
            out.accepted = true;
            out.path = path;
            return out;
        });
    }
    QPointer<MainWindow> window;
    std::vector<std::string> messages;
    std::vector<ui::FileDialogRequest> dialogs;
};

// Triggers each menu entry twice, first with nothing selected and then with the barcode selected.
// The results are checked right after trigger(), so the export has to finish within that call.
TEST_F(ExportCommandsTest, BothMenuEntriesExportTheSelectedBarcode)
{
    LabelObject o;
    o.name = "◎二维条码1";
    o.shape.kind = OBJ_2D_BARCODE;
    // The corners lie 2000 label units apart in both directions, which is the 2000 in the width
    // check below.
    o.shape.corners = {PointF{500, 500}, PointF{2500, 2500}};
    auto& b = o.shape.barcode_2d;
    b.type = 51;
    b.data = "menu export";
    b.fore_colour = 0;
    b.back_colour = 0xFFFFFF;
    b.module_size = 31.25f;
    b.qr = {1, 0, true, -1, 0, 0};
    g_objects.push_back(o);
    const float zoom = g_zoom;

    QTemporaryDir dir;
    // The tools menu and the canvas pop-up "复制".
    QList<QAction*> entries = window->findChildren<QAction*>(QStringLiteral("导出选中条码图片"));
    entries += window->findChildren<QAction*>(QStringLiteral("复制_导出选中条码图片"));
    // Without this check, a renamed action would shorten the loop and the test would still pass.
    ASSERT_EQ(entries.size(), 2);
    int n = 0;
    for (QAction* entry : entries) {
        SCOPED_TRACE(n);
        messages.clear();
        dialogs.clear();
        // Index 0 means no selection. The dialog hook is set all the same, so a dialog opened by
        // mistake shows up in the list instead of blocking the test.
        designer::selected_index() = 0;
        answer_dialog_with(dir.filePath(QString("none%1.bmp").arg(n)).toStdString());
        entry->trigger();
        EXPECT_EQ(messages, std::vector<std::string>{"请选择要导出的条码！"});
        EXPECT_TRUE(dialogs.empty());

        designer::selected_index() = 1;
        messages.clear();
        // The counter moves on here, giving menu0.bmp and then menu1.bmp, so the second entry
        // cannot pass on the file the first one wrote.
        const QString file = dir.filePath(QString("menu%1.bmp").arg(n++));
        answer_dialog_with(file.toStdString());
        entry->trigger();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].object_name, "图片导出对话框");
        EXPECT_TRUE(dialogs[0].file_name.empty());
        EXPECT_EQ(messages, std::vector<std::string>{"条码图片导出成功！"});
        const image::Loaded img = image::load_file(file.toStdString());
        ASSERT_TRUE(img.ok()) << img.message;
        // The symbol at 100 % inside its quiet zone of four modules.
        EXPECT_EQ(img.image.width(), img.image.height());
        EXPECT_GE(img.image.width(), gdi::label_to_pixels_x(2000) + 4);
        // Exporting must leave the label unchanged and put back the zoom.
        EXPECT_FALSE(g_modified);
        EXPECT_EQ(g_zoom, zoom);
    }
}

} // namespace
} // namespace kv
