#pragma once
// Tool bar pictures, drawn in code so the program needs no picture files for them.

#include <QIcon>

namespace kv {

enum class CommandIcon;

QIcon drawing_tool_icon(int button);
// The picture a command's row names; by id, the row's picture (a plain square for none).
QIcon command_icon(CommandIcon icon);
QIcon command_icon(int command);
// The greyed form of a picture (undo and redo with nothing to do).
QIcon greyed_icon(const QIcon& icon);

} // namespace kv
