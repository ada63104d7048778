#include "platform/printing/page_boxes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTemporaryFile>

namespace kv::printing {

namespace {

// "startxref" stands within a file's last KiB; a page box's text is far shorter than
// its reach.
constexpr qint64 kEndReach = 1024;
constexpr qsizetype kBoxReach = 128;

const QByteArray& box_key() {
  static const QByteArray key = "/MediaBox [0 0 ";
  return key;
}

bool pdf_space(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Where the cross-reference table stands, as "startxref" at the file's end gives it.
struct FileEnd {
  qint64 table = -1;      // -1: the file does not end as a PDF does
  qint64 number_at = -1;  // the offset's digits
  qsizetype number_size = 0;
};

FileEnd file_end(QFile& file) {
  const qint64 size = file.size();
  const qint64 from = std::max<qint64>(0, size - kEndReach);
  if (!file.seek(from)) return {};
  const QByteArray end = file.read(size - from);
  if (end.size() != size - from) return {};
  const qsizetype key = end.lastIndexOf("startxref");
  if (key < 0) return {};
  qsizetype at = key + 9;
  while (at < end.size() && pdf_space(end.at(at))) ++at;
  const char* first = end.constData() + at;
  const char* last = end.constData() + end.size();
  long long table = -1;
  const auto [after, ec] = std::from_chars(first, last, table);
  if (ec != std::errc() || after == first || table < 0 || table >= from + key) return {};
  qsizetype rest = after - end.constData();
  while (rest < end.size() && pdf_space(end.at(rest))) ++rest;
  if (end.mid(rest, 5) != "%%EOF") return {};
  for (rest += 5; rest < end.size(); ++rest)
    if (!pdf_space(end.at(rest))) return {};
  return {table, from + at, after - first};
}

// The page box's text in place of "/MediaBox [0 0 W H]" (`sides` is "W H"), empty when
// W and H are not the paper's whole points.
QByteArray fitted_box(const QByteArray& sides, double width_pt, double height_pt) {
  const QList<QByteArray> wh = sides.trimmed().split(' ');
  if (wh.size() != 2) return {};
  bool ok_w = false, ok_h = false;
  const double w = wh[0].toDouble(&ok_w), h = wh[1].toDouble(&ok_h);
  if (!ok_w || !ok_h || std::abs(w - width_pt) >= 1.5 || std::abs(h - height_pt) >= 1.5) return {};
  return "/MediaBox [0 " + QByteArray::number(h - height_pt, 'f', 4) + ' ' + QByteArray::number(width_pt, 'f', 4) +
         ' ' + QByteArray::number(h, 'f', 4) + ']';
}

// An in-use entry of the cross-reference table: where its offset stands in the table.
struct Entry {
  qsizetype at;
  qint64 offset;
};

// The in-use entries of `table` ("xref", sections of "first count" and 20-byte entries,
// then "trailer"); false when it is laid out otherwise.
bool table_entries(const QByteArray& table, std::vector<Entry>& entries) {
  if (!table.startsWith("xref")) return false;
  qsizetype pos = 4;
  while (pos < table.size() && (table.at(pos) == '\r' || table.at(pos) == '\n')) ++pos;
  while (pos < table.size() && !table.mid(pos, 7).startsWith("trailer")) {
    const qsizetype line_end = table.indexOf('\n', pos);
    if (line_end < 0) return false;
    const QList<QByteArray> head = table.mid(pos, line_end - pos).trimmed().split(' ');
    bool ok_count = false;
    const qsizetype count = head.size() == 2 ? head[1].toLongLong(&ok_count) : 0;
    if (!ok_count || count < 0 || count > (table.size() - line_end) / 20) return false;
    pos = line_end + 1;
    for (qsizetype i = 0; i < count; ++i, pos += 20) {
      if (pos + 20 > table.size()) return false;
      if (table.at(pos + 17) != 'n') continue;
      bool ok_offset = false;
      const qint64 offset = table.mid(pos, 10).toLongLong(&ok_offset);
      if (!ok_offset) return false;
      entries.push_back({pos, offset});
    }
  }
  return pos < table.size();
}

// The copy's bytes and where each edited box stood in the original.
class FittedCopy {
 public:
  explicit FittedCopy(QFile& out) : out_(out) {}

  void write(const char* data, qint64 size) {
    if (ok_ && size > 0) ok_ = out_.write(data, size) == size;
  }
  void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

  void edited(qint64 at, qsizetype old_size, qsizetype new_size) {
    shift_ += new_size - old_size;
    edits_.push_back({at, shift_});
  }
  bool edits_made() const { return !edits_.empty(); }

  // Where the byte at `offset` of the original stands in the copy.
  qint64 moved(qint64 offset) const {
    const auto after = std::partition_point(edits_.begin(), edits_.end(),
                                            [offset](const Edit& e) { return e.at < offset; });
    return offset + (after == edits_.begin() ? 0 : std::prev(after)->shift);
  }

  bool ok() const { return ok_ && out_.flush(); }

 private:
  struct Edit {
    qint64 at;     // the box's first byte in the original
    qint64 shift;  // how far the bytes after it move
  };
  QFile& out_;
  std::vector<Edit> edits_;
  qint64 shift_ = 0;
  bool ok_ = true;
};

// Copies the body (the bytes before the table) with each page box fitted, a read at a
// time; a box that starts within its reach of a read's end waits for the next read.
BoxFit copy_body(QFile& in, qint64 body_size, FittedCopy& copy, double width_pt, double height_pt) {
  const QByteArray& key = box_key();
  if (!in.seek(0)) return BoxFit::left_as_written;
  QByteArray window;
  qint64 window_at = 0;  // the original's offset of window[0]
  qint64 read = 0;
  for (;;) {
    const bool last = read == body_size;
    const qsizetype safe = last ? window.size() : window.size() - kBoxReach;
    qsizetype done = 0;  // bytes of the window copied
    for (qsizetype at = window.indexOf(key); at >= 0 && at < safe; at = window.indexOf(key, done)) {
      const qsizetype close = window.indexOf(']', at);
      if (close < 0 || close - at > kBoxReach) return BoxFit::left_as_written;
      const qsizetype sides_at = at + key.size();
      const QByteArray box = fitted_box(window.mid(sides_at, close - sides_at), width_pt, height_pt);
      if (box.isEmpty()) return BoxFit::left_as_written;
      copy.write(window.constData() + done, at - done);
      copy.write(box);
      copy.edited(window_at + at, close + 1 - at, box.size());
      done = close + 1;
    }
    if (last) {
      copy.write(window.constData() + done, window.size() - done);
      return BoxFit::fitted;
    }
    const qsizetype keep = std::max(done, safe);
    copy.write(window.constData() + done, keep - done);
    window.remove(0, keep);
    window_at += keep;
    const qint64 want = std::min(kPageBoxReadSize, body_size - read);
    const QByteArray more = in.read(want);
    if (more.size() != want) return BoxFit::left_as_written;
    window += more;
    read += want;
  }
}

}  // namespace

bool pdf_file_complete(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const FileEnd end = file_end(file);
  if (end.table < 0 || !file.seek(end.table)) return false;
  // A classic table, or a table stream's object.
  const QByteArray head = file.read(4);
  return head == "xref" || (!head.isEmpty() && head.at(0) >= '0' && head.at(0) <= '9');
}

BoxFit fit_page_boxes(const QString& path, double width_pt, double height_pt) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return BoxFit::left_as_written;
  const FileEnd end = file_end(in);
  if (end.table < 0 || !in.seek(end.table)) return BoxFit::left_as_written;
  // The table, the trailer and the end: 20 bytes an object.
  QByteArray table = in.readAll();
  std::vector<Entry> entries;
  if (table.size() != in.size() - end.table || table.contains(box_key()) || !table_entries(table, entries))
    return BoxFit::left_as_written;

  // Beside the file, so that the copy takes its place in one step.
  QTemporaryFile out(QFileInfo(path).absoluteDir().filePath(".kvfit-XXXXXX"));
  if (!out.open()) return BoxFit::not_written;
  FittedCopy copy(out);
  const BoxFit body = copy_body(in, end.table, copy, width_pt, height_pt);
  if (body != BoxFit::fitted || !copy.edits_made()) return body == BoxFit::fitted ? BoxFit::left_as_written : body;

  for (const Entry& e : entries) {
    char digits[24];
    const qint64 moved = copy.moved(e.offset);
    if (moved > 9999999999LL) return BoxFit::left_as_written;
    std::snprintf(digits, sizeof digits, "%010lld", static_cast<long long>(moved));
    std::copy_n(digits, 10, table.data() + e.at);
  }
  table.replace(end.number_at - end.table, end.number_size, QByteArray::number(copy.moved(end.table)));
  copy.write(table);
  if (!copy.ok()) return BoxFit::not_written;
  out.close();
  if (out.error() != QFileDevice::NoError) return BoxFit::not_written;
  // rename() replaces the file in one step: the job never holds half a file.
  if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
    return BoxFit::not_written;
  out.setAutoRemove(false);
  return BoxFit::fitted;
}

}  // namespace kv::printing
