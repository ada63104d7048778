/*
 * Runs real print jobs into PDF files and reads the result back, so that what counts is the paper
 * produced rather than the calls made. A typical test starts a job on the fixture's printer, draws
 * boxes through its canvas, ends or cancels the job, then measures the file with pdf_info,
 * render_pages and dark_box. Positions are given in hundredths of a millimetre and compared in
 * pixels of the rendered page. The plain tests at the end need no job: they check unit conversion,
 * resolution snapping and the answers for unknown printers.
 */
#include "platform/printing/printer.h"
#include "platform/gdi/gui_test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "platform/printing/queries.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/printing/testing/printer_queries.h"

namespace kv::printing {
namespace {

using testing::dark_box;
using testing::pdf_info;
using testing::render_pages;

// Registration happens while statics are initialised, so the environment is in place before the
// first test runs. The framework owns and deletes the object; the pointer is kept only to give the
// call a place at namespace scope.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kv::gdi::testing::GuiEnvironment);

// Pages are read back at 127 dpi: one pixel is 0.2 mm, 20 label units.
constexpr double kReadDpi = 127;
// Whole pixels, with the remainder dropped: 5080 units give 254, and 10 units give 0.
int px(int mm100) { return mm100 / 20; }

// Compares a found box with the expected one in label units, within tol pixels.
void expect_box(const QRect& got, int l, int t, int r, int b, int tol = 2) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on to
  // its next check.
  ASSERT_FALSE(got.isNull()) << "no mark found";
  EXPECT_NEAR(got.left(), px(l), tol);
  EXPECT_NEAR(got.top(), px(t), tol);
  // QRect's right() and bottom() name the last pixel inside the box, while r and b are edges. A
  // box from 2000 to 4000 covers pixels 100 to 199, so one is added before comparing with 200.
  EXPECT_NEAR(got.right() + 1, px(r), tol);
  EXPECT_NEAR(got.bottom() + 1, px(b), tol);
}

// Each test gets its own folder and printer, so no file or setting passes from one test to the
// next. Output is already selected when a test body begins, but no job is running.
class PdfJob : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    path_ = dir_.filePath("job.pdf").toStdString();
    // The resolution matters to the tests that count dots: at 300 dpi one dot is 25.4 / 300 mm,
    // about 8.47 label units.
    ASSERT_TRUE(printer_.select_pdf_output(path_, 300));
  }
  // The coordinates are in whatever drawing unit the printer has at that moment: hundredths of a
  // millimetre at first, dots once a test switches over.
  void black_box(int l, int t, int r, int b) {
    printer_.canvas().fill_rect(gdi::Rect{l, t, r, b}, gdi::Brush::solid(0));
  }
  // Files in the output folder other than the finished PDF.
  QStringList leftovers() const {
    // Hidden files are listed too, so a spool file whose name starts with a dot would also be
    // caught. Subfolders are not listed.
    QStringList all = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    all.removeAll("job.pdf");
    return all;
  }

  // Members are destroyed in reverse order, so the printer goes first and can still drop a running
  // job's files while the folder exists. Keep the folder declared ahead of it.
  QTemporaryDir dir_;
  std::string path_;
  Printer printer_;
};

// Each page carries a different mark, so pages that were lost, merged or swapped would show up as
// a box in the wrong place.
TEST_F(PdfJob, ThreePagesCarryTheirMarksAtTheirPositions) {
  JobSetup setup;
  setup.paper = PaperKind::a4;
  ASSERT_TRUE(printer_.start_job(setup)) << printer_.last_error();
  EXPECT_TRUE(printer_.printing());
  EXPECT_EQ(printer_.device_name(), "PDF");
  EXPECT_EQ(printer_.dpi_x(), 300);
  // A4 is 210 x 297 mm: 210 / 25.4 * 300 is 2480.3 dots and 297 / 25.4 * 300 is 3507.9, hence the
  // slack of one.
  EXPECT_NEAR(printer_.page_width_pixels(), 2480, 1);
  EXPECT_NEAR(printer_.page_height_pixels(), 3508, 1);

  black_box(2000, 3000, 4000, 5000);  // page 1: 20..40 mm across, 30..50 mm down
  ASSERT_TRUE(printer_.new_page());
  black_box(10000, 20000, 10500, 26000);  // page 2: a bar and a text line
  gdi::Font f;
  f.face = "Arial";
  f.height = -500;  // 5 mm
  printer_.canvas().set_font(f);
  printer_.canvas().text_out(3000, 10000, "KORVELL");
  ASSERT_TRUE(printer_.new_page());
  // The switch is made in the middle of a job and must affect only what is drawn afterwards; the
  // boxes of the first two pages are still expected at their metric places.
  printer_.set_drawing_unit(DrawingUnit::device_dots);  // page 3: in dots at 300 dpi
  black_box(600, 1200, 900, 1500);  // 50.8..76.2 mm across, 101.6..127 mm down
  ASSERT_TRUE(printer_.end_job()) << printer_.last_error();
  EXPECT_FALSE(printer_.printing());
  EXPECT_EQ(printer_.page_count(), 3);

  const auto info = pdf_info(path_);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->pages, 3);
  for (const QSizeF& s : info->sizes) {
    // PDF sizes are in points of 1/72 inch: 210 / 25.4 * 72 is 595.28.
    EXPECT_NEAR(s.width(), 595.28, 0.5);
    EXPECT_NEAR(s.height(), 841.89, 0.5);
  }
  const auto pages = render_pages(path_, kReadDpi);
  ASSERT_EQ(pages.size(), 3u);
  expect_box(dark_box(pages[0]), 2000, 3000, 4000, 5000);
  // This page holds two marks, so each is sought in its own area. The bar lies at pixels 500 to
  // 525 across, and the area starts at 450, to the right of the text. The area is taller than the
  // page, which is fine because dark_box clips it.
  expect_box(dark_box(pages[1], 128, QRect(px(9000), 0, 400, 2000)), 10000, 20000, 10500, 26000);
  // The text starts at its cell's top-left and stays inside a 5 mm line.
  const QRect text = dark_box(pages[1], 128, QRect(0, px(9000), px(8000), px(3000)));
  ASSERT_FALSE(text.isNull());
  // A glyph's ink need not begin exactly at its cell's edge, so the left side gets a wider
  // tolerance than the boxes do.
  EXPECT_NEAR(text.left(), px(3000), 4);
  EXPECT_GE(text.top(), px(10000) - 1);
  EXPECT_LE(text.bottom(), px(10500) + 1);
  // Ink wider than 75 pixels, or 15 mm, shows that a whole word was printed and not just a letter
  // or a speck.
  EXPECT_GT(text.width(), px(1500));
  expect_box(dark_box(pages[2]), 5080, 10160, 7620, 12700);
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
}

// One printer and one path serve all the cases, so each finished job also has to replace the PDF
// of the case before it.
TEST_F(PdfJob, PaperSizeAndOrientation) {
  struct Case {
    const char* what;
    PaperKind paper;
    int w, h;  // 0.1 mm, custom only
    bool landscape;
    double want_w, want_h;  // points
  };
  // Landscape swaps the sides of custom paper as well: 60 x 100 mm comes out 100 mm wide, and 100
  // / 25.4 * 72 is 283.46 points. The last case is a strip 1.2 m wide and only 30 mm high.
  const Case cases[] = {
      {"A3", PaperKind::a3, 0, 0, false, 841.89, 1190.55},
      {"A5", PaperKind::a5, 0, 0, false, 419.53, 595.28},
      {"A5 landscape", PaperKind::a5, 0, 0, true, 595.28, 419.53},
      {"custom 80x50 mm", PaperKind::custom, 800, 500, false, 226.77, 141.73},
      {"custom 60x100 mm landscape", PaperKind::custom, 600, 1000, true, 283.46, 170.08},
      {"custom 1200x30 mm", PaperKind::custom, 12000, 300, false, 3401.57, 85.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobSetup s;
    s.paper = c.paper;
    s.width_mm10 = c.w;
    s.height_mm10 = c.h;
    s.landscape = c.landscape;
    ASSERT_TRUE(printer_.start_job(s)) << printer_.last_error();
    // The box ends 15 mm down, so it fits even the 30 mm strip. It is twice as wide as high, so a
    // page whose content was turned would not match.
    black_box(1000, 1000, 2000, 1500);
    ASSERT_TRUE(printer_.end_job());
    const auto info = pdf_info(path_);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pages, 1);
    EXPECT_NEAR(info->sizes.at(0).width(), c.want_w, 0.5);
    EXPECT_NEAR(info->sizes.at(0).height(), c.want_h, 0.5);
    // Marks are placed from the top-left corner of the paper as it lies.
    const auto pages = render_pages(path_, kReadDpi);
    ASSERT_EQ(pages.size(), 1u);
    expect_box(dark_box(pages[0]), 1000, 1000, 2000, 1500);
  }
}

// A new page is only committed once something follows it. In "dnnd" the second n makes the first
// new page a real, empty sheet, giving three pages, while the n that ends "dn" is followed by
// nothing and adds none.
TEST_F(PdfJob, PageRules) {
  struct Case {
    const char* what;
    const char* script;  // d: draw, n: new page
    std::vector<bool> drawn;  // per page of the output
  };
  const Case cases[] = {
      {"nothing drawn: one empty sheet", "", {false}},
      {"new page after the last drawing adds no blank sheet", "dn", {true}},
      {"two new pages leave an empty sheet between", "dnnd", {true, false, true}},
      {"a new page before any drawing", "nd", {false, true}},
      {"drawing after new pages", "dndnd", {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(printer_.start_job(JobSetup{}));
    for (const char* s = c.script; *s; ++s) {
      if (*s == 'd') black_box(5000, 5000, 6000, 6000);
      if (*s == 'n') {
        ASSERT_TRUE(printer_.new_page());
      }
    }
    ASSERT_TRUE(printer_.end_job());
    const auto pages = render_pages(path_, kReadDpi);
    // The counts must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(pages.size(), c.drawn.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      const QRect box = dark_box(pages[i]);
      if (c.drawn[i]) {
        expect_box(box, 5000, 5000, 6000, 6000);
      } else {
        EXPECT_TRUE(box.isNull()) << "page " << i + 1 << " should be empty";
      }
    }
  }
}

TEST_F(PdfJob, CancelLeavesNoFileAndNothingPrinted) {
  ASSERT_TRUE(printer_.start_job(JobSetup{}));
  black_box(0, 0, 1000, 1000);
  // The cancel comes on the second page, so a page that is already complete has to be dropped
  // along with the open one.
  printer_.new_page();
  black_box(0, 0, 1000, 1000);
  printer_.cancel_job();
  EXPECT_FALSE(printer_.printing());
  EXPECT_TRUE(printer_.cancelled());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
  // Calls after the drop fail cleanly.
  EXPECT_FALSE(printer_.new_page());
  EXPECT_FALSE(printer_.end_job());
  // There is no result to check here: the canvas must simply accept drawing when no page is open.
  black_box(0, 0, 1000, 1000);
  // The next job starts afresh.
  ASSERT_TRUE(printer_.start_job(JobSetup{}));
  // The cancelled mark belongs to the last job, and a successful start clears it.
  EXPECT_FALSE(printer_.cancelled());
  ASSERT_TRUE(printer_.end_job());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(path_)));
}

// A PDF named up to the file system's limit is written, its spool file beside it within
// the limit too, and nothing is left behind.
TEST_F(PdfJob, NamesUpToTheFileSystemsLimitAreWritten) {
  // The names are 248 and 255 bytes long, and 255 is the usual limit for one name on Linux. The
  // shorter leaves seven bytes for anything added to form a spool name, the longer leaves none.
  for (const std::string& name : {std::string(244, 'a') + ".pdf", std::string(251, 'b') + ".pdf"}) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    ASSERT_TRUE(printer_.select_pdf_output(path, 300));
    ASSERT_TRUE(printer_.start_job(JobSetup{})) << printer_.last_error();
    black_box(0, 0, 1000, 1000);
    ASSERT_TRUE(printer_.end_job()) << printer_.last_error();
    const auto info = pdf_info(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 1);
    // The whole listing is compared because leftovers() sets aside only job.pdf.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QString::fromStdString(name)});
    // The next round expects its own file to be alone in the folder, so this one has to go first.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  }
}

// The finished job has one page and the cancelled one reaches two, so the page count tells whether
// the earlier file survived or was overwritten.
TEST_F(PdfJob, CancelKeepsAnEarlierFile) {
  ASSERT_TRUE(printer_.start_job(JobSetup{}));
  black_box(0, 0, 1000, 1000);
  ASSERT_TRUE(printer_.end_job());
  const auto before = pdf_info(path_);
  ASSERT_TRUE(before);
  ASSERT_TRUE(printer_.start_job(JobSetup{}));
  printer_.new_page();
  black_box(0, 0, 1000, 1000);
  printer_.cancel_job();
  const auto after = pdf_info(path_);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->pages, 1);
}

TEST_F(PdfJob, WrongCallsFailWithoutHarm) {
  // Outside a job: no page, no end, drawing does nothing, measuring works.
  EXPECT_FALSE(printer_.new_page());
  EXPECT_FALSE(printer_.end_job());
  printer_.cancel_job();
  // With no job running there was nothing to cancel, so the mark stays unset.
  EXPECT_FALSE(printer_.cancelled());
  black_box(0, 0, 1000, 1000);
  printer_.canvas().text_out(0, 0, "x");
  printer_.canvas().line(0, 0, 100, 100);
  EXPECT_GT(printer_.canvas().text_extent("WWW").cx, 0);
  EXPECT_EQ(printer_.page_width_pixels(), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));

  // Invalid paper.
  for (auto [w, h] : {std::pair{0, 100}, {100, -5}, {5, 100}, {100, 60000}}) {
    // Sizes are in 0.1 mm. The four pairs are a zero side, a negative side, a width of 0.5 mm and
    // a height of 6 m; each must be refused before a job begins.
    JobSetup s;
    s.paper = PaperKind::custom;
    s.width_mm10 = w;
    s.height_mm10 = h;
    EXPECT_FALSE(printer_.start_job(s)) << w << "x" << h;
    EXPECT_FALSE(printer_.printing());
  }

  // A second start while a job runs is refused and the first job goes on.
  ASSERT_TRUE(printer_.start_job(JobSetup{}));
  black_box(1000, 1000, 2000, 2000);
  JobSetup other;
  other.paper = PaperKind::a3;
  EXPECT_FALSE(printer_.start_job(other));
  // The output may not be changed under a running job, neither to another file nor to a printer.
  EXPECT_FALSE(printer_.select_pdf_output(dir_.filePath("other.pdf").toStdString()));
  EXPECT_FALSE(printer_.select_printer(""));
  EXPECT_TRUE(printer_.printing());
  ASSERT_TRUE(printer_.end_job());
  const auto info = pdf_info(path_);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pages, 1);
  // The width is that of A4, so the refused request for A3 left the first job's paper alone.
  EXPECT_NEAR(info->sizes.at(0).width(), 595.28, 0.5);

  // An output folder that does not exist.
  ASSERT_TRUE(printer_.select_pdf_output(dir_.filePath("missing/x.pdf").toStdString()));
  EXPECT_FALSE(printer_.start_job(JobSetup{}));
  EXPECT_FALSE(printer_.printing());
  EXPECT_FALSE(printer_.last_error().empty());

  // Selections that cannot be.
  EXPECT_FALSE(printer_.select_pdf_output(""));
  EXPECT_FALSE(printer_.select_pdf_output(path_, 10));
  EXPECT_FALSE(printer_.select_printer("no such printer anywhere"));
  EXPECT_FALSE(printer_.set_copy_count(0));
  EXPECT_TRUE(printer_.set_copy_count(3));
  EXPECT_EQ(printer_.copy_count(), 3);
}

// The inner block ends the printer's life in the middle of a job, which must count as a cancel and
// not as an end. The fixture's own printer has the same path selected but stays idle.
TEST_F(PdfJob, DestroyedWhileRunningDropsTheJob) {
  {
    Printer p;
    ASSERT_TRUE(p.select_pdf_output(path_));
    ASSERT_TRUE(p.start_job(JobSetup{}));
    p.canvas().fill_rect(gdi::Rect{0, 0, 100, 100}, gdi::Brush::solid(0));
  }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
  EXPECT_TRUE(leftovers().isEmpty());
}

// At 600 dpi a dot is about 4.23 hundredths of a millimetre. Rounding dots to that finer unit
// shifts them by at most 0.12 dot, so they come back unchanged: 7 dots give 30 units, and 30 units
// give 7.09, rounded to 7. In the other direction half a dot, about 2.1 units, can be lost, and
// the tolerance adds one for the second rounding.
TEST(Units, HundredthsOfAMillimetreAndDots) {
  Printer p;
  ASSERT_TRUE(p.select_pdf_output("/tmp/unused.pdf", 600));
  EXPECT_EQ(p.drawing_unit(), DrawingUnit::mm100);
  struct Case { int value, mode, want; };
  // Modes 1 and 2 turn hundredths of a millimetre into dots, 3 and 4 do the reverse, and an
  // unknown mode such as 9 returns the value as it came. Results round to the nearest: 3 * 600 /
  // 2540 is 0.71 and gives 1. For 2000000000 the product no longer fits 32 bits, yet the result
  // must be exact.
  const Case cases[] = {
      {2540, 1, 600},     {2540, 2, 600},       {600, 3, 2540},        {600, 4, 2540},
      {1, 1, 0},          {3, 1, 1},            {-2540, 1, -600},      {1, 3, 4},
      {32767, 1, 7740},   {32768, 1, 7740},     {100000, 1, 23622},    {40000, 2, 9449},
      {2000000000, 1, 472440945}, {500000, 3, 2116667}, {7, 9, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(p.convert_units(c.value, c.mode), c.want) << c.value << " mode " << c.mode;

  // Dots survive the trip through hundredths of a millimetre exactly.
  for (int dots : {0, 1, 7, 599, 600, 32767, 32768, 65535, 1000003})
    EXPECT_EQ(p.convert_units(p.convert_units(dots, 3), 1), dots) << dots;
  // The other way a length moves by at most half a dot.
  for (int mm100 : {1, 50, 2540, 32767, 40000, 123457})
    EXPECT_NEAR(p.convert_units(p.convert_units(mm100, 1), 3), mm100, 2540.0 / 600 / 2 + 1) << mm100;

  // Once the drawing unit is the dot, values need no conversion and all four modes hand them back
  // unchanged.
  p.set_drawing_unit(DrawingUnit::device_dots);
  for (int v : {0, 1, 32768, -5, 2000000000})
    for (int mode : {1, 2, 3, 4}) EXPECT_EQ(p.convert_units(v, mode), v);

  // Code 0 selects dots; 2 and the unknown 7 both give hundredths of a millimetre.
  EXPECT_EQ(drawing_unit_from_code(0), DrawingUnit::device_dots);
  EXPECT_EQ(drawing_unit_from_code(2), DrawingUnit::mm100);
  EXPECT_EQ(drawing_unit_from_code(7), DrawingUnit::mm100);
}

TEST(Queries, SnapPrinterResolution) {
  struct Case { int in, want; };
  // The inputs sit on both sides of each kind of band edge: 191 and 209 still snap to 200, 190 and
  // 210 do not. The value -1, which printer_print_quality returns on failure, gives 0.
  const Case cases[] = {
      {203, 203}, {202, 200}, {204, 200}, {190, 0},   {210, 0},   {191, 200},  {209, 200},
      {146, 150}, {154, 150}, {145, 0},   {155, 0},   {150, 150}, {116, 120},  {124, 120},
      {115, 0},   {125, 0},   {1200, 1200}, {1209, 1200}, {1210, 0}, {-4, 0}, {-1, 0},
      {300, 300}, {599, 600}, {720, 720}, {1444, 1440}, {1445, 0}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(snap_printer_resolution(c.in), c.want) << c.in;
}

TEST(Queries, UnknownPrintersGiveFailureResults) {
  // An empty name and an unknown one are tried separately because the query turns the empty one
  // away before asking the print system.
  EXPECT_EQ(printer_print_quality(""), -1);
  EXPECT_EQ(printer_print_quality("no such printer anywhere"), -1);
  EXPECT_FALSE(printer_exists(""));
  EXPECT_FALSE(printer_exists("no such printer anywhere"));
  EXPECT_TRUE(testing::printer_paper_sizes("no such printer anywhere").empty());
}

}  // namespace
}  // namespace kv::printing
