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

// A command's item, captioned as its row says.
const char* caption_of(int id)
{
    const CommandInfo* row = find_command(id);
    return row != nullptr ? pop_up_caption(*row) : "";
}

void add_command_items(QMenu* menu, std::initializer_list<int> ids, const std::function<void(int)>& run_command)
{
    for (int id : ids)
        add_item(menu, caption_of(id), [run_command, id] { run_command(id); });
}

QAction* command_item(QMenu* menu, int id) { return item(menu, caption_of(id)); }

void add_clipboard_items(QMenu* menu, const std::function<void(int)>& run_command)
{
    add_command_items(menu, {CMD_CUT, CMD_COPY, CMD_PASTE}, run_command);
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
    add_command_items(m.object, {CMD_DELETE, CMD_LAYER_ALIAS}, run_command);
    QAction* barcode_line = m.object->addSeparator();
    barcode_line->setObjectName("复制_条码分隔线");
    add_command_items(m.object, {CMD_EXPORT_SELECTED_BARCODE, CMD_BATCH_EXPORT_IMAGES}, run_command);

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
        add_command_items(m.text, {CMD_DELETE}, run_command);
    }

    m.paste = new_menu(window, "粘贴右键");
    add_command_items(m.paste, {CMD_PASTE}, run_command);
    return m;
}

QMenu* canvas_menu_for_press(const CanvasMenus& menus, int x, int y)
{
    const bool pasteable = designer::g_canvas.can_paste();
    for (QMenu* m : {menus.object, menus.text})
        if (m != nullptr)
            command_item(m, CMD_PASTE)->setEnabled(pasteable);
    const auto object_menu = [&](bool one_object, bool barcode) {
        command_item(menus.object, CMD_LAYER_ALIAS)->setVisible(one_object);
        for (int id : {CMD_EXPORT_SELECTED_BARCODE, CMD_BATCH_EXPORT_IMAGES})
            command_item(menus.object, id)->setVisible(barcode);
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
