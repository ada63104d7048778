// Label pages as images: a real run of the label through the print engine's page walk
// into BMP files, read back for their size, resolution and depth, with every label's
// barcode decoded in its slot; and the window's refusals before anything is written.

#include "export/print_images_window.h"
#include "export/export_paths.h"
#include "export/testing/export_run_fixture.h"
#include "tests/small_mounts.h"
#include "document/barcode_types.h"
#include "barcode/paint/barcode_painter.h"
#include "barcode/paint/object_ops.h"
#include "barcode/paint/symbol2d.h"
#include "tests/test_result.h"
#include "document/testing/symbol_2d_setup.h"
#include "platform/ui/testing/caption_fit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <cstring>

namespace kv {
namespace {

// The fields of a BMP header that the tests check: the size in pixels, the bits a pixel and the
// resolution in pixels per metre. They stay at zero when the file is no BMP, so the comparisons
// fail with plain numbers rather than reading past the end.
struct BmpHeader {
    int32_t width = 0, height = 0, bits = 0, ppm_x = 0, ppm_y = 0;
};

// Reads the raw bytes instead of loading the picture, because the stored depth and resolution are
// what is under test and an image loader may convert them. The read is given a bound of 1 << 28
// bytes, 256 MiB.
BmpHeader bmp_header(const std::string& file)
{
    std::string b;
    EXPECT_TRUE(image::read_file_bounded(file, 1 << 28, b)) << file;
    BmpHeader h;
    // 54 bytes are the 14-byte file header and the 40-byte info header. The last field read below
    // starts at byte 42 and ends at 45, so past this check none of the reads can leave the buffer.
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return h;
    // Copies with memcpy because offsets such as 18 and 22 are not multiples of four, so a cast
    // pointer could be misaligned. The bytes are taken in the host's order, which matches the file
    // on a little-endian machine.
    auto i32 = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    h.width = i32(18);
    h.height = i32(22);
    // The depth is a 16-bit field, so it is put together from two bytes; reading four would take
    // in the compression field that follows it.
    h.bits = static_cast<uint16_t>(uint8_t(b[28]) | (uint8_t(b[29]) << 8));
    // Pixels per metre are the dpi divided by 0.0254: 300 dpi gives 11811.02, stored as 11811.
    h.ppm_x = i32(38);
    h.ppm_y = i32(42);
    return h;
}

// Drives the real window over the fixture's temporary folder. A test sets the page and print
// globals, adds objects, changes the boxes and calls ok(); it then looks at the messages and files
// of that run.
class PageImages : public testing::ExportRunFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so that the values below are laid on top of whatever it puts
        // into the globals.
        ExportRunFixture::SetUp();
        g_document_open = true;
        g_page_setup.colour = 0xFFFFFF;
        // The window refuses a pattern above 1, so this is a value that lets a run through.
        g_page_setup.pattern = 1;
    }
    // Labels of w x h mm on a sheet of paper_w x paper_h mm, no margins or gaps.
    void sheet(float w, float h, float paper_w, float paper_h)
    {
        g_page_setup.width = w;
        g_page_setup.height = h;
        // Kind 0 is the sheet case, where several rows of labels share a page; the label printer
        // tests set 1 and a column count instead.
        g_print_settings.printer_kind = 0;
        g_print_settings.paper_width = paper_w;
        g_print_settings.paper_height = paper_h;
        g_print_settings.auto_layout = 1;
    }
    // One serial Code 128 barcode a label, counting from `start`.
    void serial_barcode(const std::string& start = "1")
    {
        LabelObject o = testing::linear_barcode(BC_CODE128_AUTO, start, 200, 200);
        // Corners are in 0.01 mm, so the box runs from 2 to 38 mm across and from 2 to 15 mm down,
        // which fits the 40 x 20 mm label most tests use.
        o.shape.corners[1] = PointF{3800, 1500};
        o.shape.barcode.content_mode = CONTENT_SERIAL;
        o.shape.barcode.serial.step = 1;
        add(o);
    }
    // Builds the window at the first call and then returns the same one, so what a test has typed
    // lasts from one ok() to the next. The folder and the name are filled in once, leaving a run
    // valid unless the test spoils an entry.
    PrintToImagesWindow& window()
    {
        if (!window_) {
            // window_ must be set before box() is called: box() calls window() again, and would
            // recurse without end if the pointer were still null.
            window_ = std::make_unique<PrintToImagesWindow>();
            box("目录编辑框")->setText(QString::fromStdString(folder()));
            box("名称编辑框")->setText("lab");
        }
        return *window_;
    }
    // Finds a box by its object name, so a renamed widget in the window gives null here and breaks
    // the tests that use it.
    QLineEdit* box(const char* name) { return window().findChild<QLineEdit*>(name); }
    void ok()
    {
        // Cleared before the click, so that afterwards messages holds what this one run showed and
        // nothing from earlier runs.
        messages.clear();
        window().findChild<QPushButton*>("确认")->click();
    }
    void choose_preset(const char* text)
    {
        auto* c = window().findChild<QComboBox*>("分辨率组合框");
        const int i = c->findText(QString::fromUtf8(text));
        // A failed assertion leaves this helper but not the calling test, which goes on with the
        // resolution unchanged.
        ASSERT_GE(i, 0) << text;
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, the signal the window listens to, since Qt
        // sends that for a choice by the user. The slot is therefore called by hand.
        window().apply_resolution_preset(i);
    }
    // The barcode decoded in the label slot of w x h mm at (col, row) of a page image.
    std::string slot_text(const std::string& file, int col, int row, float w, float h, int dpi)
    {
        const image::Loaded img = image::load_file(file);
        EXPECT_TRUE(img.ok()) << file;
        // Each edge is rounded from its own distance in mm, so errors do not add up over the rows:
        // the fifth row at 300 dpi starts at 80 mm, 944.88 pixels, thus 945, where four rounded
        // heights of 236 would give 944.
        const auto px = [dpi](double mm) { return int(std::lround(mm / 25.4 * dpi)); };
        const QImage slot = img.image.copy(px(col * w), px(row * h), px(w), px(h));
        // The margin gives the decoder a quiet zone round the crop. The tests count on an empty
        // text for a slot without a barcode.
        return testing::decode(testing::with_margin(slot, 20), "Code128").text;
    }
    // Held by pointer so that a test can reset it and have window() build a fresh one.
    std::unique_ptr<PrintToImagesWindow> window_;
};

TEST_F(PageImages, TwentyFiveLabelsAtTenAPageGiveThreeFilesOfEveryLabel)
{
    sheet(40, 20, 80, 100);  // 2 x 5 labels
    serial_barcode();
    // Ten slots a page take 25 labels as 10, 10 and 5, hence three files.
    g_print_settings.label_quantity = 25;
    ok();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "图片保存完成！\n已保存图片文件数：3");
    ASSERT_EQ(files(), (QStringList{"lab_0.bmp", "lab_1.bmp", "lab_2.bmp"}));
    for (int p = 0; p < 3; ++p) {
        const BmpHeader h = bmp_header(path("lab_" + std::to_string(p) + ".bmp"));
        // 80 / 25.4 x 300 is 944.88 and 100 / 25.4 x 300 is 1181.10, each rounded to the nearest
        // pixel.
        EXPECT_EQ(h.width, 945);   // 80 mm at 300 dpi
        EXPECT_EQ(h.height, 1181); // 100 mm
        EXPECT_EQ(h.bits, 1);      // the first depth of the list
        EXPECT_EQ(h.ppm_x, 11811);
        EXPECT_EQ(h.ppm_y, 11811);
    }
    // Every label in its slot, in order; the last page holds five.
    int label = 0;
    for (int p = 0; p < 3; ++p) {
        // Slots are counted along a row and then down, two to a row: slot 7 is column 1 of row 3.
        for (int slot = 0; slot < 10; ++slot) {
            const std::string got = slot_text(path("lab_" + std::to_string(p) + ".bmp"), slot % 2, slot / 2, 40, 20, 300);
            ++label;
            // The count goes on to 30 over the three pages; slots 26 to 30 have no label left and
            // must decode to nothing, which catches a run that prints too many.
            EXPECT_EQ(got, label <= 25 ? std::to_string(label) : "") << "page " << p << " slot " << slot;
        }
    }
    // The status line holds the same words as the message, joined by a space instead of a line
    // break because it is one line high.
    EXPECT_EQ(window().findChild<QLabel*>("提示标签")->text().toStdString(), "图片保存完成！ 已保存图片文件数：3");
}

// The status line a finished export leaves is shown whole, clear of the buttons.
TEST_F(PageImages, TheStatusLineShowsItsTextWholeClearOfTheButtons)
{
    sheet(40, 20, 80, 100);
    serial_barcode();
    g_print_settings.label_quantity = 1;
    // Shown before the run, so that the widgets have real sizes when the captions are measured.
    window().show();
    ok();
    ASSERT_EQ(messages.size(), 1u);
    auto* status = window().findChild<QLabel*>("提示标签");
    ASSERT_EQ(status->text().toStdString(), "图片保存完成！ 已保存图片文件数：1");
    // The status text has just changed; the layout is brought up to date now rather than at the
    // next event, so the measurement does not use old positions.
    window().layout()->activate();
    EXPECT_EQ(ui::testing::joined_lines(ui::testing::cut_captions(&window(), "PrintToImagesWindow")), "");
}

TEST_F(PageImages, TwoExportsGiveTheSameSerialsAndCommitNone)
{
    sheet(40, 20, 80, 100);
    serial_barcode("41");
    g_print_settings.label_quantity = 3;
    ok();
    // The layout a run stores (as printing does) is there after the first run.
    const Bytes before = label_bytes();
    std::string first;
    ASSERT_TRUE(image::read_file_bounded(path("lab_0.bmp"), 1 << 26, first));
    ok();
    std::string second;
    ASSERT_TRUE(image::read_file_bounded(path("lab_0.bmp"), 1 << 26, second));
    // Byte for byte the same picture means that the second run began again at 41 instead of going
    // on at 44.
    EXPECT_EQ(first, second);
    // The second column of the first row is the second label: 41 plus the step of 1.
    EXPECT_EQ(slot_text(path("lab_0.bmp"), 1, 0, 40, 20, 300), "42");
    // No serial number was committed.
    EXPECT_EQ(label_bytes(), before);
    EXPECT_EQ(g_objects[1].shape.barcode.data, "41");
}

TEST_F(PageImages, ResolutionsAndStartPositionsGiveTheExpectedPagesAndSizes)
{
    // 360 x 180 dpi: drawn at 360 both ways, stored at 360 x 180.
    g_page_setup.width = 100;
    // With one column of 100 x 50 mm on a label printer, each label is a page of its own, so two
    // labels must give two files.
    g_page_setup.height = 50;
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 1;
    serial_barcode();
    g_print_settings.label_quantity = 2;
    choose_preset("360 × 180");
    EXPECT_EQ(box("分辨率编辑框1")->text(), "360");
    EXPECT_EQ(box("分辨率编辑框2")->text(), "180");
    EXPECT_FALSE(box("分辨率编辑框1")->isEnabled());
    ok();
    ASSERT_EQ(files(), (QStringList{"lab_0.bmp", "lab_1.bmp"}));  // one label an image on a label printer
    const BmpHeader h = bmp_header(path("lab_0.bmp"));
    // 100 mm at 360 dpi is 1417.3 pixels and 50 mm at 180 dpi is 354.3: the stored height follows
    // the vertical resolution, half the horizontal one.
    EXPECT_EQ(h.width, 1417);
    EXPECT_EQ(h.height, 354);
    // 360 / 0.0254 is 14173.2 and 180 / 0.0254 is 7086.6, which rounds up to 7087.
    EXPECT_EQ(h.ppm_x, 14173);
    EXPECT_EQ(h.ppm_y, 7087);
    choose_preset("自定义...");
    EXPECT_TRUE(box("分辨率编辑框1")->isEnabled());
    EXPECT_EQ(box("分辨率编辑框2")->text(), "180");  // the last values stay

    // Start positions on a sheet of 10: the slots before the start stay empty.
    struct Case {
        // The start is a slot number counted from 1; per_page is how many labels each written
        // image must hold, so its length is also the number of files expected.
        int start, quantity;
        std::vector<int> per_page;
    };
    // From slot 4, slots 4 to 10 take 7 of the 10 labels and the next page 3. From slot 15 the
    // first page has no label at all, yet its image is still written, and the three labels fall on
    // slots 15 to 17.
    const Case cases[] = {{4, 10, {7, 3}}, {1, 10, {10}}, {15, 3, {0, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("start " + std::to_string(c.start));
        // Files of the case before are removed, as a run with fewer pages would leave the surplus
        // ones behind and spoil the count.
        for (const QString& f : files())
            QFile::remove(dir.filePath(f));
        // Also puts the printer kind back from the label printer used above to a sheet.
        sheet(40, 20, 80, 100);
        g_print_settings.start_position = c.start;
        g_print_settings.label_quantity = c.quantity;
        box("分辨率编辑框1")->setText("150");
        box("分辨率编辑框2")->setText("150");
        ok();
        ASSERT_EQ(files().size(), qsizetype(c.per_page.size()));
        // slot_number runs on over the pages while slot starts again on each, because the start
        // position may lie beyond the first page.
        int slot_number = 0, label = 0;
        for (size_t p = 0; p < c.per_page.size(); ++p) {
            int found = 0;
            for (int slot = 0; slot < 10; ++slot, ++slot_number) {
                const std::string got =
                    slot_text(path("lab_" + std::to_string(p) + ".bmp"), slot % 2, slot / 2, 40, 20, 150);
                // slot_number counts from 0 and the start from 1, hence the added one: with a
                // start of 4 the first label is looked for at slot_number 3.
                if (slot_number + 1 >= c.start && label < c.quantity) {
                    EXPECT_EQ(got, std::to_string(++label)) << "page " << p << " slot " << slot;
                    ++found;
                } else {
                    EXPECT_EQ(got, "") << "page " << p << " slot " << slot;
                }
            }
            EXPECT_EQ(found, c.per_page[p]);
        }
    }
}

TEST_F(PageImages, ALabelPrinterWithThreeColumnsKeepsEveryColumn)
{
    g_page_setup.width = 40;
    g_page_setup.height = 20;
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 3;
    // The gap makes the step from one column to the next 42 mm, which is the distance used below
    // to find the slots.
    g_print_settings.horizontal_gap = 2;
    serial_barcode();
    // Six labels in rows of three fill two images exactly.
    g_print_settings.label_quantity = 6;
    ok();
    ASSERT_EQ(files(), (QStringList{"lab_0.bmp", "lab_1.bmp"}));
    const BmpHeader h = bmp_header(path("lab_0.bmp"));
    // 124 / 25.4 x 300 is 1464.6. There is a gap between columns but none after the last, so a
    // width of 126 mm would be wrong.
    EXPECT_EQ(h.width, 1465);  // 40 x 3 + 2 x 2 = 124 mm
    EXPECT_EQ(h.height, 236);
    for (int page = 0; page < 2; ++page)
        for (int col = 0; col < 3; ++col) {
            const image::Loaded img = image::load_file(path("lab_" + std::to_string(page) + ".bmp"));
            ASSERT_TRUE(img.ok());
            // The columns start at 0, 42 and 84 mm, that is at pixels 0, 496 and 992. The last
            // crop ends at 992 + 472 = 1464, just inside the width of 1465.
            const int x = int(std::lround(col * 42 / 25.4 * 300));
            const QImage slot = img.image.copy(x, 0, 472, 236);
            // Serials go along the columns and then on to the next image: page 1, column 2 is 1 x
            // 3 + 2 + 1 = 6.
            EXPECT_EQ(testing::decode(testing::with_margin(slot, 20), "Code128").text, std::to_string(page * 3 + col + 1))
                << "page " << page << " column " << col;
        }
}

TEST_F(PageImages, BadEntriesAreRefusedBeforeAnythingIsWritten)
{
    sheet(40, 20, 80, 100);
    serial_barcode();
    g_print_settings.label_quantity = 3;
    // A plain file serves twice: its path is entered as a folder in one case, and it stands in the
    // export folder as the one file that may be listed there after a refusal.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // One bad entry and the exact message it must bring. The other fields of a case are valid,
    // because the window stops at its first failed check and a second fault would hide which check
    // answered.
    struct Case {
        const char* name;
        const char *dpi_x, *dpi_y;
        std::string folder;
        const char* start;
        int pattern, header_on, header_kind;
        std::string message;
    };
    // Beside the export folder, whose files are counted.
    const kv::testing::SmallFileSystem read_only_mount(kv::testing::SmallMount::Kind::read_only);
    const std::string read_only = read_only_mount.path();
    // 2401 is one above the cap. The name of separators is not empty as typed, but nothing is left
    // of it once it is cleaned for use as a file name, so it brings another message than the empty
    // name.
    std::vector<Case> cases = {
        {"zero", "0", "300", folder(), "lab", 1, 0, 0, "分辨率无效！"},
        {"negative", "300", "-5", folder(), "lab", 1, 0, 0, "分辨率无效！"},
        {"letters", "abc", "300", folder(), "lab", 1, 0, 0, "分辨率无效！"},
        {"above the cap", "2401", "300", folder(), "lab", 1, 0, 0, "分辨率不能大于 2400 像素/英寸！"},
        {"no folder", "300", "300", "", "lab", 1, 0, 0, "请选择要保存的目录！"},
        {"a file for a folder", "300", "300", path("not-a-folder"), "lab", 1, 0, 0,
         "保存目录不存在或不能写入！\n保存目录不是文件夹：" + path("not-a-folder") + "/"},
        {"a missing folder", "300", "300", path("gone"), "lab", 1, 0, 0,
         "保存目录不存在或不能写入！\n保存目录不存在：" + path("gone") + "/"},
        {"no start name", "300", "300", folder(), "", 1, 0, 0, "请输入要保存的起始文件名！"},
        {"a start name of separators", "300", "300", folder(), "../", 1, 0, 0, "起始文件名无效！"},
        {"a page pattern", "300", "300", folder(), "lab", 2, 0, 0, "您好，本功能不支持页面底纹！"},
        {"a header file with headers on", "300", "300", folder(), "lab", 1, 1, 2, "您好，本功能不支持页眉图形和页眉文件！"},
    };
    // The mount may fail for lack of rights, so this case joins the list only when there is a
    // folder to point at.
    if (read_only_mount.ok())
        cases.push_back({"a read-only folder", "300", "300", read_only, "lab", 1, 0, 0,
                         "保存目录不存在或不能写入！\n保存目录是只读的：" + read_only + "/"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box("分辨率编辑框1")->setText(c.dpi_x);
        box("分辨率编辑框2")->setText(c.dpi_y);
        box("目录编辑框")->setText(QString::fromStdString(c.folder));
        box("名称编辑框")->setText(c.start);
        g_page_setup.pattern = c.pattern;
        g_print_settings.page_header_on = c.header_on;
        g_print_settings.page_header.header_kind = c.header_kind;
        ok();
        // Compares the whole list, so a second message after the refusal would fail as well.
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        EXPECT_EQ(files(), QStringList{"not-a-folder"});
    }
    // A header kind that is switched off does not refuse the run.
    box("分辨率编辑框1")->setText("100");
    box("分辨率编辑框2")->setText("100");
    box("目录编辑框")->setText(QString::fromStdString(folder()));
    box("名称编辑框")->setText("lab");
    // The last case left its own pattern, header switch and names behind, so each is set again
    // here. The header kind stays at 2 on purpose, with the switch off.
    g_page_setup.pattern = 1;
    g_print_settings.page_header_on = 0;
    g_print_settings.page_header.header_kind = 2;
    ok();
    EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
    // Placed at the end so that the other cases have been checked even where the mount is not
    // possible; the test is then reported as skipped instead of passed.
    if (!read_only_mount.ok())
        GTEST_SKIP() << "mounting a read-only file system needs CAP_SYS_ADMIN";
}

TEST_F(PageImages, APageTooLargeToHoldAndAFailedWriteAreReported)
{
    // A sheet of 210 x 297 mm at 2400 dpi is 19843 x 28063 pixels, about 557 million, while the
    // resolution itself is still within the cap. The refusal must thus come from creating the
    // picture and not from the check of the boxes.
    sheet(40, 20, 210, 297);
    serial_barcode();
    g_print_settings.label_quantity = 100;
    box("分辨率编辑框1")->setText("2400");
    box("分辨率编辑框2")->setText("2400");
    ok();
    EXPECT_EQ(messages, std::vector<std::string>{"无法创建页面图片，请降低分辨率！"});
    // The picture could not be made, so there must not be an empty or partial file either.
    EXPECT_TRUE(files().isEmpty());

    // The second page's name is taken by a folder: one file written, no success.
    ASSERT_TRUE(QDir(dir.path()).mkdir("lab_1.bmp"));
    sheet(40, 20, 80, 100);
    // 25 labels need three pages. The run stops at the second, so the third file must be absent
    // too.
    g_print_settings.label_quantity = 25;
    box("分辨率编辑框1")->setText("100");
    box("分辨率编辑框2")->setText("100");
    ok();
    ASSERT_EQ(messages.size(), 1u);
    // A search from the end limited to position 0 can match at the start alone, so this checks
    // what the message begins with.
    EXPECT_EQ(messages[0].rfind("图片保存失败！", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("lab_1.bmp"), std::string::npos);
    EXPECT_NE(messages[0].find("已保存图片文件数：1"), std::string::npos);
    // The folder named lab_1.bmp is still there; the listing holds plain files and leaves it out.
    EXPECT_EQ(files(), QStringList{"lab_0.bmp"});
}

// The lengths of the runs of dark and light pixels along a line of the picture
// from (x, y) in steps (dx, dy), from the first dark pixel to the last.
std::vector<int> runs_along(const QImage& img, int x, int y, int dx, int dy, int count)
{
    // Runs alternate and begin with a dark one: light, dark, dark, light, dark, light gives 2, 1,
    // 1. The light ends are dropped, so quiet zones do not count; a line without dark pixels gives
    // an empty list.
    std::vector<int> runs;
    int first = -1, last = -1;
    std::vector<bool> dark;
    for (int k = 0; k < count; ++k) {
        const int px = x + k * dx, py = y + k * dy;
        // Points outside the picture count as light, so a caller may ask for a line longer than
        // the picture.
        const bool d = px >= 0 && py >= 0 && px < img.width() && py < img.height() && qGray(img.pixel(px, py)) < 128;
        dark.push_back(d);
        if (d) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    // A new run is opened at the first dark pixel and wherever the shade changes. With first at -1
    // the loop does not start, which keeps back() from being called on an empty list.
    for (int k = first; first >= 0 && k <= last; ++k) {
        if (k == first || dark[std::size_t(k)] != dark[std::size_t(k - 1)])
            runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

// Runs that are not whole multiples of the module, as a text for the failure.
std::string odd_runs(const std::vector<int>& runs, int module)
{
    // For runs 3, 6, 4 and a module of 3 the text is "4 ". An empty text means that each run is a
    // whole number of modules, and also results from an empty list.
    std::string out;
    for (int r : runs)
        if (r % module != 0)
            out += std::to_string(r) + " ";
    return out;
}

LabelObject symbol_2d(int type, const std::string& data, float x, float y, float module_mils)
{
    // Starts from a QR code object and changes its type, so the object's other fields come from
    // that set-up. The PDF417 and Data Matrix options are filled in whatever the type is.
    LabelObject o = testing::qr_code(data, x, y);
    auto& b = o.shape.barcode_2d;
    b.type = type;
    b.module_size = module_mils;
    b.pdf417.error_level = 2;
    b.pdf417.rows = -1;
    b.pdf417.columns = 3;
    // Rows three modules high; the test below relies on this number for its scan lines.
    b.pdf417.row_height = 3;
    b.data_matrix.size = -1;
    return o;
}

TEST_F(PageImages, EveryPageModuleIsWholePixelsAndEverySymbolDecodesAtEachResolution)
{
    // One label a page on a label printer: three linear and three 2-D symbols and a
    // frame, drawn through the window's run by the bitmap renderer.
    g_page_setup.width = 100;
    // The linear symbols take the left side from 5 mm, the 2-D ones start at 55 mm, and the frame
    // lies below them from 73 to 78 mm, so each can be cropped or scanned without meeting another.
    g_page_setup.height = 80;
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 1;
    g_print_settings.label_quantity = 1;
    // data is what the object holds and decoded what a reader must return; the two differ where a
    // check digit is added.
    struct Linear {
        int type;
        std::string data, format, decoded;
        float y;
    };
    const std::vector<Linear> linear = {
        {BC_CODE128_AUTO, "KV-2026", "Code128", "KV-2026", 500},
        {BC_EAN13, "5901234123457", "EAN-13", "5901234123457", 2500},
        {BC_ITF14, "1234567890123", "ITF", "12345678901231", 4500},
    };
    for (const Linear& l : linear) {
        LabelObject o = testing::linear_barcode(l.type, l.data, 500, l.y);
        o.shape.corners[1] = PointF{4000, l.y + 1500};
        o.shape.barcode.options.module_width = 10;
        // ITF-14 gets 13 digits and adds the check digit itself: weighted 3, 1, 3 and so on,
        // 1234567890123 sums to 109, so the digit is 1 and the decoded text ends in 31.
        o.shape.barcode.options.check_digit = l.type == BC_ITF14;
        add(o);
    }
    struct TwoD {
        int type;
        std::string data, format;
        float y;
        float crop;  // the part of the page read back, 0.01 mm a side
    };
    const std::vector<TwoD> two_d = {
        {50, "PDF417 page 1", "PDF417", 300, 4200}, {51, "https://korvell.example/qr", "QRCode", 2800, 1500},
        {52, "DM-0042", "DataMatrix", 5500, 900}};
    for (const TwoD& t : two_d)
        add(symbol_2d(t.type, t.data, 5500, t.y, 10));
    LabelObject frame;
    frame.name = "frame";
    frame.shape.kind = OBJ_RECTANGLE;
    frame.shape.corners = {PointF{300, 7300}, PointF{9700, 7800}};
    frame.shape.rectangle.pen_style = 1;
    frame.shape.rectangle.width = 1;
    frame.shape.rectangle.border_colour = 0;
    frame.shape.rectangle.fill_colour = COLOUR_NONE;
    add(frame);

    for (const int dpi : {203, 300, 600}) {
        SCOPED_TRACE("dpi " + std::to_string(dpi));
        choose_preset("自定义...");
        box("分辨率编辑框1")->setText(QString::number(dpi));
        box("分辨率编辑框2")->setText(QString::number(dpi));
        auto* depth = window().findChild<QComboBox*>("位深度组合框");
        // Looked up by the bits stored with the entry, so the order of the list does not matter
        // here.
        depth->setCurrentIndex(depth->findData(24));
        ok();
        ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
        const image::Loaded img = image::load_file(path("lab_0.bmp"));
        ASSERT_TRUE(img.ok());
        // Object positions are in 0.01 mm and an inch is 2540 of them: 300, or 3 mm, is pixel 35
        // at 300 dpi.
        const auto px = [dpi](double mm100) { return int(std::lround(mm100 / 2540.0 * dpi)); };
        if (std::getenv("KV_DUMP")) img.image.save(QString("/tmp/kv_page_%1.png").arg(dpi));
        // 10 mils are 25.4 hundredths of a mm, a hundredth of an inch: 2.03, 3 and 6 pixels at the
        // three resolutions, rounded to 2, 3 and 6.
        const int module = std::max(1, px(10 * 2.54));
        for (const Linear& l : linear) {
            SCOPED_TRACE(l.format);
            const QImage part = img.image.copy(px(300), px(l.y - 200), px(5000), px(1900));
            EXPECT_EQ(testing::decode(testing::with_margin(part, 40), l.format).text, l.decoded);
            // The box is 15 mm high, so this line crosses the bars halfway down.
            const std::vector<int> runs = runs_along(img.image, px(300), px(l.y + 750), 1, 0, px(5000));
            // Guards the checks below: an empty or nearly empty line would pass the test for whole
            // modules without proving anything.
            ASSERT_GT(runs.size(), 20u);
            EXPECT_EQ(odd_runs(runs, module), "") << "module " << module;
            // Whole multiples alone would also pass if the symbol were drawn at twice the module;
            // the narrowest run must be one module exactly.
            EXPECT_EQ(*std::min_element(runs.begin(), runs.end()), module);
        }
        for (const TwoD& t : two_d) {
            SCOPED_TRACE(t.format);
            const QImage part = img.image.copy(px(5300), px(t.y - 200), px(t.crop), px(t.type == 50 ? 1800 : t.crop));
            EXPECT_EQ(testing::decode(testing::with_margin(part, 40), t.format).text, t.data);
            // Across and down through the symbol: every run whole modules (PDF417
            // rows three modules high).
            const int x0 = px(5500), y0 = px(t.y);
            for (int k = 1; k <= 3; ++k) {
                // Lands in the middle of a module, away from its edges: with 3 pixels a module, k
                // = 1 gives 9 + 1 = 10, the centre of pixels 9 to 11. The step of three modules
                // moves on by one PDF417 row for each k.
                const int off = k * module * 3 + module / 2;
                const std::vector<int> across = runs_along(img.image, x0, y0 + off, 1, 0, px(4000));
                const std::vector<int> down = runs_along(img.image, x0 + off, y0, 0, 1, px(1500));
                EXPECT_EQ(odd_runs(across, module), "") << "row " << k;
                EXPECT_EQ(odd_runs(down, module), "") << "column " << k;
                // PDF417 is left out because its rows are three modules high, so a run down
                // through it is never a single module.
                if (t.type != 50) {
                    EXPECT_EQ(*std::min_element(down.begin(), down.end()), module);
                }
            }
        }
        // The frame's left side centred where the label's 3 mm put it, within a pixel,
        // its pen one designer pixel wide at the export resolution.
        const std::vector<int> frame_row = runs_along(img.image, 0, px(7550), 1, 0, px(1000));
        int left = 0;
        // runs_along drops the light pixels before the first dark one, so the position of the
        // frame's left side has to be counted separately.
        while (left < img.image.width() && qGray(img.image.pixel(left, px(7550))) >= 128)
            ++left;
        ASSERT_FALSE(frame_row.empty());
        // The pen is centred on the line, so half the pen's width is added to its left edge before
        // comparing with 3 mm.
        EXPECT_NEAR(left + frame_row[0] / 2.0, px(300), 1.0);
        // One pixel at 96 dpi grows with the resolution: about 2.1, 3.1 and 6.3 pixels at 203, 300
        // and 600 dpi.
        EXPECT_NEAR(frame_row[0], dpi / 96.0, 1.0);
        // Removed after each resolution, so a run that writes nothing cannot pass on the file of
        // the one before.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(path("lab_0.bmp"))));
    }
}

// Dark pixels of `a` with no dark pixel of `b` within a pixel, laid on each other
// at their top-left corners.
int unmatched_ink(const QImage& a, const QImage& b)
{
    // Points outside a picture count as light, so the two pictures may differ in size by a pixel.
    const auto dark = [](const QImage& img, int x, int y) {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
    };
    int missing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // A light pixel of a counts as matched at once. A dark one is looked for in the 3 x 3
            // square of b around it. The check goes one way, so callers run it with the pictures
            // exchanged as well.
            bool found = !dark(a, x, y);
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = dark(b, x + dx, y + dy);
            missing += found ? 0 : 1;
        }
    return missing;
}

TEST_F(PageImages, AMaxiCodeKeepsItsOwnSizeAndDecodesAtEachResolutionAndTurnedSitsInTheCornerAsTheUnturnedOne)
{
    g_page_setup.width = 60;
    g_page_setup.height = 50;
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 1;
    g_print_settings.label_quantity = 1;
    // The symbol's own size, as the designer sizes its box.
    float w = 0, h = 0;
    // The extent is in the unit of the corners, 0.01 mm, for the module size of 40 that the
    // objects below use.
    maxicode_symbol_extent(40, w, h);
    struct Case {
        const char* name;
        int rotation;
        float box_w, box_h;
    };
    // The order matters: the first case stores the pictures that the turned cases compare
    // themselves with. The quarter turns exchange the sides of the box; the larger box has other
    // proportions, so stretching would show.
    const Case cases[] = {
        {"the designer's box", 0, w, h},
        {"a box drawn larger", 0, w * 1.4f, h * 1.2f},
        {"turned a quarter", 90, h, w},
        {"upside down", 180, w, h},
        {"turned three quarters", 270, h, w},
    };
    std::map<int, QImage> unturned;  // the ink in the designer's box, by resolution
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_objects.clear();
        LabelObject o = testing::qr_code("", 500, 500);
        auto& b = o.shape.barcode_2d;
        b.type = 53;
        b.module_size = 40;
        b.rotation = c.rotation;
        kv::testing::set_test_maxicode(b.maxicode);
        o.shape.corners[1] = PointF{500 + c.box_w, 500 + c.box_h};
        add(o);
        // A quarter turn exchanges the sides the symbol takes on the page, while half a turn keeps
        // them. The size is the symbol's own even where the box is larger.
        const bool turned = c.rotation == 90 || c.rotation == 270;
        const float sw = turned ? h : w, sh = turned ? w : h;
        for (const int dpi : {203, 300, 600}) {
            SCOPED_TRACE("dpi " + std::to_string(dpi));
            choose_preset("自定义...");
            box("分辨率编辑框1")->setText(QString::number(dpi));
            box("分辨率编辑框2")->setText(QString::number(dpi));
            auto* depth = window().findChild<QComboBox*>("位深度组合框");
            depth->setCurrentIndex(depth->findData(24));
            ok();
            ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
            const image::Loaded img = image::load_file(path("lab_0.bmp"));
            ASSERT_TRUE(img.ok());
            if (std::getenv("KV_DUMP"))
                img.image.save(QString("/tmp/kv_maxicode_page_%1_%2.png").arg(c.rotation).arg(dpi));
            const auto px = [dpi](double mm100) { return int(std::lround(mm100 / 2540.0 * dpi)); };
            // Every dark pixel within the symbol's own size from the box's corner,
            // give or take a pixel, and filling most of it: never stretched.
            const QRect own(px(500), px(500), px(sw), px(sh));
            const QRect ink = testing::dark_bounds(img.image);
            ASSERT_FALSE(ink.isNull());
            EXPECT_TRUE(own.adjusted(-1, -1, 1, 1).contains(ink))
                << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << " in " << own.x() << ","
                << own.y() << " " << own.width() << "x" << own.height();
            EXPECT_NEAR(ink.left(), own.left(), 1);
            EXPECT_NEAR(ink.top(), own.top(), 1);
            // Staying inside would also hold for a symbol drawn too small, so the ink must cover
            // nine tenths of the size each way.
            EXPECT_GE(ink.width(), own.width() * 9 / 10);
            EXPECT_GE(ink.height(), own.height() * 9 / 10);
            // Turned, it is the unturned symbol turned, within a pixel.
            if (c.rotation == 0 && c.box_w == w) {
                // Kept for the designer's box alone; the larger box has no turn either, but its
                // width differs from w.
                unturned[dpi] = img.image.copy(ink);
            } else if (c.rotation != 0) {
                ASSERT_TRUE(unturned.count(dpi));
                const QImage want = unturned[dpi].transformed(QTransform().rotate(c.rotation));
                const QImage got = img.image.copy(ink);
                EXPECT_NEAR(got.width(), want.width(), 1);
                EXPECT_NEAR(got.height(), want.height(), 1);
                // Checked both ways: the first count finds ink that should not be there, the
                // second ink that has been lost.
                EXPECT_EQ(unmatched_ink(got, want), 0);
                EXPECT_EQ(unmatched_ink(want, got), 0);
            }
            // Read upright, as a reader turns it.
            QImage part = img.image.copy(own.adjusted(-px(200), -px(200), px(200), px(200)));
            // Turned back by the same angle, so the decoder meets the symbol upright in each case.
            if (c.rotation != 0)
                part = part.transformed(QTransform().rotate(-c.rotation));
            const std::string read = testing::decode(part, "MaxiCode", false, true).text;
            // The message is looked for inside the text read, which may hold other fields around
            // it.
            EXPECT_NE(read.find("Korvell MaxiCode"), std::string::npos) << read;
            ASSERT_TRUE(QFile::remove(QString::fromStdString(path("lab_0.bmp"))));
        }
    }
}

// First and last dark pixel on a line of `count` pixels from (x, y); -1, -1 when none.
std::pair<int, int> dark_span(const QImage& img, int x, int y, int dx, int dy, int count)
{
    // Unlike runs_along this keeps the positions: dark pixels at 3 to 5 and at 9 give 3 and 9.
    // Points outside the picture count as light.
    std::pair<int, int> span{-1, -1};
    for (int k = 0; k < count; ++k) {
        const int px = x + k * dx, py = y + k * dy;
        if (px >= 0 && py >= 0 && px < img.width() && py < img.height() && qGray(img.pixel(px, py)) < 128) {
            if (span.first < 0)
                span.first = k;
            span.second = k;
        }
    }
    return span;
}

TEST_F(PageImages, WholePixelModulesNeverCarryASymbolPastItsBoxOrTheLabelsEdgeAndEverySymbolDecodes)
{
    // One symbol a label, its box as long as the designer makes it for its module
    // width, ending 0.2 mm before the label's edge: at 13 and 15 mils most of these
    // resolutions round the module up, which used to push the bars past the edge.
    struct Linear {
        int type;
        std::string data, format, decoded;
        int rotation;
    };
    const std::vector<Linear> linear = {
        {BC_CODE128_AUTO, "KV-2026-78", "Code128", "KV-2026-78", 0},
        {BC_EAN13, "5901234123457", "EAN-13", "5901234123457", 0},
        {BC_CODE39, "KORVELL", "Code39", "KORVELL", 0},
        {BC_ITF14, "1234567890123", "ITF", "12345678901231", 0},
        {BC_UPCA, "036000291452", "UPC-A", "036000291452", 0},
        {BC_CODE128_AUTO, "TURNED-90", "Code128", "TURNED-90", 90},
    };
    g_print_settings.printer_kind = 1;
    g_print_settings.printer_columns = 1;
    g_print_settings.label_quantity = 1;
    // 13 mils are 2.64, 3.9 and 7.8 pixels at the three resolutions and round up to 3, 4 and 8. At
    // 203 dpi that makes a symbol about 14 percent longer than its nominal size, more than the 0.2
    // mm left at the edge can take.
    for (const float mils : {13.0f, 15.0f}) {
        for (const Linear& l : linear) {
            g_objects.clear();
            LabelObject o = testing::linear_barcode(l.type, l.data, 200, 200);
            o.shape.barcode.options.module_width = mils;
            o.shape.barcode.options.check_digit = l.type == BC_ITF14;
            o.shape.barcode.rotation = l.rotation;
            // A turned symbol runs down the label, so its long side of 80 mm is the height of the
            // box.
            o.shape.corners[1] = PointF{l.rotation == 0 ? 8200.0f : 1700.0f, l.rotation == 0 ? 1700.0f : 8200.0f};
            const int32_t index = add(o);
            BarcodePainter fit;
            regenerate_object(fit, index);
            // Read back from the stored object after it has been regenerated, since the fitted
            // corner and not the one set above decides the size of the label.
            const PointF far = g_objects[index].shape.corners[1];
            // 20 is the 0.2 mm left after the end of the bars and 200 the 2 mm on the other side;
            // the division turns hundredths into mm. A far corner at 6000 gives a label 60.2 mm
            // wide.
            g_page_setup.width = (l.rotation == 0 ? far.x + 20 : far.x + 200) / 100.0f;
            g_page_setup.height = (l.rotation == 0 ? far.y + 200 : far.y + 20) / 100.0f;
            for (const int dpi : {203, 300, 600}) {
                SCOPED_TRACE(l.format + " turned " + std::to_string(l.rotation) + ", " + std::to_string(int(mils)) +
                             " mils at " + std::to_string(dpi) + " dpi");
                // The next call builds a new window, with the folder and name filled in again and
                // the first depth of the list selected.
                window_.reset();
                choose_preset("自定义...");
                box("分辨率编辑框1")->setText(QString::number(dpi));
                box("分辨率编辑框2")->setText(QString::number(dpi));
                ok();
                ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
                const image::Loaded img = image::load_file(path("lab_0.bmp"));
                ASSERT_TRUE(img.ok());
                const auto px = [dpi](double mm100) { return int(std::lround(mm100 / 2540.0 * dpi)); };
                EXPECT_EQ(testing::decode(testing::with_margin(testing::unrotate(img.image, l.rotation), 40), l.format).text,
                          l.decoded);
                // Across the middle of the bars: the last bar within the box.
                const std::pair<int, int> span =
                    l.rotation == 0 ? dark_span(img.image, 0, px(950), 1, 0, img.image.width())
                                    : dark_span(img.image, px(950), 0, 0, 1, img.image.height());
                // Makes sure that bars were found: an empty line gives -1, which would pass the
                // comparison after it.
                ASSERT_GE(span.first, 0);
                EXPECT_LE(span.second, px(l.rotation == 0 ? far.x : far.y));
                ASSERT_TRUE(QFile::remove(QString::fromStdString(path("lab_0.bmp"))));
            }
        }
    }
}

TEST_F(PageImages, TheFolderChooserStartsOnTheLastFolder)
{
    g_image_folder = "/last/";
    std::vector<std::string> starts;
    // Stands in for the system's folder dialog and records where it was asked to start.
    exporting::set_folder_dialog_hook([&](const std::string& start, const std::string& prompt) {
        starts.push_back(start);
        EXPECT_EQ(prompt, "请选择要保存的目录：");
        // The blanks around the path and the missing final slash are deliberate: the box must show
        // it trimmed and ended with a slash.
        return std::string(" /picked ");
    });
    window().findChild<QPushButton*>("选择目录")->click();
    EXPECT_EQ(box("目录编辑框")->text(), "/picked/");
    window().findChild<QPushButton*>("选择目录")->click();
    // The second start shows that a choice is remembered at once, before any export is run.
    EXPECT_EQ(starts, (std::vector<std::string>{"/last/", "/picked/"}));
    // The hook outlives the test but refers to its local list, so it must be taken out before the
    // test returns.
    exporting::set_folder_dialog_hook({});
}

// Enter typed in the name box exports as the OK button does; the folder button, which
// comes first, stays shut.
TEST_F(PageImages, EnterInABoxExportsAsTheOkButton)
{
    sheet(40, 20, 80, 100);
    serial_barcode();
    g_print_settings.label_quantity = 2;
    int chooser_opened = 0;
    exporting::set_folder_dialog_hook([&](const std::string&, const std::string&) {
        ++chooser_opened;
        // An empty answer stands for a cancelled dialog, so an unwanted opening is counted without
        // changing the folder.
        return std::string();
    });
    window().show();
    // Focus and key presses need a window that is really on the screen, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    messages.clear();
    box("名称编辑框")->setFocus();
    QTest::keyClick(box("名称编辑框"), Qt::Key_Return);
    exporting::set_folder_dialog_hook({});
    EXPECT_EQ(chooser_opened, 0);
    EXPECT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
    EXPECT_EQ(files(), QStringList{"lab_0.bmp"});
}

} // namespace
} // namespace kv

int main(int argc, char** argv)
{
    // Widgets cannot be made without an application object, so it is created before any test runs
    // and lives until they have ended. Qt takes its own options out of the arguments first and
    // GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return kv::testing::run_all_tests();
}
