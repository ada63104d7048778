#include "platform/gdi/text_layout.h"

#include <cmath>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QString>

namespace kv::gdi {

std::vector<std::string_view> split_crlf_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t at = text.find("\r\n", start);
    if (at == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  return lines;
}

namespace {

bool installed(const QString& family) {
  if (family.isEmpty()) return false;
  const QStringList families = QFontDatabase::families();
  return families.contains(family, Qt::CaseSensitive);
}

}  // namespace

FaceLookup find_font_face(std::string_view face) {
  const QString asked = QString::fromUtf8(face.data(), qsizetype(face.size()));
  if (installed(asked) || (!face.empty() && resolve_face(face) != face &&
                           installed(QString::fromStdString(resolve_face(face)))))
    return {std::string(face), false};
  FaceLookup out;
  out.fell_back = true;
  out.face = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString();
  if (out.face.empty() || !installed(QString::fromStdString(out.face))) out.face = resolve_face("宋体");
  return out;
}

namespace {

int italic_extra(Canvas& c) {
  return c.font().italic ? c.text_extent("A").cx / 3 : 0;
}

}  // namespace

int spaced_text_width(Canvas& c, std::string_view utf8, int a, int b) {
  const std::vector<int> widths = c.char_widths(utf8);
  if (widths.empty()) return 0;
  std::int64_t sum = 0;
  for (int w : widths) sum += w;
  sum += std::int64_t(widths.size() - 1) * (std::int64_t(a) + b);
  if (c.font().italic) sum += c.text_extent("A").cx / 3;
  return Rect::saturate(sum);
}

int justify_spacing(Canvas& c, std::string_view utf8, int width, int b) {
  const std::size_t n = c.char_widths(utf8).size();
  if (n < 2) return 0;
  const double w = double(width) - italic_extra(c);
  const double gaps = double(n - 1);
  return round_half_away((w - c.text_extent(utf8).cx - double(b) * gaps) / gaps);
}

}  // namespace kv::gdi
