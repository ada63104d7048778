#pragma once
// Every command of the main window in one table: menu, caption, shortcut and the main tool
// bar code that runs it (0 for menu-only commands).

#include <string>
#include <vector>

namespace kv {

enum class Menu { File, Edit, View, Tools, Help };

// Command identifiers. Those below 100 are also the main tool bar codes.
enum Command : int {
    CMD_NEW = 1,
    CMD_OPEN = 2,
    CMD_SAVE = 3,
    CMD_SAVE_AS = 4,
    CMD_CUT = 5,
    CMD_COPY = 6,
    CMD_PASTE = 7,
    CMD_DELETE = 8,
    CMD_SELECT_ALL = 9,
    CMD_UNDO = 10,
    CMD_REDO = 11,
    CMD_ZOOM_IN = 12,
    CMD_ZOOM_OUT = 13,
    CMD_ZOOM_ACTUAL = 14,
    CMD_ZOOM_AREA = 15,
    CMD_ZOOM_FIT = 16,
    CMD_LABEL_PROPERTIES = 17,
    CMD_PRINT_SETTINGS = 18,
    CMD_DATA_SOURCE_WIZARD = 19,
    CMD_TEMPLATES = 20,
    CMD_SETTINGS = 21,
    CMD_HELP = 22,
    CMD_PRINT_PREVIEW = 23,
    CMD_PRINT_DIRECT = 24,
    CMD_EXPORT_LABEL_IMAGES = 25,
    CMD_BATCH_BARCODES = 26,
    // Menu only.
    CMD_CLOSE = 100,
    CMD_PRINT = 101,
    CMD_EXIT = 102,
    CMD_EMPTY_CLIPBOARD = 103,
    CMD_TOGGLE_PROPERTY_BAR = 104,
    CMD_EXPORT_SELECTED_BARCODE = 105,
    CMD_BATCH_EXPORT_IMAGES = 106,
    CMD_INTERFACE_VARIABLES = 107,
    CMD_PRINT_TO_IMAGES = 108,
    CMD_LAYER_ALIAS = 109,
    CMD_ABOUT = 110,
    CMD_VERSION_CHECK = 111,
    CMD_PROGRAM_PASSWORD = 112,
    CMD_FEEDBACK = 113,
    CMD_INVERT_SELECTION = 114,
    CMD_DUPLICATE = 115,
    CMD_RECENT_FIRST = 120, // 120..127: Recent1 .. Recent8
    CMD_RECENT_LAST = 127,
};

struct CommandInfo {
    int id;
    Menu menu;
    const char* object_name; // the menu item's name
    const char* caption;
    const char* shortcut;    // Qt key sequence text, "" for none
    bool separator_before;
};

// In menu order.
const std::vector<CommandInfo>& command_table();
const CommandInfo* find_command(int id);

// Drawing tool bar "画图工具条组件": button index -> pending mode and tool.
struct ToolChoice {
    int mode; // 1 drawing, 2 selecting
    int tool; // 0 pointer, else the object kind
};
constexpr int kDrawingButtons = 15;
ToolChoice tool_for_button(int button);
const char* tool_button_caption(int button);

} // namespace kv
