#include "platform/printing/page_boxes.h"
#include "platform/gdi/gui_test_env.h"
#include "platform/printing/printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/printing/testing/pdf_pages.h"

namespace kv::printing {
namespace {

using testing::dark_box;
using testing::pdf_info;
using testing::render_pages;

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new kv::gdi::testing::GuiEnvironment);

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// What is wrong with the file's cross-reference table, empty when "startxref" names
// it and each in-use entry names where its own object starts.
std::string table_fault(const QByteArray& pdf) {
  const qsizetype key = pdf.lastIndexOf("startxref");
  if (key < 0) return "no startxref";
  bool ok = false;
  const qsizetype table = pdf.mid(key + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
  if (!ok || pdf.mid(table, 4) != "xref") return "startxref does not name the table";
  const QList<QByteArray> lines = pdf.mid(table, key - table).split('\n');
  for (int i = 1; i < lines.size() && !lines[i].startsWith("trailer");) {
    const QList<QByteArray> head = lines[i].trimmed().split(' ');
    const long long first = head.value(0).toLongLong(), count = head.value(1).toLongLong();
    ++i;
    for (long long n = first; n < first + count; ++n, ++i) {
      const QByteArray entry = lines.value(i);
      if (!entry.trimmed().endsWith('n')) continue;
      const qsizetype at = entry.left(10).toLongLong();
      const QByteArray object = QByteArray::number(n) + " 0 obj";
      if (pdf.mid(at, object.size()) != object)
        return "entry " + std::to_string(n) + " names offset " + std::to_string(at);
    }
  }
  return {};
}

// Every page box of the file: its four numbers.
std::vector<std::vector<double>> page_boxes(const QByteArray& pdf) {
  std::vector<std::vector<double>> boxes;
  for (qsizetype at = pdf.indexOf("/MediaBox ["); at >= 0; at = pdf.indexOf("/MediaBox [", at + 1)) {
    const qsizetype close = pdf.indexOf(']', at);
    std::vector<double> numbers;
    for (const QByteArray& n : pdf.mid(at + 11, close - at - 11).simplified().split(' ')) numbers.push_back(n.toDouble());
    boxes.push_back(numbers);
  }
  return boxes;
}

constexpr double kReadDpi = 127;  // a pixel is 0.2 mm, 20 label units
int px(int mm100) { return mm100 / 20; }

// A roll label's job, a mark a page in a place of its own: every page box is the
// label's size to a ten-thousandth of a point, its top edge Qt's, the table names
// each object, and each mark stands where it was drawn.
TEST(FittedPageBoxes, EveryPageOfACustomPaperJobHasTheLabelsSizeAndItsMarkInPlace) {
  struct Case {
    const char* what;
    int w, h;  // 0.1 mm
    bool landscape;
    int pages;
  };
  const Case cases[] = {
      {"60 x 40 mm, one page", 600, 400, false, 1},
      {"60 x 40 mm, 40 pages", 600, 400, false, 40},
      {"62.3 x 29.7 mm landscape, 25 pages", 623, 297, true, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("roll.pdf");
    Printer printer;
    ASSERT_TRUE(printer.select_pdf_output(path.toStdString(), 300));
    JobSetup s;
    s.paper = PaperKind::custom;
    s.width_mm10 = c.w;
    s.height_mm10 = c.h;
    s.landscape = c.landscape;
    ASSERT_TRUE(printer.start_job(s)) << printer.last_error();
    const auto mark_left = [](int page) { return 200 + page % 8 * 300; };
    const auto mark_top = [](int page) { return 200 + page % 5 * 300; };
    for (int page = 0; page < c.pages; ++page) {
      if (page > 0) {
        ASSERT_TRUE(printer.new_page());
      }
      printer.canvas().fill_rect(gdi::Rect{mark_left(page), mark_top(page), mark_left(page) + 400, mark_top(page) + 200},
                                 gdi::Brush::solid(0));
    }
    ASSERT_TRUE(printer.end_job()) << printer.last_error();

    const double width_pt = (c.landscape ? c.h : c.w) * 72.0 / 254, height_pt = (c.landscape ? c.w : c.h) * 72.0 / 254;
    const QByteArray pdf = read_all(path);
    EXPECT_EQ(table_fault(pdf), "");
    const auto boxes = page_boxes(pdf);
    ASSERT_EQ(boxes.size(), size_t(c.pages));
    for (const auto& box : boxes) {
      ASSERT_EQ(box.size(), 4u);
      EXPECT_EQ(box[0], 0);
      EXPECT_NEAR(box[2], width_pt, 1e-4);
      EXPECT_NEAR(box[3] - box[1], height_pt, 2e-4);
      EXPECT_EQ(box[3], std::floor(box[3]));  // Qt's own top edge: the drawing keeps its place
    }
    const auto info = pdf_info(path.toStdString());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->pages, c.pages);
    for (const QSizeF& size : info->sizes) {
      EXPECT_NEAR(size.width(), width_pt, 0.01);
      EXPECT_NEAR(size.height(), height_pt, 0.01);
    }
    const auto images = render_pages(path.toStdString(), kReadDpi);
    ASSERT_EQ(images.size(), size_t(c.pages));
    for (int page = 0; page < c.pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const QRect mark = dark_box(images[size_t(page)]);
      ASSERT_FALSE(mark.isNull());
      EXPECT_NEAR(mark.left(), px(mark_left(page)), 2);
      EXPECT_NEAR(mark.top(), px(mark_top(page)), 2);
      EXPECT_NEAR(mark.width(), px(400), 2);
      EXPECT_NEAR(mark.height(), px(200), 2);
    }
  }
}

// A file laid out as Qt writes a job: a catalogue, the page tree, then each page after
// a comment of pad[i] bytes, with `box` as its page box.
QByteArray layout_file(const std::vector<qsizetype>& pad, const QByteArray& box) {
  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  const int pages = int(pad.size());
  offsets.push_back(pdf.size());
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets.push_back(pdf.size());
  pdf += "2 0 obj\n<< /Type /Pages /Kids [";
  for (int i = 0; i < pages; ++i) pdf += QByteArray::number(3 + i) + " 0 R ";
  pdf += "] /Count " + QByteArray::number(pages) + " >>\nendobj\n";
  for (int i = 0; i < pages; ++i) {
    pdf += '%' + QByteArray(pad[size_t(i)] - 2, 'x') + '\n';
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(3 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R " + box + " >>\nendobj\n";
  }
  const qsizetype table = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
  for (qsizetype at : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(at));
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(table) + "\n%%EOF\n";
  return pdf;
}

// The pads that put each page's box at the offsets given, with Qt's box of 60 x 40 mm.
std::vector<qsizetype> pads_for(const std::vector<qint64>& box_at, int pages) {
  std::vector<qsizetype> pad(size_t(pages), 2);
  for (size_t i = 0; i < box_at.size(); ++i) {
    const QByteArray probe = layout_file(pad, "/MediaBox [0 0 170 113]");
    const qsizetype now = probe.indexOf("/MediaBox", probe.indexOf(QByteArray::number(3 + qsizetype(i)) + " 0 obj"));
    pad[i] += box_at[i] - now;
  }
  return pad;
}

// 60 x 40 mm in points, as Qt's box and as fitted.
constexpr double kWidthPt = 600 * 72.0 / 254, kHeightPt = 400 * 72.0 / 254;
const QByteArray kQtBox = "/MediaBox [0 0 170 113]";
const QByteArray kFittedBox = "/MediaBox [0 -0.3858 170.0787 113.0000]";

// Each case's file, in a folder of its own.
class JobFile : public ::testing::Test {
 protected:
  QString written(const QByteArray& bytes) {
    dir_ = std::make_unique<QTemporaryDir>();
    EXPECT_TRUE(dir_->isValid());
    const QString path = dir_->filePath("job.pdf");
    EXPECT_TRUE(write_all(path, bytes));
    return path;
  }
  // The folder holds the job's file alone: no copy is left beside it.
  bool alone() const { return QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden) == QStringList{"job.pdf"}; }

  std::unique_ptr<QTemporaryDir> dir_;
};

// Wherever a page box stands against the reads of the file, whole in one, split across
// two, or at a read's first byte, it is fitted, and the file is what a writer of the
// fitted boxes would have written, its table included.
TEST_F(JobFile, ABoxIsFittedWhereverItStandsAgainstTheReadsOfTheFile) {
  constexpr qint64 R = kPageBoxReadSize;
  const struct {
    const char* what;
    std::vector<qint64> box_at;  // where the first pages' boxes start
  } cases[] = {
      {"all in the first read", {200}},
      {"just before the last reach of a read", {200, R - 400, R - 129}},
      {"at the reach of a read's end", {R - 128, R + 300}},
      {"closing bracket in the next read", {R - 30}},
      {"the key split across two reads", {R - 7}},
      {"the key's last byte at a read's end", {R - 15}},
      {"at a read's first byte", {R, 2 * R - 1}},
      {"one byte into a read", {R + 1, 2 * R + 1}},
      {"the bracket the last byte of a read", {R - 22, 2 * R - 23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<qsizetype> pad = pads_for(c.box_at, int(c.box_at.size()) + 2);
    const QByteArray job = layout_file(pad, kQtBox);
    for (size_t i = 0; i < c.box_at.size(); ++i)
      ASSERT_EQ(job.mid(c.box_at[i], kQtBox.size()), kQtBox) << "the layout put box " << i << " elsewhere";
    const QString path = written(job);
    ASSERT_EQ(fit_page_boxes(path, kWidthPt, kHeightPt), BoxFit::fitted);
    const QByteArray fitted = read_all(path);
    EXPECT_EQ(table_fault(fitted), "");
    EXPECT_TRUE(fitted == layout_file(pad, kFittedBox));
    EXPECT_TRUE(alone());
  }
}

// A file not laid out as Qt lays out a job, or not whole, is sent as it was written.
TEST_F(JobFile, AFileNotLaidOutAsAJobIsLeftAsItWasWritten) {
  const std::vector<qsizetype> pad{2, 300, kPageBoxReadSize};
  const QByteArray job = layout_file(pad, kQtBox);
  const qsizetype second_box = job.indexOf(kQtBox, job.indexOf(kQtBox) + 1);
  QByteArray other_paper = job;
  other_paper.replace(second_box, kQtBox.size(), "/MediaBox [0 0 595 842]");
  QByteArray unclosed = job;
  unclosed.replace(second_box + kQtBox.size() - 1, 1, " ");
  QByteArray wrong_table = job;
  wrong_table.replace(wrong_table.lastIndexOf("startxref\n") + 10, 1, "9");
  QByteArray words = job;
  words.replace(second_box, kQtBox.size(), "/MediaBox [0 0 17x 113]");
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"a page of another paper", other_paper},
      {"a box without its bracket", unclosed},
      {"a box of words", words},
      {"startxref naming no table", wrong_table},
      {"cut short", job.left(job.size() / 2)},
      {"without its end", job.left(job.size() - 6)},
      {"no page box", layout_file(pad, "/Rotate 0")},
      {"empty", QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = written(c.bytes);
    EXPECT_EQ(fit_page_boxes(path, kWidthPt, kHeightPt), BoxFit::left_as_written);
    EXPECT_TRUE(read_all(path) == c.bytes);
    EXPECT_TRUE(alone());
  }
}

// A file cut anywhere before its end is not whole; a whole one is.
TEST_F(JobFile, OnlyAFileThatEndsWithItsTableIsWhole) {
  const QByteArray job = layout_file({2, 300, 5000}, kQtBox);
  const qsizetype table = job.lastIndexOf("xref\n0 ");
  const struct {
    const char* what;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"whole", job, true},
      {"with a blank line after its end", job + "\r\n", true},
      {"cut in the table", job.left(table + 30), false},
      {"cut before the table", job.left(table), false},
      {"cut after startxref", job.left(job.lastIndexOf("startxref") + 10), false},
      {"cut in its last word", job.left(job.size() - 3), false},
      {"empty", QByteArray(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pdf_file_complete(written(c.bytes)), c.whole);
  }
  EXPECT_FALSE(pdf_file_complete("/nonexistent/job.pdf"));
}

}  // namespace
}  // namespace kv::printing
