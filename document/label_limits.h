#pragma once
// What one label file may hold. A label the designer makes stays inside these
// bounds; a file past them is refused as damaged before its values are copied, so
// that opening and printing a label costs memory and time in proportion to what it
// draws, not to what a hostile or broken file claims.

#include <cstddef>
#include <cstdint>

namespace kv {

// The stored (GBK) bytes of one text of a label: the bound the text data driver
// applies to one line, so a field value that a source gives fits a label text.
inline constexpr size_t MAX_LABEL_TEXT_BYTES = size_t{1} << 20;

// Characters a text box of the designer takes: each takes at most four stored
// bytes, so whatever is typed saves within MAX_LABEL_TEXT_BYTES and reopens.
inline constexpr int MAX_TYPED_TEXT_CHARS = static_cast<int>(MAX_LABEL_TEXT_BYTES / 4);

// Objects of one label. Every object record takes some kilobytes in memory whatever
// it draws; this many keep an open label within a few tens of megabytes.
inline constexpr int32_t MAX_LABEL_OBJECTS = 10000;

// The largest label page the designer sets up, in millimetres, and the largest corner
// of a rounded one: the page boxes take no more.
inline constexpr float MAX_LABEL_SIZE_MM = 2000.0f;
inline constexpr int32_t MAX_LABEL_CORNER = 100000;

// Guide lines of one label. The designer draws each one across the whole canvas at
// every redraw; no screen tells this many apart, and they take 80 KB.
inline constexpr int32_t MAX_LABEL_GUIDE_LINES = 10000;

// The texts of a label's lists together (paragraph lines, 2-D rows, a source's
// tables, fields and first record). An empty one takes 4 bytes in the file and 32 in
// memory, so without a bound a file of empty entries took eight times its size.
inline constexpr size_t MAX_LABEL_LIST_TEXTS = 2000000;

} // namespace kv
