// A print server that stops in the middle of a job: the run says which printer and
// why, in the user's words. Its own program: the server cannot come back within it
// (the client reads CUPS_SERVER once).

#include "print/print_driver.h"
#include "app/print_driver_link.h"

#include "document/globals.h"
#include "platform/printing/printer.h"
#include "platform/printing/queries.h"
#include "platform/printing/testing/private_cups.h"
#include "platform/ui/messages.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/printer/printer_renderer.h"
#include "print/printer/printer_surface.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kv {
namespace {

// Made in SetUp and freed in TearDown. It is global because the test's label_drawn hook has to
// reach the server to stop it.
printing::testing::PrivateCups* g_cups = nullptr;
// Kept for the test to assert, so that a server that did not start fails there with its own error
// text.
bool g_cups_ok = false;

// Brings up a private print server with one default queue, then the Qt application, once for the
// whole program.
class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmp[] = "/tmp/kv_server_loss_XXXXXX";
        // mkdtemp writes the final name into tmp itself. TMPDIR is set before the server object is
        // made, so that it already sees the new directory.
        if (::mkdtemp(tmp) != nullptr) {
            tmp_ = tmp;
            ::setenv("TMPDIR", tmp, 1);
        }
        g_cups = new printing::testing::PrivateCups;
        g_cups_ok = g_cups->start() && g_cups->add_queue("kvlabel", 203) && g_cups->set_default("kvlabel");
        // QApplication keeps references to argc and argv, so they must outlive this function.
        static int argc = 1;
        static char name[] = "korvell-test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        // Taken down in reverse order, with the directory removed last, when the server no longer
        // runs in it.
        delete app_;
        delete g_cups;
        g_cups = nullptr;
        if (!tmp_.empty())
            std::filesystem::remove_all(tmp_);
    }

private:
    QApplication* app_ = nullptr;
    std::string tmp_;
};
// Registered during static initialisation; the test framework owns the object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

// Three labels go to a grid of two by two. Drawing the first one stops the server, so the job is
// already under way when it fails.
TEST(PrintServerLoss, AServerThatStopsMidJobNamesTheDefaultQueueAndSaysWhy)
{
    ASSERT_TRUE(g_cups_ok) << g_cups->error();
    reset_document_globals();
    g_page_setup.width = 40;
    g_page_setup.height = 30;
    PrintSettings& ps = g_print_settings;
    ps.paper_width = 100;
    ps.paper_height = 80;
    ps.columns = 2;
    ps.rows = 2;
    ps.label_quantity = 3;
    ps.quantity.copies = 1;
    LabelObject box;
    box.name = "box";
    box.shape.kind = OBJ_RECTANGLE;
    box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
    box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
    g_objects.push_back(box);

    printing::Printer printer;
    ASSERT_TRUE(printer.select_printer(""));  // the default queue
    PrinterComponentSurface surface(printer);
    g_printer_frames.printer = &surface;
    g_print_driver.job = &printer;
    install_print_driver_links();
    print_entry_services().installed_printer_count = []() { return 1; };
    std::vector<std::string> errors;
    print_driver_services() = PrintDriverServices();
    PrintDriverStandIns& d = print_driver_stand_ins();
    d = PrintDriverStandIns();
    d.open_progress = []() {};
    d.close_progress = []() {};
    d.show_error = [&](const std::string& text) { errors.push_back(text); };
    // Called for later labels too, hence the check that stops the server once.
    d.label_drawn = [](int32_t, int32_t) {
        if (g_cups->running())
            g_cups->stop();
    };
    // Both message routes write to the same list, so the comparison below also proves that the
    // failure is said exactly once.
    ui::set_message_hook([&](const ui::MessageRequest& r) {
        errors.push_back(r.text);
        return int(ui::ANSWER_OK);
    });

    start_print_or_preview(1, 0);

    ui::set_message_hook({});
    EXPECT_FALSE(g_cups->running());
    EXPECT_EQ(errors, std::vector<std::string>{"打印机“kvlabel”无法打印：打印服务没有响应，打印任务未能送出"});
    EXPECT_FALSE(g_print_driver.last_job_printed);
    print_driver_services() = PrintDriverServices();
    print_driver_stand_ins() = PrintDriverStandIns();
    print_entry_services() = PrintEntryServices();
    g_printer_frames.printer = nullptr;
    g_print_driver.job = nullptr;
    reset_document_globals();
}

} // namespace
} // namespace kv
