/*
 * Measures finished PDF files by running the poppler command-line tools and parsing or loading
 * what they produce. Page counts and sizes come from pdfinfo's text, pixels from PNG files that
 * pdftoppm writes to a temporary folder. The remaining helpers work on the images alone: one finds
 * where the dark marks lie, the other compares two pages.
 */
#include "platform/printing/testing/pdf_pages.h"

#include <algorithm>
#include <climits>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace kv::printing::testing {

namespace {
std::optional<QString> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // The limits only end a tool that hangs: a busy machine takes minutes for a long PDF.
  if (!p.waitForStarted(30000) || !p.waitForFinished(300000)) return std::nullopt;
  // A crash and a non-zero exit code both count as failure, so callers never parse the output of a
  // run that went wrong.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

std::optional<PdfInfo> pdf_info(const std::string& path) {
  const QString file = QString::fromStdString(path);
  const auto head = run("pdfinfo", {file});
  if (!head) return std::nullopt;
  const QRegularExpression pages_re(R"(^Pages:\s+(\d+))", QRegularExpression::MultilineOption);
  const auto m = pages_re.match(*head);
  if (!m.hasMatch()) return std::nullopt;
  PdfInfo info;
  info.pages = m.captured(1).toInt();
  if (info.pages <= 0) return info;
  // Given a page range, pdfinfo prints one numbered size line per page, which is the form size_re
  // matches. The count from the first run supplies the end of that range.
  const auto all = run("pdfinfo", {"-f", "1", "-l", QString::number(info.pages), file});
  if (!all) return std::nullopt;
  const QRegularExpression size_re(R"(^Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)",
                                   QRegularExpression::MultilineOption);
  for (auto it = size_re.globalMatch(*all); it.hasNext();) {
    const auto s = it.next();
    info.sizes.emplace_back(s.captured(1).toDouble(), s.captured(2).toDouble());
  }
  return info;
}

std::vector<QImage> render_pages(const std::string& path, double dpi) {
  std::vector<QImage> out;
  QTemporaryDir dir;
  if (!dir.isValid()) return out;
  const QString prefix = dir.filePath("page");
  if (!run("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", QString::fromStdString(path), prefix}))
    return out;
  QStringList names = QDir(dir.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
  // pdftoppm pads the page numbers to one width, so name order is page order.
  for (const QString& n : names) {
    QImage img(dir.filePath(n));
    // One unreadable page empties the whole result, so a caller never gets pages under shifted
    // indexes.
    if (img.isNull()) return {};
    out.push_back(img.convertToFormat(QImage::Format_Grayscale8));
  }
  return out;
}

QRect dark_box(const QImage& src, int threshold, QRect area) {
  const QImage img = src.convertToFormat(QImage::Format_Grayscale8);
  if (area.isNull()) area = img.rect();
  // Clipping keeps the scan inside the image. An area wholly outside becomes empty, the loops do
  // not run and the result is a null rect.
  area &= img.rect();
  int l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const uchar* line = img.constScanLine(y);
    for (int x = area.left(); x <= area.right(); ++x) {
      if (line[x] >= threshold) continue;
      l = std::min(l, x);
      r = std::max(r, x);
      t = std::min(t, y);
      b = std::max(b, y);
    }
  }
  if (r < 0) return QRect();
  // Both corners are pixels inside the box, so a single dark pixel gives a box of 1 x 1.
  return QRect(QPoint(l, t), QPoint(r, b));
}

// The check runs one way: dark pixels that only b has are not counted. Comparing both ways takes a
// second call with the images swapped and the shift negated.
int unmatched_dark_pixels(const QImage& a, const QImage& b, int reach, int sx, int sy) {
  const auto dark = [](const QImage& img, int x, int y) {
    // Points outside the image count as light, so the search may run past its edges.
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() && qGray(img.pixel(x, y)) < 128;
  };
  int missing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (!dark(a, x, y)) continue;
      bool found = false;
      for (int dy = -reach; dy <= reach && !found; ++dy)
        for (int dx = -reach; dx <= reach && !found; ++dx) found = dark(b, x + sx + dx, y + sy + dy);
      missing += found ? 0 : 1;
    }
  return missing;
}

}  // namespace kv::printing::testing
