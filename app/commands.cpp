/*
 * Answers lookups on the command table and the two tool bars. The command helpers work on a
 * CommandInfo and settle which name or caption applies when an optional one is null or empty,
 * while the drawing bar functions work from a button index and give a fallback when it is out of
 * range.
 */
#include "app/commands.h"

namespace kv {

const CommandInfo* find_command(int id)
{
    // Iterating by reference matters: the returned pointer must refer to the table's own entry,
    // not to a loop copy.
    for (const auto& c : command_table())
        if (c.id == id)
            return &c;
    return nullptr;
}

const char* pop_up_caption(const CommandInfo& command)
{
    return command.pop_up_caption != nullptr ? command.pop_up_caption : command.caption;
}

std::string tool_bar_button_name(const CommandInfo& command)
{
    if (command.tool_bar_name == nullptr)
        return {};
    if (command.tool_bar_name[0] != '\0')
        return command.tool_bar_name;
    // An empty name is built from the id, so command 26 gives "工具条_26".
    return "工具条_" + std::to_string(command.id);
}

const std::vector<int>& main_tool_bar_layout()
{
    static const std::vector<int> layout = {
        CMD_NEW,     CMD_OPEN,          CMD_SAVE,         0,
        CMD_CUT,     CMD_COPY,          CMD_PASTE,        CMD_DELETE,     CMD_DUPLICATE,
        0,           CMD_UNDO,          CMD_REDO,         0,
        CMD_ZOOM_IN, CMD_ZOOM_OUT,      CMD_ZOOM_ACTUAL,  CMD_ZOOM_AREA,
        0,           CMD_PRINT_PREVIEW, CMD_PRINT_DIRECT, CMD_BATCH_BARCODES};
    return layout;
}

ToolChoice tool_for_button(int button)
{
    // Button 0 has no entry, hence the shift by one: button 1 gives kind 8, button 14 kind 9.
    static const int kinds[kDrawingButtons - 1] = {8, 14, 1, 12, 2, 3, 5, 13, 11, 4, 6, 10, 7, 9};
    if (button >= 1 && button < kDrawingButtons)
        return {1, kinds[button - 1]};
    return {2, 0};
}

const char* tool_button_caption(int button)
{
    static const char* captions[kDrawingButtons] = {"选择", "一维条码", "二维条码", "直线", "曲线",
                                                    "椭圆", "矩形",     "菱形",     "多边形", "表格",
                                                    "渐变矩形", "段落文字", "文字", "图片", "数据源"};
    if (button >= 0 && button < kDrawingButtons)
        return captions[button];
    return "";
}

} // namespace kv
