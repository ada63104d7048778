#include "app/canvas_menus.h"

#include "app/commands.h"
#include "app/services.h"
#include "designer/arrange_commands.h"
#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "document/globals.h"
#include "platform/ui/captions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kv {

namespace {

// Items are named after their menu, so the same caption in two menus stays apart.
QAction* add_item(QMenu* menu, const char* caption, std::function<void()> run)
{
    QAction* a = menu->addAction(ui::ui_qtext(caption));
    a->setObjectName(menu->objectName() + "_" + QString::fromUtf8(caption));
    QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    return a;
}

QMenu* new_menu(QWidget* window, const char* name)
{
    auto* m = new QMenu(window);
    m->setObjectName(QString::fromUtf8(name));
    return m;
}

QAction* item(QMenu* menu, const char* caption)
{
    return menu->findChild<QAction*>(menu->objectName() + "_" + QString::fromUtf8(caption));
}

void add_clipboard_items(QMenu* menu, const std::function<void(int)>& run_command)
{
    for (const auto& [id, caption] : {std::pair{CMD_CUT, "剪切(&X)"}, std::pair{CMD_COPY, "复制(&C)"},
                                      std::pair{CMD_PASTE, "粘贴(&V)"}})
        add_item(menu, caption, [run_command, id = id] { run_command(id); });
}

void add_layer_items(QMenu* menu, std::initializer_list<std::pair<const char*, int>> items)
{
    for (const auto& [caption, code] : items)
        add_item(menu, caption, [code = code] {
            if (designer::services().label_open())
                designer::run_layer_menu_command(code);
        });
}

bool is_barcode(const LabelObject& o) { return o.shape.kind == OBJ_BARCODE || o.shape.kind == OBJ_2D_BARCODE; }

} // namespace

CanvasMenus build_canvas_menus(QWidget* window, QMenu* text, std::function<void(int)> run_command)
{
    CanvasMenus m;
    m.object = new_menu(window, "复制");
    add_clipboard_items(m.object, run_command);
    m.object->addSeparator();
    add_item(m.object, "删除...", [run_command] { run_command(CMD_DELETE); });
    add_item(m.object, "设置图层别名...", [run_command] { run_command(CMD_LAYER_ALIAS); });
    QAction* barcode_line = m.object->addSeparator();
    barcode_line->setObjectName("复制_条码分隔线");
    add_item(m.object, "导出选中条码图片", [run_command] { run_command(CMD_EXPORT_SELECTED_BARCODE); });
    add_item(m.object, "批量导出条码图片", [run_command] { run_command(CMD_BATCH_EXPORT_IMAGES); });

    // The state's own command first; a hidden object may be locked as well.
    m.locked = new_menu(window, "锁定");
    add_layer_items(m.locked, {{"解除锁定", designer::ARRANGE_UNLOCK}, {"可见", designer::ARRANGE_SHOW}});
    m.hidden = new_menu(window, "可见");
    add_layer_items(m.hidden, {{"可见", designer::ARRANGE_SHOW}, {"解除锁定", designer::ARRANGE_UNLOCK}});

    m.text = text;
    if (m.text != nullptr) {
        m.text->addSeparator();
        add_clipboard_items(m.text, run_command);
        m.text->addSeparator();
        add_item(m.text, "删除...", [run_command] { run_command(CMD_DELETE); });
    }

    m.paste = new_menu(window, "粘贴右键");
    add_item(m.paste, "粘贴(&V)", [run_command] { run_command(CMD_PASTE); });
    return m;
}

QMenu* canvas_menu_for_press(const CanvasMenus& menus, int x, int y)
{
    const bool pasteable = designer::g_canvas.can_paste();
    for (QMenu* m : {menus.object, menus.text})
        if (m != nullptr)
            item(m, "粘贴(&V)")->setEnabled(pasteable);
    const auto object_menu = [&](bool one_object, bool barcode) {
        item(menus.object, "设置图层别名...")->setVisible(one_object);
        for (const char* caption : {"导出选中条码图片", "批量导出条码图片"})
            item(menus.object, caption)->setVisible(barcode);
        menus.object->findChild<QAction*>("复制_条码分隔线")->setVisible(barcode);
        return menus.object;
    };
    const int32_t current = designer::selected_index();
    if (current != 0 && designer::g_canvas.hit_test_right_press(x, y, current) == 1) {
        const LabelObject& o = g_objects[current];
        if (o.is_hidden)
            return menus.hidden;
        if (o.shape.kind == OBJ_PARAGRAPH)
            return o.is_locked ? nullptr : menus.text;  // a locked paragraph has no menu
        if (o.is_locked)
            return menus.locked;
        return object_menu(true, is_barcode(o));
    }
    if (!designer::selection().empty())
        return object_menu(false, false);
    return pasteable ? menus.paste : nullptr;
}

} // namespace kv
