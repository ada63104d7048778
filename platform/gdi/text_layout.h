#pragma once
// Text helpers shared by the bitmap canvases: lines split at CR LF, the face
// lookup with its fallback, and the spacing of text written one character at a time.

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/canvas.h"

namespace kv::gdi {

// The lines of a text cut at every CR LF. An empty text has no lines; two CR LF in
// a row give an empty line; a CR LF at the very end adds no empty last line. A
// lone CR or LF stays inside its line.
std::vector<std::string_view> split_crlf_lines(std::string_view text);

struct FaceLookup {
  std::string face;        // the face to draw with; never empty
  bool fell_back = false;  // the face asked for is not installed
};
// The face asked for when an installed family bears it exactly (case-sensitive),
// directly or through the Windows face table; otherwise the system's general font
// (or 宋体's family when there is none), with fell_back set. Needs a QGuiApplication.
FaceLookup find_font_face(std::string_view face);

// Width of the text written one character at a time: each character measured
// alone, plus a + b after every character but the last; an italic font adds a
// third of the width of "A". Logical units of the canvas.
int spaced_text_width(Canvas& c, std::string_view utf8, int a, int b);
// Extra space to put between each two characters, on top of b, so that the text
// fills width: (width - text width - b (n - 1)) / (n - 1), rounded half away from
// zero; an italic font first loses a third of the width of "A". A text of fewer
// than two characters has no gap to share out and gives 0.
int justify_spacing(Canvas& c, std::string_view utf8, int width, int b);

}  // namespace kv::gdi
