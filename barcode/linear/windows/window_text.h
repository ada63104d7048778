#pragma once
// Small helpers shared by the linear barcode windows.

#include <string>

class QLabel;
class QWidget;

namespace kv {

// A fixed message that may end in a number or a list of values ("条码长度应该是 8"):
// the fixed Chinese pieces are translated, the values kept.
std::string translate_fixed_message(const std::string& message);

// Shows a message box titled with the program's title; icon 1 error, 2 warning.
void show_linear_message(const std::string& translated_text, int icon, QWidget* parent);

struct LabelObject;
// The selected object when it is a barcode, else nullptr.
LabelObject* selected_barcode();

// A one-line caption at (x, y), w pixels wide.
QLabel* window_label(QWidget* parent, const char* text, int x, int y, int w);

} // namespace kv
