#include "app/commands.h"

namespace kv {

const std::vector<CommandInfo>& command_table()
{
    static const std::vector<CommandInfo> table = {
        {CMD_NEW, Menu::File, "新建", "新建(&N)", "Ctrl+N", false},
        {CMD_OPEN, Menu::File, "打开", "打开(&O)...", "Ctrl+O", false},
        {CMD_CLOSE, Menu::File, "关闭", "关闭(&C)", "", false},
        {CMD_SAVE, Menu::File, "保存", "保存(&S)", "Ctrl+S", true},
        {CMD_SAVE_AS, Menu::File, "另存为", "另存为(&A)...", "", false},
        {CMD_LABEL_PROPERTIES, Menu::File, "标签属性", "标签属性(&L)...", "", true},
        {CMD_PRINT_SETTINGS, Menu::File, "打印设置", "打印设置(&U)...", "", false},
        {CMD_PRINT_PREVIEW, Menu::File, "打印预览(&V)", "打印预览(&V)", "", false},
        {CMD_PRINT, Menu::File, "打印", "打印(&P)...", "Ctrl+P", false},
        {CMD_EXIT, Menu::File, "退出", "退出(&Q)", "", true},
        {CMD_UNDO, Menu::Edit, "撤消(&U)", "撤消(&U)", "Ctrl+Z", false},
        {CMD_REDO, Menu::Edit, "重做(&R)", "重做(&R)", "Ctrl+Y", false},
        {CMD_CUT, Menu::Edit, "剪切", "剪切(&X)", "Ctrl+X", true},
        {CMD_COPY, Menu::Edit, "复制", "复制(&C)", "Ctrl+C", false},
        {CMD_PASTE, Menu::Edit, "粘贴", "粘贴(&V)", "Ctrl+V", false},
        {CMD_DELETE, Menu::Edit, "删除", "删除(&L)", "Del", false},
        {CMD_SELECT_ALL, Menu::Edit, "全选", "全选(&A)", "Ctrl+A", false},
        {CMD_INVERT_SELECTION, Menu::Edit, "反选", "反选(&E)", "", false},
        {CMD_DUPLICATE, Menu::Edit, "再制", "再制(&D)", "", false},
        {CMD_EMPTY_CLIPBOARD, Menu::Edit, "清空剪贴板(&M)", "清空剪贴板(&M)", "", true},
        {CMD_LAYER_ALIAS, Menu::Edit, "设置图层别名", "设置图层别名...", "", false},
        {CMD_TOGGLE_PROPERTY_BAR, Menu::View, "属性栏", "属性栏", "", false},
        {CMD_ZOOM_IN, Menu::View, "放大", "放大(&I)", "Ctrl+=", true},
        {CMD_ZOOM_OUT, Menu::View, "缩小", "缩小(&O)", "Ctrl+-", false},
        {CMD_ZOOM_ACTUAL, Menu::View, "实际大小", "实际大小(&A)", "Ctrl+0", false},
        {CMD_ZOOM_FIT, Menu::View, "适合窗口", "适合窗口(&F)", "", false},
        {CMD_ZOOM_AREA, Menu::View, "区域放大", "区域放大(&Z)", "", false},
        {CMD_BATCH_BARCODES, Menu::Tools, "条码批量编制", "条码批量编制", "", false},
        {CMD_EXPORT_SELECTED_BARCODE, Menu::Tools, "导出选中条码图片", "导出选中条码图片", "", false},
        {CMD_BATCH_EXPORT_IMAGES, Menu::Tools, "批量导出条码图片", "批量导出条码图片", "", false},
        {CMD_INTERFACE_VARIABLES, Menu::Tools, "设置接口变量", "设置接口变量", "", false},
        {CMD_PRINT_TO_IMAGES, Menu::Tools, "打印到图片", "打印到图片", "", false},
        {CMD_DATA_SOURCE_WIZARD, Menu::Tools, "数据源向导", "数据源向导...", "", true},
        {CMD_TEMPLATES, Menu::Tools, "模板", "模板管理...", "", false},
        {CMD_PROGRAM_PASSWORD, Menu::Tools, "程序密码", "程序密码...", "", true},
        {CMD_SETTINGS, Menu::Tools, "系统设置", "系统设置(&S)...", "", false},
        {CMD_HELP, Menu::Help, "帮助", "帮助(&H)", "F1", false},
        {CMD_VERSION_CHECK, Menu::Help, "检查新版本", "检查新版本...", "", false},
        {CMD_FEEDBACK, Menu::Help, "意见反馈", "意见反馈...", "", false},
        {CMD_ABOUT, Menu::Help, "关于", "关于 Korvell(&A)...", "", true},
    };
    return table;
}

const CommandInfo* find_command(int id)
{
    for (const auto& c : command_table())
        if (c.id == id)
            return &c;
    return nullptr;
}

ToolChoice tool_for_button(int button)
{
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
