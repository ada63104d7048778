/*
 * Lists the print queues and their paper sizes through Qt, converted to plain strings and whole
 * tenths of a millimetre. Each call asks again.
 */
#include "platform/printing/testing/printer_queries.h"

#include <cmath>

#include <QPageSize>
#include <QPrinterInfo>
#include <QSizeF>

namespace kv::printing::testing {

std::vector<std::string> printer_names() {
  std::vector<std::string> out;
  for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
  return out;
}

std::vector<PaperSize> printer_paper_sizes(const std::string& name) {
  std::vector<PaperSize> out;
  if (name.empty()) return out;
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  // An unknown queue gives a null info object, which ends as an empty list.
  if (info.isNull()) return out;
  for (const QPageSize& ps : info.supportedPageSizes()) {
    const QSizeF mm = ps.size(QPageSize::Millimeter);
    PaperSize p;
    p.name = ps.key().toStdString();
    // Rounding, not truncation: a side of 209.97 mm becomes 2100, not 2099.
    p.width_mm10 = int(std::lround(mm.width() * 10));
    p.height_mm10 = int(std::lround(mm.height() * 10));
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace kv::printing::testing
