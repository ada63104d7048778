#pragma once
// The preview of a template: the label drawn at its real size in a preview
// canvas, without changing the open label.

#include <string>

class QLabel;

namespace kv {

// The visible canvases' colour, RGB(218, 223, 217).
inline constexpr unsigned kTemplatePreviewColour = 0xD9DFDA;  // 0x00BBGGRR

// Reads the template at path, draws it into `canvas` (unscaled, centred) and, when
// `info` is given, writes the label size, paper size and quantity there. A
// protected template shows "加密标签！" instead. The open label's records, view
// and modified flag are the same afterwards. Returns the reader's result.
int preview_template_file(std::string path, QLabel* canvas, QLabel* info);

// The three-line text of the label size, paper size and print quantity of the
// label records now in force.
std::string template_info_text();

} // namespace kv
