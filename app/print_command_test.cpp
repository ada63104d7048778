// korvell -Print: the program started as a user's script starts it, printing a label
// file to the default queue of a private CUPS server with no window shown.

#include "app/file_hooks.h"
#include "app/print_link.h"
#include "app/printer_control.h"
#include "app/printer_hooks.h"
#include "app/testing/small_labels.h"
#include "app/settings.h"
#include "platform/text/shell_services.h"
#include "platform/text/traditional.h"
#include "app/translation.h"
#include "datasource/table_source_window.h"
#include "datasource/text_source_window.h"
#include "designer/designer_state.h"
#include "document/barcode_types.h"
#include "export/print_images_window.h"
#include "platform/image/image.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/file_commands.h"
#include "document/label_document.h"
#include "document/label_limits.h"
#include "document/testing/sample_label.h"
#include "document/testing/symbol_2d_setup.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messages.h"
#include "platform/ui/qt_test_env.h"
#include "platform/ui/ui_state.h"
#include "print/engine/print_engine.h"
#include "print/print_entry.h"
#include "print/print_driver.h"
#include "app/print_driver_link.h"
#include "app/shell_link.h"
#include "print/print_progress_window.h"
#include "print/print_windows.h"
#include "print/print_settings_window.h"
#include "print/print_preview_window.h"
#include "print/printer/printer_renderer.h"
#include "print/printer/printer_surface.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/testing/biff_writer.h"
#include "platform/ado/testing/private_mariadb.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/ado/testing/resident_memory.h"
#include "platform/ado/testing/sqlite_file.h"
#include "platform/printing/printer.h"
#include "platform/gdi/canvas.h"
#include "platform/printing/testing/pdf_pages.h"
#include "platform/printing/testing/private_cups.h"
#include "platform/ui/testing/text_routes.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QApplication>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>


#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

namespace kv {
namespace {

using printing::testing::PrivateCups;

// The 10,000-label runs are a memory check; the limit only catches a run that hangs, and
// a busy machine with sanitizers needs well over a minute for them.
constexpr int kLongRunMs = 600000;

QString program_path()
{
    const char* dir = std::getenv("KORVELL_PROGRAM_DIR");
    return QDir(dir != nullptr ? QString::fromLocal8Bit(dir) : QString(".")).filePath("korvell");
}

class PrintCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cups_ = new PrivateCups;
        ok_ = cups_->start() && cups_->add_queue("kvdefault", 300) && cups_->set_default("kvdefault");
        if (!ok_)
            error_ = cups_->error();
        // Windows made in this process ask the same server for its printers.
        else
            qputenv("CUPS_SERVER", QByteArray::fromStdString(cups_->socket_path()));
    }
    static void TearDownTestSuite()
    {
        delete cups_;
        cups_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(ok_) << "the private CUPS server did not start:\n" << error_;
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QFileInfo::exists(program_path())) << program_path().toStdString();
    }

    // The high-water mark of a running process's resident memory in kB, 0 when gone.
    static long resident_peak_kb(qint64 pid)
    {
        QFile status(QString("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return 0;
    }

    // Exit code of `korvell -Print path`, -1 when it did not finish; peak_kb_ is the
    // run's own memory peak, read while it runs.
    // The environment of a run as a script starts it: the private server, the test's home.
    QProcessEnvironment run_environment(bool unattended = true) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("KORVELL_UNATTENDED");
        if (unattended)
            env.insert("KORVELL_UNATTENDED", "1");
        env.insert("CUPS_SERVER", QString::fromStdString(cups_->socket_path()));
        return env;
    }
    int run(const QString& path) { return run(path, run_environment()); }
    // The limit only ends a run that hangs: it leaves room for a busy machine.
    int run(const QString& path, const QProcessEnvironment& env, int timeout_ms = 180000)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        if (!run_folder_.isEmpty())
            p.setWorkingDirectory(run_folder_);
        if (child_setup_)
            p.setChildProcessModifier(child_setup_);
        p.start(program_path(), {"-Print", path});
        peak_kb_ = 0;
        QElapsedTimer clock;
        clock.start();
        while (!p.waitForFinished(20)) {
            if (clock.elapsed() > timeout_ms || p.state() == QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
                errors_ = QString::fromUtf8(p.readAllStandardError());
                return -1;
            }
            peak_kb_ = std::max(peak_kb_, resident_peak_kb(p.processId()));
        }
        errors_ = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Page `page` (1-based) of a printed PDF alone, rendered.
    QImage one_page(const std::string& pdf, int page, double dpi)
    {
        const QString single = dir_.filePath("one_page.pdf");
        QFile::remove(single);
        QProcess split;
        split.start("pdfseparate", {"-f", QString::number(page), "-l", QString::number(page),
                                    QString::fromStdString(pdf), single});
        if (!split.waitForFinished(300000) || split.exitCode() != 0)
            return {};
        const auto pages = printing::testing::render_pages(single.toStdString(), dpi);
        return pages.size() == 1 ? pages[0] : QImage();
    }

    static PrivateCups* cups_;
    static bool ok_;
    static std::string error_;
    QTemporaryDir dir_;
    QString errors_;
    long peak_kb_ = 0;
    QString run_folder_;  // the folder a run starts in, empty: the test's own
    std::function<void()> child_setup_;  // run in the child before the program starts
};
PrivateCups* PrintCommand::cups_ = nullptr;
bool PrintCommand::ok_ = false;
std::string PrintCommand::error_;

TEST_F(PrintCommand, PrintsEveryPageOfTheLabelFileToTheDefaultQueueAndExitsZero)
{
    reset_document_globals();
    g_page_setup.width = 40;
    g_page_setup.height = 30;
    PrintSettings& ps = g_print_settings;
    ps.paper_width = 100;
    ps.paper_height = 80;
    ps.columns = 2;
    ps.rows = 2;
    ps.left_margin = 5;
    ps.top_margin = 5;
    ps.label_quantity = 5;
    ps.quantity.copies = 1;
    LabelObject box;
    box.name = "box";
    box.shape.kind = OBJ_RECTANGLE;
    box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
    box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
    g_objects.push_back(box);
    const QString file = dir_.filePath("label.kvd");
    LabelDocument doc;
    ASSERT_TRUE(doc.save_label_file(file.toStdString()));

    ASSERT_EQ(run(file), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const std::string out = cups_->output_path("kvdefault");
    const auto info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 2);
    const auto pages = printing::testing::render_pages(out, 100);
    ASSERT_EQ(pages.size(), 2u);
    // Four labels on page 1, the fifth alone on page 2 at the first slot. At 100 dpi the
    // box of the fourth label lies at 47-55 mm across, 37-43 mm down; of the first, 7-15, 7-13.
    const QRect right_bottom(QPoint(175, 140), QPoint(225, 175));
    const QRect first(QPoint(20, 20), QPoint(65, 58));
    EXPECT_FALSE(printing::testing::dark_box(pages[0], 128, right_bottom).isNull());
    EXPECT_TRUE(printing::testing::dark_box(pages[1], 128, right_bottom).isNull());
    EXPECT_FALSE(printing::testing::dark_box(pages[1], 128, first).isNull());
    QFile::remove(QString::fromStdString(out));
}

TEST_F(PrintCommand, TenThousandLabelsPrintEveryPageInTheMemoryOfAThousand)
{
    // 36 labels a page: 50 x 30 mm on A4 in 4 columns and 9 rows.
    auto write = [this](int32_t labels) {
        reset_document_globals();
        testing::set_a4_sheet_of_labels(g_page_setup, g_print_settings);
        g_print_settings.label_quantity = labels;
        LabelObject box;
        box.name = "box";
        box.shape.kind = OBJ_RECTANGLE;
        box.shape.corners = {PointF{500, 500}, PointF{1500, 1500}};
        box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
        g_objects.push_back(box);
        LabelObject t;
        t.name = "serial";
        t.shape.kind = OBJ_TEXT;
        t.shape.corners = {PointF{2000, 800}, PointF{4600, 1800}};
        t.shape.text.text = "A00001";
        t.shape.text.content_mode = CONTENT_SERIAL;
        t.shape.text.serial.step = 1;
        t.shape.text.font.face = "Arial";
        t.shape.text.char_height = -400;
        t.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
        g_objects.push_back(t);
        const QString file = dir_.filePath(QString("run%1.kvd").arg(labels));
        LabelDocument doc;
        EXPECT_TRUE(doc.save_label_file(file.toStdString()));
        return file;
    };
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(write(1000)), 0) << errors_.toStdString();
    const long thousand = peak_kb_;
    ASSERT_GT(thousand, 0) << "the run's memory was not read";
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    auto info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 28);
    QFile::remove(QString::fromStdString(out));

    ASSERT_EQ(run(write(10000), run_environment(), kLongRunMs), 0) << errors_.toStdString();
    const long ten_thousand = peak_kb_;
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 60000)) << cups_->error();
    info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 278);
    // Pages are drawn and sent on: ten times the labels need about the same memory.
    EXPECT_LT(double(ten_thousand), 1.3 * double(thousand)) << thousand << " kB, then " << ten_thousand << " kB";

    // The last page holds labels 9973 to 10000: 28 of its 36 slots, its text on each.
    const QImage last = one_page(out, 278, 50);
    ASSERT_FALSE(last.isNull());
    auto slot_box = [&](int slot, double x_mm, double w_mm) {
        const int col = slot % 4, row = slot / 4;
        const double x = 4 + col * 50 + x_mm, y = 8 + row * 30 + 5;
        const QRect area(QPoint(int(x / 25.4 * 50), int(y / 25.4 * 50)),
                         QPoint(int((x + w_mm) / 25.4 * 50), int((y + 12) / 25.4 * 50)));
        return printing::testing::dark_box(last, 128, area);
    };
    for (int slot = 0; slot < 36; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slot_box(slot, 4, 12).isNull(), slot >= 28);
        EXPECT_EQ(slot_box(slot, 19, 27).isNull(), slot >= 28);
    }
    QFile::remove(QString::fromStdString(out));
}

// ---------------------------------------------------------------- labels of long texts

using testing::Bulk;

// The bulk label saved as file.
QString write_bulk_label(const QString& file, Bulk bulk, bool big, size_t cut = 0)
{
    reset_document_globals();
    install_open_label(testing::bulk_label(bulk, big, cut));
    LabelDocument doc;
    EXPECT_TRUE(doc.save_label_file(file.toStdString()));
    reset_document_globals();
    return file;
}

class BulkLabelPrint : public PrintCommand, public ::testing::WithParamInterface<Bulk> {};

// A label whose texts are most of its file prints holding them once: the run takes at
// most twice the file beyond what the same label of short texts takes (the empty lines
// cost more in memory than in the file: 32 bytes each, held once).
TEST_P(BulkLabelPrint, ALabelOfLongTextsPrintsInTwiceItsFileOfMemory)
{
    QProcessEnvironment env = run_environment();
    // Memory freed is handed back at once, so the peak is what the run holds.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=16");
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(write_bulk_label(dir_.filePath("small.kvd"), GetParam(), false), env), 0) << errors_.toStdString();
    const long small = peak_kb_;
    ASSERT_GT(small, 0) << "the run's memory was not read";
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    QFile::remove(QString::fromStdString(out));

    const QString big = write_bulk_label(dir_.filePath("big.kvd"), GetParam(), true);
    const long file_kb = static_cast<long>(QFileInfo(big).size() >> 10);
    ASSERT_EQ(run(big, env), 0) << errors_.toStdString();
    const long grown = peak_kb_ - small;
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 120000)) << cups_->error();
    const auto info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 1);
    const long held_kb = GetParam() == Bulk::empty_lines ? long(MAX_LABEL_LIST_TEXTS * sizeof(std::string)) >> 10 : file_kb;
    EXPECT_LT(grown, held_kb + file_kb + (32 << 10)) << file_kb << " kB of file, " << small << " kB for short texts, then "
                                                    << peak_kb_ << " kB";
    const auto printed = printing::testing::render_pages(out, 100);
    ASSERT_EQ(printed.size(), 1u);
    QFile::remove(QString::fromStdString(out));

    // What reaches the sheet of a paragraph line far longer than the sheet is wide prints
    // as the line cut past the sheet's edge prints. (A text object spreads its characters
    // over its whole measured width, so that a cut one sets them otherwise.)
    if (GetParam() == Bulk::long_texts)
        return;
    const bool empty = GetParam() == Bulk::empty_lines;
    ASSERT_EQ(run(write_bulk_label(dir_.filePath("cut.kvd"), GetParam(), !empty, 1000), env), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto cut = printing::testing::render_pages(out, 100);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(printed[0] == cut[0]) << "the page differs from the page of the texts cut";
    EXPECT_EQ(printing::testing::dark_box(printed[0], 128, printed[0].rect()).isNull(), empty);
    QFile::remove(QString::fromStdString(out));
}

INSTANTIATE_TEST_SUITE_P(Bulks, BulkLabelPrint,
                         ::testing::Values(Bulk::long_lines, Bulk::long_texts, Bulk::empty_lines),
                         [](const ::testing::TestParamInfo<Bulk>& i) {
                             return std::string(i.param == Bulk::long_lines   ? "LongParagraphLines"
                                                : i.param == Bulk::long_texts ? "LongTexts"
                                                                              : "EmptyParagraphLines");
                         });

// ---------------------------------------------------------------- labels bound to data

// With `identified`, the text comes after its symbology identifier ("]C1" for GS1-128).
std::string decode_symbol(const QImage& image, ZXing::BarcodeFormat format, bool identified = false)
{
    // On a white border: a symbol at the edge of its label has its quiet zone beyond the crop.
    QImage grey(image.width() + 80, image.height() + 80, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter p(&grey);
        p.drawImage(40, 40, image.convertToFormat(QImage::Format_Grayscale8));
    }
    ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    const auto r = ZXing::ReadBarcode(view, hints);
    if (!r.isValid())
        return {};
    return identified ? r.symbologyIdentifier() + r.text() : r.text();
}

std::string decode_qr(const QImage& image) { return decode_symbol(image, ZXing::BarcodeFormat::QRCode); }

using ado::testing::run_sql;

class PrintBoundLabel : public PrintCommand {
protected:
    // items(code, qty, note): B-01 .. B-25, or as many rows as asked.
    std::string make_items(const QString& name, int rows = 25)
    {
        const std::string path = dir_.filePath(name).toStdString();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        std::string sql = "create table items(code text, qty integer, note text);";
        for (int i = 1; i <= rows; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "B-%02d", i);
            sql += std::string("insert into items values('") + code + "', " + std::to_string(i) + ", 'n');";
        }
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return path;
    }
    // 40 x 20 mm labels, 2 across and 5 down on 100 x 120 mm paper.
    void label_page()
    {
        reset_document_globals();
        g_page_setup.width = 40;
        g_page_setup.height = 20;
        PrintSettings& ps = g_print_settings;
        ps.paper_width = 100;
        ps.paper_height = 120;
        ps.columns = 2;
        ps.rows = 5;
        ps.left_margin = 5;
        ps.top_margin = 5;
        ps.horizontal_gap = 2;
        ps.vertical_gap = 2;
        ps.label_quantity = 1;
        ps.quantity.copies = 1;
    }
    // Labels of a Code 128 each, of a CSV of `records` lines "R-1", "R-2", ...: on a label
    // printer's roll of 60 x 40 mm labels, `across` a page, or with `across` 0 on the A4
    // sheet of 50 x 30 mm labels, 4 x 9.
    QString code128_label(int32_t records, int32_t across)
    {
        reset_document_globals();
        if (across > 0) {
            g_page_setup.width = 60;
            g_page_setup.height = 40;
            PrintSettings& ps = g_print_settings;
            ps.printer_kind = 1;
            ps.printer_columns = across;
            ps.left_margin = 0;
            ps.top_margin = 0;
            ps.label_quantity = 1;
            ps.quantity.copies = 1;
        } else {
            kv::testing::set_a4_sheet_of_labels(g_page_setup, g_print_settings);
        }
        std::string lines;
        for (int32_t i = 1; i <= records; ++i)
            lines += "R-" + std::to_string(i) + ",x\r\n";
        add_csv_source("csv", "roll.csv", lines, records);
        add_bound_code128("code", "csv", 1, 0);
        return save("roll.kvd");
    }
    // A data source object of `kind` named `name`, its settings left to the caller.
    static LabelObject data_source_object(const std::string& name, int32_t kind)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        o.shape.data_source.kind = kind;
        return o;
    }
    static void add_sqlite_source(const std::string& name, const std::string& path, int32_t records)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        DataSourceProps& d = o.shape.data_source;
        d.kind = SRC_SQLITE;
        d.sqlite.path = path;
        d.sqlite.table = "items";
        d.sqlite.field_indexes = {0, 1, 2};
        d.field_names = {"code", "qty", "note"};
        d.record_count = records;
        g_objects.push_back(o);
    }
    // A two-field CSV source named `name`, its file written beside the label from `bytes`.
    void add_csv_source(const std::string& name, const QString& file, const std::string& bytes, int32_t records)
    {
        QFile f(dir_.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        f.close();
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        DataSourceProps& d = o.shape.data_source;
        d.kind = SRC_TEXT;
        d.text.path = file.toStdString();
        d.text.separator = ",";
        d.text.separator_kind = SEP_COMMA;
        d.field_names = {"字段1", "字段2"};
        d.record_count = records;
        g_objects.push_back(o);
    }
    // A QR code of the field at `position` of `source`, x from `x` mm on the label.
    static void add_bound_qr(const std::string& name, const std::string& source, int32_t position, float x)
    {
        LabelObject o = kv::testing::plain_qr_object(name, PointF{x * 100 + 200, 200}, PointF{x * 100 + 1600, 1600});
        Barcode2DProps& b = o.shape.barcode_2d;
        b.content_mode = CONTENT_FIELD;
        b.binding.source_name = source;
        b.binding.field_position = position;
        g_objects.push_back(o);
    }
    // A Code 128 of the field at `position` of `source`, x from `x` mm on the label.
    static void add_bound_code128(const std::string& name, const std::string& source, int32_t position, float x)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{x * 100 + 200, 200}, PointF{x * 100 + 1600, 1400}};
        LinearBarcodeProps& b = o.shape.barcode;
        b.type = 33;  // Code 128, code sets chosen by the data
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.show_text = false;
        b.font.face = "Arial";
        b.font.size = 8;
        b.options.module_width = 10;
        b.options.ratio = 2.5f;
        b.content_mode = CONTENT_FIELD;
        b.binding.source_name = source;
        b.binding.field_position = position;
        g_objects.push_back(o);
    }
    // A text of the field at `position` of `source` along the label's foot.
    static void add_bound_text(const std::string& name, const std::string& source, int32_t position)
    {
        LabelObject o;
        o.name = name;
        o.shape.kind = OBJ_TEXT;
        o.shape.corners = {PointF{200, 1600}, PointF{3000, 1950}};
        o.shape.text.text = name;
        o.shape.text.font.face = "Arial";
        o.shape.text.char_height = -300;
        o.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
        o.shape.text.content_mode = CONTENT_FIELD;
        o.shape.text.binding.source_name = source;
        o.shape.text.binding.field_position = position;
        g_objects.push_back(o);
    }
    QString save(const char* name)
    {
        const QString file = dir_.filePath(name);
        LabelDocument doc;
        EXPECT_TRUE(doc.save_label_file(file.toStdString()));
        return file;
    }
    // The pages `korvell -Print file` printed on the default queue, at 200 dpi; none
    // when the run failed.
    std::vector<QImage> printed_pages(const QString& file)
    {
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        const int code = run(file);
        EXPECT_EQ(code, 0) << errors_.left(600).toStdString();
        if (code != 0 || !cups_->wait_until_printed("kvdefault")) {
            ADD_FAILURE() << cups_->error();
            return {};
        }
        auto pages = printing::testing::render_pages(out, 200);
        QFile::remove(QString::fromStdString(out));
        return pages;
    }
    // The half of label slot k (0-based on its page) that holds the QR code at x mm.
    static QImage slot_half(const QImage& page, int k, float x, double dpi) { return slot_part(page, k, x, 20, dpi); }
    // `width` mm of label slot k from x mm, its whole height.
    static QImage slot_part(const QImage& page, int k, float x, float width, double dpi)
    {
        const double left = 5 + (k % 2) * 42 + x, top = 5 + (k / 2) * 22;
        const auto px = [dpi](double mm) { return int(mm / 25.4 * dpi); };
        return page.copy(QRect(QPoint(px(left), px(top)), QPoint(px(left + width), px(top + 20))));
    }
};

TEST_F(PrintBoundLabel, ACsvOfAHundredAndATableOfFortyPrintAHundredLabelsTheTableEmptyPastItsEnd)
{
    label_page();
    // A CSV source of 100 lines beside the label file, named by a relative path.
    std::string lines;
    for (int i = 1; i <= 100; ++i)
        lines += "S-" + std::to_string(i) + ",x\r\n";
    add_csv_source("csv", "hundred.csv", lines, 100);
    // The stored counts are stale on purpose: the run counts the sources itself.
    add_sqlite_source("forty", make_items("forty.db", 40), 7);
    add_bound_qr("line", "csv", 1, 0);
    add_bound_qr("code", "forty", 0, 20);
    const QString file = save("bound.kvd");

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(file), 0) << errors_.toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    // 100 records, the larger source's count: ten full pages of ten labels.
    const auto pages = printing::testing::render_pages(out, 200);
    ASSERT_EQ(pages.size(), 10u);
    for (int r = 1; r <= 100; ++r) {
        SCOPED_TRACE(r);
        const QImage& page = pages[size_t((r - 1) / 10)];
        const int k = (r - 1) % 10;
        EXPECT_EQ(decode_qr(slot_half(page, k, 0, 200)), "S-" + std::to_string(r));
        const QImage right = slot_half(page, k, 20, 200);
        if (r <= 40) {
            char code[8];
            std::snprintf(code, sizeof code, "B-%02d", r);
            EXPECT_EQ(decode_qr(right), code);
        } else {
            // Past the table's records its field is empty: nothing prints there.
            EXPECT_TRUE(printing::testing::dark_box(right, 128).isNull());
        }
    }
    QFile::remove(QString::fromStdString(out));
}

// As the README writes it: typed in the label's folder, by the label's bare name, its
// data file stored by its bare name too. The label's folder is the current one.
TEST_F(PrintBoundLabel, ALabelNamedRelativeToTheCurrentFolderFindsTheDataFileBesideIt)
{
    label_page();
    add_csv_source("csv", "beside.csv", "R-1,a\r\nR-2,b\r\nR-3,c\r\n", 3);
    add_bound_qr("line", "csv", 1, 0);
    save("relative.kvd");
    ASSERT_TRUE(QDir(dir_.path()).mkpath("elsewhere"));
    const struct {
        const char* what;
        QString folder;
        QString label;
    } cases[] = {
        {"the bare name in the label's folder", dir_.path(), "relative.kvd"},
        {"a path through a sibling folder", dir_.filePath("elsewhere"), "../relative.kvd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run_folder_ = c.folder;
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(c.label), 0) << errors_.toStdString();
        EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        const auto pages = printing::testing::render_pages(out, 200);
        ASSERT_EQ(pages.size(), 1u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(decode_qr(slot_half(pages[0], k, 0, 200)), "R-" + std::to_string(k + 1)) << k;
        QFile::remove(QString::fromStdString(out));
    }
}

// On a loaded machine the Access reader waits long for its turn: here its program starts
// the real reader only after more wall-clock time than the limit gives a file this size.
// Waiting takes no processor time, so the file is read and the labels print.
TEST_F(PrintBoundLabel, AnAccessReaderHeldBackByABusyMachineStillReadsTheFileAndTheLabelsPrint)
{
    const char* data = std::getenv("KORVELL_TESTDATA");
    const QString fixture = QString::fromUtf8(data ? data : "testdata") + "/access/jet4-512-rows.mdb";
    ASSERT_TRUE(QFile::copy(fixture, dir_.filePath("agents.mdb")));
    // The program folder again, its reader program behind a wait.
    const QDir program(QFileInfo(program_path()).absolutePath());
    const QDir busy(dir_.filePath("busy-program"));
    ASSERT_TRUE(QDir().mkpath(busy.path()));
    for (const QFileInfo& entry : program.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == "korvell_access_reader")
            continue;
        ASSERT_TRUE(QFile::link(entry.absoluteFilePath(), busy.filePath(entry.fileName())));
    }
    {
        QFile reader(busy.filePath("korvell_access_reader"));
        ASSERT_TRUE(reader.open(QIODevice::WriteOnly));
        reader.write(("#!/bin/sh\nsleep 7\nexec '" + program.filePath("korvell_access_reader") + "' \"$@\"\n").toUtf8());
        reader.close();
        ASSERT_TRUE(reader.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    // 0.1 MB: a limit of 5 s.
    ASSERT_LT(QFileInfo(fixture).size(), 1 << 20);

    label_page();
    LabelObject o;
    o.name = "agents";
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
    DataSourceProps& d = o.shape.data_source;
    d.kind = SRC_ACCESS;
    d.access.path = dir_.filePath("agents.mdb").toStdString();
    d.access.tables = {"Table1"};
    d.access.table_position = 1;
    d.access.fields = {"CD_AGENTE"};
    d.access.range = "1-3";
    d.field_names = {"CD_AGENTE"};
    d.record_count = 3;
    g_objects.push_back(o);
    add_bound_qr("code", "agents", 0, 0);
    const QString file = save("agents.kvd");

    QProcess oracle;
    oracle.start("mdb-export", {"-H", dir_.filePath("agents.mdb"), "Table1"});
    ASSERT_TRUE(oracle.waitForFinished(60000) && oracle.exitCode() == 0);
    const QList<QByteArray> rows = oracle.readAllStandardOutput().split('\n');
    ASSERT_GE(rows.size(), 3);

    QProcessEnvironment env = run_environment();
    env.insert("KORVELL_PROGRAM_DIR", busy.path());
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(file, env), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto pages = printing::testing::render_pages(out, 200);
    ASSERT_EQ(pages.size(), 1u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(decode_qr(slot_half(pages[0], k, 0, 200)), rows[k].split(',').value(0).toStdString()) << k;
    QFile::remove(QString::fromStdString(out));
}

TEST_F(PrintBoundLabel, ACsvOfAwkwardLinesPrintsEachLineAsItsRecord)
{
    label_page();
    // A quoted field runs across its line break to its closing quote, as a spreadsheet
    // saves a cell that holds one; the quote never closed by the end of the file takes
    // the rest of its line. The bytes E9 E9 are no UTF-8, so the file reads as GBK; the
    // last line has no line end; a line ends in CR alone.
    const std::string bytes = "L-1,a\r\n\"L-2,b\r\nL-3\",c\r\n\r\nL-5,\xE9\xE9\r\nL-6,e\rL-7,\"f";
    add_csv_source("csv", "awkward.csv", bytes, 1);  // stale: the run counts the lines
    add_bound_qr("first", "csv", 1, 0);
    add_bound_qr("second", "csv", 2, 20);
    const QString file = save("awkward.kvd");

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(file), 0) << errors_.toStdString();
    EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto pages = printing::testing::render_pages(out, 200);
    ASSERT_EQ(pages.size(), 1u);
    const struct {
        const char* first;
        const char* second;  // nullptr: not checked
    } records[] = {
        {"L-1", "a"}, {"L-2,b\r\nL-3", "c"}, {"", ""}, {"L-5", nullptr}, {"L-6", "e"}, {"L-7", "f"},
    };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k + 1);
        const bool record = k < int(std::size(records));
        EXPECT_EQ(decode_qr(slot_half(pages[0], k, 0, 200)), record ? records[k].first : "");
        if (!record || records[k].second) {
            EXPECT_EQ(decode_qr(slot_half(pages[0], k, 20, 200)), record ? records[k].second : "");
        }
    }
    QFile::remove(QString::fromStdString(out));
}

// A quoted field runs to its closing quote, however many lines and bytes it takes:
// a value of exactly 1 MB is read with the records after it.
TEST_F(PrintBoundLabel, ACsvQuotedFieldOfExactlyTheValueBoundPrintsWithTheRecordsAfterIt)
{
    label_page();
    std::string field;
    while (field.size() < (std::size_t(1) << 20))
        field += field.size() % 1000 == 999 ? '\n' : 'v';
    add_csv_source("csv", "at.csv", "\"" + field + "\",F-1\r\nF-2,x\r\nF-3,y\r\nF-4,z\r\n", 4);
    add_bound_qr("second", "csv", 2, 20);
    const QString file = save("at.kvd");

    const auto pages = printed_pages(file);
    ASSERT_EQ(pages.size(), 1u);
    const char* second[] = {"F-1", "x", "y", "z", ""};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(decode_qr(slot_half(pages[0], k, 20, 200)), second[k]) << k;
}

// Each line closes the quote the line before opened and opens a new one: the file is
// one record of many fields, cut in one pass over its 1.6 MB, not a scan of a megabyte
// at each of its lines. Its last quote never closes and takes the rest of its line.
TEST_F(PrintBoundLabel, ACsvWhoseEveryLineClosesAQuoteAndOpensOnePrintsItsOneRecord)
{
    label_page();
    std::string lines;
    for (int i = 0; i < 200000; ++i)
        lines += "A\",B,\"C\n";
    add_csv_source("csv", "chained.csv", lines, 200000);  // stale: the run counts the records
    add_bound_qr("first", "csv", 1, 0);
    add_bound_qr("second", "csv", 2, 20);
    const QString file = save("chained.kvd");

    const auto pages = printed_pages(file);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(decode_qr(slot_half(pages[0], 0, 0, 200)), "A\"");
    EXPECT_EQ(decode_qr(slot_half(pages[0], 0, 20, 200)), "B");
    EXPECT_EQ(decode_qr(slot_half(pages[0], 1, 0, 200)), "");
}

// Excel 97-2003 workbooks as LibreOffice Calc and Gnumeric write them, with cells of
// 17,000 and 32,767 characters continued over several records: every record prints.
// A source whose list of fields is empty is refused naming the file and the cause.
TEST_F(PrintBoundLabel, AnXlsWithCellsOfUpTo32767CharactersPrintsEveryRecord)
{
    const char* root = std::getenv("KORVELL_SOURCE_DIR");
    for (const char* fixture : {"libreoffice_long_cells.xls", "gnumeric_long_cells.xls"}) {
        SCOPED_TRACE(fixture);
        const QString book = dir_.filePath(fixture);
        QFile::remove(book);
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(root ? root : ".") + "/platform/ado/testdata/" + fixture, book));
        for (const bool listed : {true, false}) {
            SCOPED_TRACE(listed ? "fields listed" : "no field listed");
            label_page();
            LabelObject o = data_source_object("book", SRC_EXCEL);
            DataSourceProps& d = o.shape.data_source;
            d.excel.path = book.toStdString();
            d.excel.sheet_number = "1";
            d.excel.sheet = "items$";
            d.excel.field_indexes = {0, 1, 2};
            d.excel.field_list = listed ? "codekorvell2008namekorvell2008qty" : "";
            d.field_names = {"code", "name", "qty"};
            d.record_count = 4;
            g_objects.push_back(o);
            add_bound_qr("code", "book", 1, 0);
            add_bound_qr("qty", "book", 3, 20);
            const QString file = save("long-cells.kvd");

            const std::string out = cups_->output_path("kvdefault");
            QFile::remove(QString::fromStdString(out));
            if (!listed) {
                const int given = cups_->jobs_given("kvdefault");
                EXPECT_NE(run(file), 0);
                EXPECT_TRUE(errors_.contains(QString::fromUtf8("连接EXCEL数据表失败！"))) << errors_.toStdString();
                EXPECT_TRUE(errors_.contains(QString::fromUtf8("数据源没有列出字段"))) << errors_.toStdString();
                EXPECT_TRUE(errors_.contains(book)) << errors_.toStdString();
                EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
                continue;
            }
            ASSERT_EQ(run(file), 0) << errors_.toStdString();
            EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
            ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
            const auto pages = printing::testing::render_pages(out, 200);
            ASSERT_EQ(pages.size(), 1u);
            const char* qty[] = {"7", "123456", "1000000", "-5"};
            for (int k = 0; k < 4; ++k) {
                SCOPED_TRACE(k + 1);
                EXPECT_EQ(decode_qr(slot_half(pages[0], k, 0, 200)), "L-" + std::to_string(k + 1));
                EXPECT_EQ(decode_qr(slot_half(pages[0], k, 20, 200)), qty[k]);
            }
            EXPECT_EQ(decode_qr(slot_half(pages[0], 4, 0, 200)), "");
            QFile::remove(QString::fromStdString(out));
        }
    }
}

TEST_F(PrintBoundLabel, ACsvWithAByteOfNoCodePageOnItsLastLinePrintsNothing)
{
    label_page();
    // Thousands of good lines before it: the file is refused whole, not printed up to the byte.
    std::string bytes;
    for (int i = 1; i <= 5000; ++i)
        bytes += "L-" + std::to_string(i) + ",x\r\n";
    bytes += "L-\xFF,x\r\n";
    add_csv_source("csv", "bad.csv", bytes, 5001);
    add_bound_qr("first", "csv", 1, 0);
    const QString file = save("bad.kvd");

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    const int given = cups_->jobs_given("kvdefault");
    EXPECT_NE(run(file), 0);
    EXPECT_TRUE(errors_.contains(QString::fromUtf8("连接的数据源可打印记录数为0"))) << errors_.toStdString();
    // Asked of the server: a job that is merely late is counted too.
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

TEST_F(PrintBoundLabel, ASourceThatLostItsColumnIsReportedOnceAndNothingPrints)
{
    label_page();
    const std::string db = make_items("items.db");
    add_sqlite_source("big", db, 25);
    add_bound_qr("code", "big", 0, 0);
    add_bound_qr("note", "big", 2, 20);
    add_bound_qr("note again", "big", 2, 20);
    const QString file = save("dropped.kvd");
    // The column goes after the label was made; its bindings still name it.
    ASSERT_NO_FATAL_FAILURE(run_sql(db, "alter table items drop column note;"));

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    const int given = cups_->jobs_given("kvdefault");
    EXPECT_NE(run(file), 0);
    EXPECT_EQ(errors_.count(QString::fromUtf8("连接Sqlite数据库失败！")), 1) << errors_.toStdString();
    // The run stopped at the first label: no job reached the queue.
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

// A CSV and a SQLite table, each its own ctest test: a busy machine takes minutes for each.
// A roll of many pages through the queue: every page is the labels' own size, the PDF
// reads whole, and each label reads back as its own record, page after page.
TEST_F(PrintBoundLabel, ARollOfManyPagesPrintsEachPageAtTheLabelsSizeWithItsOwnRecords)
{
    const struct {
        int32_t records, across;
    } cases[] = {{1, 1}, {40, 1}, {31, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.across) + " across");
        const QString file = code128_label(c.records, c.across);
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(file), 0) << errors_.toStdString();
        EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        const int pages = (c.records + c.across - 1) / c.across;
        const auto info = printing::testing::pdf_info(out);
        ASSERT_TRUE(info);
        ASSERT_EQ(info->pages, pages);
        ASSERT_EQ(info->sizes.size(), size_t(pages));
        for (const QSizeF& size : info->sizes) {
            EXPECT_NEAR(size.width() * 25.4 / 72, 60.0 * c.across, 0.1);
            EXPECT_NEAR(size.height() * 25.4 / 72, 40.0, 0.1);
        }
        const double dpi = 200;
        const auto images = printing::testing::render_pages(out, dpi);
        ASSERT_EQ(images.size(), size_t(pages));
        const auto px = [dpi](double mm) { return int(mm / 25.4 * dpi); };
        for (int32_t r = 1; r <= c.records; ++r) {
            SCOPED_TRACE(r);
            const QImage& page = images[size_t((r - 1) / c.across)];
            const int k = (r - 1) % c.across;
            const QImage label = page.copy(QRect(px(60.0 * k), 0, px(60), px(40)));
            EXPECT_EQ(decode_symbol(label, ZXing::BarcodeFormat::Code128), "R-" + std::to_string(r));
        }
        QFile::remove(QString::fromStdString(out));
    }
}

// A print file cut short by a full disk (here the file size limit) is refused with its
// cause and nothing reaches the queue: whether the writer refuses the next page, or the
// job's only page fails as the file ends.
TEST_F(PrintBoundLabel, APrintFileCutShortByAFullDiskIsRefusedWithItsCauseAndNothingIsSent)
{
    const struct {
        const char* what;
        int32_t records, across;  // across 0: the A4 sheet of 36 labels
        rlim_t limit;             // bytes a file may take
    } cases[] = {
        {"a roll of 600 pages", 600, 1, 64 * 1024},
        {"56 sheets of labels", 2000, 0, 64 * 1024},
        {"one sheet of labels", 36, 0, 2 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = code128_label(c.records, c.across);
        const int jobs_before = cups_->jobs_given("kvdefault");
        const rlim_t limit = c.limit;
        child_setup_ = [limit] {
            // A write past the limit fails as on a full disk instead of ending the program.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit l{limit, limit};
            setrlimit(RLIMIT_FSIZE, &l);
        };
        EXPECT_EQ(run(file), 1) << errors_.toStdString();
        child_setup_ = nullptr;
        EXPECT_TRUE(errors_.contains("打印文件无法写入")) << errors_.toStdString();
        EXPECT_EQ(cups_->jobs_given("kvdefault"), jobs_before);
    }
}

class TenThousandRecords : public PrintBoundLabel, public ::testing::WithParamInterface<bool> {};

TEST_P(TenThousandRecords, PrintInTheMemoryOfAThousand)
{
    const bool sqlite = GetParam();
    // code, name: 100001 .. 110000 and "Item 1" .. "Item 10000".
    auto write_sources = [this](int32_t records) {
        std::string csv;
        std::string sql = "begin; create table items(code text, name text);";
        for (int32_t r = 1; r <= records; ++r) {
            const std::string code = std::to_string(100000 + r), name = "Item " + std::to_string(r);
            csv += code + "," + name + "\r\n";
            sql += "insert into items values('" + code + "', '" + name + "');";
        }
        sql += "commit;";
        QFile text(dir_.filePath(QString("items%1.txt").arg(records)));
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(csv.data(), qint64(csv.size()));
        text.close();
        const std::string db = dir_.filePath(QString("items%1.db").arg(records)).toStdString();
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
        return std::pair{text.fileName().toStdString(), db};
    };
    // Text positions count from 1, SQLite's from 0.
    auto bound_label = [this](bool sqlite, const std::string& path, int32_t records) {
        label_page();
        LabelObject o;
        o.name = "items";
        o.shape.kind = OBJ_DATA_SOURCE;
        o.shape.corners = {PointF{0, 0}, PointF{10, 10}};
        DataSourceProps& d = o.shape.data_source;
        if (sqlite) {
            d.kind = SRC_SQLITE;
            d.sqlite.path = path;
            d.sqlite.table = "items";
            d.sqlite.field_indexes = {0, 1};
            d.field_names = {"code", "name"};
        } else {
            d.kind = SRC_TEXT;
            d.text.path = path;
            d.text.separator = ",";
            d.text.separator_kind = SEP_COMMA;
            d.field_names = {"字段1", "字段2"};
        }
        d.record_count = records;
        g_objects.push_back(o);
        // At 10 mils the Code 128 of "100001" is 17 mm long: the QR code goes right of it.
        add_bound_code128("code", "items", sqlite ? 0 : 1, 0);
        add_bound_qr("name", "items", sqlite ? 1 : 2, 26);
        add_bound_text("caption", "items", sqlite ? 1 : 2);
        return save(sqlite ? "many_sqlite.kvd" : "many_text.kvd");
    };
    const auto [text_1000, db_1000] = write_sources(1000);
    const auto [text_10000, db_10000] = write_sources(10000);
    const std::string out = cups_->output_path("kvdefault");
    {
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(bound_label(sqlite, sqlite ? db_1000 : text_1000, 1000)), 0) << errors_.toStdString();
        const long thousand = peak_kb_;
        ASSERT_GT(thousand, 0) << "the run's memory was not read";
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 60000)) << cups_->error();
        auto info = printing::testing::pdf_info(out);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pages, 100);
        QFile::remove(QString::fromStdString(out));

        ASSERT_EQ(run(bound_label(sqlite, sqlite ? db_10000 : text_10000, 10000), run_environment(), kLongRunMs), 0) << errors_.toStdString();
        const long ten_thousand = peak_kb_;
        EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 120000)) << cups_->error();
        info = printing::testing::pdf_info(out);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->pages, 1000);
        EXPECT_LT(double(ten_thousand), 1.3 * double(thousand)) << thousand << " kB, then " << ten_thousand << " kB";
        // Spot pages: each label's symbols read back as its own record.
        for (const int page : {1, 517, 1000}) {
            SCOPED_TRACE(page);
            const QImage image = one_page(out, page, 300);
            ASSERT_FALSE(image.isNull());
            for (const int k : {0, 5, 9}) {
                const int r = (page - 1) * 10 + k + 1;
                SCOPED_TRACE(r);
                EXPECT_EQ(decode_symbol(slot_part(image, k, 0, 27, 300), ZXing::BarcodeFormat::Code128),
                          std::to_string(100000 + r));
                EXPECT_EQ(decode_qr(slot_part(image, k, 27, 13, 300)), "Item " + std::to_string(r));
            }
        }
        QFile::remove(QString::fromStdString(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, TenThousandRecords, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Sqlite" : "Csv"; });

// EAN/UPC data one digit short, as the data box keeps it, prints completed with its
// check digit whether the object's check-digit switch is on or off.
TEST_F(PrintCommand, ShortEanAndUpcDataPrintsWithItsCheckDigitWhateverTheSwitch)
{
    struct Number {
        int32_t type;
        const char* stored;
        ZXing::BarcodeFormat format;
        const char* read;
    };
    const Number numbers[] = {
        {BC_EAN13, "690123456001", ZXing::BarcodeFormat::EAN13, "6901234560015"},
        {BC_EAN8, "9638507", ZXing::BarcodeFormat::EAN8, "96385074"},
        {BC_UPCA, "03600029145", ZXing::BarcodeFormat::UPCA, "036000291452"},
        {BC_UPCE, "425261", ZXing::BarcodeFormat::UPCE, "04252614"},
    };
    for (const bool check_digit : {true, false}) {
        SCOPED_TRACE(check_digit ? "switch on" : "switch off");
        reset_document_globals();
        g_page_setup.width = 100;
        g_page_setup.height = 120;
        g_page_setup.colour = 0xFFFFFF;
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = 1;
        ps.printer_columns = 1;
        ps.left_margin = 0;
        ps.top_margin = 0;
        ps.label_quantity = 1;
        ps.quantity.copies = 1;
        // One symbol in each 30 mm band of the label.
        for (int k = 0; k < 4; ++k) {
            LabelObject o;
            o.name = "ean" + std::to_string(k);
            o.shape.kind = OBJ_BARCODE;
            o.shape.corners = {PointF{500, float(k * 3000 + 300)}, PointF{9000, float(k * 3000 + 2500)}};
            auto& b = o.shape.barcode;
            b.type = numbers[k].type;
            b.data = numbers[k].stored;
            b.back_colour = COLOUR_NONE;
            b.show_text = true;
            b.font.face = "Arial";
            b.font.size = 9;
            b.options.ratio = 2.0f;
            b.options.module_width = 20.0f;
            b.options.check_digit = check_digit;
            g_objects.push_back(o);
        }
        const QString file = dir_.filePath(check_digit ? "on.kvd" : "off.kvd");
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file.toStdString()));

        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(file), 0) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        const auto pages = printing::testing::render_pages(out, 300);
        ASSERT_EQ(pages.size(), 1u);
        const double dots = 300.0 / 25.4;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(numbers[k].read);
            const QRect band(0, int(k * 30 * dots), pages[0].width(), int(30 * dots));
            EXPECT_EQ(decode_symbol(pages[0].copy(band), numbers[k].format), numbers[k].read);
        }
        QFile::remove(QString::fromStdString(out));
    }
}

TEST_F(PrintCommand, AShortEanSerialPrintsOneCheckDigitOnEveryLabel)
{
    reset_document_globals();
    g_page_setup.width = 100;
    g_page_setup.height = 40;
    g_page_setup.colour = 0xFFFFFF;
    PrintSettings& ps = g_print_settings;
    ps.printer_kind = 1;
    ps.printer_columns = 1;
    ps.left_margin = 0;
    ps.top_margin = 0;
    ps.label_quantity = 3;
    ps.quantity.copies = 1;
    LabelObject o;
    o.name = "ean";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{500, 500}, PointF{9000, 3000}};
    auto& b = o.shape.barcode;
    b.type = BC_EAN13;
    b.data = "590123412345";  // the twelve digits, without their check digit
    b.back_colour = COLOUR_NONE;
    b.show_text = true;
    b.font.face = "Arial";
    b.font.size = 9;
    b.options.ratio = 2.0f;
    b.options.module_width = 20.0f;
    b.options.check_digit = true;
    b.content_mode = CONTENT_SERIAL;
    b.serial.step = 1;
    g_objects.push_back(o);
    const QString file = dir_.filePath("serial.kvd");
    LabelDocument doc;
    ASSERT_TRUE(doc.save_label_file(file.toStdString()));

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(file), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto pages = printing::testing::render_pages(out, 300);
    const char* read[] = {"5901234123457", "5901234123464", "5901234123471"};
    ASSERT_EQ(pages.size(), std::size(read));
    for (size_t k = 0; k < pages.size(); ++k)
        EXPECT_EQ(decode_symbol(pages[k], ZXing::BarcodeFormat::EAN13), read[k]) << k;
    QFile::remove(QString::fromStdString(out));
}

// ---------------------------------------------------------------- runs that print nothing

// A label that fits on 100 x 80 mm paper; `paper_width` narrower than it when `too_small`.
QString write_box_label(const QString& file, bool too_small, const QString& header_file = {})
{
    testing::start_one_label_sheet(too_small ? 30 : 100);
    PrintSettings& ps = g_print_settings;
    if (!header_file.isEmpty()) {
        ps.page_header_on = 1;
        ps.page_header.header_kind = 2;
        ps.page_header.file_path = header_file.toStdString();
    }
    LabelObject box;
    box.name = "box";
    box.shape.kind = OBJ_RECTANGLE;
    box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
    box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
    g_objects.push_back(box);
    LabelDocument doc;
    EXPECT_TRUE(doc.save_label_file(file.toStdString()));
    return file;
}

// A file that is no label, a label cut short, one past a label's bounds, or a link to
// itself is named with the cause on standard error, and the run ends without a job.
TEST_F(PrintCommand, ADamagedFileExitsNonZeroAfterItsMessage)
{
    const QString notes = dir_.filePath("notes.kvd");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a label file at all");
    }
    const QString cut = write_box_label(dir_.filePath("cut.kvd"), false);
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 2));
    const QString guides = write_box_label(dir_.filePath("guides.kvd"), false);
    for (int i = 0; i <= MAX_LABEL_GUIDE_LINES; ++i)
        g_guide_lines.push_back(GuideLine{i % 2, float(i)});
    ASSERT_TRUE(LabelDocument{}.save_label_file(guides.toStdString()));
    const QString loop = dir_.filePath("loop.kvd");
    ASSERT_TRUE(QFile::link(loop, loop));
    const struct {
        QString file;
        QString cause;
    } cases[] = {
        {notes, QString::fromUtf8("不是 Korvell 标签文件：") + notes},
        {cut, QString::fromUtf8("标签文件已损坏：") + cut},
        {guides, QString::fromUtf8("标签文件的辅助线超过上限（一个标签最多 10000 条辅助线）：") + guides},
        {loop, QString::fromUtf8("路径中的符号链接构成循环：") + loop},
    };
    const int given = cups_->jobs_given("kvdefault");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(run(c.file), 1);
        EXPECT_TRUE(errors_.contains(QString::fromUtf8("文件打开失败！\n") + c.cause)) << errors_.toStdString();
    }
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
}

TEST_F(PrintCommand, ARunRefusedBecauseKorvellIsRunningExitsNonZeroAndSaysWhyOnStandardError)
{
    const QString label = write_box_label(dir_.filePath("box.kvd"), false);
    QProcess designer;
    designer.setProcessEnvironment(run_environment());
    designer.start(program_path(), {});
    ASSERT_TRUE(designer.waitForStarted(10000));
    const QString lock = QDir(dir_.path()).filePath("Korvell7911082005.lock");
    const QDeadlineTimer started(120000);
    while (!QFileInfo::exists(lock) && !started.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(lock));
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    const int given = cups_->jobs_given("kvdefault");
    // With boxes written to stderr, and on the offscreen platform alone, whose box nobody could click.
    for (const bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "KORVELL_UNATTENDED" : "offscreen");
        EXPECT_EQ(run(label, run_environment(unattended), 120000), 1) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromUtf8("Korvell 已经启动，请不要重复运行！"))) << errors_.toStdString();
        // It ends as every run that prints nothing ends.
        EXPECT_TRUE(errors_.trimmed().endsWith("korvell -Print: " + label + ": " + QString::fromUtf8("没有打印任何标签")))
            << errors_.toStdString();
    }
    EXPECT_EQ(designer.state(), QProcess::Running);
    designer.kill();
    designer.waitForFinished(10000);
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
}

TEST_F(PrintCommand, APaperSmallerThanTheLabelEndsTheRunWithItsMessageAndOpensNoWindow)
{
    const QString label = write_box_label(dir_.filePath("narrow.kvd"), true);
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    const int given = cups_->jobs_given("kvdefault");
    for (const bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "KORVELL_UNATTENDED" : "offscreen");
        EXPECT_EQ(run(label, run_environment(unattended), 120000), 1) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromUtf8("纸张页面尺寸小于标签尺寸！"))) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains("korvell -Print: " + label)) << errors_.toStdString();
    }
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
}

// A picture past what is drawn of one never leaves its label's page blank where it
// stands: the run prints nothing and says which object, which bound and which file
// (the label that embeds the picture, or the picture's own).
TEST_F(PrintCommand, APicturePastTheDrawingBoundEndsTheRunNamingTheObjectTheBoundAndTheFile)
{
    const std::string bmp = testing::black_bmp_past_the_picture_bound();
    const std::string png = testing::black_png_past_the_picture_side();
    ASSERT_FALSE(png.empty());
    const std::string bytes_bound = "”的图片太大，无法绘制（超过 64 MB）：";
    const std::string pixel_bound = "”的图片太大，无法绘制（超过每边 32767 像素或共 67108864 像素）：";
    const struct {
        const char* what;
        std::string bytes;
        bool linked;
        std::string bound;
    } cases[] = {
        {"an embedded BMP past the bytes read of a picture", bmp, false, bytes_bound},
        {"a linked BMP past the bytes read of a picture", bmp, true, bytes_bound},
        {"an embedded PNG wider than a picture may be", png, false, pixel_bound},
    };
    const int given = cups_->jobs_given("kvdefault");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string label = dir_.filePath("photo.kvd").toStdString();
        const std::string picture = dir_.filePath("photo.bmp").toStdString();
        ASSERT_TRUE(testing::save_label_with_picture(label, c.bytes, c.linked ? picture : std::string()));
        EXPECT_EQ(run(QString::fromStdString(label)), 1) << errors_.toStdString();
        const std::string said = "图形“photo" + c.bound + (c.linked ? picture : label);
        EXPECT_TRUE(errors_.contains(QString::fromStdString(said))) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString("korvell -Print: " + label))) << errors_.toStdString();
        QFile::remove(QString::fromStdString(picture));
    }
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
}

// The label is printed without the header that does not open, and that is said once; a
// header that is not there is named, with the cause.
TEST_F(PrintCommand, AHeaderFileThatDoesNotOpenIsSaidOnceAndTheLabelPrints)
{
    const char* root = std::getenv("KORVELL_SOURCE_DIR");
    const QString damaged = dir_.filePath("header.kvd");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(root ? root : ".") + "/print/testdata/damaged_header.kvd", damaged));
    const QString missing = dir_.filePath("gone.kvd");
    const QString guides = write_box_label(dir_.filePath("guides.kvd"), false);
    for (int i = 0; i <= MAX_LABEL_GUIDE_LINES; ++i)
        g_guide_lines.push_back(GuideLine{i % 2, float(i)});
    ASSERT_TRUE(LabelDocument{}.save_label_file(guides.toStdString()));
    const struct {
        const char* what;
        QString header;
        QString message;
    } cases[] = {
        {"damaged", damaged, QString::fromUtf8("页眉文件打开失败！\n标签文件已损坏：") + damaged},
        {"past a bound", guides, QString::fromUtf8("页眉文件打开失败！\n标签文件的辅助线超过上限（一个标签最多 10000 条辅助线）：") + guides},
        {"missing", missing, QString::fromUtf8("页眉文件打开失败！\n文件不存在：") + missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString label = write_box_label(dir_.filePath("with_header.kvd"), false, c.header);
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        EXPECT_EQ(run(label), 0) << errors_.toStdString();
        EXPECT_EQ(errors_.count(QString::fromUtf8("页眉文件打开失败！")), 1) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(c.message)) << errors_.toStdString();
        EXPECT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        QFile::remove(QString::fromStdString(out));
    }
}

TEST_F(PrintCommand, WithoutADisplayARunPrintsAndExitsZero)
{
    const QString label = write_box_label(dir_.filePath("box.kvd"), false);
    QProcessEnvironment env = run_environment(false);
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(name);
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(label, env, 60000), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto info = printing::testing::pdf_info(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pages, 1);
    QFile::remove(QString::fromStdString(out));
}

// ---------------------------------------------------------------- the preview is the printed page

using printing::testing::unmatched_dark_pixels;

TEST_F(PrintCommand, ALabelPrinterJobAndItsPreviewAgreeWithinAPrinterDotInBothOrientations)
{
    for (const int32_t landscape : {0, 1}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        reset_document_globals();
        g_page_setup.width = 40;
        g_page_setup.height = 30;
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = 1;
        ps.landscape = landscape;
        ps.printer_columns = 2;
        ps.horizontal_gap = 2;
        ps.left_margin = 0;
        ps.top_margin = 0;
        ps.label_quantity = 2;
        ps.quantity.copies = 1;
        // An L of two bars in each label's top-left corner shows which way it is turned.
        LabelObject box;
        box.name = "box";
        box.shape.kind = OBJ_RECTANGLE;
        box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
        box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
        g_objects.push_back(box);
        box.name = "bar";
        box.shape.corners = {PointF{200, 1000}, PointF{400, 2600}};
        g_objects.push_back(box);
        const QString file = dir_.filePath("roll.kvd");
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file.toStdString()));

        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(file), 0) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        const auto printed = printing::testing::render_pages(out, 300);
        ASSERT_EQ(printed.size(), 1u);

        // The same label's preview at the queue's 300 dpi, drawn in this process.
        gdi::ImageCanvas canvas;
        install_print_driver_links();
        print_entry_services().open_preview_window = [&canvas]() {
            g_print_driver.set_preview_canvas(&canvas, 300);
            g_print_driver.render_preview_page(1);
            g_print_driver.set_preview_canvas(nullptr);
        };
        start_print_or_preview(0, 0);
        print_entry_services() = PrintEntryServices();
        const QImage shown = canvas.image();
        const QImage& paper = printed[0];
        // The queue's page of a landscape roll lies across, the labels side by side, turned:
        // as the preview shows it.
        if (landscape == 1) {
            EXPECT_GT(paper.width(), paper.height());
        }
        // The queue rounds its paper to whole points (1/72 inch, about 4 dots here), and a
        // turned page keeps its far edge: the printed page may sit that much off the preview.
        const int dw = shown.width() - paper.width(), dh = shown.height() - paper.height();
        ASSERT_LE(std::abs(dw), 5) << shown.width() << " x " << shown.height() << " shown, printed " << paper.width()
                                   << " x " << paper.height();
        ASSERT_LE(std::abs(dh), 5) << shown.width() << " x " << shown.height() << " shown, printed " << paper.width()
                                   << " x " << paper.height();
        // Within that shift, every inked dot of the one lies within a dot of ink of the other.
        int best = -1;
        for (int sx = -std::abs(dw); sx <= std::abs(dw); ++sx)
            for (int sy = -std::abs(dh); sy <= std::abs(dh); ++sy) {
                const int missing = std::max(unmatched_dark_pixels(paper, shown, 1, sx, sy),
                                             unmatched_dark_pixels(shown, paper, 1, -sx, -sy));
                if (best < 0 || missing < best)
                    best = missing;
            }
        EXPECT_EQ(best, 0);
        QFile::remove(QString::fromStdString(out));
    }
}

// A label printer's page is the label, to a tenth of a millimetre on every size (not cut
// down to whole points), and the label's outline prints on all four of its edges.
TEST_F(PrintCommand, ALabelPrintersPageIsTheLabelsSizeAndTheOutlinePrintsOnAllFourEdges)
{
    const struct {
        float width, height;
    } sizes[] = {{90, 55}, {100, 60}, {62.3f, 29.7f}, {50, 48}, {101.6f, 152.4f}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " mm");
        reset_document_globals();
        g_page_setup.width = size.width;
        g_page_setup.height = size.height;
        PrintSettings& ps = g_print_settings;
        ps.printer_kind = 1;
        ps.printer_columns = 1;
        ps.left_margin = 0;
        ps.top_margin = 0;
        ps.label_quantity = 1;
        ps.quantity.copies = 1;
        ps.print_border = true;
        const QString file = dir_.filePath("outlined.kvd");
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file.toStdString()));

        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(file), 0) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        const auto info = printing::testing::pdf_info(out);
        ASSERT_TRUE(info);
        ASSERT_EQ(info->pages, 1);
        EXPECT_NEAR(info->sizes[0].width() * 25.4 / 72, size.width, 0.1);
        EXPECT_NEAR(info->sizes[0].height() * 25.4 / 72, size.height, 0.1);

        const int dpi = 300;
        const auto pages = printing::testing::render_pages(out, dpi);
        ASSERT_EQ(pages.size(), 1u);
        const QImage& page = pages[0];
        // Each edge's band of 4 dots is inked along nearly all its length.
        const auto inked_share = [&page](QRect band, bool along_x) {
            int inked = 0;
            const int length = along_x ? band.width() : band.height();
            for (int i = 0; i < length; ++i) {
                bool dark = false;
                for (int j = 0; j < (along_x ? band.height() : band.width()) && !dark; ++j) {
                    const QPoint p = along_x ? QPoint(band.left() + i, band.top() + j) : QPoint(band.left() + j, band.top() + i);
                    dark = qGray(page.pixel(p)) < 160;
                }
                inked += dark ? 1 : 0;
            }
            return double(inked) / length;
        };
        const int w = page.width(), h = page.height(), band = 4;
        EXPECT_GT(inked_share(QRect(0, 0, w, band), true), 0.95) << "top";
        EXPECT_GT(inked_share(QRect(0, h - band, w, band), true), 0.95) << "bottom";
        EXPECT_GT(inked_share(QRect(0, 0, band, h), false), 0.95) << "left";
        EXPECT_GT(inked_share(QRect(w - band, 0, band, h), false), 0.95) << "right";
        // Inside the outline the label is blank.
        EXPECT_TRUE(printing::testing::dark_box(page, 160, QRect(8, 8, w - 16, h - 16)).isNull());
        QFile::remove(QString::fromStdString(out));
    }
}

// The non-barcode objects of a label's page exported as a picture lie where the
// printer's page puts them, within a pixel, at each export resolution: texts too,
// character by character, level and turned, with spacing and in italics.
TEST_F(PrintCommand, AnExportedPageAndThePrintedPageAgreeWithinAPixelOutsideTheBarcode)
{
    reset_document_globals();
    g_page_setup.width = 50;
    g_page_setup.height = 48;  // 136.06 points: the queue's paper is nearly the label
    PrintSettings& ps = g_print_settings;
    ps.printer_kind = 1;
    ps.printer_columns = 1;
    ps.left_margin = 0;
    ps.top_margin = 0;
    ps.label_quantity = 1;
    ps.quantity.copies = 1;
    LabelObject o;
    o.name = "text";
    o.shape.kind = OBJ_TEXT;
    o.shape.corners = {PointF{300, 200}, PointF{3000, 700}};
    o.shape.text.text = "Korvell 41";
    o.shape.text.font.face = "Arial";
    o.shape.text.char_height = -380;
    o.shape.text.back_colour = static_cast<int32_t>(COLOUR_NONE);
    g_objects.push_back(o);
    // Many characters, each gap a fraction of a pixel off a whole one: drawn gap
    // by gap in whole pixels they would drift a few pixels by the end.
    o.name = "long";
    o.shape.corners = {PointF{300, 3000}, PointF{4700, 3400}};
    o.shape.text.text = "Label 0123456789 wxyz";
    o.shape.text.char_height = -300;
    o.shape.text.char_spacing = 1;
    g_objects.push_back(o);
    o.name = "italic";
    o.shape.corners = {PointF{300, 3600}, PointF{3500, 4100}};
    o.shape.text.text = "Italic Arial 9";
    o.shape.text.char_height = -340;
    o.shape.text.char_spacing = 0;
    o.shape.text.font.italic = true;
    g_objects.push_back(o);
    // Spread over a stored width wider than the text: the spare width shared
    // out between the characters.
    o.name = "spread";
    o.shape.corners = {PointF{300, 4200}, PointF{4000, 4600}};
    o.shape.text.text = "Spread 2026";
    o.shape.text.font.italic = false;
    o.shape.text.text_align = TA_SPREAD;
    o.shape.text.designed_width = 3700;
    g_objects.push_back(o);
    o.shape.text.text_align = TA_LEFT;
    o.shape.text.designed_width = 0;
    o.name = "turned";
    o.shape.corners = {PointF{4500, 1400}, PointF{4900, 2900}};
    o.shape.text.text = "Up 90";
    o.shape.text.char_height = -300;
    o.shape.text.font.italic = false;
    o.shape.text.rotation = 90;
    g_objects.push_back(o);
    o = LabelObject();
    o.name = "paragraph";
    o.shape.kind = OBJ_PARAGRAPH;
    o.shape.corners = {PointF{4050, 3600}, PointF{4950, 4700}};
    o.shape.paragraph.lines = {"Para", "graph"};
    o.shape.paragraph.font.face = "Arial";
    o.shape.paragraph.font.size = 8;
    o.shape.paragraph.back_colour = static_cast<int32_t>(COLOUR_NONE);
    g_objects.push_back(o);
    o = LabelObject();
    o.name = "line";
    o.shape.kind = OBJ_LINE;
    o.shape.corners = {PointF{300, 900}, PointF{4700, 1300}};
    o.shape.line.pen_style = 1;
    o.shape.line.width = 2;
    o.shape.line.colour = 0;
    g_objects.push_back(o);
    o = LabelObject();
    o.name = "frame";
    o.shape.kind = OBJ_RECTANGLE;
    o.shape.corners = {PointF{300, 1500}, PointF{1800, 2700}};
    o.shape.rectangle = {1, 1, 0, static_cast<int32_t>(COLOUR_NONE), 1, 0, false, 0, 0};
    g_objects.push_back(o);
    o.name = "ring";
    o.shape.kind = OBJ_ELLIPSE;
    o.shape.corners = {PointF{2000, 1500}, PointF{3000, 2700}};
    o.shape.ellipse = {1, 2, 0, static_cast<int32_t>(COLOUR_NONE), 1, 0};
    g_objects.push_back(o);
    // A picture of four black and white squares.
    QImage checks(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            checks.setPixel(x, y, ((x / 2 + y / 2) % 2) ? 0xFFFFFFFF : 0xFF000000);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(checks.save(&buffer, "PNG"));
    o = LabelObject();
    o.name = "picture";
    o.shape.kind = OBJ_PICTURE;
    o.shape.corners = {PointF{3200, 1500}, PointF{4400, 2700}};
    o.shape.picture.source = PIC_EMBEDDED;
    o.shape.picture.image.assign(png.begin(), png.end());
    o.shape.picture.transparent_colour = static_cast<int32_t>(COLOUR_NONE);
    g_objects.push_back(o);
    o = LabelObject();
    o.name = "bar";
    o.shape.kind = OBJ_BARCODE;
    o.shape.corners = {PointF{3200, 200}, PointF{4800, 1100}};
    o.shape.barcode.type = BC_CODE128_AUTO;
    o.shape.barcode.data = "41";
    o.shape.barcode.back_colour = COLOUR_NONE;
    o.shape.barcode.font.face = "Arial";
    o.shape.barcode.font.size = 9;
    o.shape.barcode.options.ratio = 2.0f;
    o.shape.barcode.options.module_width = 10;
    g_objects.push_back(o);
    g_document_open = true;
    std::vector<std::string> messages;
    ui::set_message_hook([&messages](const ui::MessageRequest& r) {
        messages.push_back(r.text);
        return int(ui::ANSWER_OK);
    });
    link_shell(nullptr);
    install_print_links(nullptr);
    // Printed in 0.01 mm and in the printer's own dots.
    struct Run {
        bool dots;
        int dpi;
    };
    for (const Run& r : {Run{false, 203}, Run{false, 300}, Run{false, 600}, Run{true, 203}, Run{true, 300},
                         Run{true, 600}}) {
        const bool dots = r.dots;
        const int dpi = r.dpi;
        SCOPED_TRACE(std::string(dots ? "printer dots" : "0.01 mm") + ", dpi " + std::to_string(dpi));
        g_print_settings.pixel_driver = dots;
        const QString file = dir_.filePath("shapes.kvd");
        {
            LabelDocument doc;
            ASSERT_TRUE(doc.save_label_file(file.toStdString()));
        }
        // Printed on a queue of the export's resolution, read back at it.
        const std::string queue = "kvexport" + std::to_string(dpi);
        ASSERT_TRUE(cups_->add_queue(queue, dpi) && cups_->set_default(queue)) << cups_->error();
        const std::string out = cups_->output_path(queue);
        QFile::remove(QString::fromStdString(out));
        const int code = run(file);
        cups_->set_default("kvdefault");
        ASSERT_EQ(code, 0) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed(queue)) << cups_->error();
        const auto printed = printing::testing::render_pages(out, dpi);
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(printed.size(), 1u);
        QImage paper = printed[0].convertToFormat(QImage::Format_RGB32);
        messages.clear();
        {
            PrintToImagesWindow window;
            window.findChild<QLineEdit*>("目录编辑框")->setText(dir_.path() + "/");
            window.findChild<QLineEdit*>("名称编辑框")->setText("page");
            auto* presets = window.findChild<QComboBox*>("分辨率组合框");
            presets->setCurrentIndex(presets->findText(QString::fromUtf8("自定义...")));
            window.apply_resolution_preset(presets->currentIndex());
            window.findChild<QLineEdit*>("分辨率编辑框1")->setText(QString::number(dpi));
            window.findChild<QLineEdit*>("分辨率编辑框2")->setText(QString::number(dpi));
            auto* depth = window.findChild<QComboBox*>("位深度组合框");
            depth->setCurrentIndex(depth->findData(24));
            window.findChild<QPushButton*>("确认")->click();
        }
        ASSERT_EQ(messages, std::vector<std::string>{"图片保存完成！\n已保存图片文件数：1"});
        const image::Loaded loaded = image::load_file(dir_.filePath("page_0.bmp").toStdString());
        ASSERT_TRUE(loaded.ok());
        QImage shown = loaded.image.convertToFormat(QImage::Format_RGB32);
        // The barcode's box with a margin is left out of both.
        const auto px = [dpi](double mm100) { return int(std::lround(mm100 / 2540.0 * dpi)); };
        const QRect barcode(px(3100), 0, px(1900), px(1120));
        for (QImage* img : {&paper, &shown}) {
            QPainter p(img);
            p.fillRect(barcode, Qt::white);
        }
        if (std::getenv("KV_DUMP")) {
            shown.save(QString("/tmp/kv_exported_page_%1.png").arg(dpi));
            paper.save(QString("/tmp/kv_printed_page_%1.png").arg(dpi));
        }
        // The queue rounds its paper to whole points.
        const int dw = shown.width() - paper.width(), dh = shown.height() - paper.height();
        ASSERT_LE(std::abs(dw), dpi / 72 + 1) << shown.width() << " x " << shown.height() << " exported, printed "
                                              << paper.width() << " x " << paper.height();
        ASSERT_LE(std::abs(dh), dpi / 72 + 1);
        // Every part of each object appears in both.
        for (const QRect& part : {QRect(px(300), px(200), px(2700), px(500)), QRect(px(300), px(900), px(4400), px(400)),
                                  QRect(px(300), px(1500), px(1500), px(1200)),
                                  QRect(px(2000), px(1500), px(1000), px(1200)),
                                  QRect(px(3200), px(1500), px(1200), px(1200)),
                                  QRect(px(300), px(3000), px(4400), px(400)), QRect(px(300), px(3600), px(3200), px(500)),
                                  QRect(px(4450), px(1400), px(450), px(1500)), QRect(px(300), px(4200), px(3700), px(400)),
                                  QRect(px(4050), px(3600), px(900), px(1100))}) {
            EXPECT_FALSE(printing::testing::dark_box(shown, 128, part.adjusted(-2, -2, 2, 2)).isNull());
            EXPECT_FALSE(printing::testing::dark_box(paper, 128, part.adjusted(-2, -2, 2, 2)).isNull());
        }
        int missing_shown = -1, missing_paper = -1, best_sx = 0, best_sy = 0;
        const int reach_x = std::max(1, std::abs(dw)), reach_y = std::max(1, std::abs(dh));
        for (int sx = -reach_x; sx <= reach_x; ++sx)
            for (int sy = -reach_y; sy <= reach_y; ++sy) {
                const int a = unmatched_dark_pixels(paper, shown, 1, sx, sy);
                const int b = unmatched_dark_pixels(shown, paper, 1, -sx, -sy);
                if (missing_shown < 0 || std::max(a, b) < std::max(missing_shown, missing_paper)) {
                    missing_shown = a;
                    missing_paper = b;
                    best_sx = sx;
                    best_sy = sy;
                }
            }
        if (std::getenv("KV_DUMP")) {
            // Red: exported only; blue: printed only; black: both.
            QImage both(std::max(shown.width(), paper.width()), std::max(shown.height(), paper.height()),
                        QImage::Format_RGB32);
            both.fill(Qt::white);
            const auto dark = [](const QImage& img, int x, int y) {
                return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
            };
            for (int y = 0; y < both.height(); ++y)
                for (int x = 0; x < both.width(); ++x) {
                    const bool a = dark(shown, x, y), b = dark(paper, x - best_sx, y - best_sy);
                    if (a || b)
                        both.setPixel(x, y, a && b ? 0xFF000000 : a ? 0xFFFF0000 : 0xFF0000FF);
                }
            both.save(QString("/tmp/kv_page_difference_%1.png").arg(dpi));
        }
        // Object by object at that shift: every dot of each within a pixel of a dot of the other.
        const char* names[] = {"text", "line", "rectangle", "ellipse", "picture", "long text", "italic text",
                               "turned text", "spread text", "paragraph"};
        const QRect parts[] = {QRect(px(200), px(100), px(2900), px(700)), QRect(px(200), px(800), px(4600), px(550)),
                               QRect(px(200), px(1400), px(1700), px(1400)), QRect(px(1900), px(1400), px(1200), px(1400)),
                               QRect(px(3100), px(1400), px(1400), px(1400)), QRect(px(200), px(2900), px(4700), px(600)),
                               QRect(px(200), px(3500), px(3400), px(650)), QRect(px(4450), px(1350), px(450), px(1600)),
                               QRect(px(200), px(4150), px(3850), px(600)), QRect(px(4020), px(3550), px(950), px(1200))};
        for (int k = 0; k < 10; ++k) {
            const QImage a = paper.copy(parts[k].translated(-best_sx, -best_sy)), b = shown.copy(parts[k]);
            EXPECT_EQ(unmatched_dark_pixels(a, b, 1), 0) << names[k] << ": printed dots with no exported dot within a pixel";
            EXPECT_EQ(unmatched_dark_pixels(b, a, 1), 0) << names[k] << ": exported dots with no printed dot within a pixel";
            // The ink of each ends where the other's ends.
            const QRect pa = printing::testing::dark_box(a), pb = printing::testing::dark_box(b);
            ASSERT_FALSE(pa.isNull() || pb.isNull()) << names[k];
            EXPECT_LE(std::abs(pa.left() - pb.left()), 1) << names[k];
            EXPECT_LE(std::abs(pa.right() - pb.right()), 1) << names[k] << ": printed " << pa.width() << " exported " << pb.width();
            EXPECT_LE(std::abs(pa.top() - pb.top()), 1) << names[k];
            EXPECT_LE(std::abs(pa.bottom() - pb.bottom()), 1) << names[k];
        }
        QFile::remove(dir_.filePath("page_0.bmp"));
    }
    remove_print_links();
    unlink_shell();
    ui::set_message_hook({});
}

// ---------------------------------------------------------------- a quantity from a field

// Ten labels of a Code 128 serial counting down from 3, beside a QR code that always
// prints: the serial shows 3 2 1 0, then is left off six labels; nobody is asked.
class CountDownLabel : public PrintBoundLabel {
protected:
    QString write_label()
    {
        label_page();
        g_print_settings.label_quantity = 10;
        LabelObject serial;
        serial.name = "serial";
        serial.shape.kind = OBJ_BARCODE;
        serial.shape.corners = {PointF{200, 200}, PointF{1600, 1400}};
        LinearBarcodeProps& b = serial.shape.barcode;
        b.type = 33;  // Code 128, code sets chosen by the data
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.show_text = false;
        b.font.face = "Arial";
        b.font.size = 8;
        b.options.module_width = 10;
        b.options.ratio = 2.5f;
        b.data = "3";
        b.content_mode = CONTENT_SERIAL;
        b.serial.direction = 1;
        b.serial.step = 1;
        g_objects.push_back(serial);
        LabelObject qr = kv::testing::plain_qr_object("always", PointF{2400, 200}, PointF{3800, 1600});
        qr.shape.barcode_2d.data = "Always";
        g_objects.push_back(qr);
        return save("count_down.kvd");
    }
    // The one printed page: 3 2 1 0 and six labels without the serial, the QR code on all.
    void expect_printed(const std::string& out)
    {
        const auto pages = printing::testing::render_pages(out, 300);
        ASSERT_EQ(pages.size(), 1u);
        const char* serials[] = {"3", "2", "1", "0", "", "", "", "", "", ""};
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            const QImage left = slot_part(pages[0], k, 0, 20, 300);
            if (k < 4) {
                EXPECT_EQ(decode_symbol(left, ZXing::BarcodeFormat::Code128), serials[k]);
            } else {
                EXPECT_TRUE(printing::testing::dark_box(left, 128).isNull());
            }
            EXPECT_EQ(decode_qr(slot_part(pages[0], k, 20, 20, 300)), "Always");
        }
    }
};

TEST_F(CountDownLabel, TheCommandLinePrintsThreeTwoOneZeroAndSixLabelsWithoutTheSerialAskingNothing)
{
    const QString file = write_label();
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    for (const bool unattended : {true, false}) {
        SCOPED_TRACE(unattended ? "KORVELL_UNATTENDED" : "offscreen");
        ASSERT_EQ(run(file, run_environment(unattended)), 0) << errors_.toStdString();
        EXPECT_FALSE(errors_.contains(QString::fromUtf8("不能生成条码"))) << errors_.toStdString();
        EXPECT_FALSE(errors_.contains(QString::fromUtf8("是否取消打印"))) << errors_.toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        expect_printed(out);
        QFile::remove(QString::fromStdString(out));
    }
}

TEST_F(CountDownLabel, TheDesignersPrintCommandPrintsThreeTwoOneZeroAndSixLabelsWithoutTheSerialAskingNothing)
{
    std::string file = write_label().toStdString();
    reset_document_globals();
    int32_t is_protected = 0;
    ASSERT_EQ(g_document.open_label_file(file, is_protected, 0), 1);
    g_document_open = true;
    g_label_path = file;
    // Every box as a person at the keyboard answers it with Enter: its default button,
    // Yes for a question.
    std::vector<std::string> messages;
    ui::set_message_hook([&messages](const ui::MessageRequest& r) {
        messages.push_back(r.text);
        if (r.default_answer != 0)
            return r.default_answer;
        return int(r.buttons == ui::MessageButtons::Ok ? ui::ANSWER_OK : ui::ANSWER_YES);
    });
    PrinterControl printer;
    install_printer_hooks(&printer, nullptr);
    link_shell(nullptr);
    install_print_links(nullptr);
    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    EXPECT_TRUE(run_print_command(1, 0));
    remove_print_links();
    unlink_shell();
    remove_printer_hooks();
    ui::set_message_hook({});
    g_document_open = false;
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_TRUE(g_print_driver.last_job_printed);
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    expect_printed(out);
    QFile::remove(QString::fromStdString(out));
}

TEST_F(PrintBoundLabel, AQuantityFieldChosenInTheSettingsWindowPrintsEachRecordThatManyTimes)
{
    // items(code, qty, note): B-01 twice, B-02 once, B-03 three times.
    const std::string db = dir_.filePath("counts.db").toStdString();
    ASSERT_NO_FATAL_FAILURE(
        run_sql(db, "create table items(code text, qty integer, note text);"
                    "insert into items values('B-01', 2, 'n'), ('B-02', 1, 'n'), ('B-03', 3, 'n');"));
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    add_sqlite_source("items", db, 3);
    add_bound_qr("code", "items", 0, 0);

    // The user chooses the field in the print settings window, with the program's own links.
    g_document_open = true;
    std::vector<std::string> messages;
    ui::set_message_hook([&messages](const ui::MessageRequest& r) {
        messages.push_back(r.text);
        return int(ui::ANSWER_OK);
    });
    link_shell(nullptr);
    install_print_links(nullptr);
    {
        PrintSettingsWindow window;
        ASSERT_TRUE(window.opened());
        window.show();
        window.findChild<QRadioButton*>(QString::fromUtf8("字段数量单选框"))->click();
        auto* source = window.findChild<QComboBox*>(QString::fromUtf8("数据源组合框"));
        auto* field = window.findChild<QComboBox*>(QString::fromUtf8("字段组合框"));
        ASSERT_NE(source, nullptr);
        ASSERT_NE(field, nullptr);
        source->setFocus();
        QTest::keyClick(source, Qt::Key_Down);
        ASSERT_EQ(source->currentText(), "items");
        ASSERT_EQ(field->count(), 3);
        field->setFocus();
        while (field->currentText() != "qty" && field->currentIndex() < field->count() - 1)
            QTest::keyClick(field, Qt::Key_Down);
        ASSERT_EQ(field->currentText(), "qty");
        EXPECT_EQ(g_print_settings.quantity.field_name, "qty");
        window.findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
    }
    remove_print_links();
    unlink_shell();
    ui::set_message_hook({});
    EXPECT_EQ(g_print_settings.quantity.from_field, 1);
    EXPECT_EQ(g_print_settings.quantity.source_name, "items");
    const QString file = save("counts.kvd");
    g_document_open = false;

    const std::string out = cups_->output_path("kvdefault");
    QFile::remove(QString::fromStdString(out));
    ASSERT_EQ(run(file), 0) << errors_.toStdString();
    ASSERT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
    const auto pages = printing::testing::render_pages(out, 200);
    std::string seen;
    for (const QImage& page : pages)
        for (int k = 0; k < 10; ++k)
            seen += decode_qr(slot_half(page, k, 0, 200)) + (k == 9 ? "|" : ",");
    ASSERT_EQ(pages.size(), 1u) << seen << " rows " << g_print_settings.rows << " columns " << g_print_settings.columns;
    const char* expected[] = {"B-01", "B-01", "B-02", "B-03", "B-03", "B-03", "", "", "", ""};
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(decode_qr(slot_half(pages[0], k, 0, 200)), expected[k]);
    }
    QFile::remove(QString::fromStdString(out));
}

// ---------------------------------------------------------------- runs in this process

// The program's own links in this process, printing to the default queue of the private
// server as the main window's printer does; messages are kept, each answered OK.
class PrintHere : public PrintBoundLabel {
protected:
    void SetUp() override
    {
        PrintBoundLabel::SetUp();
        ui::set_message_hook([this](const ui::MessageRequest& r) {
            messages_.push_back(r.text);
            return int(ui::ANSWER_OK);
        });
        install_file_hooks(nullptr);
        link_shell(nullptr);
        install_print_links(nullptr);
        ASSERT_TRUE(printer_.select_printer(""));  // the default queue
        surface_ = std::make_unique<PrinterComponentSurface>(printer_);
        g_printer_frames.printer = surface_.get();
        g_print_driver.job = &printer_;
    }
    void TearDown() override
    {
        g_printer_frames.printer = nullptr;
        g_print_driver.job = nullptr;
        remove_print_links();
        unlink_shell();
        remove_file_hooks();
        ui::set_message_hook({});
        g_document_open = false;
        reset_document_globals();
    }
    // The label file opened as the File menu opens it.
    void open(const QString& file)
    {
        std::string path = file.toStdString();
        int32_t is_protected = 0;
        ASSERT_EQ(g_document.open_label_file(path, is_protected, 0), 1);
        g_document_open = true;
        g_label_path = path;
    }
    // Opens the print settings window from the menu; `use` gets it once it shows.
    static void with_print_settings_window(const std::function<void(PrintSettingsWindow&)>& use)
    {
        bool seen = false;
        ui::testing::ModalWatch watch([&](QWidget* modal) {
            auto* w = qobject_cast<PrintSettingsWindow*>(modal);
            if (w == nullptr) {
                ADD_FAILURE() << "opened instead: " << modal->windowTitle().toStdString();
                modal->close();
                return;
            }
            seen = true;
            use(*w);
            if (w->isVisible())
                static_cast<QDialog*>(w)->reject();
        });
        run_print_settings_command();
        EXPECT_TRUE(seen);
    }
    // The label's copies counted from a field of one of its sources.
    static void bind_quantity(const char* source, const char* field, int32_t position)
    {
        PrintQuantity& q = g_print_settings.quantity;
        q.from_field = 1;
        q.source_name = source;
        q.field_name = field;
        q.field_position = position;
    }
    struct Route {
        const char* what;
        std::function<void()> start;
    };
    // The ways a user prints a saved label: the command line, the main window's print
    // command and the print settings window's print button, `check` looking at that
    // window before the button is pressed.
    std::vector<Route> print_routes(const QString& file, std::function<void(PrintSettingsWindow&)> check)
    {
        return {
            {"korvell -Print",
             [this, file]() {
                 EXPECT_EQ(run(file), 0) << errors_.toStdString();
                 EXPECT_TRUE(errors_.isEmpty()) << errors_.toStdString();
             }},
            {"the main window's print command", []() { EXPECT_TRUE(run_print_command(1, 0)); }},
            {"the print settings window's print button",
             [check]() {
                 with_print_settings_window([&check](PrintSettingsWindow& w) {
                     check(w);
                     if (!::testing::Test::HasFatalFailure())
                         w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
                 });
             }},
        };
    }
    // Each of print_routes prints `file` with no message, `read` looking at its pages.
    void each_route_prints(const QString& file, std::function<void(PrintSettingsWindow&)> check,
                           const std::function<void(const std::vector<QImage>&)>& read)
    {
        for (const Route& r : print_routes(file, std::move(check))) {
            SCOPED_TRACE(r.what);
            open(file);
            messages_.clear();
            const auto pages = printed_pages(r.start);
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            read(pages);
        }
    }
    // The designer's print command and the print settings window, whatever window the
    // latter opens closed at once: for labels refused before any window comes.
    static std::vector<Route> designer_routes_closing_windows()
    {
        return {
            {"the main window's print command", [] { run_print_command(1, 0); }},
            {"the print settings window",
             [] {
                 ui::testing::ModalWatch closer([](QWidget* modal) { modal->close(); },
                                                ui::testing::Watch::Every | ui::testing::Watch::Optional);
                 run_print_settings_command();
             }},
        };
    }
    // Starts a route that is to be refused: a preview it opens is closed at once, and
    // none may have opened or stay open.
    static void start_refused(const std::function<void()>& start)
    {
        std::vector<std::string> opened;
        ui::testing::ModalWatch watch(
            [&](QWidget* modal) {
                opened.push_back(modal->objectName().toStdString());
                if (modal->objectName() == "PrintPreviewWindow")
                    modal->close();
            },
            ui::testing::Watch::Every | ui::testing::Watch::Optional);
        start();
        EXPECT_EQ(std::count(opened.begin(), opened.end(), "PrintPreviewWindow"), 0) << "a preview was left open";
        EXPECT_EQ(print_preview_window(), nullptr);
    }
    // The pages the default queue received from a run, rendered; the output file removed.
    std::vector<QImage> printed_pages(const std::function<void()>& start)
    {
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        start();
        if (!cups_->wait_until_printed("kvdefault")) {
            ADD_FAILURE() << cups_->error();
            return {};
        }
        auto pages = printing::testing::render_pages(out, 200);
        QFile::remove(QString::fromStdString(out));
        return pages;
    }
    // What each label slot of the pages reads at x mm, "" for a slot with no symbol,
    // slots joined by "," and pages ended by "|".
    static std::string slots_read(const std::vector<QImage>& pages, float x)
    {
        std::string seen;
        for (const QImage& page : pages)
            for (int k = 0; k < 10; ++k) {
                const QImage part = slot_half(page, k, x, 200);
                const std::string text = decode_qr(part);
                seen += text.empty() && !printing::testing::dark_box(part, 128).isNull() ? "(ink)" : text;
                seen += k == 9 ? "|" : ",";
            }
        return seen;
    }

    printing::Printer printer_;
    std::unique_ptr<PrinterComponentSurface> surface_;
    std::vector<std::string> messages_;
};

// The default printer removed while the print settings window is open: the print
// names the printer the label was to go to and says why in the UI's language.
TEST_F(PrintHere, APrinterRemovedBeforeThePrintIsNamedWithTheCause)
{
    ASSERT_TRUE(cups_->add_queue("kvgoing", 300)) << cups_->error();
    ASSERT_TRUE(cups_->set_default("kvgoing")) << cups_->error();
    ASSERT_TRUE(printer_.select_printer(""));
    ASSERT_EQ(printer_.device_name(), "kvgoing");
    open(write_box_label(dir_.filePath("gone.kvd"), false));
    messages_.clear();
    const int given = cups_->jobs_given("kvdefault");
    with_print_settings_window([](PrintSettingsWindow& w) {
        ASSERT_TRUE(cups_->remove_queue("kvgoing")) << cups_->error();
        w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
    });
    EXPECT_EQ(messages_, std::vector<std::string>{"打印机“kvgoing”无法开始打印：找不到这台打印机，它可能已被删除"});
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "the job went elsewhere";
    ASSERT_TRUE(cups_->set_default("kvdefault")) << cups_->error();
}

TEST_F(PrintHere, TwoTextSourcesOfThreeAndFiveRecordsPrintFiveLabelsByEveryRoute)
{
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    // The stored counts are stale on purpose: every route counts the sources itself.
    add_csv_source("three", "three.csv", "T-1,a\r\nT-2,b\r\nT-3,c\r\n", 1);
    add_csv_source("five", "five.csv", "F-1,a\r\nF-2,b\r\nF-3,c\r\nF-4,d\r\nF-5,e\r\n", 1);
    add_bound_qr("short", "three", 1, 0);
    add_bound_qr("long", "five", 1, 20);
    const QString file = save("two.kvd");
    // Labels 4 and 5 leave the shorter source's field empty.
    const std::string shorter = "T-1,T-2,T-3,,,,,,,|";
    const std::string longer = "F-1,F-2,F-3,F-4,F-5,,,,,|";

    const auto routes = print_routes(file, [](PrintSettingsWindow& w) {
        auto* quantity = w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"));
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->text(), "5");
        EXPECT_FALSE(quantity->isEnabled());
    });
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        open(file);
        messages_.clear();
        const auto pages = printed_pages(r.start);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(slots_read(pages, 0), shorter);
        EXPECT_EQ(slots_read(pages, 20), longer);
    }

    // The preview's page, as the main window's preview command draws it.
    open(file);
    messages_.clear();
    gdi::ImageCanvas canvas;
    PrintEntryServices& p = print_entry_services();
    const auto preview_window = p.open_preview_window;
    p.open_preview_window = [&canvas]() {
        g_print_driver.set_preview_canvas(&canvas, 200);
        g_print_driver.render_preview_page(1);
        g_print_driver.set_preview_canvas(nullptr);
    };
    EXPECT_TRUE(run_print_command(0, 0));
    p.open_preview_window = preview_window;
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(g_print_engine.record_quantity, 5);
    EXPECT_EQ(slots_read({canvas.image()}, 0), shorter);
    EXPECT_EQ(slots_read({canvas.image()}, 20), longer);
}

// A CSV as spreadsheets write it: a name that holds the separator or a quote is quoted,
// its quotes doubled, and some quantities are quoted numbers.
TEST_F(PrintHere, QuotedCsvFieldsPrintUnquotedWithTheirQuotedQuantitiesByEveryRoute)
{
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> labels;  // code and name of each label
    int total = 0;
    for (int i = 1; i <= 50; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "6900000000%02d", i);
        const int qty = 1 + i % 3;  // 2, 3, 1, ...: 101 over the 50 records
        std::string name = "Item " + std::to_string(i);
        std::string written = name;
        if (i == 7) {
            name = "Bolt, M6 \"zinc\"";
            written = "\"Bolt, M6 \"\"zinc\"\"\"";
        } else if (i % 4 == 0) {
            name = "Box, " + std::to_string(i);
            written = "\"" + name + "\"";
        }
        const std::string quantity = i % 5 == 0 ? "\"" + std::to_string(qty) + "\"" : std::to_string(qty);
        bytes += std::string(code) + "," + written + ",9.59," + quantity + "\r\n";
        for (int k = 0; k < qty; ++k)
            labels.emplace_back(code, name);
        total += qty;
    }
    ASSERT_EQ(total, 101);
    ASSERT_NE(bytes.find("690000000007,\"Bolt, M6 \"\"zinc\"\"\",9.59,2\r\n"), std::string::npos);
    ASSERT_NE(bytes.find(",\"2\"\r\n"), std::string::npos);
    add_csv_source("csv", "goods.csv", bytes, 1);  // stale: every route counts the lines
    g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2", "字段 3", "字段 4"};
    add_bound_qr("code", "csv", 1, 0);
    add_bound_qr("name", "csv", 2, 20);
    bind_quantity("csv", "字段 4", 4);
    const QString file = save("quoted.kvd");

    std::string codes, names;
    for (size_t k = 0; k < 110; ++k) {
        codes += k < labels.size() ? labels[k].first : "";
        names += k < labels.size() ? labels[k].second : "";
        codes += k % 10 == 9 ? "|" : ",";
        names += k % 10 == 9 ? "|" : ",";
    }
    const auto check = [](PrintSettingsWindow& w) {
        EXPECT_TRUE(w.findChild<QRadioButton*>(QString::fromUtf8("字段数量单选框"))->isChecked());
        EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "101");
    };
    each_route_prints(file, check, [&](const std::vector<QImage>& pages) {
        ASSERT_EQ(pages.size(), 11u);
        EXPECT_EQ(slots_read(pages, 0), codes);
        EXPECT_EQ(slots_read(pages, 20), names);
    });
}

// A quantity field over a column of words, its file present: every route says why with
// one message, the print settings window too, before it falls back to one copy per record.
TEST_F(PrintHere, AQuantityFieldThatSumsToNoNumberIsSaidByThePrintSettingsWindowAsByAPrint)
{
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    add_csv_source("src", "words.csv", "A-1,x\r\nA-2,y\r\nA-3,z\r\n", 3);
    g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2"};
    add_bound_qr("code", "src", 1, 0);
    bind_quantity("src", "字段 2", 2);
    const QString file = save("words.kvd");
    const std::string message = "所选字段的数量总和小于0或溢出！请确认字段类型是否为数值型！";

    EXPECT_EQ(run(file), 1);
    EXPECT_TRUE(errors_.contains(QString::fromStdString(message))) << errors_.toStdString();
    open(file);
    messages_.clear();
    EXPECT_TRUE(run_print_command(1, 0));
    EXPECT_EQ(messages_, std::vector<std::string>{message});

    open(file);
    messages_.clear();
    const auto pages = printed_pages([&]() {
        with_print_settings_window([&](PrintSettingsWindow& w) {
            EXPECT_EQ(messages_, std::vector<std::string>{message});
            EXPECT_TRUE(w.findChild<QRadioButton*>(QString::fromUtf8("单条复制单选框"))->isChecked());
            EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("单条复制编辑框"))->text(), "1");
            EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "3");
            w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
        });
    });
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(slots_read(pages, 0), "A-1,A-2,A-3,,,,,,,|");

    // Cancelled, the window leaves the label's binding as it was.
    open(file);
    messages_.clear();
    with_print_settings_window([](PrintSettingsWindow&) {});
    EXPECT_EQ(messages_, std::vector<std::string>{message});
    EXPECT_EQ(g_print_settings.quantity.from_field, 1);
    EXPECT_EQ(g_print_settings.quantity.field_name, "字段 2");
}

// The quantity's source turned into a table without its field: the binding is dropped
// with a word, and the label quantity that held its total (6) goes back to one copy per
// record of the label's sources, in the window and in a print.
TEST_F(PrintHere, AQuantityFieldDroppedByAChangeOfSourceKindLeavesOneCopyPerRecordNotItsTotal)
{
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    add_csv_source("src", "counts.csv", "A-1,2\r\nA-2,1\r\nA-3,3\r\n", 3);
    g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2"};
    add_bound_qr("fixed", "", 0, 0);
    g_objects[2].shape.barcode_2d.content_mode = CONTENT_FIXED;
    g_objects[2].shape.barcode_2d.data = "FIXED";
    bind_quantity("src", "字段 2", 2);
    const QString file = save("dropped.kvd");
    open(file);
    with_print_settings_window([](PrintSettingsWindow& w) {
        EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "6");
        w.findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
    });
    ASSERT_EQ(g_print_settings.label_quantity, 6);

    // The source becomes a SQLite table of four rows (code, qty, note) in its window.
    const std::string db = make_items("items.db", 4);
    ui::set_file_dialog_hook([&db](const ui::FileDialogRequest&) {
        ui::FileDialogResult r;
        r.accepted = true;
        r.path = db;
        return r;
    });
    designer::selected_index() = 1;
    messages_.clear();
    {
        data::windows::SqliteSourceWindow w;
        w.show();
        w.findChild<QPushButton*>(QString::fromUtf8("Sqlite选择文件"))->click();
        w.findChild<QPushButton*>(QString::fromUtf8("连接"))->click();
        auto* tables = w.findChild<QListWidget*>(QString::fromUtf8("表名列表框"));
        ASSERT_NE(tables, nullptr);
        const auto found = tables->findItems("items", Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        tables->setCurrentItem(found.front());
        auto* fields = w.findChild<QListWidget*>(QString::fromUtf8("字段名列表框"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fields->count() == 3; }, 5000));
        for (int i = 0; i < fields->count(); ++i)
            fields->item(i)->setCheckState(Qt::Checked);
        w.findChild<QPushButton*>(QString::fromUtf8("确认"))->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    ui::set_file_dialog_hook({});
    ASSERT_EQ(g_objects[1].shape.data_source.kind, SRC_SQLITE);
    EXPECT_EQ(messages_,
              std::vector<std::string>{"以下对象与数据源字段的链接已断开，改用对象自身的内容：\n打印设置中的打印数量 [字段 2]"});
    EXPECT_EQ(g_print_settings.quantity.from_field, 0);

    const std::string four = "FIXED,FIXED,FIXED,FIXED,,,,,,|";
    messages_.clear();
    const auto pages = printed_pages([&]() {
        with_print_settings_window([](PrintSettingsWindow& w) {
            EXPECT_TRUE(w.findChild<QRadioButton*>(QString::fromUtf8("单条复制单选框"))->isChecked());
            EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "4");
            w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
        });
    });
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(slots_read(pages, 0), four);
    // Saved, the label prints the same from the command line.
    {
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file.toStdString()));
    }
    EXPECT_EQ(slots_read(printed_pages([&]() { EXPECT_EQ(run(file), 0) << errors_.toStdString(); }), 0), four);
}

TEST_F(PrintHere, ALabelMadeInTheChineseUiPrintsItsQuantityFieldAlikeInTheEnglishAndTraditionalUi)
{
    label_page();
    g_print_settings.printer_columns = 2;  // the window's column box shows this one
    // What the text source window of the Chinese UI stores: its fields "字段 1", "字段 2".
    add_csv_source("src", "counts.csv", "A-1,2\r\nA-2,1\r\nA-3,3\r\n", 3);
    g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2"};
    add_bound_qr("code", "src", 1, 0);
    const QString file = save("counts.kvd");
    // The quantity chosen in the Chinese UI's print settings window.
    open(file);
    with_print_settings_window([](PrintSettingsWindow& w) {
        w.findChild<QRadioButton*>(QString::fromUtf8("字段数量单选框"))->click();
        auto* source = w.findChild<QComboBox*>(QString::fromUtf8("数据源组合框"));
        auto* field = w.findChild<QComboBox*>(QString::fromUtf8("字段组合框"));
        source->setFocus();
        QTest::keyClick(source, Qt::Key_Down);
        ASSERT_EQ(source->currentText(), "src");
        field->setFocus();
        while (field->currentText() != QString::fromUtf8("字段 2") && field->currentIndex() < field->count() - 1)
            QTest::keyClick(field, Qt::Key_Down);
        ASSERT_EQ(field->currentText(), QString::fromUtf8("字段 2"));
        w.findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
    });
    ASSERT_EQ(g_print_settings.quantity.from_field, 1);
    ASSERT_EQ(g_print_settings.quantity.field_name, "字段 2");
    {
        LabelDocument doc;
        ASSERT_TRUE(doc.save_label_file(file.toStdString()));
    }
    const std::string expected = "A-1,A-1,A-2,A-3,A-3,A-3,,,,|";
    const std::string chinese = slots_read(printed_pages([&]() { EXPECT_EQ(run(file), 0) << errors_.toStdString(); }), 0);
    ASSERT_EQ(chinese, expected);

    const AppSettings kept = load_settings();
    for (const int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Traditional Chinese");
        // korvell -Print started in that UI language.
        AppSettings settings = kept;
        settings.ui_language = language;
        ASSERT_TRUE(save_settings(settings));
        EXPECT_EQ(slots_read(printed_pages([&]() { EXPECT_EQ(run(file), 0) << errors_.toStdString(); }), 0), expected);
        ASSERT_TRUE(save_settings(kept));

        // The designer in that UI language prints it from the print settings window.
        ASSERT_TRUE(open_translation(language));
        open(file);
        messages_.clear();
        const auto pages = printed_pages([&]() {
            with_print_settings_window([](PrintSettingsWindow& w) {
                EXPECT_TRUE(w.findChild<QRadioButton*>(QString::fromUtf8("字段数量单选框"))->isChecked());
                EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "6");
                w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
            });
        });
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(slots_read(pages, 0), expected);
        close_translation();
        set_ui_language(0);
    }
}

// A workbook of one sheet named `sheet` holding `sheet_xml`, zipped into `file` as a
// workbook a user is sent may be; its parts are written below `parts` first.
void write_one_sheet_workbook(const QDir& parts, const QByteArray& sheet, const QByteArray& sheet_xml,
                              const QString& file)
{
    ASSERT_TRUE(QDir().mkpath(parts.filePath("xl/_rels")) && QDir().mkpath(parts.filePath("xl/worksheets")));
    const std::pair<const char*, QByteArray> entries[] = {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"" + sheet + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", sheet_xml},
    };
    for (const auto& [name, bytes] : entries) {
        QFile f(parts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QProcess zip;
    zip.setWorkingDirectory(parts.path());
    zip.start("python3", {"-c", "import sys,zipfile\n"
                                "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                "[z.write(n) for n in sys.argv[2:]]\nz.close()",
                          file, "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"});
    ASSERT_TRUE(zip.waitForFinished(60000) && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();
}

// An SQLite file at `path` whose view `items` counts to 10^9: a count of it runs long.
void write_counting_view(const std::string& path)
{
    run_sql(path, "create view items as with recursive c(n) as (select 1 union all select n + 1 "
                  "from c where n < 1000000000) select n as code from c");
}

// The query time limit of this process and the runs it starts, while it lives. The
// settings file is the program folder's, which other tests read as they run.
struct QueryTimeLimit {
    explicit QueryTimeLimit(const char* seconds) { qputenv("KORVELL_QUERY_TIMEOUT", seconds); }
    ~QueryTimeLimit() { qunsetenv("KORVELL_QUERY_TIMEOUT"); }
    QueryTimeLimit(const QueryTimeLimit&) = delete;
    QueryTimeLimit& operator=(const QueryTimeLimit&) = delete;
};

// Quantity values that print no label (0, -1, none, a word) and one with a fraction
// (2.5 prints 2): the print settings window counts the labels every route prints, and
// its own print button prints them all, from a text file, an SQLite table and a workbook.
TEST_F(PrintHere, QuantityValuesThatPrintNoLabelCountForNoneAndTheSettingsWindowPrintsWhatItCounts)
{
    const char* codes[] = {"Q1", "Q2", "Q3", "Q4", "Q5", "Q6", "Q7"};
    const char* quantities[] = {"0", "-1", "", "abc", "2.5", "2", "3"};
    std::string csv;
    std::string sql = "create table items(code text, qty, note text);";
    QByteArray sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>code</t></is></c>"
                       "<c r=\"B1\" t=\"inlineStr\"><is><t>qty</t></is></c></row>";
    for (int r = 0; r < 7; ++r) {
        const std::string q = quantities[r];
        const bool number = q == "0" || q == "-1" || q == "2.5" || q == "2" || q == "3";
        csv += std::string(codes[r]) + "," + q + "\r\n";
        sql += "insert into items values('" + std::string(codes[r]) + "', " +
               (q.empty() ? "null" : number ? q : "'" + q + "'") + ", 'n');";
        const QByteArray row = QByteArray::number(r + 2);
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"inlineStr\"><is><t>" + codes[r] + "</t></is></c>";
        if (number)
            sheet += "<c r=\"B" + row + "\"><v>" + QByteArray(quantities[r]) + "</v></c>";
        else if (!q.empty())
            sheet += "<c r=\"B" + row + "\" t=\"inlineStr\"><is><t>" + QByteArray(quantities[r]) + "</t></is></c>";
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string db = dir_.filePath("qty.db").toStdString();
    ASSERT_NO_FATAL_FAILURE(run_sql(db, sql));
    ASSERT_NO_FATAL_FAILURE(write_one_sheet_workbook(QDir(dir_.filePath("qty")), "Sheet1", sheet, dir_.filePath("qty.xlsx")));

    const struct {
        const char* what;
        std::function<void()> add;
        int32_t code;  // the code's field position
        const char* field;
    } sources[] = {
        {"a text file", [&] { add_csv_source("src", "qty.csv", csv, 1); }, 1, "字段2"},
        {"an SQLite table", [&] { add_sqlite_source("src", db, 1); }, 0, "qty"},
        {"a workbook",
         [&] {
             LabelObject o = data_source_object("src", SRC_EXCEL);
             DataSourceProps& d = o.shape.data_source;
             d.excel.path = dir_.filePath("qty.xlsx").toStdString();
             d.excel.sheet_number = "1";
             d.excel.sheet = "Sheet1$";
             d.excel.field_indexes = {1, 2};
             d.excel.field_list = "codekorvell2008qty";
             d.field_names = {"code", "qty"};
             d.record_count = 1;
             g_objects.push_back(o);
         },
         1, "qty"},
    };
    const std::string expected = "Q5,Q5,Q6,Q6,Q7,Q7,Q7,,,|";
    for (const auto& source : sources) {
        SCOPED_TRACE(source.what);
        label_page();
        g_print_settings.printer_columns = 2;  // the window's column box shows this one
        source.add();  // its count is stale: every route counts the records
        add_bound_qr("code", "src", source.code, 0);
        const QString file = save("qty.kvd");
        open(file);
        messages_.clear();
        // The field chosen by keys in the window, whose print button prints at once.
        const auto chosen = printed_pages([&]() {
            with_print_settings_window([&](PrintSettingsWindow& w) {
                w.findChild<QTabWidget*>(QString::fromUtf8("打印设置选择夹"))->setCurrentIndex(4);
                w.findChild<QRadioButton*>(QString::fromUtf8("字段数量单选框"))->click();
                auto* list = w.findChild<QComboBox*>(QString::fromUtf8("数据源组合框"));
                auto* field = w.findChild<QComboBox*>(QString::fromUtf8("字段组合框"));
                ASSERT_EQ(list->currentText(), "src");
                // Picked from the field list's popup with the mouse.
                const int item = field->findText(QString::fromUtf8(source.field));
                ASSERT_GE(item, 0);
                field->showPopup();
                QAbstractItemView* popup = field->view();
                ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
                const QRect at = popup->visualRect(popup->model()->index(item, 0));
                QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at.center());
                ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }, 5000));
                ASSERT_EQ(field->currentText(), QString::fromUtf8(source.field));
                EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "7");
                EXPECT_TRUE(w.findChild<QLabel*>(QString::fromUtf8("提示标签"))->text().contains(QString::fromUtf8("共 7 个")))
                    << w.findChild<QLabel*>(QString::fromUtf8("提示标签"))->text().toStdString();
                w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
            });
        });
        EXPECT_EQ(messages_, std::vector<std::string>{});
        EXPECT_EQ(slots_read(chosen, 0), expected);
        ASSERT_EQ(g_print_settings.quantity.from_field, 1);
        {
            LabelDocument doc;
            ASSERT_TRUE(doc.save_label_file(file.toStdString()));
        }
        const auto check = [](PrintSettingsWindow& w) {
            EXPECT_EQ(w.findChild<QLineEdit*>(QString::fromUtf8("标签数量编辑框"))->text(), "7");
        };
        each_route_prints(file, check, [&](const std::vector<QImage>& pages) { EXPECT_EQ(slots_read(pages, 0), expected); });
    }
}

// A workbook too large for memory once its rows are as wide as the widest (one number
// in column XFD of each of 4,000 rows, 22 KB on disk), and the Jet 3 fixture with one
// byte of its catalogue changed so that libmdb loops for good: every print route
// refuses the label, naming the file and the cause, prints nothing and changes nothing.
TEST_F(PrintHere, ATooLargeWorkbookOrAHangingAccessFileIsRefusedByEveryPrintRouteNamingFileAndCause)
{
    {
        // Written as a zip of the sheet's XML, as a workbook a user is sent may be.
        QString xml = "<worksheet><sheetData>";
        for (int r = 1; r <= 4000; ++r)
            xml += QString("<row r=\"%1\"><c r=\"XFD%1\"><v>1</v></c></row>").arg(r);
        xml += "</sheetData></worksheet>";
        ASSERT_NO_FATAL_FAILURE(
            write_one_sheet_workbook(QDir(dir_.filePath("wide")), "wide", xml.toUtf8(), dir_.filePath("wide.xlsx")));
    }
    {
        const char* data = std::getenv("KORVELL_TESTDATA");
        QFile fixture(QString::fromUtf8(data ? data : "testdata") + "/access/jet3-mixed-types.mdb");
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        QByteArray bytes = fixture.readAll();
        ASSERT_EQ(bytes.size(), 118784);
        bytes[95592] = '\0';
        QFile damaged(dir_.filePath("looping.mdb"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
    }
    struct Case {
        const char* what;
        int32_t kind;
        const char* file;
        const char* cause;
    };
    const Case cases[] = {
        {"a workbook too large", SRC_EXCEL, "wide.xlsx", "太大，无法读取"},
        {"an Access file that hangs its reader", SRC_ACCESS, "looping.mdb", "超时"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.filePath(c.file).toStdString();
        label_page();
        LabelObject o = data_source_object("src", c.kind);
        DataSourceProps& d = o.shape.data_source;
        d.field_names = {"F1"};
        d.record_count = 4000;
        if (c.kind == SRC_EXCEL) {
            d.excel.path = path;
            d.excel.sheet_number = "1";
            d.excel.sheet = "wide$";
            d.excel.field_indexes = {1};
        } else {
            d.access.path = path;
            d.access.tables = {"Table1"};
            d.access.table_position = 1;
            d.access.fields = {"F1"};
        }
        g_objects.push_back(o);
        add_bound_qr("code", "src", c.kind == SRC_EXCEL ? 1 : 0, 0);
        const QString file = save(c.kind == SRC_EXCEL ? "wide.kvd" : "looping.kvd");
        const QByteArray label_before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        const int given = cups_->jobs_given("kvdefault");

        // korvell -Print: a run of its own, its memory measured as it runs.
        EXPECT_EQ(run(file), 1) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(path))) << errors_.toStdString();
        EXPECT_TRUE(errors_.contains(c.cause)) << errors_.toStdString();
        EXPECT_LT(peak_kb_ >> 10, 300) << "MB the run took";

        // The designer's print command and the print settings window.
        for (const Route& r : designer_routes_closing_windows()) {
            SCOPED_TRACE(r.what);
            open(file);
            messages_.clear();
            ado::testing::reset_resident_peak();
            const long start_kb = ado::testing::resident_peak_kb();
            r.start();
            EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 300) << "MB the refusal took";
            ASSERT_FALSE(messages_.empty());
            EXPECT_NE(messages_[0].find(path), std::string::npos) << messages_[0];
            EXPECT_NE(messages_[0].find(c.cause), std::string::npos) << messages_[0];
        }
        EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), label_before);
    }
}

// A dBase table of one text field NAME and two records, its header claiming `claimed`
// records: the header as dBase III writes it, so that the claim alone is wrong.
std::string dbase_bytes(uint32_t claimed)
{
    std::string b(32, '\0');
    b[0] = 0x03;
    b[1] = 124, b[2] = 1, b[3] = 1;
    for (int k = 0; k < 4; ++k)
        b[4 + k] = char((claimed >> (8 * k)) & 0xFF);
    b[8] = 65, b[9] = 0;    // header length: 32 + one field of 32 + its end mark
    b[10] = 11, b[11] = 0;  // record length: the deletion mark and 10 characters
    std::string field(32, '\0');
    field.replace(0, 4, "NAME");
    field[11] = 'C';
    field[16] = 10;
    b += field;
    b += '\x0D';
    b += " Alice     ";
    b += " Bob       ";
    b += '\x1A';
    return b;
}

// Files their readers refuse, each by its own reason, on every print route and in the
// Chinese and English UI: the message names the file and says the reader's reason in
// the UI's language, never another's words or "no records" in its place.
TEST_F(PrintHere, AFileItsReaderRefusesIsSaidWithTheFileAndTheReasonInTheUisLanguageByEveryPrintRoute)
{
    const auto write = [this](const char* name, const std::string& bytes) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    };
    write("claims-2-31.dbf", dbase_bytes(0x80000000u));
    write("cut-short.dbf", dbase_bytes(100));
    write("nul-bytes.csv", std::string(4096, '\0'));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.dbf"));
    {
        // 500 MB of one line, sparse on disk.
        QFile f(dir_.filePath("huge-line.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A");
        ASSERT_TRUE(f.resize(500ll << 20));
    }
    {
        // Enough rows for the table to take pages of its own, then one of them overwritten.
        const std::string path = make_items("damaged.db", 2000);
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 8 * 4096);
        f.seek(4 * 4096);
        f.write(QByteArray(4096, '\x5A'));
    }
    {
        // A header length shorter than the header itself.
        std::string b = dbase_bytes(2);
        b[8] = 20;
        write("short-header.dbf", b);
        // A memo field, and no memo file beside the table.
        std::string memo = dbase_bytes(2);
        memo[0] = char(0x83);
        memo[32 + 11] = 'M';
        write("memo.dbf", memo);
    }
    // A view that counts to 10^9: its count ends at the limit, shortened here.
    ASSERT_NO_FATAL_FAILURE(write_counting_view(dir_.filePath("counting.db").toStdString()));
    {
        // One row of 16,384 cells, as wide as Excel allows.
        QByteArray xml = "<worksheet><sheetData><row r=\"1\">";
        for (int c = 0; c < 16384; ++c) {
            QByteArray column;
            for (int n = c + 1; n > 0; n = (n - 1) / 26)
                column.prepend(char('A' + (n - 1) % 26));
            xml += "<c r=\"" + column + "1\"><v>" + QByteArray::number(c) + "</v></c>";
        }
        xml += "</row></sheetData></worksheet>";
        ASSERT_NO_FATAL_FAILURE(
            write_one_sheet_workbook(QDir(dir_.filePath("row")), "Sheet1", xml, dir_.filePath("one-row.xlsx")));
    }
    // The shortened limit is given to this process and its runs alone.
    const QueryTimeLimit limit("1");
    {
        // The Access fixture cut after its first pages: its header is sound, its catalogue gone.
        const char* data = std::getenv("KORVELL_TESTDATA");
        QFile fixture(QString::fromUtf8(data ? data : "testdata") + "/access/jet4-512-rows.mdb");
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        write("cut.mdb", fixture.read(3 * 4096).toStdString());
    }
    {
        // 5.5 KB whose table of strings claims 26 million of them.
        const char* root = std::getenv("KORVELL_SOURCE_DIR");
        QFile fixture(QString::fromUtf8(root ? root : ".") + "/platform/ado/testdata/sst_claims_26_million_strings.xls");
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        write("strings.xls", fixture.readAll().toStdString());
    }
    {
        // Texts that stop before their count at a CONTINUE of their width byte alone: a
        // cell's of 200 characters after 3, a shared one of 60,000 after 4; a sheet of no cell.
        using namespace kv::ado::testing;
        const std::string cut = biff_record(kBiffContinue, std::string(1, '\0'));
        write("cut-cell.xls", compound_file(biff_workbook(
                                  "", {{"Sheet1", biff_label(0, 0, biff_string("code")) +
                                                      biff_label(1, 0, biff_string_head(200, 0) + "abc") + cut +
                                                      biff_label(2, 0, biff_string("other"))}})));
        write("cut-shared.xls",
              compound_file(biff_workbook(biff_record(kBiffSst, le32(1) + le32(1) + biff_string_head(60000, 0) + "abcd") +
                                              cut,
                                          {{"Sheet1", biff_label(0, 0, biff_string("code")) + biff_label_sst(1, 0, 0)}})));
        write("blank.xls", compound_file(biff_workbook("", {{"Sheet1", ""}})));
    }
    struct Case {
        const char* what;
        int32_t kind;
        const char* file;
        const char* range;  // a record range, or ""
        const char* chinese;
        const char* english;
        bool file_follows = false;  // the cause is followed by the file's path
    };
    const Case cases[] = {
        {"a dBase header claiming 2^31 records", SRC_DBF, "claims-2-31.dbf", "", "dBase 表已损坏",
         "The dBase table is damaged"},
        {"a dBase table cut short", SRC_DBF, "cut-short.dbf", "", "dBase 表已损坏（文件被截断）：",
         "The dBase table is damaged (the file is cut short): "},
        {"a folder named like a dBase table", SRC_DBF, "folder.dbf", "", "文件不存在：", "The file does not exist: "},
        {"a text file of 500 MB on one line", SRC_TEXT, "huge-line.csv", "", "文件太大，无法读取：",
         "The file is too large to read: "},
        {"a text file of NUL bytes", SRC_TEXT, "nul-bytes.csv", "", "文件中有空字符（NUL），不是文本文件：",
         "The file holds a NUL character, so it is no text file: "},
        {"an SQLite file with a damaged page", SRC_SQLITE, "damaged.db", "", "SQLite 报告错误（数据库文件已损坏）：",
         "SQLite reports an error (the database file is damaged): "},
        {"a dBase header length shorter than the header", SRC_DBF, "short-header.dbf", "",
         "dBase 表的文件头已损坏（文件头长度不对）：", "The dBase table's header is damaged (the header length is wrong): "},
        {"a dBase memo field without its memo file", SRC_DBF, "memo.dbf", "", "dBase 表的备注文件不存在（",
         "The memo file of the dBase table does not exist ("},
        {"an SQLite view that counts to 10^9", SRC_SQLITE, "counting.db", "", "查询超过时间限制（1 秒），已停止：",
         "The query ran past its time limit (1 s) and was stopped: "},
        {"a sheet of one row of 16,384 cells", SRC_EXCEL, "one-row.xlsx", "",
         "工作表“Sheet1$”有 16384 列，比数据表能容纳的 2000 列多：",
         "The sheet \"Sheet1$\" has 16384 columns, more than the 2000 columns a table can hold: "},
        {"a damaged Access file, a record range of it", SRC_ACCESS, "cut.mdb", "1-3", "Access 数据库",
         "Access database"},
        {"an .xls whose table of strings claims 26 million", SRC_EXCEL, "strings.xls", "", "Excel 工作簿已损坏：",
         "The Excel workbook is damaged: "},
        {"an .xls whose cell's text stops before its count", SRC_EXCEL, "cut-cell.xls", "", "Excel 工作簿已损坏：",
         "The Excel workbook is damaged: ", true},
        {"an .xls whose shared string stops before its count", SRC_EXCEL, "cut-shared.xls", "", "Excel 工作簿已损坏：",
         "The Excel workbook is damaged: ", true},
        {"an .xls sheet of no cell", SRC_EXCEL, "blank.xls", "", "”没有字段：工作表中没有一个有值的单元格：",
         "\" has no fields: no cell of the sheet holds a value: ", true},
    };
    const AppSettings kept = load_settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.filePath(c.file).toStdString();
        label_page();
        LabelObject o = data_source_object("src", c.kind);
        DataSourceProps& d = o.shape.data_source;
        d.record_count = 2;
        int32_t position = 0;
        switch (c.kind) {
        case SRC_DBF:
            d.dbf.path = path;
            d.dbf.fields = {"NAME"};
            d.dbf.field_indexes = {0};
            d.field_names = {"NAME"};
            break;
        case SRC_TEXT:
            d.text.path = path;
            d.text.separator = ",";
            d.text.separator_kind = SEP_COMMA;
            d.field_names = {"字段1"};
            position = 1;
            break;
        case SRC_SQLITE:
            d.sqlite.path = path;
            d.sqlite.table = "items";
            d.sqlite.field_indexes = {0};
            d.field_names = {"code"};
            break;
        case SRC_EXCEL:
            d.excel.path = path;
            d.excel.sheet_number = "1";
            d.excel.sheet = "Sheet1$";
            d.excel.field_indexes = {0};
            d.field_names = {"0"};
            break;
        default:
            d.access.path = path;
            d.access.tables = {"Table1"};
            d.access.table_position = 1;
            d.access.fields = {"F1"};
            d.access.range = c.range;
            d.field_names = {"F1"};
            break;
        }
        g_objects.push_back(o);
        add_bound_qr("code", "src", position, 0);
        const QString file = save((std::string(c.file) + ".kvd").c_str());
        for (const int language : {0, 2, 1}) {
            SCOPED_TRACE(language == 0 ? "Chinese" : language == 2 ? "English" : "Traditional Chinese");
            const std::string traditional = text::to_traditional(c.chinese);
            const char* cause = language == 0 ? c.chinese : language == 2 ? c.english : traditional.c_str();
            AppSettings settings = kept;
            settings.ui_language = language;
            ASSERT_TRUE(save_settings(settings));
            const std::string named = c.file_follows ? cause + path : std::string(cause);
            EXPECT_EQ(run(file), 1) << errors_.toStdString();
            EXPECT_TRUE(errors_.contains(QString::fromStdString(path))) << errors_.toStdString();
            EXPECT_TRUE(errors_.contains(QString::fromStdString(named))) << errors_.toStdString();
            ASSERT_TRUE(save_settings(kept));

            if (language != 0) {
                ASSERT_TRUE(open_translation(language));
            }
            const struct {
                const char* what;
                std::function<void()> start;
            } routes[] = {
                {"the main window's print command", [] { run_print_command(1, 0); }},
                {"the print settings window",
                 [] {
                     // A refusal before the window comes instead of it, else once
                     // "打印(&P)" is pressed.
                     QTimer printer;
                     QObject::connect(&printer, &QTimer::timeout, [] {
                         if (auto* w = qobject_cast<PrintSettingsWindow*>(QApplication::activeModalWidget()))
                             w->findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
                         else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                             dialog->reject();
                     });
                     printer.start(20);
                     run_print_settings_command();
                 }},
            };
            for (const auto& r : routes) {
                SCOPED_TRACE(r.what);
                open(file);
                messages_.clear();
                r.start();
                ASSERT_FALSE(messages_.empty());
                EXPECT_NE(messages_[0].find(path), std::string::npos) << messages_[0];
                EXPECT_NE(messages_[0].find(named), std::string::npos) << messages_[0];
            }
            close_translation();
            set_ui_language(0);
        }
    }
}

// A value past what a label can use is refused by its reader, naming the field and
// the file; a value a symbol cannot hold, and a path without end, are quoted cut in
// the messages, on stderr and on screen.
TEST_F(PrintHere, AHugeValueOrAnEndlessPathIsRefusedOrQuotedCutByEveryPrintRoute)
{
    ASSERT_NO_FATAL_FAILURE(run_sql(dir_.filePath("blob.db").toStdString(),
                                    "create table items(code blob, qty integer, note text);"
                                    "insert into items values (zeroblob(2097152), 1, 'n');"));
    const std::string endless = "/" + std::string(100000, 'd') + "/items.db";
    struct Case {
        const char* what;
        std::function<void()> source;
        int32_t position;  // of the field, as the kind counts it
        int exit_code;
        std::vector<std::string> said;
    };
    const std::string blob = dir_.filePath("blob.db").toStdString();
    const Case cases[] = {
        {"an SQLite value of 2 MB",
         [&] { add_sqlite_source("src", blob, 1); },
         0,
         1,
         {"数据源 SQLite 的字段“code”有一个值超过 1 MB", blob}},
        {"a text value of 100,000 characters, more than a QR code holds",
         [&] { add_csv_source("src", "long.csv", std::string(100000, 'A') + "\r\n", 1); },
         1,
         0,
         {"不能生成条码", "AAAA…"}},
        {"a data source path of 100,000 characters",
         [&] { add_sqlite_source("src", endless, 1); },
         0,
         1,
         {"…/items.db"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        label_page();
        c.source();
        add_bound_qr("code", "src", c.position, 0);
        const QString file = save("huge.kvd");
        EXPECT_EQ(run(file), c.exit_code) << errors_.left(300).toStdString();
        EXPECT_LT(errors_.size(), 2000) << errors_.left(300).toStdString();
        for (const std::string& part : c.said)
            EXPECT_TRUE(errors_.contains(QString::fromStdString(part))) << errors_.left(300).toStdString();

        // The designer's print command says a refusal in a message box.
        if (c.exit_code == 0)
            continue;
        open(file);
        messages_.clear();
        run_print_command(1, 0);
        ASSERT_FALSE(messages_.empty());
        EXPECT_LT(messages_[0].size(), 2000u) << messages_[0].substr(0, 300);
        for (const std::string& part : c.said)
            EXPECT_NE(messages_[0].find(part), std::string::npos) << messages_[0].substr(0, 300);
    }
}

// In the designer a count that runs long (a view counting to 10^9) brings up the print
// progress window; its stop button ends the count, and the message names the file.
TEST_F(PrintHere, ACountThatRunsLongIsStoppedWithTheProgressWindowsStopButton)
{
    const std::string path = dir_.filePath("counting.db").toStdString();
    ASSERT_NO_FATAL_FAILURE(write_counting_view(path));
    label_page();
    LabelObject o = data_source_object("src", SRC_SQLITE);
    o.shape.data_source.sqlite.path = path;
    o.shape.data_source.sqlite.table = "items";
    o.shape.data_source.sqlite.field_indexes = {0};
    o.shape.data_source.field_names = {"code"};
    o.shape.data_source.record_count = 2;
    g_objects.push_back(o);
    add_bound_qr("code", "src", 0, 0);
    const QString file = save("counting.kvd");
    // A limit far beyond the stop, so that only the stop ends the count.
    const QueryTimeLimit limit("600");
    QWidget main;
    main.show();
    shell_services().main_window = [&main]() -> QWidget* { return &main; };

    for (const Route& r : designer_routes_closing_windows()) {
        SCOPED_TRACE(r.what);
        open(file);
        messages_.clear();
        bool stopped = false, main_was_disabled = false;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            PrintProgressWindow* w = print_progress_window();
            if (w == nullptr || !w->isVisible() || stopped)
                return;
            main_was_disabled = !main.isEnabled();
            auto* stop = w->findChild<QPushButton*>(QString::fromUtf8("终止打印按钮"));
            ASSERT_NE(stop, nullptr);
            stop->click();
            stopped = true;
        });
        stopper.start(20);
        r.start();
        stopper.stop();
        EXPECT_TRUE(stopped) << "no progress window came up";
        EXPECT_TRUE(main_was_disabled);
        EXPECT_EQ(print_progress_window(), nullptr);
        EXPECT_TRUE(main.isEnabled());
        EXPECT_EQ(g_print_cancel, 0);
        ASSERT_FALSE(messages_.empty());
        EXPECT_NE(messages_[0].find("查询已被停止：" + path), std::string::npos) << messages_[0];
    }
    shell_services().main_window = {};
}

// ---------------------------------------------------------------- entries typed at print time

class PrintWithEntries : public PrintHere {
protected:
    // `labels` labels of a box and a text typed at print time.
    QString entry_label(const char* name, int32_t labels, bool with_entry = true)
    {
        label_page();
        g_print_settings.label_quantity = labels;
        LabelObject box;
        box.name = "box";
        box.shape.kind = OBJ_RECTANGLE;
        box.shape.corners = {PointF{200, 200}, PointF{1000, 800}};
        box.shape.rectangle = {1, 0, 0, 0, 1, 0, false, 0, 0};
        g_objects.push_back(box);
        if (with_entry) {
            LabelObject t;
            t.name = "lot";
            t.shape.kind = OBJ_TEXT;
            t.shape.corners = {PointF{1200, 200}, PointF{3800, 1000}};
            t.shape.text.content_mode = CONTENT_PROMPT;
            t.shape.text.prompt.prompt_text = "Lot:";
            t.shape.text.font.face = "Arial";
            t.shape.text.char_height = -400;
            g_objects.push_back(t);
        }
        return save(name);
    }
    // The ways a user prints the open label with a choice of pages: Ctrl+P, and the
    // preview's "打印(P)" (the preview closed after it).
    static std::vector<Route> page_choice_routes()
    {
        return {
            {"Ctrl+P", [] { EXPECT_TRUE(run_print_command(1, 1)); }},
            {"the preview's print button", [] { EXPECT_TRUE(run_print_command(0, 0)); }},
        };
    }
    // Answers the windows of those routes: all pages, then `entries` with the entry window.
    static void answer(QWidget* modal, const std::function<void(QWidget&)>& entries)
    {
        const QString name = modal->objectName();
        if (name == "PrintPreviewWindow") {
            modal->findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
            modal->findChild<QPushButton*>(QString::fromUtf8("关闭(&C)"))->click();
        } else if (name == QString::fromUtf8("打印页码设置")) {
            modal->findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
        } else if (name == "InputAndPrintWindow") {
            entries(*modal);
        } else {
            ADD_FAILURE() << "opened instead: " << modal->windowTitle().toStdString();
            modal->close();
        }
    }
    static void type_and_print(QWidget& entry_window, const char* text)
    {
        auto* keep = entry_window.findChild<QCheckBox*>(QString::fromUtf8("打印后继续显示"));
        ASSERT_NE(keep, nullptr);
        EXPECT_TRUE(keep->isChecked());
        QTest::keyClicks(entry_window.findChild<QLineEdit*>(QString::fromUtf8("输入内容框")), text);
        entry_window.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
    }
};

// An entry job the queue refuses ends its run: the next print, of a label without
// entries, is one job, not a job repeated for as long as the entry window once asked.
TEST_F(PrintWithEntries, AnEntryJobTheQueueRefusedLeavesTheNextPrintOneJob)
{
    ASSERT_TRUE(cups_->add_queue("kvrefusing", 300)) << cups_->error();
    ASSERT_TRUE(cups_->reject_jobs("kvrefusing")) << cups_->error();
    const QString with_entry = entry_label("entry.kvd", 3);
    const QString without = entry_label("plain.kvd", 3, false);
    for (const Route& r : page_choice_routes()) {
        SCOPED_TRACE(r.what);
        open(with_entry);
        ASSERT_TRUE(printer_.select_printer("kvrefusing"));
        messages_.clear();
        int asked = 0;
        {
            ui::testing::ModalWatch watch(
                [&](QWidget* modal) {
                    answer(modal, [&](QWidget& w) {
                        ++asked;
                        if (asked == 1)
                            type_and_print(w, "L-1");
                        else
                            w.findChild<QPushButton*>(QString::fromUtf8("结束(&C)"))->click();
                    });
                },
                ui::testing::Watch::Every);
            r.start();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(messages_, std::vector<std::string>{"打印机“kvrefusing”无法打印：打印机拒绝了打印任务"});

        open(without);
        ASSERT_TRUE(printer_.select_printer(""));
        messages_.clear();
        const int before = cups_->jobs_given("kvdefault");
        int drawn = 0;
        // A run that repeats instead of ending is stopped here, so that the test ends.
        print_driver_stand_ins().label_drawn = [&drawn](int32_t, int32_t) {
            if (g_printer_frames.previewing)
                return;
            if (++drawn > 30)
                g_print_cancel = 1;
        };
        std::vector<QImage> pages;
        {
            ui::testing::ModalWatch watch([&](QWidget* modal) { answer(modal, [](QWidget& w) { w.close(); }); },
                                          ui::testing::Watch::Every);
            pages = printed_pages(r.start);
        }
        print_driver_stand_ins().label_drawn = nullptr;
        EXPECT_EQ(drawn, 3);
        EXPECT_EQ(cups_->jobs_given("kvdefault") - before, 1);
        EXPECT_EQ(pages.size(), 1u);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(g_input_keep_showing, 0);
    }
    EXPECT_TRUE(cups_->remove_queue("kvrefusing"));
}

// The progress window's stop button ends a print whose entry window asks to be shown
// again: the job stops and the window does not come back.
TEST_F(PrintWithEntries, DepartureEntryRunsShowTheProgressWindowSoStopEndsARepeat)
{
    // Forty pages, so that the second job is still running when the stop comes.
    const QString file = entry_label("entries.kvd", 400);
    QWidget main;
    main.show();
    for (const Route& r : page_choice_routes()) {
        SCOPED_TRACE(r.what);
        open(file);
        shell_services().main_window = [&main]() -> QWidget* { return &main; };
        messages_.clear();
        int asked = 0;
        bool armed = false, stopped = false, main_was_disabled = false;
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, [&] {
            PrintProgressWindow* w = print_progress_window();
            if (!armed || stopped || w == nullptr || !w->isVisible())
                return;
            main_was_disabled = !main.isEnabled();
            // By the pointer, through the window system: a modal window that blocks the
            // others would swallow the click.
            auto* stop = w->findChild<QPushButton*>(QString::fromUtf8("终止打印按钮"));
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, stop->mapTo(w, stop->rect().center()));
            stopped = true;
        });
        stopper.start(10);
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        const int before = cups_->jobs_given("kvdefault");
        {
            ui::testing::ModalWatch watch(
                [&](QWidget* modal) {
                    answer(modal, [&](QWidget& w) {
                        ++asked;
                        EXPECT_TRUE(main.isEnabled()) << "the entry window stands on a disabled window";
                        if (asked == 1) {
                            type_and_print(w, "L-1");
                        } else if (asked == 2) {
                            armed = true;
                            w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
                        } else {
                            w.findChild<QPushButton*>(QString::fromUtf8("结束(&C)"))->click();
                        }
                    });
                },
                ui::testing::Watch::Every);
            r.start();
        }
        stopper.stop();
        EXPECT_TRUE(stopped) << "no progress window came up during the second job";
        EXPECT_TRUE(main_was_disabled);
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        // The first job printed, the stopped one was dropped.
        EXPECT_TRUE(cups_->wait_until_printed("kvdefault")) << cups_->error();
        EXPECT_EQ(cups_->jobs_given("kvdefault") - before, 1);
        EXPECT_EQ(g_input_keep_showing, 0);
        EXPECT_EQ(g_print_cancel, 0);
        EXPECT_EQ(print_progress_window(), nullptr);
        EXPECT_TRUE(main.isEnabled());
        shell_services().main_window = {};
    }
}

// A print-time entry that a GS1-128 symbol cannot carry (a letter outside the GS1 set, a
// control character, a space) is refused by the entry window as the data box refuses it,
// by its print button and by Enter; the window stays with the entry selected, and the
// entry then typed is the one printed.
TEST_F(PrintWithEntries, AnEntryAGs1SymbolCannotCarryIsRefusedByTheEntryWindowAsByTheDataBox)
{
    const char* refused[] = {"10AB\xc3\xa9" "1", "10AB\x01" "1", "10AB 1"};
    for (const int32_t type : {BC_GS1_128B, BC_GS1_128_AUTO, BC_GS1_128_MULTI}) {
        SCOPED_TRACE(type);
        label_page();
        LabelObject o;
        o.name = "lot";
        o.shape.kind = OBJ_BARCODE;
        o.shape.corners = {PointF{200, 200}, PointF{3800, 1400}};
        LinearBarcodeProps& b = o.shape.barcode;
        b.type = type;
        b.fore_colour = 0;
        b.back_colour = 0xFFFFFF;
        b.font.face = "Arial";
        b.font.size = 8;
        b.options.module_width = 10;
        b.options.ratio = 2.5f;
        if (type == BC_GS1_128_MULTI)
            b.gs1_layout = "2-4";
        b.content_mode = CONTENT_PROMPT_BARCODE;
        b.prompt.prompt_text = "Lot:";
        g_objects.push_back(o);
        open(save("gs1-entry.kvd"));
        messages_.clear();
        int asked = 0;
        std::vector<QImage> pages;
        {
            ui::testing::ModalWatch watch(
                [&](QWidget* modal) {
                    answer(modal, [&](QWidget& w) {
                        // Shown again only when an entry was taken that should not have been.
                        if (++asked > 1) {
                            w.findChild<QPushButton*>(QString::fromUtf8("结束(&C)"))->click();
                            return;
                        }
                        auto* entry = w.findChild<QLineEdit*>(QString::fromUtf8("输入内容框"));
                        auto* print = w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"));
                        for (const char* value : refused) {
                            for (const bool by_enter : {false, true}) {
                                SCOPED_TRACE(std::string(by_enter ? "Enter on " : "clicked on ") + value);
                                messages_.clear();
                                entry->setText(QString::fromUtf8(value));
                                w.findChild<QCheckBox*>(QString::fromUtf8("输入内容回车打印"))->setChecked(by_enter);
                                if (by_enter) {
                                    entry->setFocus();
                                    QTest::keyClick(entry, Qt::Key_Return);
                                } else {
                                    print->click();
                                }
                                ASSERT_EQ(messages_.size(), 1u);
                                EXPECT_NE(messages_[0].find("0~9,A~Z,a~z"), std::string::npos) << messages_[0];
                                EXPECT_TRUE(w.isVisible());
                                EXPECT_EQ(entry->selectedText(), QString::fromUtf8(value));
                            }
                        }
                        messages_.clear();
                        w.findChild<QCheckBox*>(QString::fromUtf8("打印后继续显示"))->setChecked(false);
                        entry->setText("10AB-1");
                        print->click();
                    });
                },
                ui::testing::Watch::Every);
            pages = printed_pages([] { EXPECT_TRUE(run_print_command(1, 1)); });
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(decode_symbol(slot_part(pages[0], 0, 0, 40, 200), ZXing::BarcodeFormat::Code128, true), "]C110AB-1");
    }
}

// A GS1-128 value its symbol cannot carry, read from the label file or from a field, is
// said by the print with the object, the value and the characters the symbol takes, on
// standard error for -Print and in the question of the designer's print.
TEST_F(PrintHere, AGs1ValueItsSymbolCannotCarryIsSaidWithTheCharactersItTakes)
{
    printer_render_services().ask_cancel_job = [](const std::string& text) {
        return ui::show_message(text, ui::MessageIcon::Question, ui::MessageButtons::YesNo) == ui::ANSWER_YES;
    };
    const char* values[] = {"10AB\xc3\xa9" "1", "10AB\x01" "1"};
    for (const int32_t type : {BC_GS1_128B, BC_GS1_128_AUTO, BC_GS1_128_MULTI}) {
        for (const char* value : values) {
            for (const bool from_field : {false, true}) {
                SCOPED_TRACE(std::to_string(type) + (from_field ? " field " : " file ") + value);
                label_page();
                add_csv_source("src", "values.csv", std::string(value) + ",1\r\n", 1);
                LabelObject o;
                o.name = "gs1";
                o.shape.kind = OBJ_BARCODE;
                o.shape.corners = {PointF{200, 200}, PointF{3800, 1400}};
                LinearBarcodeProps& b = o.shape.barcode;
                b.type = type;
                b.data = from_field ? "10AB-1" : value;
                b.fore_colour = 0;
                b.back_colour = 0xFFFFFF;
                b.font.face = "Arial";
                b.font.size = 8;
                b.options.module_width = 10;
                b.options.ratio = 2.5f;
                if (type == BC_GS1_128_MULTI)
                    b.gs1_layout = "2-4";
                if (from_field) {
                    b.content_mode = CONTENT_FIELD;
                    b.binding.source_name = "src";
                    b.binding.field_position = 1;
                }
                g_objects.push_back(o);
                const QString file = save("gs1.kvd");
                const std::string said = std::string("不能生成条码: gs1 \"") + value + "\"";
                EXPECT_EQ(run(file), 0) << errors_.toStdString();
                EXPECT_TRUE(errors_.contains(QString::fromStdString(said))) << errors_.toStdString();
                EXPECT_TRUE(errors_.contains(QString::fromUtf8("条码字符是 0~9,A~Z,a~z"))) << errors_.toStdString();

                open(file);
                messages_.clear();
                EXPECT_TRUE(run_print_command(1, 0));
                ASSERT_EQ(messages_.size(), 1u);
                EXPECT_NE(messages_[0].find(said), std::string::npos) << messages_[0];
                EXPECT_NE(messages_[0].find("\n条码字符是 0~9,A~Z,a~z"), std::string::npos) << messages_[0];
            }
        }
    }
    printer_render_services().ask_cancel_job = nullptr;
}

// ---------------------------------------------------------------- the layout counts

// A count typed past what its box takes stays as typed, whole: the hint and OK say the
// box's rule, the window stays open, and the label keeps the counts it had.
TEST_F(PrintHere, ALayoutCountPastItsRangeStaysAsTypedAndIsRefusedWithItsBoxsMessage)
{
    struct Case {
        const char* box;
        const char* refusal;
    };
    const Case cases[] = {
        {"打印列数", "列数必须是 1 到 1586897 之间的整数！"},
        {"打印行数", "行数必须是 1 到 1586897 之间的整数！"},
        {"打印起始位置编辑框", "起始位置必须是 1 到 10 之间的整数！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        label_page();
        g_print_settings.printer_columns = 2;
        g_print_settings.start_position = 3;
        const QString file = save("counts.kvd");
        open(file);
        ASSERT_FALSE(g_modified);
        auto shown = [](PrintSettingsWindow& w, const char* name) {
            return w.findChild<QLineEdit*>(QString::fromUtf8(name))->text().toStdString();
        };
        messages_.clear();
        with_print_settings_window([&](PrintSettingsWindow& w) {
            auto* box = w.findChild<QLineEdit*>(QString::fromUtf8(c.box));
            ASSERT_NE(box, nullptr);
            ui::testing::type_over(w.findChild<QTabWidget*>(QString::fromUtf8("打印设置选择夹")), box, "99999999999");
            EXPECT_EQ(box->text().toStdString(), "99999999999");
            EXPECT_EQ(w.findChild<QLabel*>(QString::fromUtf8("提示标签"))->text().toStdString(), c.refusal);
            const std::pair<const char*, const char*> kept[] = {{"打印列数", "2"}, {"打印行数", "5"}, {"打印起始位置编辑框", "3"}};
            for (const auto& [other, value] : kept) {
                if (std::string(other) != c.box) {
                    EXPECT_EQ(shown(w, other), value) << other;
                }
            }
            w.findChild<QPushButton*>(QString::fromUtf8("确定(&O)"))->click();
            EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(box->text().toStdString(), "99999999999");
        });
        EXPECT_FALSE(g_modified);
        EXPECT_EQ(g_print_settings.columns, 2);
        EXPECT_EQ(g_print_settings.rows, 5);
        EXPECT_EQ(g_print_settings.start_position, 3);
    }
}

// The label count and the copies typed past what a count takes stay as typed and are
// refused with their box's message; a run of more labels than a count takes (5 × 999,999,999)
// is refused as an invalid count by the hint, OK, the window's print, the tool bar's print
// and -Print, never kept or printed as fewer.
TEST_F(PrintHere, ALabelCountOrCopiesPastTheirRangeAreRefusedWholeAndSoIsARunPastTheCount)
{
    auto hint = [](PrintSettingsWindow& w) {
        return w.findChild<QLabel*>(QString::fromUtf8("提示标签"))->text().toStdString();
    };
    auto box = [](PrintSettingsWindow& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromUtf8(name)); };
    auto tabs = [](PrintSettingsWindow& w) { return w.findChild<QTabWidget*>(QString::fromUtf8("打印设置选择夹")); };
    const char* invalid = "打印数量无效！";
    struct Case {
        const char* what;
        const char* labels;  // typed into 标签数量编辑框, or nullptr
        const char* copies;  // typed into 单条复制编辑框, or nullptr
        const char* refusal;
    };
    const Case cases[] = {
        {"labels", "99999999999", nullptr, "打印数量必须是 1 到 2000000000 之间的整数！"},
        {"copies", nullptr, "99999999999", "单条复制必须是 1 到 2000000000 之间的整数！"},
        {"a run past the count", "5", "999999999", invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* button : {"确定(&O)", "打印(&P)"}) {
            SCOPED_TRACE(button);
            label_page();
            const QString file = save("counts.kvd");
            open(file);
            ASSERT_FALSE(g_modified);
            messages_.clear();
            const int given = cups_->jobs_given("kvdefault");
            with_print_settings_window([&](PrintSettingsWindow& w) {
                if (c.labels)
                    ui::testing::type_over(tabs(w), box(w, "标签数量编辑框"), c.labels);
                if (c.copies)
                    ui::testing::type_over(tabs(w), box(w, "单条复制编辑框"), c.copies);
                if (c.labels) {
                    EXPECT_EQ(box(w, "标签数量编辑框")->text().toStdString(), c.labels);
                }
                if (c.copies) {
                    EXPECT_EQ(box(w, "单条复制编辑框")->text().toStdString(), c.copies);
                }
                // Checked before the button: a window that took the count would print it.
                ASSERT_EQ(hint(w), c.refusal);
                w.findChild<QPushButton*>(QString::fromUtf8(button))->click();
                EXPECT_EQ(messages_, std::vector<std::string>{c.refusal});
                EXPECT_TRUE(w.isVisible());
            });
            EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
            EXPECT_FALSE(g_modified);
            EXPECT_EQ(g_print_settings.label_quantity, 1);
            EXPECT_EQ(g_print_settings.quantity.copies, 1);
        }
    }

    SCOPED_TRACE("stored past the count");
    label_page();
    g_print_settings.label_quantity = 5;
    g_print_settings.quantity.copies = 999999999;
    const QString file = save("stored.kvd");
    const int given = cups_->jobs_given("kvdefault");
    // A run that took the count would print for hours: it is ended after a minute.
    ASSERT_EQ(run(file, run_environment(), 60000), 1);
    EXPECT_TRUE(errors_.contains(QString::fromUtf8(invalid))) << errors_.toStdString();
    open(file);
    messages_.clear();
    EXPECT_TRUE(run_print_command(1, 0));
    EXPECT_EQ(messages_, std::vector<std::string>{invalid});
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    label_page();
    g_print_settings.label_quantity = INT32_MAX;
    g_print_settings.quantity.copies = INT32_MAX;
    open(save("stored.kvd"));
    with_print_settings_window([&](PrintSettingsWindow& w) {
        EXPECT_EQ(box(w, "标签数量编辑框")->text().toStdString(), "2000000000");
        EXPECT_EQ(box(w, "单条复制编辑框")->text().toStdString(), "2000000000");
        EXPECT_EQ(hint(w), invalid);
    });
}

TEST_F(PrintHere, AQuantityFieldWhoseFileWasMovedAwayIsReportedByTheFileNotTheField)
{
    const struct {
        const char* what;
        const char* range;
        bool another_source;
    } cases[] = {
        {"records 1 to 3", "1-3", false},
        {"all records, beside a table that has records", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        label_page();
        add_csv_source("src", "counts.csv", "A-1,2\r\nA-2,1\r\nA-3,3\r\n", 3);
        g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2"};
        g_objects[1].shape.data_source.text.range = c.range;
        add_bound_qr("code", "src", 1, 0);
        if (c.another_source) {
            add_sqlite_source("items", make_items("items.db"), 25);
            add_bound_qr("item", "items", 0, 20);
        }
        bind_quantity("src", "字段 2", 2);
        const QString file = save("moved.kvd");
        const QString csv = dir_.filePath("counts.csv");
        ASSERT_TRUE(QFile::remove(csv));

        EXPECT_EQ(run(file), 1);
        EXPECT_TRUE(errors_.contains(QString::fromUtf8("文件不存在：") + csv)) << errors_.toStdString();
        EXPECT_FALSE(errors_.contains(QString::fromUtf8("所选字段的数量总和"))) << errors_.toStdString();

        // The preview of the designer says the same.
        open(file);
        messages_.clear();
        EXPECT_TRUE(run_print_command(0, 0));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find("文件不存在：" + csv.toStdString()), std::string::npos) << messages_[0];
        EXPECT_EQ(messages_[0].find("所选字段的数量总和"), std::string::npos) << messages_[0];
    }
}

// A record whose values together pass what one label may use, or one of whose values
// does, is refused where it is read, naming the record and the file, by the command
// line and the designer, and the run stays small however wide the record is. A quoted
// CSV field past the value bound, across lines or not, refuses its record whole: no
// record of the file prints, neither before it nor cut from its lines.
TEST_F(PrintHere, ARecordPastTheRecordBoundIsRefusedNamingTheRecordByEveryPrintRoute)
{
    std::string broken;
    while (broken.size() < (std::size_t(4) << 20))
        broken += broken.size() % 1000 == 999 ? '\n' : 'x';
    // Each case makes its label's source and gives the refusal.
    const auto wide_table = [this](int values) {
        const std::string path = dir_.filePath(QString("wide%1.db").arg(values)).toStdString();
        std::string columns = "code text", small = "'W-01'", large = "'W-02'";
        for (int k = 1; k <= values; ++k) {
            columns += ", v" + std::to_string(k) + " text";
            small += ", 's'";
            large += ", replace(hex(zeroblob(460800)), '00', 'ab')";
        }
        EXPECT_NO_FATAL_FAILURE(run_sql(path, "create table items(" + columns + ");insert into items values (" +
                                                  small + ");insert into items values (" + large + ");"));
        add_sqlite_source("src", path, 2);
        add_bound_qr("code", "src", 0, 0);
        return "数据源 SQLite 的第 2 条记录的值合起来超过 4 MB，标签不能使用这么长的记录：" + path;
    };
    const auto csv = [this](const QString& name, const std::string& bytes, int record) {
        add_csv_source("src", name, bytes, 4);
        add_bound_qr("first", "src", 1, 0);
        return "数据源 Text 的第 " + std::to_string(record) + " 条记录有一个值超过 1 MB，标签不能使用这么长的值：" +
               dir_.filePath(name).toStdString();
    };
    const struct {
        const char* what;
        std::function<std::string()> source;
    } cases[] = {
        {"six values of 900 KB", [&] { return wide_table(6); }},
        {"a hundred values of 900 KB", [&] { return wide_table(100); }},
        {"three CSV records, the second a 4 MB field with a line break every 1,000 characters",
         [&] { return csv("past2.csv", "R-1,a\nR-2,\"" + broken + "\"\nR-3,c\n", 2); }},
        {"one quoted CSV field of 1,048,577 bytes followed by three records",
         [&] { return csv("past1.csv", "\"" + broken.substr(0, (std::size_t(1) << 20) + 1) + "\",x\nA,1\nB,2\nC,3\n", 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        label_page();
        const std::string said = c.source();
        const QString file = save("wide.kvd");
        const int given = cups_->jobs_given("kvdefault");

        EXPECT_EQ(run(file), 1) << errors_.left(300).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(said))) << errors_.left(600).toStdString();
        EXPECT_LT(peak_kb_ >> 10, 300) << "MB the run took";

        open(file);
        messages_.clear();
        ado::testing::reset_resident_peak();
        const long start_kb = ado::testing::resident_peak_kb();
        run_print_command(1, 0);
        EXPECT_LT((ado::testing::resident_peak_kb() - start_kb) >> 10, 300) << "MB the refusal took";
        ASSERT_FALSE(messages_.empty());
        EXPECT_NE(messages_[0].find(said), std::string::npos) << messages_[0].substr(0, 600);
        EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    }
}

// A file or table that lost records after its label was saved: a record range past its
// last record prints nothing and says so, naming the source, the range and the count,
// by the command line, the print command and the preview; a range that runs past the
// end prints the records left.
TEST_F(PrintHere, ARecordRangePastTheLastRecordIsRefusedAndOneRunningPastItIsCutByEveryPrintRoute)
{
    // Four records whose codes are 101 to 104, in each kind of file.
    std::string csv, sql = "create table items(code text, name text);", xml = "<worksheet><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>code</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>name</t></is></c></row>";
    for (int r = 1; r <= 4; ++r) {
        const std::string code = std::to_string(100 + r), row = std::to_string(r + 1);
        csv += code + ",n\r\n";
        sql += "insert into items values('" + code + "', 'n');";
        xml += "<row r=\"" + row + "\"><c r=\"A" + row + "\"><v>" + code + "</v></c><c r=\"B" + row +
               "\" t=\"inlineStr\"><is><t>n</t></is></c></row>";
    }
    xml += "</sheetData></worksheet>";
    const std::string db = dir_.filePath("four.db").toStdString();
    ASSERT_NO_FATAL_FAILURE(run_sql(db, sql));
    ASSERT_NO_FATAL_FAILURE(write_one_sheet_workbook(QDir(dir_.filePath("parts")), "Sheet1",
                                                     QByteArray::fromStdString(xml), dir_.filePath("four.xlsx")));
    struct Kind {
        const char* what;
        std::string file;
        std::function<void(const std::string& range)> add;  // the source "src" with that range
        int32_t position;                                     // of the code field
    };
    const Kind kinds[] = {
        {"a CSV", dir_.filePath("four.csv").toStdString(),
         [&](const std::string& range) {
             add_csv_source("src", "four.csv", csv, 4);
             g_objects[g_objects.size()].shape.data_source.text.range = range;
         },
         1},
        {"an SQLite table", db,
         [&](const std::string& range) {
             add_sqlite_source("src", db, 4);
             DataSourceProps& d = g_objects[g_objects.size()].shape.data_source;
             d.sqlite.field_indexes = {0, 1};
             d.field_names = {"code", "name"};
             d.sqlite.range = range;
         },
         0},
        {"an Excel sheet", dir_.filePath("four.xlsx").toStdString(),
         [&](const std::string& range) {
             LabelObject o = data_source_object("src", SRC_EXCEL);
             DataSourceProps& d = o.shape.data_source;
             d.excel.path = dir_.filePath("four.xlsx").toStdString();
             d.excel.sheet_number = "1";
             d.excel.sheet = "Sheet1$";
             d.excel.field_indexes = {0, 1};
             d.excel.field_list = "codekorvell2008name";
             d.excel.range = range;
             d.field_names = {"code", "name"};
             d.record_count = 4;
             g_objects.push_back(o);
         },
         1},
    };
    struct Range {
        const char* range;
        std::string printed;  // the page's slots, or "" when refused
    };
    const Range ranges[] = {{"7-9", ""}, {"5-5", ""}, {"3-9", "103,104,,,,,,,,|"}, {"2-3", "102,103,,,,,,,,|"}};
    for (const Kind& k : kinds) {
        for (const Range& r : ranges) {
            SCOPED_TRACE(std::string(k.what) + ", range " + r.range);
            label_page();
            k.add(r.range);
            add_bound_qr("code", "src", k.position, 0);
            const QString file = save("shrunk.kvd");
            const std::string said =
                std::string("记录范围“") + r.range + "”中没有记录，数据源只有 4 条记录：" + k.file;
            const int given = cups_->jobs_given("kvdefault");
            // The preview's page, as the main window's preview command draws it.
            gdi::ImageCanvas canvas;
            bool previewed = false;
            const auto preview = [&] {
                PrintEntryServices& p = print_entry_services();
                const auto preview_window = p.open_preview_window;
                p.open_preview_window = [&]() {
                    previewed = true;
                    g_print_driver.set_preview_canvas(&canvas, 200);
                    g_print_driver.render_preview_page(1);
                    g_print_driver.set_preview_canvas(nullptr);
                };
                EXPECT_TRUE(run_print_command(0, 0));
                p.open_preview_window = preview_window;
            };
            if (r.printed.empty()) {
                EXPECT_EQ(run(file), 1) << errors_.toStdString();
                EXPECT_TRUE(errors_.contains(QString::fromStdString(said))) << errors_.toStdString();
                const std::pair<const char*, std::function<void()>> routes[] = {
                    {"the main window's print command", [] { run_print_command(1, 0); }},
                    {"the preview", preview},
                };
                for (const auto& [route, start] : routes) {
                    SCOPED_TRACE(route);
                    open(file);
                    messages_.clear();
                    start();
                    ASSERT_FALSE(messages_.empty());
                    EXPECT_NE(messages_[0].find(said), std::string::npos) << messages_[0];
                }
                EXPECT_FALSE(previewed) << "a preview of a blank page";
                EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
                continue;
            }
            EXPECT_EQ(slots_read(printed_pages([&] { EXPECT_EQ(run(file), 0) << errors_.toStdString(); }), 0), r.printed);
            open(file);
            messages_.clear();
            EXPECT_EQ(slots_read(printed_pages([] { EXPECT_TRUE(run_print_command(1, 0)); }), 0), r.printed);
            open(file);
            preview();
            EXPECT_TRUE(messages_.empty()) << messages_.front();
            EXPECT_EQ(g_print_engine.record_quantity, 2);
            EXPECT_EQ(slots_read({canvas.image()}, 0), r.printed);
        }
    }
}

// A CSV bound with a range that leaves out its header line; another file of the same
// shape typed into the source window's path box and OK pressed: the label prints that
// file's records of the range shown, never its header line.
TEST_F(PrintHere, AnotherCsvTypedIntoTheSourceWindowPrintsTheRangeTheWindowShowed)
{
    label_page();
    const auto lines = [](const std::string& tag) {
        std::string s = "code,name\r\n";
        for (int i = 1; i <= 20; ++i)
            s += tag + std::to_string(i) + ",n\r\n";
        return s;
    };
    add_csv_source("csv", "first.csv", lines("A-"), 20);
    // As the window names the fields, so that its OK keeps the binding.
    g_objects[1].shape.data_source.field_names = {"字段 1", "字段 2"};
    g_objects[1].shape.data_source.text.range = "2-21";
    {
        QFile f(dir_.filePath("second.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(lines("B-")));
    }
    add_bound_qr("code", "csv", 1, 0);
    g_objects[g_objects.size()].shape.barcode_2d.binding.field_name = "字段 1";
    const QString file = save("typed.kvd");
    open(file);
    designer::selected_index() = 1;
    messages_.clear();
    {
        data::windows::TextSourceWindow w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        auto* box = w.findChild<QLineEdit*>(QString::fromUtf8("文件名编辑框"));
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, "second.csv");
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_TRUE(w.findChild<QRadioButton*>(QString::fromUtf8("范围单选框txt"))->isChecked());
        QTest::mouseClick(w.findChild<QPushButton*>(QString::fromUtf8("确认")), Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(g_objects[1].shape.data_source.text.range, "2-21");
    save("typed.kvd");
    g_document_open = false;
    const auto pages = printed_pages([&] { EXPECT_EQ(run(file), 0) << errors_.toStdString(); });
    std::string expected;
    for (int i = 1; i <= 20; ++i)
        expected += "B-" + std::to_string(i) + (i % 10 == 0 ? "|" : ",");
    EXPECT_EQ(slots_read(pages, 0), expected);
}

// A source refused while the preview draws its first page: the refusal is said and no
// preview is left open, from the designer's preview command and from the print settings
// window's preview button.
TEST_F(PrintHere, ASourceRefusedByThePreviewClosesItWithTheRefusal)
{
    label_page();
    const std::string db = make_items("items.db");
    add_sqlite_source("big", db, 25);
    add_bound_qr("note", "big", 2, 0);
    const QString file = save("dropped.kvd");
    ASSERT_NO_FATAL_FAILURE(run_sql(db, "alter table items drop column note;"));
    struct Route {
        const char* what;
        std::function<void()> start;
    };
    const Route routes[] = {
        {"the designer's preview command", [] { run_print_command(0, 0); }},
        {"the print settings window's preview button",
         [] {
             with_print_settings_window([](PrintSettingsWindow& w) {
                 w.findChild<QPushButton*>(QString::fromUtf8("打印预览(&V)"))->click();
             });
         }},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        open(file);
        messages_.clear();
        start_refused(r.start);
        ASSERT_FALSE(messages_.empty());
        EXPECT_NE(messages_[0].find("连接Sqlite数据库失败！"), std::string::npos) << messages_[0];
    }
}

// A picture past what is drawn of one is refused alike by the designer's print and
// preview commands and by the print settings window's buttons: nothing reaches the
// queue, no preview stays open without it, and the refusal names object, bound and file.
TEST_F(PrintHere, APicturePastTheDrawingBoundIsRefusedByThePrintAndPreviewRoutes)
{
    const std::string label = dir_.filePath("photo.kvd").toStdString();
    ASSERT_TRUE(testing::save_label_with_picture(label, testing::black_bmp_past_the_picture_bound()));
    const std::string said = "图形“photo”的图片太大，无法绘制（超过 64 MB）：" + label;
    // The renderer's messages come as the main window shows them.
    struct ShownErrors {
        ShownErrors()
        {
            printer_render_services().show_error = [](const std::string& text) {
                ui::show_message(text, ui::MessageIcon::Error);
            };
        }
        ~ShownErrors() { printer_render_services().show_error = nullptr; }
    } shown;
    const auto settings_button = [](const char* caption) {
        return [caption] {
            with_print_settings_window([caption](PrintSettingsWindow& w) {
                w.findChild<QPushButton*>(QString::fromUtf8(caption))->click();
            });
        };
    };
    const Route routes[] = {
        {"the main window's print command", [] { run_print_command(1, 0); }},
        {"the designer's preview command", [] { run_print_command(0, 0); }},
        {"the print settings window's print button", settings_button("打印(&P)")},
        {"the print settings window's preview button", settings_button("打印预览(&V)")},
    };
    const int given = cups_->jobs_given("kvdefault");
    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        open(QString::fromStdString(label));
        messages_.clear();
        start_refused(r.start);
        EXPECT_NE(std::find(messages_.begin(), messages_.end(), said), messages_.end())
            << (messages_.empty() ? std::string("nothing said") : messages_[0]);
    }
    EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
}

// The tables of a server: the private MariaDB, read by its client library and by its
// ODBC driver.
class PrintFromServer : public PrintHere {
protected:
    static void SetUpTestSuite()
    {
        PrintHere::SetUpTestSuite();
        odbc_ = new ado::testing::PrivateOdbc;
        server_ = new ado::testing::PrivateMariaDb;
        started_ = server_->start();
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete odbc_;
        server_ = nullptr;
        odbc_ = nullptr;
        PrintHere::TearDownTestSuite();
    }
    void SetUp() override
    {
        ASSERT_TRUE(started_) << server_->error();
        ASSERT_TRUE(odbc_->ok()) << odbc_->error();
        ASSERT_TRUE(odbc_->has_mariadb()) << "the MariaDB ODBC driver is not installed";
        PrintHere::SetUp();
    }
    static std::string odbc_string()
    {
        return "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" + std::to_string(server_->port()) +
               ";Database=" + server_->database() + ";UID=" + server_->user() +
               ";PWD=" + ado::escape_connection_value(server_->password()) + ";";
    }
    // A source over table `table` of the private server, by the client library
    // (SRC_MYSQL) or the ODBC driver (SRC_CUSTOM), its fields 0 and 1 read.
    static LabelObject server_source(int32_t kind, const std::string& table, const std::string& range = {})
    {
        LabelObject o = data_source_object("src", kind);
        DataSourceProps& d = o.shape.data_source;
        if (kind == SRC_MYSQL) {
            d.mysql.server = server_->host();
            d.mysql.port = server_->port();
            d.mysql.user = server_->user();
            d.mysql.password = server_->password();
            d.mysql.database = server_->database();
            d.mysql.table = table;
            d.mysql.field_indexes = {0, 1};
            d.mysql.range = range;
        } else {
            d.custom.connection = odbc_string();
            d.custom.table = table;
            d.custom.field_indexes = {0, 1};
            d.custom.range = range;
        }
        return o;
    }
    // The two routes to the server's tables.
    struct Route {
        const char* what;
        int32_t kind;
    };
    static constexpr Route kRoutes[] = {{"the client library", SRC_MYSQL}, {"the ODBC driver", SRC_CUSTOM}};
    // The queue's output holds `rows` labels, ten a page, whose symbols read "R-001",
    // "R-002", ... in order.
    static void expect_codes_in_order(const std::string& out, int rows)
    {
        const auto pages = printing::testing::render_pages(out, 200);
        ASSERT_EQ(int(pages.size()), rows / 10);
        for (int p = 0; p < int(pages.size()); ++p)
            for (int k = 0; k < 10; ++k) {
                char code[16];
                std::snprintf(code, sizeof code, "R-%03d", p * 10 + k + 1);
                EXPECT_EQ(decode_qr(slot_half(pages[size_t(p)], k, 0, 200)), code) << "page " << p + 1 << ", label " << k;
            }
    }
    // Rows the server has read in full scans of tables since it started, less what
    // asking costs: how often a run's rows were read.
    static int64_t rows_scanned()
    {
        ado::DbConnection c;
        if (!c.open_mysql(server_->host(), server_->user(), server_->password(), server_->database(),
                          server_->port()))
            return -1;
        ado::ResultTable t;
        const std::string ask = "select VARIABLE_VALUE from information_schema.GLOBAL_STATUS where VARIABLE_NAME = "
                                "'HANDLER_READ_RND_NEXT'";
        int64_t n[2] = {-1, -1};
        for (int64_t& v : n) {
            if (!c.run_query(ask, t) || t.rows.empty())
                return -1;
            v = std::stoll(t.rows[0][0].text);
        }
        return n[0] - (n[1] - n[0]);
    }
    static ado::testing::PrivateMariaDb* server_;
    static ado::testing::PrivateOdbc* odbc_;
    static bool started_;
};
ado::testing::PrivateMariaDb* PrintFromServer::server_ = nullptr;
ado::testing::PrivateOdbc* PrintFromServer::odbc_ = nullptr;
bool PrintFromServer::started_ = false;

// A value past the bound in the second record (the first holds 900 KB, which a
// label may use) is refused naming its field, its table and the server, by the
// command line, the print command, the print settings window and the preview, and
// nothing reaches the queue.
TEST_F(PrintFromServer, AValuePastTheBoundIsRefusedNamingFieldTableAndServerByEveryPrintRoute)
{
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE IF NOT EXISTS kvtest.longs (code VARCHAR(10), memo LONGTEXT)"));
    ASSERT_TRUE(server_->admin_sql("DELETE FROM kvtest.longs"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.longs VALUES ('M-01', REPEAT('m', " +
                                   std::to_string(900 << 10) + ")), ('M-02', REPEAT('n', " +
                                   std::to_string(2 << 20) + "))"));
    struct Case {
        const char* what;
        int32_t kind;
        std::string said;
    };
    const Case cases[] = {
        {"the client library", SRC_MYSQL, "数据源 MySQL 的数据表“longs”的字段“memo”有一个值超过 1 MB"},
        {"the ODBC driver", SRC_CUSTOM, "数据源 ODBC 的数据表“longs”的字段“memo”有一个值超过 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        label_page();
        LabelObject o = server_source(c.kind, "longs");
        DataSourceProps& d = o.shape.data_source;
        d.field_names = {"code", "memo"};
        d.record_count = 2;
        g_objects.push_back(o);
        add_bound_qr("code", "src", 0, 0);
        const QString file = save("server.kvd");
        const int given = cups_->jobs_given("kvdefault");

        EXPECT_EQ(run(file), 1) << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(c.said))) << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(server_->database()))) << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains("127.0.0.1")) << errors_.left(600).toStdString();
        EXPECT_LT(errors_.size(), 2000) << errors_.left(300).toStdString();

        gdi::ImageCanvas canvas;
        const struct {
            const char* what;
            std::function<void()> start;
        } routes[] = {
            {"the main window's print command", [] { run_print_command(1, 0); }},
            {"the print settings window's print button",
             [] {
                 with_print_settings_window([](PrintSettingsWindow& w) {
                     w.findChild<QPushButton*>(QString::fromUtf8("打印(&P)"))->click();
                 });
             }},
            {"the preview",
             [&canvas] {
                 PrintEntryServices& p = print_entry_services();
                 const auto preview_window = p.open_preview_window;
                 p.open_preview_window = [&canvas]() {
                     g_print_driver.set_preview_canvas(&canvas, 200);
                     g_print_driver.render_preview_page(1);
                     g_print_driver.set_preview_canvas(nullptr);
                 };
                 run_print_command(0, 0);
                 p.open_preview_window = preview_window;
             }},
        };
        for (const auto& r : routes) {
            SCOPED_TRACE(r.what);
            open(file);
            messages_.clear();
            r.start();
            ASSERT_FALSE(messages_.empty());
            EXPECT_NE(messages_[0].find(c.said), std::string::npos) << messages_[0].substr(0, 600);
            EXPECT_NE(messages_[0].find("127.0.0.1"), std::string::npos) << messages_[0].substr(0, 600);
            EXPECT_LT(messages_[0].size(), 2000u) << messages_[0].substr(0, 300);
        }
        EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    }
}

// A table that lost rows after its label was saved: a record range past its last row
// prints nothing and says so, naming the range, the count and the table, by the client
// library and by the ODBC driver; a range that runs past the end prints the rows left.
TEST_F(PrintFromServer, ARecordRangePastTheLastRowIsRefusedAndOneRunningPastItIsCutByEveryRoute)
{
    ASSERT_TRUE(server_->admin_sql("DROP TABLE IF EXISTS kvtest.four"));
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.four (code VARCHAR(10), name VARCHAR(10))"));
    ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.four VALUES ('R-001', 'a'), ('R-002', 'b'), ('R-003', 'c'), "
                                   "('R-004', 'd')"));
    for (const Route& c : kRoutes) {
        for (const char* range : {"7-9", "3-9"}) {
            SCOPED_TRACE(std::string(c.what) + ", range " + range);
            label_page();
            LabelObject o = server_source(c.kind, "four", range);
            o.shape.data_source.field_names = {"code", "name"};
            o.shape.data_source.record_count = 3;
            g_objects.push_back(o);
            add_bound_qr("code", "src", 0, 0);
            const QString file = save("four.kvd");
            if (range[0] == '3') {
                const auto pages = printed_pages([&] { EXPECT_EQ(run(file), 0) << errors_.toStdString(); });
                EXPECT_EQ(slots_read(pages, 0), "R-003,R-004,,,,,,,,|");
                continue;
            }
            const std::string said = "记录范围“7-9”中没有记录，数据源只有 4 条记录：数据表“four”";
            const int given = cups_->jobs_given("kvdefault");
            EXPECT_EQ(run(file), 1) << errors_.toStdString();
            EXPECT_TRUE(errors_.contains(QString::fromStdString(said))) << errors_.toStdString();
            open(file);
            messages_.clear();
            run_print_command(1, 0);
            ASSERT_FALSE(messages_.empty());
            EXPECT_NE(messages_[0].find(said), std::string::npos) << messages_[0];
            EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
        }
    }
}

// A row whose values together pass the record bound, after rows a label may use, is
// refused naming the row by its number among the table's records, and the message
// begins with that cause, not with a failed connection: by the client library and by
// the MariaDB ODBC driver (row 3 of 5), and by the SQLite ODBC driver, which reads in
// pages (row 41 of 50).
TEST_F(PrintFromServer, ARowPastTheRecordBoundIsSaidFirstNamingItsRecordByEveryServerRoute)
{
    ASSERT_TRUE(odbc_->has_sqlite()) << "the SQLite ODBC driver is not installed";
    std::string wide = "code VARCHAR(10)", small, large;
    for (int k = 1; k <= 5; ++k) {
        wide += ", v" + std::to_string(k) + " LONGTEXT";
        small += ", 's'";
        large += ", REPEAT('x', " + std::to_string(900 << 10) + ")";
    }
    ASSERT_TRUE(server_->admin_sql("DROP TABLE IF EXISTS kvtest.heavy"));
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.heavy (" + wide + ")"));
    for (int r = 1; r <= 5; ++r)
        ASSERT_TRUE(server_->admin_sql("INSERT INTO kvtest.heavy VALUES ('H-" + std::to_string(r) + "'" +
                                       (r == 3 ? large : small) + ")"));
    const std::string db = dir_.filePath("heavy.db").toStdString();
    {
        std::string sql = "create table items(code text, v1 text, v2 text, v3 text, v4 text, v5 text);";
        for (int r = 1; r <= 50; ++r) {
            const std::string v = r == 41 ? "replace(hex(zeroblob(460800)), '00', 'ab')" : "'s'";
            sql += "insert into items values('H-" + std::to_string(r) + "'";
            for (int k = 1; k <= 5; ++k)
                sql += ", " + v;
            sql += ");";
        }
        ASSERT_NO_FATAL_FAILURE(run_sql(db, sql));
    }
    struct Case {
        const char* what;
        std::function<LabelObject()> source;
        std::string said;
    };
    const Case cases[] = {
        {"the client library", [] { return server_source(SRC_MYSQL, "heavy"); },
         "数据源 MySQL 的数据表“heavy”的第 3 条记录的值合起来超过 4 MB"},
        {"the MariaDB ODBC driver", [] { return server_source(SRC_CUSTOM, "heavy"); },
         "数据源 ODBC 的数据表“heavy”的第 3 条记录的值合起来超过 4 MB"},
        {"the SQLite ODBC driver",
         [&db] {
             LabelObject o = data_source_object("src", SRC_CUSTOM);
             o.shape.data_source.custom.connection =
                 "Driver={SQLite3 ODBC Driver};Database=" + ado::escape_connection_value(db) + ";";
             o.shape.data_source.custom.table = "items";
             o.shape.data_source.custom.field_indexes = {0, 1};
             return o;
         },
         "的第 41 条记录的值合起来超过 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        label_page();
        LabelObject o = c.source();
        o.shape.data_source.field_names = {"code", "v1"};
        o.shape.data_source.record_count = 5;
        g_objects.push_back(o);
        add_bound_qr("code", "src", 0, 0);
        const QString file = save("heavy.kvd");
        const int given = cups_->jobs_given("kvdefault");

        EXPECT_EQ(run(file), 1) << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(c.said))) << errors_.left(600).toStdString();
        EXPECT_FALSE(errors_.contains(QString::fromUtf8("失败！"))) << errors_.left(600).toStdString();
        open(file);
        messages_.clear();
        run_print_command(1, 0);
        ASSERT_FALSE(messages_.empty());
        const std::string first_line = messages_[0].substr(0, messages_[0].find_first_of("\r\n"));
        EXPECT_NE(first_line.find(c.said), std::string::npos) << messages_[0].substr(0, 600);
        EXPECT_EQ(first_line.rfind("数据源 ", 0), 0u) << messages_[0].substr(0, 600);
        EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    }
}

// A few rows of 900 KB before many small ones print every record once and in order, by
// the client library and by the ODBC driver, and the server reads each row a few times
// at most: pages sized once by the large rows stayed small, each reading the large
// rows again through its OFFSET.
TEST_F(PrintFromServer, LargeRowsBeforeManySmallPrintInOrderWithEachRowReadAFewTimes)
{
    constexpr int kLarge = 20, kRows = 420;
    ASSERT_TRUE(server_->admin_sql("DROP TABLE IF EXISTS kvtest.mixed"));
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.mixed (code VARCHAR(10), memo LONGTEXT)"));
    std::string sql = "INSERT INTO kvtest.mixed VALUES ";
    for (int r = 1; r <= kRows; ++r) {
        char code[16];
        std::snprintf(code, sizeof code, "R-%03d", r);
        sql += std::string(r == 1 ? "" : ",") + "('" + code + "', REPEAT('" + char('a' + r % 26) + "', " +
               std::to_string(r <= kLarge ? 900 << 10 : 8) + "))";
    }
    ASSERT_TRUE(server_->admin_sql(sql)) << server_->error();
    for (const Route& c : kRoutes) {
        SCOPED_TRACE(c.what);
        label_page();
        LabelObject o = server_source(c.kind, "mixed");
        o.shape.data_source.field_names = {"code", "memo"};
        o.shape.data_source.record_count = kRows;
        g_objects.push_back(o);
        add_bound_qr("code", "src", 0, 0);
        const QString file = save("mixed.kvd");
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        const int64_t before = rows_scanned();
        ASSERT_GE(before, 0);
        ASSERT_EQ(run(file), 0) << errors_.left(600).toStdString();
        const int64_t read = rows_scanned() - before;
        EXPECT_LT(read, 4 * kRows) << "rows the server read for a table of " << kRows;
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 60000)) << cups_->error();
        expect_codes_in_order(out, kRows);
        QFile::remove(QString::fromStdString(out));
    }
}

// A table of many rows of 900 KB, each a record a label may use, prints every record
// once and in order, by the client library and by the ODBC driver, and the run holds a
// few rows at a time: 300 records take the memory of 10.
TEST_F(PrintFromServer, ManyRowsOfLargeValuesPrintEveryRecordInOrderInTheMemoryOfAFew)
{
    constexpr int kRows = 300;
    // The values are kept compressed, so the rows a page skips cost the server little.
    ASSERT_TRUE(server_->admin_sql("DROP TABLE IF EXISTS kvtest.wide"));
    ASSERT_TRUE(server_->admin_sql("CREATE TABLE kvtest.wide (code VARCHAR(10), memo LONGTEXT COMPRESSED)"))
        << server_->error();
    for (int first = 1; first <= kRows; first += 20) {
        std::string sql = "INSERT INTO kvtest.wide VALUES ";
        for (int r = first; r < first + 20; ++r) {
            char code[16];
            std::snprintf(code, sizeof code, "R-%03d", r);
            sql += std::string(r == first ? "" : ",") + "('" + code + "', REPEAT('" + char('a' + r % 26) + "', " +
                   std::to_string(900 << 10) + "))";
        }
        ASSERT_TRUE(server_->admin_sql(sql)) << server_->error();
    }
    // Memory freed is handed back at once, so the peak is what the run holds.
    QProcessEnvironment env = run_environment();
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":quarantine_size_mb=16");
    for (const Route& c : kRoutes) {
        SCOPED_TRACE(c.what);
        auto label = [&](int32_t records, const std::string& range = {}) {
            label_page();
            LabelObject o = server_source(c.kind, "wide", range);
            DataSourceProps& d = o.shape.data_source;
            d.field_names = {"code", "memo"};
            d.record_count = records;
            g_objects.push_back(o);
            add_bound_qr("code", "src", 0, 0);
            return save("wide.kvd");
        };
        const std::string out = cups_->output_path("kvdefault");
        QFile::remove(QString::fromStdString(out));
        ASSERT_EQ(run(label(10), env), 0) << errors_.left(600).toStdString();
        const long ten = peak_kb_;
        ASSERT_GT(ten, 0) << "the run's memory was not read";
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 60000)) << cups_->error();
        QFile::remove(QString::fromStdString(out));

        ASSERT_EQ(run(label(kRows), env), 0) << errors_.left(600).toStdString();
        const long all = peak_kb_;
        EXPECT_TRUE(errors_.isEmpty()) << errors_.left(600).toStdString();
        ASSERT_TRUE(cups_->wait_until_printed("kvdefault", 120000)) << cups_->error();
        EXPECT_LT(all - ten, 64 << 10) << ten << " kB for 10 records, then " << all << " kB for " << kRows;
        expect_codes_in_order(out, kRows);
        QFile::remove(QString::fromStdString(out));

        // A statement of the user's runs as it stands, its result bounded as a result
        // read whole: past the bound it is refused naming the statement and the server,
        // not printed as blank labels, and its rows are not held meanwhile.
        const int given = cups_->jobs_given("kvdefault");
        EXPECT_EQ(run(label(kRows, "sql|select * from wide"), env), 1);
        EXPECT_TRUE(errors_.contains(QString::fromUtf8("查询语句“select * from wide”的结果超过 256 MB，无法读取：")))
            << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString("127.0.0.1"))) << errors_.left(600).toStdString();
        EXPECT_TRUE(errors_.contains(QString::fromStdString(server_->database()))) << errors_.left(600).toStdString();
        EXPECT_LT(peak_kb_ - ten, 128 << 10) << ten << " kB for 10 records, then " << peak_kb_ << " kB for the statement";
        EXPECT_EQ(cups_->jobs_given("kvdefault"), given) << "a job reached the queue";
    }
}

} // namespace
} // namespace kv
