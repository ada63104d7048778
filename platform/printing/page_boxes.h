#pragma once
// The PDF file a job's QPrinter wrote: whether the writer ran to its end, and its page
// boxes fitted to a custom paper's exact size.

#include <QString>

namespace kv::printing {

// Qt's PDF writer reports no failed write: a file cut short (a full disk, a file size
// limit) lacks its closing cross-reference table. True when the file ends as a whole
// PDF does, with "startxref" naming where the table stands.
bool pdf_file_complete(const QString& path);

enum class BoxFit {
  fitted,
  left_as_written,  // not laid out as Qt lays out a job: sent as it is
  not_written,      // the fitted file could not be written; the file is as Qt wrote it
};

// The body is read this many bytes at a time; a page box may stand across two reads.
inline constexpr qint64 kPageBoxReadSize = qint64(1) << 20;

// Qt keeps each page box in whole points, cut down from the paper's size, while the
// drawing stands on the paper from its top-left corner. Every page box of the file
// becomes the paper's size to a fraction of a point: the box grows at its right and
// bottom edges, so the drawing keeps its place, and the cross-reference table moves
// with the text. The file is read once and written once beside itself, then put in
// its place; any page box not within 1.5 points of the paper leaves the file as it is.
BoxFit fit_page_boxes(const QString& path, double width_pt, double height_pt);

}  // namespace kv::printing
