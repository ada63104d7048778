// The print driver end to end: the print entry prepares a run, the driver walks the
// slots onto a real printer component writing PDF, and the file is read back.

#include "platform/text/shell_services.h"
#include "print/print_driver.h"
#include "app/print_driver_link.h"
#include "platform/text/testing/traditional_ui.h"

#include "data/counting.h"
#include "data/fetch.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/printing/printer.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/text/traditional.h"
#include "platform/ui/messages.h"
#include "platform/ui/test_watch.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/input_print_window.h"
#include "print/print_preview_window.h"
#include "print/print_progress_window.h"
#include "platform/gdi/canvas.h"
#include "print/print_windows.h"
#include "print/printer/printer_renderer.h"
#include "print/printer/printer_surface.h"
#include "print/run_data.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <QWheelEvent>

#include "platform/text/ui_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

namespace kv {
namespace {

// Owns the single QApplication that the widget tests share. Google Test runs SetUp before the
// first test and TearDown after the last one, so windows can be built in any test without creating
// an application there.
class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static. As plain locals they would be gone once SetUp returns, while the application
        // still runs.
        static int argc = 1;
        static char name[] = "korvell-test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
// The initialiser registers the environment while the program starts, before main runs the tests.
// Google Test takes ownership of the object and deletes it, so nothing here may delete it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// One printed label as the label_drawn hook saw it: the printer's page count at that moment, the
// record and copy, and the label origin in 0.01 mm.
struct Drawn {
    int32_t page, record, copy;
    float x, y;
    // Compares the floats exactly, which suits whole-number origins such as 4700. Where
    // corrections in fractions of a millimetre take part, the tests compare x and y with
    // EXPECT_FLOAT_EQ instead.
    bool operator==(const Drawn&) const = default;
};
// Google Test finds this operator and uses it in failure messages, so a mismatch reads like {p1 r2
// c1 4700,500} and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Drawn& d)
{
    return os << "{p" << d.page << " r" << d.record << " c" << d.copy << " " << d.x << "," << d.y << "}";
}

// Fixture for a small layout of 2 x 2 labels on one sheet, printed through the real printer
// component into a PDF in a temporary folder. Hooks record each drawn label in drawn_ and each
// message in errors_, so tests can compare what the driver did with what reached the file.
class PrintDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here leaves SetUp at once and Google Test skips the test body, but
        // TearDown still runs.
        ASSERT_TRUE(dir_.isValid());
        // Must come before the settings and the box object below, which are written into the
        // freshly reset globals.
        reset_document_globals();
        // Two labels of 40 x 30 mm fit each way on the 100 x 80 mm paper: 5 + 40 + 2 + 40 = 87 mm
        // across and 5 + 30 + 3 + 30 = 68 mm down.
        g_page_setup.width = 40;
        g_page_setup.height = 30;
        PrintSettings& ps = g_print_settings;
        ps.paper_width = 100;
        ps.paper_height = 80;
        ps.columns = 2;
        ps.rows = 2;
        ps.left_margin = 5;
        ps.top_margin = 5;
        ps.horizontal_gap = 2;
        ps.vertical_gap = 3;
        // With four slots to a page, six labels give one full page and a second page with two
        // labels.
        ps.label_quantity = 6;
        ps.quantity.copies = 1;
        // A solid box over each label, so every printed label shows on its page.
        LabelObject box;
        box.name = "box";
        box.shape.kind = OBJ_RECTANGLE;
        // Corners are in 0.01 mm from the label's own origin, so the box covers 2 to 10 mm across
        // and 2 to 8 mm down. label_boxes() searches around these very numbers; change both
        // together.
        box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
        box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
        // g_objects counts from 1, so the box is object 1 and whatever a test appends next is
        // object 2. Several tests rely on these positions.
        g_objects.push_back(box);

        path_ = dir_.filePath("job.pdf").toStdString();
        ASSERT_TRUE(printer_.select_pdf_output(path_, 100));
        // The surface is built on printer_, and the globals below hold plain pointers to both.
        // TearDown sets those pointers to null before the fixture's members are destroyed.
        surface_ = std::make_unique<PrinterComponentSurface>(printer_);
        g_printer_frames.printer = surface_.get();
        g_print_driver.job = &printer_;

        // Runs before the assignments below so that they have the last word over whatever links it
        // installs.
        install_print_driver_links();
        PrintEntryServices& p = print_entry_services();
        p.installed_printer_count = []() { return 1; };
        // Takes the place of the page range window: hands page_list_ straight to print_pages, so
        // no window waits for an answer.
        p.open_page_range_window = [this]() { print_entry_services().print_pages(page_list_, 1); };
        print_driver_services() = PrintDriverServices();
        PrintDriverStandIns& d = print_driver_stand_ins();
        d = PrintDriverStandIns();
        d.label_drawn = [this](int32_t record, int32_t copy) {
            // The page count is read while the label is being drawn, which makes it the number of
            // the job page the label falls on.
            drawn_.push_back({printer_.page_count(), record, copy, g_print_engine.label_x, g_print_engine.label_y});
            // The label is recorded before this test, so with stop_after_ at 2 the second label
            // still lands in drawn_ and then raises the cancel flag. Zero means the job is not
            // stopped.
            if (stop_after_ > 0 && int(drawn_.size()) == stop_after_)
                g_print_cancel = 1;
        };
        d.show_error = [this](const std::string& text) { errors_.push_back(text); };
        // Empty functions keep the progress window from opening. Setting them to nullptr, as the
        // progress window test does, brings the real window back.
        d.open_progress = []() {};
        d.close_progress = []() {};
        // Message boxes become entries in errors_ and are answered with OK at once; a real modal
        // box would hold the test until someone closed it.
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            errors_.push_back(r.text);
            return int(ui::ANSWER_OK);
        });
    }
    // The hooks and services hold lambdas that capture this fixture or a test's locals. They are
    // replaced with default objects here so that a later test cannot call into something already
    // destroyed.
    void TearDown() override
    {
        ui::set_message_hook({});
        print_entry_services() = PrintEntryServices();
        print_driver_services() = PrintDriverServices();
        print_driver_stand_ins() = PrintDriverStandIns();
        print_window_links() = PrintWindowLinks();
        reset_shell_services();
        run_data_services() = RunDataServices();
        data::close_source_connections();
        print_engine_services() = PrintEngineServices();
        g_printer_frames.printer = nullptr;
        g_print_driver.job = nullptr;
        g_print_cancel = 0;
        reset_document_globals();
    }

    // The whole run through the print entry; with a page list, as the page range window hands it on.
    void print(std::vector<int32_t> pages = {})
    {
        // Only drawn_ starts afresh for each run. errors_ keeps growing over several runs in one
        // test, so a test that expects a message from one of them clears it by hand.
        drawn_.clear();
        page_list_ = pages;
        // The first argument is 1 to print, where the preview tests pass 0. The second is 1 when
        // there is a page list, which then reaches the run through the open_page_range_window hook
        // set in SetUp.
        start_print_or_preview(1, pages.empty() ? 0 : 1);
    }
    int pdf_pages() const
    {
        const auto info = printing::testing::pdf_info(path_);
        // A file that is missing or cannot be read gives -1, which cannot be mistaken for a real
        // page count.
        return info ? info->pages : -1;
    }
    // Holds one entry per printed label in drawing order, so a record with two copies appears
    // twice in a row.
    std::vector<int32_t> drawn_records() const
    {
        std::vector<int32_t> r;
        for (const Drawn& d : drawn_)
            r.push_back(d.record);
        return r;
    }
    std::vector<int32_t> drawn_pages() const
    {
        std::vector<int32_t> r;
        for (const Drawn& d : drawn_)
            r.push_back(d.page);
        return r;
    }

    // Members are destroyed in reverse order: the surface goes before the printer it was built on,
    // and the printer before the folder that holds its PDF. Keep this order when adding members.
    QTemporaryDir dir_;
    std::string path_;
    printing::Printer printer_;
    std::unique_ptr<PrinterComponentSurface> surface_;
    std::vector<int32_t> page_list_;
    std::vector<Drawn> drawn_;
    std::vector<std::string> errors_;
    // Number of labels after which the label_drawn hook cancels the job; 0 lets it run to its end.
    int stop_after_ = 0;
};

TEST_F(PrintDriver, SlotsRecordsAndPagesFollowTheStartPositionCopiesAndPageList)
{
    struct Case {
        const char* what;
        // quantity counts records, not labels. In the third case 3 records with 3 copies each make
        // 9 labels, spread over pages of 4, 4 and 1. start is a slot number counted from 1, so 3
        // leaves two slots empty.
        int32_t quantity, copies, start, vertical;
        std::vector<int32_t> pages;
        std::vector<int32_t> records;       // record of each printed label
        std::vector<int32_t> label_pages;  // job page of each printed label
        int pdf_pages;
    };
    // Page lists name pages of the layout, while label_pages counts pages of the job. With list
    // {3,1} and 10 records, layout page 1 (records 1 to 4) becomes job page 1 and layout page 3
    // (records 9 and 10) becomes job page 2; page 2 takes no sheet.
    const Case cases[] = {
        {"every page", 6, 1, 1, 0, {}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 2, 2}, 2},
        {"a last label that fills its page leaves no blank sheet", 4, 1, 1, 0, {}, {1, 2, 3, 4}, {1, 1, 1, 1}, 1},
        {"copies fill the slots record by record", 3, 3, 1, 0, {}, {1, 1, 1, 2, 2, 2, 3, 3, 3},
         {1, 1, 1, 1, 2, 2, 2, 2, 3}, 3},
        {"start slot 3: the page begins with two empty slots", 4, 1, 3, 0, {}, {1, 2, 3, 4}, {1, 1, 2, 2}, 2},
        {"start slot 6: page 1 is all empty and comes out blank", 2, 1, 6, 0, {}, {1, 2}, {2, 2}, 2},
        {"page list {2}: page 1 walked without drawing", 10, 1, 1, 0, {2}, {5, 6, 7, 8}, {1, 1, 1, 1}, 1},
        {"page list {3,1}: pages in walk order", 10, 1, 1, 0, {3, 1}, {1, 2, 3, 4, 9, 10}, {1, 1, 1, 1, 2, 2}, 2},
        {"page list beyond the last page prints nothing for it", 3, 1, 1, 0, {1, 7}, {1, 2, 3}, {1, 1, 1}, 1},
        {"vertical order", 3, 1, 1, 1, {}, {1, 2, 3}, {1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four settings are written for every case, so no case inherits a value from the one
        // before.
        g_print_settings.label_quantity = c.quantity;
        g_print_settings.quantity.copies = c.copies;
        g_print_settings.start_position = c.start;
        g_print_settings.vertical_order = c.vertical;
        // Without this a case whose job wrote nothing could pass on the page count of the previous
        // case's file.
        QFile::remove(QString::fromStdString(path_));
        print(c.pages);
        // The streamed text is evaluated only when the check fails, that is when errors_ has an
        // entry, so front() is not called on an empty list.
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        EXPECT_EQ(drawn_records(), c.records);
        EXPECT_EQ(drawn_pages(), c.label_pages);
        EXPECT_EQ(pdf_pages(), c.pdf_pages);
    }
}

TEST_F(PrintDriver, LabelOriginsStepByLabelAndGapInEitherOrderWithCorrections)
{
    // Four labels fill the 2 x 2 page exactly, so each slot's origin is seen once per run.
    g_print_settings.label_quantity = 4;
    print();
    // Left 5 mm, top 5 mm, label 40 x 30, gaps 2 and 3: 0.01 mm.
    ASSERT_EQ(drawn_.size(), 4u);
    EXPECT_EQ(drawn_[0], (Drawn{1, 1, 1, 500, 500}));
    // Column 1 starts at 500 + 4000 + 200 = 4700: left margin, one label width and one gap.
    EXPECT_EQ(drawn_[1], (Drawn{1, 2, 1, 4700, 500}));
    // Row 1 starts at 500 + 3000 + 300 = 3800: top margin, one label height and one gap.
    EXPECT_EQ(drawn_[2], (Drawn{1, 3, 1, 500, 3800}));
    EXPECT_EQ(drawn_[3], (Drawn{1, 4, 1, 4700, 3800}));

    // The walk now goes down a column before moving right, so the second label is row 1, column 0
    // and the third is row 0, column 1.
    g_print_settings.vertical_order = 1;
    g_print_settings.horizontal_correction = 0.5f;      // mm: times (row + 1)
    g_print_settings.horizontal_gap_correction = 0.1f;  // k-th gap of a row by k times
    print();
    ASSERT_EQ(drawn_.size(), 4u);
    // Row 0 is shifted by one times the correction: 500 + 50 = 550. Row 1 below gets it twice: 500
    // + 100 = 600.
    EXPECT_FLOAT_EQ(drawn_[0].x, 550);
    EXPECT_FLOAT_EQ(drawn_[1].x, 600);  // row 1, column 0
    EXPECT_FLOAT_EQ(drawn_[1].y, 3800);
    // The uncorrected 4700, plus 50 for row 0, plus 10 for the first gap of the row.
    EXPECT_FLOAT_EQ(drawn_[2].x, 4700 + 50 + 10);  // row 0, column 1
    EXPECT_FLOAT_EQ(drawn_[2].y, 500);

    // Corrections go back to zero so that the mirrored origins depend on the mirror setting alone.
    g_print_settings.vertical_order = 0;
    g_print_settings.horizontal_correction = 0;
    g_print_settings.horizontal_gap_correction = 0;
    g_print_settings.mirror = true;
    print();
    ASSERT_EQ(drawn_.size(), 4u);
    // Mirrored: the first column lands at the right edge of the paper.
    EXPECT_FLOAT_EQ(drawn_[0].x, 10000 - (500 + 4000));
    // The second column's right edge, 500 + 4000 + 4200 = 8700, is measured back from the 10000
    // wide paper, which puts the label's left edge at 1300.
    EXPECT_FLOAT_EQ(drawn_[1].x, 10000 - (500 + 4000 + 4200));
}

// Copies come from a field here, not from a fixed number. The five lines are 2, 0, -3, x and 1;
// zero, a negative number and text all count as no copies, so the labels are record 1 twice and
// record 5 once.
TEST_F(PrintDriver, RecordsWithoutCopiesTakeNoSlot)
{
    PrintSettings& ps = g_print_settings;
    ps.quantity.from_field = 1;
    ps.quantity.source_name = "src";
    ps.quantity.field_name = "qty";
    ps.quantity.field_position = 1;
    // The quantity of each record comes from a text source through the run's cache.
    const QString lines = dir_.filePath("qty.txt");
    QFile file(lines);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2\r\n0\r\n-3\r\nx\r\n1\r\n");
    // Closing writes the buffered lines to disk before the data source opens the same file.
    file.close();
    LabelObject src;
    src.name = "src";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source.kind = SRC_TEXT;
    src.shape.data_source.text.path = lines.toStdString();
    src.shape.data_source.field_names = {"qty"};
    g_objects.push_back(src);
    data::count_all_source_records();
    // The list counts from 1, so the index size() is the last object, the source just added. If
    // its five records were not counted, the checks below would mean nothing.
    ASSERT_EQ(g_objects[g_objects.size()].shape.data_source.record_count, 5);
    print_entry_services().prepare_print_run = [] { data::prepare_print_run(); };
    // The hook ignores its first argument and looks the quantity up by record number alone, since
    // one source is in play.
    run_data_services().fetch_quantity_field = [](int32_t, int32_t record) {
        return data::fetch_field_value(0, record, true);
    };
    // The total matches the data: 2 copies of record 1 plus 1 copy of record 5.
    print_engine_services().total_print_quantity = []() { return 3; };
    print();
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(drawn_records(), (std::vector<int32_t>{1, 1, 5}));
    EXPECT_EQ(drawn_[2].x, 500);  // record 5 takes the third slot
    EXPECT_EQ(drawn_[2].y, 3800);
    EXPECT_EQ(pdf_pages(), 1);
}

// Adds a serial text that starts at "100" and steps by 1, and prints three labels per job. The
// stored text shows whether a job was committed: it reads "103" after a finished job and stays
// "100" otherwise.
class SerialRun : public PrintDriver {
protected:
    void SetUp() override
    {
        // The base has to run first: it resets the globals and puts the box at position 1. The
        // serial text then becomes object 2, which start_text() reads.
        PrintDriver::SetUp();
        LabelObject t;
        t.name = "serial";
        t.shape.kind = OBJ_TEXT;
        t.shape.corners = {PointF{100, 1000}, PointF{3000, 1800}};
        t.shape.text.text = "100";
        t.shape.text.content_mode = CONTENT_SERIAL;
        t.shape.text.serial.step = 1;
        // With this set, a finished job writes the next start value back into the object's text,
        // and that is what the tests of this fixture watch.
        t.shape.text.serial.update_after_print = true;
        t.shape.text.font.face = "Arial";
        t.shape.text.char_height = -400;
        g_objects.push_back(t);
        g_print_settings.label_quantity = 3;
    }
    std::string start_text() const { return g_objects[2].shape.text.text; }
};

TEST_F(SerialRun, AFinishedJobMovesTheSerialsOnAndTheNextJobContinues)
{
    // Three labels from slot 2 fill slots 2 to 4, so the job still fits on one page.
    g_print_settings.start_position = 2;
    print();
    EXPECT_EQ(drawn_.size(), 3u);
    // Empty slots before the start position are no labels: 3 printed, 3 counted.
    EXPECT_EQ(start_text(), "103");
    print();
    // The second job starts from the stored 103 and moves it on by its own three labels.
    EXPECT_EQ(start_text(), "106");
    // A page list prints part of the run: the start values stay.
    print({1});
    // All three labels are on page 1, so the list {1} prints as many labels as the full run. Only
    // the presence of a page list keeps the serial at 106.
    EXPECT_EQ(drawn_.size(), 3u);
    EXPECT_EQ(start_text(), "106");
}

// Cancels in the middle of a job and checks the three things that must be left behind: no moved
// serial, no file and no raised cancel flag.
TEST_F(SerialRun, AStoppedJobPrintsNothingAndCommitsNothing)
{
    stop_after_ = 2;
    print();
    EXPECT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(start_text(), "100");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
    // The flag has to be down again once the run ends, or the next job would be cancelled from its
    // start.
    EXPECT_EQ(g_print_cancel, 0);
    stop_after_ = 0;
    print();
    // The next full run starts from the untouched 100, so the cancelled labels have not used up
    // any numbers.
    EXPECT_EQ(start_text(), "103");
}

// Prepares a run without printing it, then resets it, and checks that the per-run counters of a
// serial object go back to their unprepared state.
TEST_F(SerialRun, AResetRunRewindsTheSerialObjectsItPrepared)
{
    print_entry_services().prepare_print_run();
    SerialSettings& s = g_objects[2].shape.text.serial;
    ASSERT_TRUE(s.counter.initialised);
    // Any values other than zero would do for these two; they make the reset visible, because a
    // fresh run may already hold zeros.
    s.threshold_base = 7;
    s.per_copy = 1;
    g_print_engine.reset_print_state();
    EXPECT_EQ(s.threshold_base, 0);
    EXPECT_EQ(s.per_copy, 0);
    EXPECT_FALSE(s.counter.initialised);
}

TEST_F(SerialRun, APageListNamingNoPageOfTheLayoutStartsNoJobAndCommitsNothing)
{
    // "当前页" remembers page 7 of an earlier preview; this run has one page.
    print({7});
    EXPECT_TRUE(drawn_.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
    // The driver reports the outcome here, separately from the message. The second half of the
    // test checks that it turns true once a page really prints.
    EXPECT_FALSE(g_print_driver.last_job_printed);
    EXPECT_EQ(start_text(), "100");
    // Exactly one message is expected for the refused list, so the entry and the driver must not
    // both report it.
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "页码范围无效！");
    // The page that exists still prints.
    errors_.clear();
    print({1});
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(drawn_.size(), 3u);
    EXPECT_TRUE(g_print_driver.last_job_printed);
}

TEST_F(SerialRun, AJobThatCannotStartNamesThePrinterAndCommitsNothing)
{
    // Points the output at a folder that does not exist, replacing the fixture's valid path, so
    // the job fails when it tries to start and before any label is drawn.
    ASSERT_TRUE(printer_.select_pdf_output(dir_.filePath("missing/folder/job.pdf").toStdString(), 100));
    print();
    ASSERT_EQ(errors_.size(), 1u);
    // Checks for the printer's name inside the message rather than for its full wording.
    EXPECT_NE(errors_[0].find("PDF"), std::string::npos) << errors_[0];
    EXPECT_TRUE(drawn_.empty());
    EXPECT_EQ(start_text(), "100");
}

// Three showings of the input window give two print rounds. The serial reads 100, 103 and 106 at
// the showings, and 2 x 3 = 6 labels are drawn, because the third showing cancels.
TEST_F(SerialRun, KeepShowingRepeatsWithContinuedSerialsUntilCancelled)
{
    g_objects[2].shape.text.content_mode = CONTENT_PROMPT;
    // A prompt object makes the run ask for entries; the serial object prints beside it.
    LabelObject serial = g_objects[2];
    serial.shape.text.content_mode = CONTENT_SERIAL;
    serial.name = "serial2";
    g_objects.push_back(serial);
    int asked = 0;
    std::vector<std::string> starts;
    print_driver_stand_ins().open_input_window = [&]() {
        ++asked;
        starts.push_back(g_objects[3].shape.text.text);
        // The first and second calls ask for another showing and let the round print. The third
        // drops that wish and cancels, which ends the loop.
        g_input_keep_showing = asked < 3 ? 1 : 0;
        g_input_cancelled = asked < 3 ? 0 : 1;
    };
    print();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(starts, (std::vector<std::string>{"100", "103", "106"}));
    EXPECT_EQ(drawn_.size(), 6u);
    // Both flags are global and must be clear after the run, or the next print would start with
    // this run's answer.
    EXPECT_EQ(g_input_keep_showing, 0);
    EXPECT_EQ(g_input_cancelled, 0);
}

// Sizes are in 0.1 mm, so A4 is 2100 x 2970. The match is exact and does not turn the sheet: 2970
// x 2100 and 2100.001 x 2970 both come out as custom.
TEST(PaperKind, OnlyTheSizesInPortraitOrientationMatch)
{
    struct Case {
        double w, h;
        printing::PaperKind kind;
    } cases[] = {
        {2970, 4200, printing::PaperKind::a3}, {2100, 2970, printing::PaperKind::a4},
        {1480, 2100, printing::PaperKind::a5}, {2970, 2100, printing::PaperKind::custom},
        {2100.001, 2970, printing::PaperKind::custom}, {1000, 800, printing::PaperKind::custom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paper_kind_for(c.w, c.h), c.kind) << c.w << " x " << c.h;
}

// A hit returns 1 and removes that one entry, so a page listed twice can be taken twice. A miss
// returns 0 and leaves the list as it was.
TEST(PageList, TakesTheFirstEqualPageOnly)
{
    std::vector<int32_t> list{3, 1, 3};
    EXPECT_EQ(PrintEngine::take_page_from_list(list, 3), 1);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(PrintEngine::take_page_from_list(list, 2), 0);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 3}));
}

TEST_F(PrintDriver, TheProgressWindowShowsThePageAndItsStopButtonCancelsTheJob)
{
    QWidget main;
    main.show();
    // Gives the progress window a main window to disable, so the test can see it blocked during
    // the job and enabled again afterwards.
    shell_services().main_window = [&main]() -> QWidget* { return &main; };
    print_driver_stand_ins().open_progress = nullptr;
    print_driver_stand_ins().close_progress = nullptr;
    print_driver_services().process_events = []() { QApplication::processEvents(); };
    g_print_settings.label_quantity = 6;
    bool seen = false;
    // Replaces the fixture's recorder, so drawn_ stays empty in this test and the page number is
    // read from the printer directly.
    print_driver_stand_ins().label_drawn = [&](int32_t, int32_t) {
        PrintProgressWindow* w = print_progress_window();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(main.isEnabled());
        w->close();  // the close box does nothing
        EXPECT_TRUE(w->isVisible());
        // Page 2 begins with the fifth of six labels. The seen flag makes the click happen once,
        // even if another label of that page is drawn after it.
        if (printer_.page_count() == 2 && !seen) {
            seen = true;
            EXPECT_EQ(w->findChild<QLabel*>("页号标签")->text(), "2");
            w->findChild<QPushButton*>("终止打印按钮")->click();
        }
    };
    print();
    // Had page 2 not been reached, the checks in the hook would not have run and the test would
    // pass without them; this catches that.
    EXPECT_TRUE(seen);
    EXPECT_EQ(print_progress_window(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path_)));
    EXPECT_EQ(g_print_cancel, 0);
}

// The box of each label slot's rectangle on a page, in pixels at 100 dpi.
std::vector<QRect> label_boxes(const QImage& page)
{
    std::vector<QRect> boxes;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            // Label origins at 5 + col x 42 mm, 5 + row x 33 mm; the box 2..10 x 2..8 mm inside.
            const double x = 5 + col * 42, y = 5 + row * 33;
            // Looks 1 mm beyond the box on all sides and turns millimetres into pixels with mm /
            // 25.4 x 100. For the first slot, x = 5 gives 6 to 16 mm, pixels 23 to 62.
            const QRect area(QPoint(int((x + 1) / 25.4 * 100), int((y + 1) / 25.4 * 100)),
                             QPoint(int((x + 11) / 25.4 * 100), int((y + 9) / 25.4 * 100)));
            // An empty slot gives a null rectangle, which is stored as well. The result therefore
            // has four entries, and index k is the slot in row order.
            boxes.push_back(printing::testing::dark_box(page, 128, area));
        }
    return boxes;
}

// Prints a layout, renders the PDF at 100 dpi, then draws the same layout as a preview at 100 dpi
// and compares the box edges slot by slot.
TEST_F(PrintDriver, EachPreviewPageMatchesThePrintedPageWithinAPixel)
{
    struct Case {
        const char* what;
        int32_t quantity, copies, start;
        // With 5.8 mm the box lies at 7.8 to 15.8 mm, still inside the 6 to 16 mm that
        // label_boxes() searches. A larger margin would push it out of that area.
        float left;
    } cases[] = {
        {"two pages", 6, 1, 1, 5},
        {"copies across the page break, start slot 2", 3, 2, 2, 5},
        {"a left margin of 5.8 mm previews at 5.8 mm", 4, 1, 1, 5.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_print_settings.label_quantity = c.quantity;
        g_print_settings.quantity.copies = c.copies;
        g_print_settings.start_position = c.start;
        g_print_settings.left_margin = c.left;
        QFile::remove(QString::fromStdString(path_));
        print();
        const auto printed = printing::testing::render_pages(path_, 100);
        ASSERT_FALSE(printed.empty());

        gdi::ImageCanvas canvas;
        // The preview is drawn inside this hook because it is called while start_print_or_preview
        // has the run prepared.
        print_entry_services().open_preview_window = [&]() {
            g_print_driver.set_preview_canvas(&canvas, 100);
            for (size_t p = 0; p < printed.size(); ++p) {
                SCOPED_TRACE(p + 1);
                g_print_driver.render_preview_page(int32_t(p + 1));
                const QImage& shown = canvas.image();
                // 100 mm at 100 dpi is 393.7 pixels, so the two renderers may round to 393 or 394.
                EXPECT_NEAR(shown.width(), printed[p].width(), 1);
                const auto want = label_boxes(printed[p]);
                const auto got = label_boxes(shown);
                for (size_t k = 0; k < want.size(); ++k) {
                    SCOPED_TRACE(k);
                    // A slot must be empty in both pictures or filled in both. The edges are
                    // compared only when both boxes exist.
                    EXPECT_EQ(got[k].isNull(), want[k].isNull());
                    if (want[k].isNull() || got[k].isNull())
                        continue;
                    EXPECT_NEAR(got[k].left(), want[k].left(), 1);
                    EXPECT_NEAR(got[k].top(), want[k].top(), 1);
                    EXPECT_NEAR(got[k].right(), want[k].right(), 1);
                    EXPECT_NEAR(got[k].bottom(), want[k].bottom(), 1);
                }
            }
            // A page beyond the last stays blank.
            g_print_driver.render_preview_page(int32_t(printed.size() + 1));
            EXPECT_TRUE(printing::testing::dark_box(canvas.image()).isNull());
            // The canvas is local to this pass of the loop, so the driver must let go of it before
            // the pass ends.
            g_print_driver.set_preview_canvas(nullptr);
        };
        start_print_or_preview(0, 0);
    }
}

using printing::testing::unmatched_dark_pixels;

// Counts pixels darker than mid grey, so lightly shaded edge pixels do not count as ink.
int dark_pixels(const QImage& a)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qGray(a.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

TEST_F(PrintDriver, ThePreviewOfEveryOrientationAndPrinterKindIsThePrintedPage)
{
    // An L of two bars in the label's top-left corner shows which way a label is turned.
    LabelObject bar = g_objects[1];
    // A copy of the box, made narrow and tall: 2 to 4 mm across and 10 to 26 mm down. Together
    // with the box it has no symmetry, so a wrongly turned or flipped label cannot match by
    // chance.
    bar.shape.corners = {PointF{200, 1000}, PointF{400, 2600}};
    g_objects.push_back(bar);
    struct Case {
        const char* what;
        int32_t printer_kind, landscape;
    } cases[] = {
        {"sheet, portrait", 0, 0},
        {"sheet, landscape", 0, 1},
        {"label printer, portrait", 1, 0},
        {"label printer, landscape", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = c.printer_kind;
        ps.landscape = c.landscape;
        ps.printer_columns = 2;
        ps.label_quantity = 4;
        ps.paper_width = 100;
        // Width and height differ, so a preview that swapped them would fail the size checks: 100
        // mm is about 394 pixels and 90 mm about 354.
        ps.paper_height = 90;
        QFile::remove(QString::fromStdString(path_));
        print();
        ASSERT_TRUE(errors_.empty()) << errors_.front();
        const auto printed = printing::testing::render_pages(path_, 100);
        ASSERT_FALSE(printed.empty());

        gdi::ImageCanvas canvas;
        print_entry_services().open_preview_window = [&]() {
            g_print_driver.set_preview_canvas(&canvas, 100);
            g_print_driver.render_preview_page(1);
            g_print_driver.set_preview_canvas(nullptr);
        };
        start_print_or_preview(0, 0);
        const QImage shown = canvas.image();
        QImage paper = printed[0];
        // The turned label-printer page comes out of the printer turned back: the roll.
        if (c.printer_kind == 1 && c.landscape == 1)
            paper = paper.transformed(QTransform().rotate(-90));
        EXPECT_NEAR(shown.width(), paper.width(), 1);
        EXPECT_NEAR(shown.height(), paper.height(), 1);
        const int ink = dark_pixels(paper);
        // Two blank pages would match each other perfectly, so the page must hold some ink before
        // the comparison says anything.
        ASSERT_GT(ink, 0);
        // Every inked dot of the one lies within a dot of ink of the other.
        EXPECT_EQ(unmatched_dark_pixels(paper, shown, 1), 0) << ink;
        // The check above finds ink that the preview lacks; this one finds ink that only the
        // preview has.
        EXPECT_EQ(unmatched_dark_pixels(shown, paper, 1), 0) << dark_pixels(shown);
    }
}

TEST_F(PrintDriver, APreviewShowsPrintTimeEntriesWithTheirStoredContentInARedDottedFrame)
{
    // Takes the fixture's box away, so any dark or red pixel found later comes from the two prompt
    // objects.
    g_objects.clear();
    LabelObject t;
    t.name = "entry";
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{1000, 300}, PointF{3600, 1200}};
    t.shape.text.text = "ABC";
    t.shape.text.content_mode = CONTENT_PROMPT;
    t.shape.text.prompt.prompt_text = "Batch";
    t.shape.text.font.face = "Arial";
    t.shape.text.char_height = -500;
    t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
    g_objects.push_back(t);
    LabelObject b;
    b.name = "code";
    b.shape.kind = OBJ_BARCODE;
    b.shape.corners = {PointF{1000, 1600}, PointF{3600, 2700}};
    LinearBarcodeProps& p = b.shape.barcode;
    p.type = 33;  // Code 128
    p.fore_colour = 0;
    p.back_colour = 0xFFFFFF;
    p.show_text = false;
    p.font.face = "Arial";
    p.font.size = 8;
    p.options.module_width = 10;
    p.options.ratio = 2.5f;
    p.data = "12345";
    p.content_mode = CONTENT_PROMPT_BARCODE;
    p.prompt.prompt_text = "Code";
    g_objects.push_back(b);
    g_print_settings.label_quantity = 1;
    int asked = 0;
    // Counts questions instead of showing them. A preview has to use the stored content, so the
    // count must stay at zero.
    printer_render_services().ask_cancel_job = [&asked](const std::string&) {
        ++asked;
        return false;
    };

    gdi::ImageCanvas canvas;
    print_entry_services().open_preview_window = [&]() {
        g_print_driver.set_preview_canvas(&canvas, 100);
        g_print_driver.render_preview_page(1);
        g_print_driver.set_preview_canvas(nullptr);
    };
    start_print_or_preview(0, 0);
    // TearDown does not reset these services, and the lambda refers to the local counter, so it is
    // dropped here.
    printer_render_services().ask_cancel_job = nullptr;
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    const QImage page = canvas.image();
    // mm of the first label (origin 5, 5 mm) to pixels at 100 dpi.
    const auto area = [](double x0, double y0, double x1, double y1) {
        // Adds the label's 5 mm origin before converting to pixels, so callers give positions on
        // the label. For example 10 mm becomes 15 / 25.4 x 100, pixel 59.
        return QRect(QPoint(int((5 + x0) / 25.4 * 100), int((5 + y0) / 25.4 * 100)),
                     QPoint(int((5 + x1) / 25.4 * 100), int((5 + y1) / 25.4 * 100)));
    };
    // Counts the pixels of r, last row and column included, whose colour passes the given test.
    const auto count = [&page](const QRect& r, auto&& wanted) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += wanted(QColor(page.pixel(x, y))) ? 1 : 0;
        return n;
    };
    const auto black = [](const QColor& c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
    // The limits are loose so that pixels blended with the white paper along a thin line still
    // count as red.
    const auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 100 && c.blue() < 100; };
    // The stored text and the stored data are drawn inside their boxes.
    EXPECT_GT(count(area(10.5, 3.5, 35.5, 11.5), black), 20);
    EXPECT_GT(count(area(10.5, 16.5, 35.5, 26.5), black), 100);
    // Each box has its red frame half a millimetre outside it, and no red is inside.
    for (const QRect& box : {area(10, 3, 36, 12), area(10, 16, 36, 27)}) {
        // Half a millimetre is about 2 pixels at 100 dpi, so growing the box by 3 pixels takes the
        // frame in.
        EXPECT_GT(count(box.adjusted(-3, -3, 3, 3), red), 20);
        // Shrinking by 4 pixels keeps rounding at the box edge from bringing frame pixels into the
        // inner area.
        EXPECT_EQ(count(box.adjusted(4, 4, -4, -4), red), 0);
    }
}

// A barcode that cannot be made on a label of the preview: the label is drawn without
// it and nobody is asked; a question answered with Enter (Yes) would hide the rest.
TEST_F(PrintDriver, APreviewDrawsTheLabelWithoutABarcodeThatCannotBeMadeAndAsksNothing)
{
    struct Case {
        const char* what;
        int drawn_on;  // labels (of 4) that show the barcode
        // Builds a fresh object for the case, so the table can hold quite different barcodes
        // without sharing state.
        std::function<LabelObject()> make;
    } cases[] = {
        {"a QR code too long for its version", 0,
         [] {
             LabelObject o;
             o.name = "qr";
             o.shape.kind = OBJ_2D_BARCODE;
             o.shape.corners = {PointF{1500, 200}, PointF{3500, 2200}};
             Barcode2DProps& b = o.shape.barcode_2d;
             b.type = 51;
             b.data = std::string(200, 'A');
             b.module_size = 15;
             b.fore_colour = 0;
             b.back_colour = 0xFFFFFF;
             b.qr.version = 1;
             // Keeps the code at version 1, which holds at most 25 letters of this kind, so the
             // 200 letters cannot fit and no label shows it.
             b.qr.auto_grow = false;
             return o;
         }},
        {"a Code 128 serial counted down below zero", 1,
         [] {
             LabelObject o;
             o.name = "serial";
             o.shape.kind = OBJ_BARCODE;
             o.shape.corners = {PointF{1500, 200}, PointF{3500, 2200}};
             LinearBarcodeProps& p = o.shape.barcode;
             p.type = 33;  // Code 128
             p.fore_colour = 0;
             p.back_colour = 0xFFFFFF;
             p.show_text = false;
             p.font.face = "Arial";
             p.font.size = 8;
             p.options.module_width = 10;
             p.options.ratio = 2.5f;
             // The first label still has 0 to encode. The count then goes below zero on labels 2
             // to 4, which is why drawn_on is 1 for this case.
             p.data = "0";
             p.content_mode = CONTENT_SERIAL;
             p.serial.direction = 1;
             p.serial.step = 1;
             return o;
         }},
    };
    g_print_settings.label_quantity = 4;
    // The preview window draws at the screen resolution, and label_boxes() and the area below
    // assume 100 dpi. The setting outlives the test, so it is put back to 0 at the end.
    gdi::set_screen_dpi(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The barcode comes before the box in drawing order.
        if (g_objects.size() > 1)
            g_objects.erase(1);
        // Position 1 pushes the box to position 2. On the second pass the previous case's barcode
        // has just been erased, so there is one barcode in the list at a time.
        g_objects.insert(1, c.make());
        errors_.clear();
        std::vector<std::string> asked;
        printer_render_services().ask_cancel_job = [&asked](const std::string& text) {
            asked.push_back(text);
            // Answers yes to cancelling, the answer that would do the most harm, so a question
            // that slipped through would also show in the drawn page.
            return true;
        };
        QImage page;
        print_entry_services().open_preview_window = [&]() {
            PrintPreviewWindow w;
            w.show();
            // The picture is kept outside the hook because the window is destroyed when the hook
            // returns, while the checks come later.
            page = w.page_image().convertToFormat(QImage::Format_RGB32);
        };
        start_print_or_preview(0, 0);
        printer_render_services().ask_cancel_job = nullptr;
        EXPECT_TRUE(asked.empty()) << asked.front();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
        ASSERT_FALSE(page.isNull());
        const auto boxes = label_boxes(page);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // The box is drawn after the barcode, so finding it in each slot shows that the failed
            // barcode did not end the label.
            EXPECT_FALSE(boxes[size_t(k)].isNull());
            // The barcode's own place: 15..35 mm across, 2..22 mm down the label.
            const double x = 5 + (k % 2) * 42, y = 5 + (k / 2) * 33;
            const QRect area(QPoint(int((x + 15) / 25.4 * 100), int((y + 2) / 25.4 * 100)),
                             QPoint(int((x + 35) / 25.4 * 100), int((y + 22) / 25.4 * 100)));
            // Blank is expected from slot drawn_on onwards. With drawn_on = 1, slot 0 must show
            // the barcode and slots 1 to 3 must not. The area starts at 15 mm, clear of the box
            // that ends at 10 mm.
            EXPECT_EQ(printing::testing::dark_box(page, 128, area).isNull(), k >= c.drawn_on);
        }
    }
    gdi::set_screen_dpi(0);
}

TEST_F(PrintDriver, OkInTheSettingsOverThePreviewRefusesAPaperNarrowerThanTheLabel)
{
    g_print_settings.label_quantity = 4;
    g_document_open = true;
    gdi::set_screen_dpi(100);
    int settings_shown = 0;
    print_entry_services().open_preview_window = [&]() {
        PrintPreviewWindow w;
        w.resize(500, 400);
        w.show();
        // Runs inside the settings window's own loop, once it is open.
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            auto* settings = qobject_cast<QDialog*>(modal);
            ASSERT_TRUE(settings != nullptr && settings != &w) << modal->windowTitle().toStdString();
            ++settings_shown;
            auto* width = settings->findChild<QLineEdit*>(QString::fromUtf8("纸张宽度编辑框"));
            ASSERT_NE(width, nullptr);
            // The label is 40 mm wide, so a 30 mm paper cannot hold even one column.
            width->setText("30");
            // Emptied right before OK so that the comparison below sees the messages of this click
            // alone.
            errors_.clear();
            settings->findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
            EXPECT_EQ(errors_, std::vector<std::string>{"纸张页面尺寸小于标签尺寸！"});
            // A refused value must leave the window open for correction. Cancel then closes it and
            // lets the outer click return.
            EXPECT_TRUE(settings->isVisible());
            settings->findChild<QPushButton*>(QString::fromUtf8("取消(&C)"))->click();
        });
        w.findChild<QPushButton*>(QString::fromUtf8("打印设置(&U)"))->click();
        watch.cancel();  // the window never opened: nothing more to answer
        // Cancelled: the preview keeps the layout it had, four labels on page 1.
        int labels = 0;
        for (const QRect& r : label_boxes(w.page_image()))
            labels += r.isNull() ? 0 : 1;
        EXPECT_EQ(labels, 4);
        // The typed 30 must not have reached the settings, neither through the refused OK nor
        // through Cancel.
        EXPECT_FLOAT_EQ(g_print_settings.paper_width, 100.0f);
    };
    start_print_or_preview(0, 0);
    gdi::set_screen_dpi(0);
    // The checks inside the watch count only if the settings window opened, and this proves that
    // it did, once.
    EXPECT_EQ(settings_shown, 1);
}

// A header file that does not open is said once for a run: the preview that the
// entry opened and the print started from it read the file again, but say it no more.
TEST_F(PrintDriver, ADamagedHeaderFileIsReportedOnceFromThePreviewToItsPrint)
{
    // The fixture file is looked up below this folder, or below the working directory when the
    // variable is not set.
    const char* root = std::getenv("KORVELL_SOURCE_DIR");
    const QString fixture = QString::fromUtf8(root ? root : ".") + "/print/testdata/damaged_header.kvd";
    const QString header = dir_.filePath("header.kvd");
    // The copy in the temporary folder has a path the test knows, and that path is part of the
    // expected message.
    ASSERT_TRUE(QFile::copy(fixture, header)) << fixture.toStdString();
    PrintSettings& ps = g_print_settings;
    ps.label_quantity = 2;
    ps.page_header_on = 1;
    ps.page_header.header_kind = 2;
    ps.page_header.file_path = header.toStdString();
    ShellServices& hooks = shell_services();
    // The damaged file is reported through the shell hook, not through the fixture's errors_. The
    // old hook is put back at the end because the replacement refers to a local list.
    const auto kept = hooks.show_error;
    std::vector<std::string> header_errors;
    hooks.show_error = [&](const std::string& text) { header_errors.push_back(text); };
    gdi::set_screen_dpi(100);
    page_list_ = {1};
    print_entry_services().open_preview_window = [&]() {
        PrintPreviewWindow w;
        w.resize(500, 400);
        w.show();
        // Opening the preview has already read the header and reported it. The print started below
        // reads it again and must add nothing.
        EXPECT_EQ(header_errors.size(), 1u);
        w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
        w.findChild<QPushButton*>(QString::fromUtf8("下一页(&N)"))->click();
    };
    start_print_or_preview(0, 0);
    gdi::set_screen_dpi(0);
    hooks.show_error = kept;
    EXPECT_EQ(header_errors, std::vector<std::string>{"页眉文件打开失败！\n标签文件已损坏：" + header.toStdString()});
    // Both labels on the preview's page, then on the printed one.
    EXPECT_EQ(drawn_records(), (std::vector<int32_t>{1, 2, 1, 2}));
}

TEST_F(PrintDriver, ThePreviewWindowPagesZoomsAndScrolls)
{
    g_print_settings.label_quantity = 10;  // 3 pages of 4
    gdi::set_screen_dpi(100);
    print_entry_services().open_preview_window = [&]() {
        PrintPreviewWindow w;
        w.resize(500, 400);
        w.show();
        EXPECT_EQ(w.windowTitle().toStdString(), "打印预览 - 共3页/ 第1页");
        // Buttons are looked up by object name, which here equals the caption with its shortcut
        // mark.
        auto* previous = w.findChild<QPushButton*>("上一页(&V)");
        auto* next = w.findChild<QPushButton*>("下一页(&N)");
        EXPECT_FALSE(previous->isEnabled());
        EXPECT_TRUE(next->isEnabled());
        // Page 1 shows four labels, page 3 two.
        auto labels = [&]() {
            int n = 0;
            for (const QRect& r : label_boxes(w.page_image()))
                n += r.isNull() ? 0 : 1;
            return n;
        };
        EXPECT_EQ(labels(), 4);
        next->click();
        next->click();
        EXPECT_EQ(w.windowTitle().toStdString(), "打印预览 - 共3页/ 第3页");
        // Two clicks reach page 3 of 3, so there is no next page. Page 1 above shows the opposite
        // state, with the previous button disabled.
        EXPECT_FALSE(next->isEnabled());
        EXPECT_TRUE(previous->isEnabled());
        EXPECT_EQ(labels(), 2);
        previous->click();
        // The global follows the window and counts pages from 1, as the title does.
        EXPECT_EQ(g_preview_page, 2);

        auto* zoom = w.findChild<QComboBox*>("缩放组合框");
        auto* view = w.findChild<QLabel*>("图片框1");
        auto* vertical = w.findChild<QScrollBar*>("纵向滚动条");
        zoom->setCurrentIndex(3);  // 200%
        (void)QTest::qWaitFor([&]() { return view->width() == w.page_image().width() * 2; }, 5000);
        // The wait before this line gives the window time to resize its view, and its result is
        // dropped because this check reports a timeout just as well.
        EXPECT_EQ(view->width(), w.page_image().width() * 2);
        EXPECT_TRUE(vertical->isEnabled());
        // With nothing to scroll, the checks on the scrolled position below would be meaningless,
        // so the test stops here.
        ASSERT_GT(vertical->maximum(), 0);
        vertical->setValue(vertical->maximum());
        // Scrolled to the bottom, the top edge of the picture lies above the window, which gives a
        // negative y.
        EXPECT_LT(view->mapTo(&w, QPoint(0, 0)).y(), 0);
        zoom->setCurrentIndex(0);
        (void)QTest::qWaitFor([&]() { return vertical->value() == 0; }, 5000);
        EXPECT_EQ(vertical->value(), 0);
    };
    start_print_or_preview(0, 0);
    gdi::set_screen_dpi(0);
    EXPECT_EQ(print_preview_window(), nullptr);
}

// The centred view departs from a fixed frame that cuts a larger page at its edges: an
// A4 page in a window smaller than the page scrolls with the wheel until its foot and its
// right edge are in view, shown dot for dot as drawn.
TEST_F(PrintDriver, CentredPreviewDepartsFromAFixedFrameAndScrollsEveryPartOfAnA4PageIntoView)
{
    PrintSettings& ps = g_print_settings;
    ps.paper_width = 210;
    ps.paper_height = 297;
    // Four by eight labels fit on A4: 5 + 4 x 40 + 3 x 2 = 171 mm across and 5 + 8 x 30 + 7 x 3 =
    // 266 mm down. The 32 labels fill one page.
    ps.columns = 4;
    ps.rows = 8;
    ps.label_quantity = 32;
    // At 96 dpi the page is about 794 x 1123 pixels, larger than the frame inside an 800 x 600
    // window, so it must scroll both ways.
    gdi::set_screen_dpi(96);
    // An ASSERT inside the hook leaves only the hook, so this flag is set at its end to show that
    // all steps were reached.
    bool checked = false;
    print_entry_services().open_preview_window = [&]() {
        PrintPreviewWindow w;
        w.resize(800, 600);
        w.show();
        auto* zoom = w.findChild<QComboBox*>("缩放组合框");
        ASSERT_EQ(zoom->currentIndex(), 0);
        ASSERT_EQ(zoom->currentText().toStdString(), "居中显示");
        auto* frame = w.findChild<QScrollArea*>("图片框2");
        QWidget* viewport = frame->viewport();
        const QImage page = w.page_image();
        ASSERT_GT(page.height(), viewport->height());
        ASSERT_GT(page.width(), 0);
        // What the frame shows, against the page's corner at (x, y).
        const auto shows_page_at = [&](int x, int y) {
            // Grabs what the frame really displays and brings both pictures to the same format, so
            // their pixels can be compared as plain numbers.
            const QImage shown = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage part = page.copy(x, y, shown.width(), shown.height()).convertToFormat(QImage::Format_RGB32);
            int differ = 0;
            for (int py = 0; py < shown.height(); ++py)
                for (int px = 0; px < shown.width(); ++px)
                    differ += shown.pixel(px, py) != part.pixel(px, py);
            // Lets fewer than one pixel in a hundred differ, so a small deviation passes but a
            // shifted or scaled page does not.
            return differ * 100 < shown.width() * shown.height();
        };
        const auto wheel = [&](QPoint delta) {
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            // Delivers one wheel notch, 120 units, straight to the frame's viewport. A negative
            // value scrolls down or to the right.
            QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &e);
        };
        auto* vertical = frame->verticalScrollBar();
        auto* horizontal = frame->horizontalScrollBar();
        // Also turns the wheel while the maximum is still 0, because the scroll range may appear
        // only once the view leaves its centred state. The limit of 200 turns ends the loop if the
        // wheel has no effect.
        for (int i = 0; i < 200 && (vertical->value() < vertical->maximum() || vertical->maximum() == 0); ++i)
            wheel(QPoint(0, -120));
        ASSERT_GT(vertical->maximum(), 0) << "the wheel scrolls the page";
        EXPECT_EQ(vertical->value(), vertical->maximum());
        ASSERT_GT(page.width(), viewport->width());
        for (int i = 0; i < 200 && horizontal->value() < horizontal->maximum(); ++i)
            wheel(QPoint(-120, 0));
        EXPECT_EQ(horizontal->value(), horizontal->maximum());
        // The page position shown at the frame's top-left corner when both bars are at their ends.
        const int foot_x = page.width() - viewport->width(), foot_y = page.height() - viewport->height();
        (void)QTest::qWaitFor([&]() { return shows_page_at(foot_x, foot_y); }, 5000);
        EXPECT_TRUE(shows_page_at(foot_x, foot_y))
            << "the foot of the page is in view";
        for (int i = 0; i < 200 && vertical->value() > 0; ++i)
            wheel(QPoint(0, 120));
        for (int i = 0; i < 200 && horizontal->value() > 0; ++i)
            wheel(QPoint(120, 0));
        (void)QTest::qWaitFor([&]() { return shows_page_at(0, 0); }, 5000);
        EXPECT_TRUE(shows_page_at(0, 0)) << "the head of the page is in view";
        checked = true;
    };
    start_print_or_preview(0, 0);
    gdi::set_screen_dpi(0);
    EXPECT_TRUE(checked);
}

// A text typed in at print time, named after its prompt.
LabelObject prompt_text(const char* prompt)
{
    LabelObject t;
    // The object's name equals its prompt, so prompts used in one test should differ if their
    // objects are to be told apart.
    t.name = prompt;
    t.shape.kind = OBJ_TEXT;
    t.shape.corners = {PointF{100, 1000}, PointF{3000, 1800}};
    t.shape.text.content_mode = CONTENT_PROMPT;
    t.shape.text.prompt.prompt_text = prompt;
    return t;
}

TEST_F(PrintDriver, InputAndPrintWindowSuppliesTheEntriesAndShowsAgainUntilEnded)
{
    // The box is object 1, so "Lot:" becomes object 2 and "Batch:" object 3, and the window lists
    // its rows in that order.
    for (const char* prompt : {"Lot:", "Batch:"}) {
        LabelObject t = prompt_text(prompt);
        t.shape.text.prompt.max_length = 4;
        g_objects.push_back(t);
    }
    g_print_settings.label_quantity = 2;
    std::map<std::string, std::string> settings;
    // Settings the window saves land in a local map instead of the real store; the first argument
    // is ignored.
    print_window_links().write_setting = [&](const std::string&, const std::string& key, const std::string& v) {
        settings[key] = v;
    };
    // First showing: type into both rows (Enter moves on), print; second: the rows are
    // pre-filled, end.
    int shown = 0;
    std::vector<std::string> seen;
    auto answer = [&](QWidget* modal) {
        auto* w = qobject_cast<InputAndPrintWindow*>(modal);
        // If another window opens, the failure is noted and the window closed. Leaving it open
        // would block the run for good.
        if (w == nullptr) {
            ADD_FAILURE() << "opened instead: " << modal->windowTitle().toStdString();
            modal->close();
            return;
        }
        ++shown;
        ASSERT_EQ(w->boxes().size(), 2u);
        EXPECT_EQ(w->findChild<QLabel*>("提示说明标签")->text(), "Lot:");
        if (shown == 1) {
            // Six characters are typed against a limit of 4, so the row keeps "A123", the text
            // expected at the second showing.
            QTest::keyClicks(w->boxes()[0], "A12345");  // cut at the limit
            QTest::keyClick(w->boxes()[0], Qt::Key_Return);
            // A widget reports focus only in an active window, and a test run may not get its
            // window activated, so the focus move is checked only when it can be seen.
            EXPECT_TRUE(w->boxes()[1]->hasFocus() || !w->isActiveWindow());
            w->boxes()[1]->setText("B7");
            w->findChild<QPushButton*>("打印(&P)")->click();
        } else {
            seen = {w->boxes()[0]->text().toStdString(), w->boxes()[1]->text().toStdString()};
            // Toggling the box writes the setting "enter" as "1", which is checked after the run.
            w->findChild<QCheckBox*>("输入内容回车打印")->click();
            w->findChild<QPushButton*>("结束(&C)")->click();
        }
    };
    // Watch::Every keeps the watch answering after the first window, which the second showing
    // needs.
    ui::testing::ModalWatch each_showing(answer, ui::testing::Watch::Every);
    print();
    EXPECT_EQ(shown, 2);
    // Both labels come from the first showing; ending the second one prints nothing more.
    EXPECT_EQ(drawn_.size(), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"A123", "B7"}));
    EXPECT_EQ(settings["enter"], "1");
    // Ended: every entry is emptied and the flags are clear.
    EXPECT_EQ(g_objects[2].shape.text.prompt.entered_text, "");
    EXPECT_EQ(g_input_keep_showing, 0);
    EXPECT_EQ(g_input_cancelled, 0);
    EXPECT_EQ(pdf_pages(), 1);
}

// The prompts are the label's own texts: a translated UI translates the window's captions
// (here Traditional Chinese, character by character) and shows the prompts as typed.
TEST_F(PrintDriver, InputAndPrintWindowShowsThePromptsUntranslated)
{
    const char* prompts[] = {"货号:", "内容:"};
    for (const char* prompt : prompts)
        g_objects.push_back(prompt_text(prompt));
    // The translated UI is tied to this object's lifetime, so it must stay in scope until the last
    // check and is undone when the test ends.
    const text::testing::TraditionalUi traditional;
    std::vector<std::string> captions;
    std::string print_caption;
    ui::testing::when_modal_opens([&](QWidget* modal) {
        for (const char* name : {"提示说明标签", "提示说明标签1"})
            if (auto* l = modal->findChild<QLabel*>(QString::fromUtf8(name)))
                captions.push_back(l->text().toStdString());
        // Object names stay untranslated, so the button is found by its original caption while
        // text() returns the translated one.
        if (auto* end = modal->findChild<QPushButton*>("结束(&C)")) {
            print_caption = end->text().toStdString();
            // Clicked last, since it ends the window's loop and the labels have to be read before
            // that.
            end->click();
        }
    });
    print();
    EXPECT_EQ(captions, (std::vector<std::string>{"货号:", "内容:"}));
    EXPECT_EQ(print_caption, text::to_traditional("结束(&C)"));
}

} // namespace
} // namespace kv
