// Jobs through a real CUPS server: a private cupsd started for this program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "platform/printing/printer.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/printing/queries.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/printing/testing/printer_queries.h"
#include "platform/printing/testing/private_cups.h"

namespace kv::printing {
namespace {

using testing::PrivateCups;

PrivateCups* g_cups = nullptr;
bool g_cups_ok = false;
std::string g_cups_error;

// The server comes first: the CUPS client reads CUPS_SERVER once, and Qt's
// print support asks it as soon as the application exists.
class CupsEnvironment : public kv::gdi::testing::GuiEnvironment {
 protected:
  void before_application() override {
    // A temporary folder of this program's own: the spool-file checks must not see
    // the jobs of tests running beside it.
    char tmp[] = "/tmp/kv_cups_test_XXXXXX";
    if (::mkdtemp(tmp) != nullptr) {
      tmp_dir_ = tmp;
      ::setenv("TMPDIR", tmp, 1);
    }
    g_cups = new PrivateCups;
    g_cups_ok = g_cups->start() && g_cups->add_queue("kvlabel", 203) &&
                g_cups->add_queue("kvoffice", 600) && g_cups->set_default("kvlabel");
    if (!g_cups_ok) g_cups_error = g_cups->error();
  }
  void after_exit() override {
    delete g_cups;  // stops cupsd
    g_cups = nullptr;
    if (!tmp_dir_.empty()) std::filesystem::remove_all(tmp_dir_);
  }

 private:
  std::string tmp_dir_;
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CupsEnvironment);

class Cups : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_cups_ok) << "the private CUPS server did not start (the cups package must be "
                              "installed):\n"
                           << g_cups_error;
  }
  void black_box(Printer& p, int l, int t, int r, int b) {
    p.canvas().fill_rect(gdi::Rect{l, t, r, b}, gdi::Brush::solid(0));
  }
};

TEST_F(Cups, QueriesSeeTheQueues) {
  const auto names = testing::printer_names();
  EXPECT_NE(std::find(names.begin(), names.end(), "kvlabel"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "kvoffice"), names.end());
  EXPECT_EQ(installed_printer_count(), 2);
  EXPECT_EQ(default_printer_name(), "kvlabel");
  EXPECT_TRUE(printer_exists("kvoffice"));
  EXPECT_FALSE(printer_exists("kvnone"));
  EXPECT_EQ(printer_print_quality("kvlabel"), 203);
  EXPECT_EQ(printer_print_quality("kvoffice"), 600);
  EXPECT_EQ(printer_print_quality("kvnone"), -1);
  EXPECT_EQ(snap_printer_resolution(printer_print_quality(default_printer_name())), 203);

  const auto sizes = testing::printer_paper_sizes("kvoffice");
  bool a4 = false;
  for (const testing::PaperSize& s : sizes)
    if (s.width_mm10 == 2100 && s.height_mm10 == 2970) a4 = true;
  EXPECT_TRUE(a4) << sizes.size() << " sizes";
}

TEST_F(Cups, TheServerWritesItsQueueListInItsOwnFolder) {
  // Every file the server writes stays in its temporary folder, the printcap list too.
  const QString printcap = QDir(QString::fromStdString(g_cups->folder())).filePath("printcap");
  EXPECT_TRUE(QFile::exists(printcap));
  const std::string log = g_cups->log_tail();
  EXPECT_NE(log.find("Generating printcap " + printcap.toStdString()), std::string::npos) << log;
  EXPECT_EQ(log.find("/run/cups"), std::string::npos) << log;
  EXPECT_EQ(log.find("/etc/cups"), std::string::npos) << log;
}

TEST_F(Cups, DefaultPrinterAndItsResolution) {
  Printer p;
  EXPECT_EQ(p.device_name(), "kvlabel");
  EXPECT_EQ(p.dpi_x(), 203);
  EXPECT_EQ(p.print_quality(), 203);
  p.set_drawing_unit(DrawingUnit::mm100);
  EXPECT_EQ(p.convert_units(2540, 1), 203);
  ASSERT_TRUE(p.select_printer("kvoffice"));
  EXPECT_EQ(p.device_name(), "kvoffice");
  EXPECT_EQ(p.dpi_x(), 600);
  EXPECT_FALSE(p.select_printer("kvnone"));
  EXPECT_EQ(p.device_name(), "kvoffice");
}

TEST_F(Cups, TwoPageJobReachesTheDevice) {
  Printer p;
  ASSERT_TRUE(p.select_printer("kvoffice"));
  JobSetup s;
  s.paper = PaperKind::a4;
  ASSERT_TRUE(p.start_job(s)) << p.last_error();
  EXPECT_EQ(p.device_name(), "kvoffice");
  // A4 at 600 dpi; the PDF writer keeps the page in whole points.
  EXPECT_NEAR(p.page_width_pixels(), 4961, 4);
  black_box(p, 2000, 3000, 4000, 5000);
  ASSERT_TRUE(p.new_page());
  black_box(p, 10000, 10000, 12000, 11000);
  ASSERT_TRUE(p.end_job()) << p.last_error();

  ASSERT_TRUE(g_cups->wait_until_printed("kvoffice")) << g_cups->error();
  const std::string out = g_cups->output_path("kvoffice");
  const auto info = testing::pdf_info(out);
  ASSERT_TRUE(info) << "the device file is not a readable PDF";
  EXPECT_EQ(info->pages, 2);
  const auto pages = testing::render_pages(out, 127);
  ASSERT_EQ(pages.size(), 2u);
  const QRect box = testing::dark_box(pages[0]);
  EXPECT_NEAR(box.left(), 100, 3);
  EXPECT_NEAR(box.top(), 150, 3);
  EXPECT_NEAR(box.right() + 1, 200, 3);
  EXPECT_NEAR(box.bottom() + 1, 250, 3);
  EXPECT_NEAR(testing::dark_box(pages[1]).left(), 500, 3);
  QFile::remove(QString::fromStdString(out));
}

TEST_F(Cups, CancelledJobNeverReachesTheQueue) {
  Printer p;
  ASSERT_TRUE(p.select_printer("kvlabel"));
  JobSetup s;
  s.paper = PaperKind::custom;
  s.width_mm10 = 1000;
  s.height_mm10 = 600;
  const int given = g_cups->jobs_given("kvlabel");
  ASSERT_GE(given, 0) << g_cups->error();
  ASSERT_TRUE(p.start_job(s)) << p.last_error();
  black_box(p, 0, 0, 1000, 1000);
  p.cancel_job();
  EXPECT_TRUE(p.cancelled());
  // The server was never given the job, so nothing can reach the queue's file later.
  EXPECT_EQ(g_cups->jobs_given("kvlabel"), given);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(g_cups->output_path("kvlabel"))));

  // The same printer prints the next job, on its custom paper.
  ASSERT_TRUE(p.start_job(s)) << p.last_error();
  black_box(p, 0, 0, 1000, 1000);
  ASSERT_TRUE(p.end_job()) << p.last_error();
  ASSERT_TRUE(g_cups->wait_until_printed("kvlabel")) << g_cups->error();
  EXPECT_EQ(g_cups->jobs_given("kvlabel"), given + 1) << "only the ended job reached the server";
  const auto info = testing::pdf_info(g_cups->output_path("kvlabel"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pages, 1);
  ASSERT_EQ(info->sizes.size(), 1u);
  EXPECT_NEAR(info->sizes[0].width(), 283.46, 1.0);  // 100 mm
  EXPECT_NEAR(info->sizes[0].height(), 170.08, 1.0);  // 60 mm
  QFile::remove(QString::fromStdString(g_cups->output_path("kvlabel")));
}

TEST_F(Cups, VanishedPrinterRefusesTheJob) {
  ASSERT_TRUE(g_cups->add_queue("kvgone", 300));
  Printer p;
  ASSERT_TRUE(p.select_printer("kvgone"));
  ASSERT_TRUE(g_cups->remove_queue("kvgone")) << g_cups->error();
  EXPECT_FALSE(p.start_job(JobSetup{}));
  EXPECT_FALSE(p.printing());
  EXPECT_FALSE(p.last_error().empty());
}

TEST_F(Cups, RefusedJobIsReportedAndLeavesNoSpoolFile) {
  ASSERT_TRUE(g_cups->add_queue("kvclosed", 300));
  ASSERT_TRUE(g_cups->reject_jobs("kvclosed")) << g_cups->error();
  Printer p;
  ASSERT_TRUE(p.select_printer("kvclosed"));
  ASSERT_TRUE(p.start_job(JobSetup{})) << p.last_error();
  black_box(p, 0, 0, 1000, 1000);
  EXPECT_FALSE(p.end_job());
  EXPECT_FALSE(p.printing());
  EXPECT_NE(p.last_error().find("refused"), std::string::npos) << p.last_error();
  EXPECT_TRUE(QDir::temp().entryList({"korvell-job-*"}, QDir::Files).isEmpty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(g_cups->output_path("kvclosed"))));
  // The printer stays usable.
  ASSERT_TRUE(p.select_printer("kvoffice"));
  ASSERT_TRUE(p.start_job(JobSetup{}));
  p.cancel_job();
  EXPECT_TRUE(g_cups->remove_queue("kvclosed"));
}

TEST_F(Cups, LandscapeAndCopiesReachTheQueue) {
  Printer p;
  ASSERT_TRUE(p.select_printer("kvoffice"));
  ASSERT_TRUE(p.set_copy_count(2));
  JobSetup s;
  s.paper = PaperKind::a5;
  s.landscape = true;
  ASSERT_TRUE(p.start_job(s)) << p.last_error();
  EXPECT_GT(p.page_width_pixels(), p.page_height_pixels());
  black_box(p, 2000, 3000, 4000, 5000);
  ASSERT_TRUE(p.end_job()) << p.last_error();
  EXPECT_EQ(p.copy_count(), 2);

  ASSERT_TRUE(g_cups->wait_until_printed("kvoffice")) << g_cups->error();
  const std::string out = g_cups->output_path("kvoffice");
  QFile f(QString::fromStdString(out));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The queue's PDF pass notes the copies it leaves to the device.
  EXPECT_TRUE(f.read(4096).contains("NumCopies : 2"));
  f.close();
  const auto pages = testing::render_pages(out, 127);
  ASSERT_EQ(pages.size(), 1u);
  // A5 in landscape is 1050 x 741 pixels here; the queue may turn it onto
  // portrait media, either way round. The mark is the landscape page's
  // (100, 150)-(200, 250) wherever the turn puts it.
  const QImage& page = pages[0];
  const QRect b = testing::dark_box(page);
  ASSERT_FALSE(b.isNull());
  QRect want;
  if (page.width() > page.height())
    want = QRect(100, 150, 100, 100);
  else if (b.top() > page.height() / 2)
    want = QRect(150, page.height() - 200, 100, 100);  // turned counter-clockwise
  else
    want = QRect(page.width() - 250, 100, 100, 100);  // turned clockwise
  EXPECT_NEAR(b.left(), want.left(), 3);
  EXPECT_NEAR(b.top(), want.top(), 3);
  EXPECT_NEAR(b.width(), want.width(), 3);
  EXPECT_NEAR(b.height(), want.height(), 3);
  EXPECT_NEAR(std::max(page.width(), page.height()), 1050, 3);
  EXPECT_NEAR(std::min(page.width(), page.height()), 741, 3);
  QFile::remove(QString::fromStdString(out));
}

}  // namespace
}  // namespace kv::printing
