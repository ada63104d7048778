#pragma once
// The designer's evaluation of a text object: its shown text by content mode,
// then the text steps, and its box and font measured from the result.

#include "document/records.h"

#include <string>

namespace kv::vardata {

// What the designer shows of a text object before the text steps: the field name
// or first-record value of a bound one, today's date or time, else its stored text.
std::string designer_source_text(const TextProps& t);

// The text steps in their fixed order: head and tail, segmentation (the separator
// used is written back into the record), special processing of object `index`.
std::string apply_text_steps(std::string value, TextProps& t, int32_t index);

// Recomputes the box and font of text object `index` from its evaluated text.
// box_from_font: the box follows the font size; otherwise the font is stretched
// to fill the current box. Objects of other kinds, and index 0, are left alone.
void refresh_text_object(int32_t index, bool box_from_font);

} // namespace kv::vardata
