#pragma once
// Every command of the main window in one table: menu item, caption, shortcut, main tool
// bar button, what it needs and what it runs.

#include <string>
#include <vector>

namespace kv {

class MainWindow;

// Menu::None: a command of the main tool bar only.
enum class Menu { File, Edit, View, Tools, Help, None };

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

// What a command needs before it runs; one whose needs are not met does nothing.
enum CommandNeed : unsigned {
    NEEDS_NOTHING = 0,
    NEEDS_LABEL = 1u << 0,      // an open label
    NEEDS_CANVAS = 1u << 1,     // the main canvas enabled (no modal step running on it)
    NEEDS_NO_EDITOR = 1u << 2,  // the in-place text editor hidden
    NEEDS_PAGE_VIEW = 1u << 3,
    // The edit command goes to the focused text box first, when one takes it.
    TEXT_BOX_FIRST = 1u << 4,
    // ... but not from the main tool bar's button, which acts on the label's objects.
    TOOL_BAR_ON_LABEL = 1u << 5,
};

// The separator a menu item stands below.
enum class Separator {
    none,
    plain,
    // "-", under the recent files: hidden while the list is.
    below_recent,
};

// The picture of a command's button, drawn by command_icon.
enum class CommandIcon {
    none,  // a plain square
    new_file,
    open,
    save,
    undo,
    redo,
    trash,
    help,
    scissors,
    two_sheets,
    stepped_sheets,
    clipboard,
    zoom_in,
    zoom_out,
    zoom_area,
    zoom_actual,
    print_preview,
    printer,
    barcodes,
};

struct CommandInfo {
    int id;
    Menu menu;
    const char* object_name; // the menu item's name
    const char* caption;
    const char* shortcut;    // Qt key sequence text, "" for none
    Separator separator_before;
    unsigned needs;          // CommandNeed flags
    bool (*run)(MainWindow& window, int command);
    CommandIcon icon = CommandIcon::none;
    // The main tool bar's button: its name ("" gives "工具条_<id>"), nullptr when the
    // command has none; and its caption when it is not the menu item's.
    const char* tool_bar_name = nullptr;
    const char* tool_bar_caption = nullptr;
    // The canvas pop-up item's caption when it is not the menu item's.
    const char* pop_up_caption = nullptr;
    // A recent file's item, hidden until the list has that many entries.
    bool hidden = false;
};

// In menu order (main_window.cpp, beside what the commands run).
const std::vector<CommandInfo>& command_table();
const CommandInfo* find_command(int id);
// The caption of the command's item in the canvas pop-up menus.
const char* pop_up_caption(const CommandInfo& command);
// The main tool bar button's name of a command that has one.
std::string tool_bar_button_name(const CommandInfo& command);
// The main tool bar, left to right; 0 a separator.
const std::vector<int>& main_tool_bar_layout();

// Drawing tool bar "画图工具条组件": button index -> pending mode and tool.
struct ToolChoice {
    int mode; // 1 drawing, 2 selecting
    int tool; // 0 pointer, else the object kind
};
constexpr int kDrawingButtons = 15;
ToolChoice tool_for_button(int button);
const char* tool_button_caption(int button);

} // namespace kv
