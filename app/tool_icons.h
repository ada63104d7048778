#pragma once
// Tool bar pictures, drawn in code so the program needs no picture files for them.

#include <QIcon>

namespace kv {

QIcon drawing_tool_icon(int button);
QIcon command_icon(int command);
// The greyed form of a picture (undo and redo with nothing to do).
QIcon greyed_icon(const QIcon& icon);

} // namespace kv
