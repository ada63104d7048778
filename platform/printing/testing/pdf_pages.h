#pragma once
// Reading printed PDF files back with poppler-utils (pdfinfo, pdftoppm), for tests.

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>
#include <QSizeF>

namespace kv::printing::testing {

// Page count and each page's size in points; nullopt when pdfinfo cannot read it.
struct PdfInfo {
  int pages = 0;
  std::vector<QSizeF> sizes;  // one per page, points
};
std::optional<PdfInfo> pdf_info(const std::string& path);

// Every page rendered at the given resolution (grey-scale PNG through pdftoppm);
// empty when rendering fails.
std::vector<QImage> render_pages(const std::string& path, double dpi);

// The bounding box of the pixels darker than the threshold (0..255) inside the
// area (the whole image when empty); a null rect when there are none.
QRect dark_box(const QImage& img, int threshold = 128, QRect area = {});

// The dark pixels (grey below 128) of `a` with no dark pixel of `b` within `reach`
// pixels, `a` laid on `b` moved by (sx, sy): 0 when b covers a within that reach.
int unmatched_dark_pixels(const QImage& a, const QImage& b, int reach, int sx = 0, int sy = 0);

}  // namespace kv::printing::testing
