/*
 * Shows the template folder as a tree with a preview and lets the user open, save, rename, create
 * and delete templates. fill_template_tree turns the disk contents into items holding a shown
 * text, a disk name and an index; the commands get a path back by walking from the current item up
 * through its parents. A refill destroys the old items and clears the selection, so commands work
 * out their paths first and find the item again by its text. Opening and saving also change the
 * document globals, above all g_label_path. The constructor leaves the tree empty.
 */
#include "setup/template_page.h"

#include "document/file_commands.h"
#include "document/globals.h"
#include "document/label_document.h"
#include "document/paths.h"
#include "platform/text/ui_text.h"
#include "platform/ui/captions.h"
#include "platform/ui/input_window.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_state.h"
#include "render/env.h"
#include "setup/setup_links.h"
#include "designer/designer_state.h"
#include "setup/template_folder.h"
#include "setup/template_preview.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

namespace {

bool contains_kvd(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which UTF-8
    // bytes can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find(".kvd") != std::string::npos;
}

void show_stop(const char* text, QWidget* parent)
{
    ui::show_message(text::ui_text(text), ui::MessageIcon::Error, ui::MessageButtons::Ok, parent);
}

// True for the empty string too. The commands treat a blank answer like a cancelled prompt and
// return without a message, while other unusable names get an error box.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

} // namespace

std::string template_root_text() { return text::ui_text("全部标签模板"); }

TemplatePage::TemplatePage(QWidget* parent) : QWidget(parent)
{
    setObjectName("模板");
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("模板树型框");
    tree_->setHeaderHidden(true);
    // With this policy the tree emits customContextMenuRequested, connected below, instead of
    // handling the event itself.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);

    auto* buttons = new QHBoxLayout;
    auto* open_button = new QPushButton(ui::ui_qtext("打开模板"), this);
    open_button->setObjectName("打开模板按钮");
    auto* save_button = new QPushButton(ui::ui_qtext("保存标签为模板"), this);
    save_button->setObjectName("保存当前标签为模板按钮");
    buttons->addWidget(open_button);
    buttons->addWidget(save_button);
    layout->addLayout(buttons);

    auto* group = new QGroupBox(ui::ui_qtext("预览:"), this);
    group->setObjectName("模板预览分组框");
    auto* gl = new QVBoxLayout(group);
    canvas_ = new QLabel(group);
    canvas_->setObjectName("模板画板1");
    canvas_->setFixedSize(197, 165);
    canvas_->setAlignment(Qt::AlignCenter);
    // Without this the label would not paint the Window colour set below.
    canvas_->setAutoFillBackground(true);
    QPalette pal = canvas_->palette();
    pal.setColor(QPalette::Window, QColor(218, 223, 217));
    canvas_->setPalette(pal);
    gl->addWidget(canvas_, 0, Qt::AlignHCenter);
    layout->addWidget(group);

    menu_ = new QMenu(this);
    menu_->setObjectName("模板");
    menu_->addAction(ui::ui_qtext("打开标签模板"), this, &TemplatePage::open_template_as_label);
    menu_->addAction(ui::ui_qtext("保存标签为模板"), this, &TemplatePage::save_label_as_template);
    menu_->addSeparator();
    menu_->addAction(ui::ui_qtext("更改名称"), this, &TemplatePage::rename_template_item);
    menu_->addAction(ui::ui_qtext("创建目录"), this, &TemplatePage::create_template_folder);
    menu_->addAction(ui::ui_qtext("删除"), this, &TemplatePage::delete_template_item);

    // Fires on a user's click and on select_item_text alike, so a template selected by code is
    // previewed too. fill_template_tree blocks it while it rebuilds.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this]() { preview_selected_tree_template(); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this]() { open_template_as_label(); });
    // The point arrives in viewport coordinates, so it is mapped from the viewport and not from
    // the tree, whose frame would shift it.
    connect(tree_, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { show_template_tree_menu(tree_->viewport()->mapToGlobal(p)); });
    connect(open_button, &QPushButton::clicked, this, &TemplatePage::open_template_as_label);
    connect(save_button, &QPushButton::clicked, this, &TemplatePage::save_label_as_template);
}

// Appends an item under parent, or at top level when parent is null. The shown text and the disk
// name are kept apart because a standard folder's text goes through ui_text while its name on disk
// stays the same. Picture 1 gives the file icon, other values the folder icon.
QTreeWidgetItem* TemplatePage::add_item(const std::string& text, int picture, QTreeWidgetItem* parent,
                                        const std::string& disk_name)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, QString::fromStdString(text));
    item->setData(0, Qt::UserRole + 2, QString::fromStdString(disk_name));
    item->setData(0, Qt::UserRole, picture);
    // Must be read before the push_back below: the size is then the item's own position in items_.
    // The root, added first to an empty list, gets 0.
    item->setData(0, Qt::UserRole + 1, static_cast<int>(items_.size()));
    item->setIcon(0, style()->standardIcon(picture == 1 ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    items_.push_back(item);
    return item;
}

void TemplatePage::fill_template_tree()
{
    tree_->setUpdatesEnabled(false);
    // Holds back currentItemChanged until the function returns, so no preview is attempted from a
    // half-built tree. It also covers the setCurrentItem call at the end.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    // clear() has just deleted the items, so these pointers must go with them; it also restarts
    // the indexes at 0.
    items_.clear();
    QTreeWidgetItem* root = add_item(template_root_text(), 2, nullptr, "Template");
    const std::string base = template_root();
    for (const char* standard : kStandardTemplateFolders) {
        const std::string folder = base + "/" + standard;
        // A standard folder that is missing or read-only is not listed at all.
        if (!is_folder_writable(folder))
            continue;
        add_template_folder_to_tree(folder, add_item(text::ui_text(standard), 0, root, standard));
    }
    // The second walk adds the user's own folders and files after the standard folders. It skips
    // the standard names, so those are neither listed twice nor brought back when the loop above
    // left them out.
    add_template_folder_to_tree(base, root);
    root->setExpanded(true);
    tree_->setCurrentItem(nullptr);
    tree_->setUpdatesEnabled(true);
}

// Adds the contents of folder below parent, calling itself for each sub-folder. Sub-folders are
// added before files, so they stand first at each level. A folder's item is created before its
// contents are walked, so it has a lower index than anything inside it.
void TemplatePage::add_template_folder_to_tree(const std::string& folder, QTreeWidgetItem* parent)
{
    // A folder named like a standard folder is listed only as the standard one.
    auto standard = [](const std::string& name) {
        // Compared with both the disk name and the shown text, since a user folder bearing the
        // shown text would look the same as the standard one in the tree.
        for (const char* s : kStandardTemplateFolders)
            if (name == s || name == text::ui_text(s))
                return true;
        return false;
    };
    // The folders and files are the user's, shown as they are named on disk.
    auto own = [](QTreeWidgetItem* item) {
        item->setData(0, ui::kOwnNameRole, true);
        return item;
    };
    for (const std::string& name : list_template_subfolders(folder)) {
        if (standard(name))
            continue;
        add_template_folder_to_tree(folder + "/" + name, own(add_item(name, 0, parent, name)));
    }
    // No event handling in between: a handler refilling the tree mid-walk would
    // pull the items from under it.
    for (const std::string& name : list_template_files(folder))
        own(add_item(name, 1, parent, name));
}

// Gives -1 with nothing selected, 0 for the root and a positive number for anything below it.
// Rename and delete rely on this to refuse the root with a single "<= 0" test.
int TemplatePage::current_index() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    return item == nullptr ? -1 : item->data(0, Qt::UserRole + 1).toInt();
}

// Joins the shown texts from the root down, for example "全部标签模板/Box/a.kvd" when ui_text returns
// the root text unchanged. This is not a path on disk; use file_path_of_item for that. It is empty
// when nothing is selected, which target_folder tests for.
std::string TemplatePage::template_path_of_item() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr)
        return {};
    std::string path = item->text(0).toStdString();
    for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent())
        path = p->text(0).toStdString() + "/" + path;
    return path;
}

// Makes the same walk with the disk names, so the example above ends in "/Template/Box/a.kvd"
// below the program folder. With nothing selected it returns the program folder itself with a
// slash, so callers check the selection first.
std::string TemplatePage::file_path_of_item() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr)
        return setup_program_folder() + "/";
    std::string path = item->data(0, Qt::UserRole + 2).toString().toStdString();
    for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent())
        path = p->data(0, Qt::UserRole + 2).toString().toStdString() + "/" + path;
    return setup_program_folder() + "/" + path;
}

bool TemplatePage::current_is_template() const { return contains_kvd(template_path_of_item()); }

// Takes the first item in fill order whose shown text is exactly equal. When none matches, the
// selection stays as it was, which after a refill means nothing is selected.
bool TemplatePage::select_item_text(const std::string& text)
{
    for (QTreeWidgetItem* item : items_) {
        if (item->text(0).toStdString() == text) {
            tree_->setCurrentItem(item);
            tree_->scrollToItem(item);
            return true;
        }
    }
    return false;
}

void TemplatePage::preview_selected_tree_template()
{
    // For a folder or an empty selection the canvas keeps the picture it had.
    if (!current_is_template())
        return;
    preview_template_file(file_path_of_item(), canvas_, nullptr);
}

void TemplatePage::open_template_as_label()
{
    if (!current_is_template())
        return;
    const std::string path = file_path_of_item();
    // Choosing the template that is already open does nothing, so no save question appears and
    // unsaved edits stay.
    if (path == g_label_path)
        return;
    // 0 means the user backed out; nothing has been changed at this point.
    if (confirm_save_changes() == 0)
        return;
    // The open label is replaced only once the template has been read: a refused
    // template leaves it, its path and its history as they were.
    g_loading = true;
    // Both flags stay set through the load and the hooks after it, and are cleared below for a
    // refused template as well. An early return added in between would leave them set.
    g_opening_template = 1;
    std::string read_path = path;
    int32_t is_protected = 0;
    const int32_t result = g_document.open_label_file(read_path, is_protected, 0);
    if (result == 1) {
        g_document_open = true;
        // The selection was made in the previous label, so it is dropped before the new one is
        // drawn.
        if (render::g_view.selected_index > 0)
            render::g_view.selection.clear();
        g_label_path = read_path;
        call_slot(setup_links().apply_printer_resolution, "setup_links.apply_printer_resolution", 3);
        render::rebuild_picture_cache();
        call_slot(file_command_hooks().after_load, "file_command_hooks.after_load");
        call_slot(setup_links().show_loaded_label, "setup_links.show_loaded_label");
        g_document.show_label_tip();
    }
    g_opening_template = 0;
    g_loading = false;
    tree_->setFocus();
}

// Folder in which a new entry goes, ending in "/" so that callers can append a name directly.
// Nothing selected gives the template root, a folder gives itself, and a template gives the folder
// that holds it.
std::string TemplatePage::target_folder() const
{
    const std::string item = template_path_of_item();
    if (item.empty())
        return template_root() + "/";
    std::string path = file_path_of_item();
    if (current_is_template())
        return path.substr(0, path.rfind('/') + 1);
    if (path.back() != '/')
        path += "/";
    return path;
}

void TemplatePage::save_label_as_template()
{
    if (!g_document_open)
        return;
    // Taken before the prompt and the refill, while the selection still points at the place the
    // user chose.
    const std::string folder = target_folder();
    std::string answer;
    if (ui::ask_text(text::ui_text("请输入要保存的模板名:"), ui::g_message_title, "", answer, ui::INPUT_TEXT, this) == 0)
        return;
    if (blank(answer))
        return;
    // The extension is added before the check, so the check sees the name that will be written:
    // "Box" is tested as "Box.kvd".
    const std::string name = with_template_extension(answer);
    if (!is_valid_template_name(name)) {
        show_stop("模板保存失败！", this);
        return;
    }
    const std::string path = folder + name;
    // From here on the open label belongs to the template's path, saved or not.
    g_label_path = path;
    if (g_document.save_label_file(path)) {
        add_recent_file(g_label_path);
        call_slot(file_command_hooks().reset_history, "file_command_hooks.reset_history");
        call_slot(file_command_hooks().set_title, "file_command_hooks.set_title", main_window_title(g_label_path));
    } else {
        ui::show_message(save_failure_message(g_document.last_save_error, path, "模板保存失败！"), ui::MessageIcon::Error,
                         ui::MessageButtons::Ok, this);
    }
    fill_template_tree();
    select_item_text(name);
    tree_->setFocus();
}

void TemplatePage::create_template_folder()
{
    if (item_count() <= 1)
        return;
    std::string answer;
    if (ui::ask_text(text::ui_text("请输入要创建的目录名:"), ui::g_message_title, "", answer, ui::INPUT_TEXT, this) == 0)
        return;
    if (blank(answer))
        return;
    // With the root or nothing selected the folder goes into the template root. With a template
    // selected it is created beside that file.
    const std::string parent = current_index() > 0 ? target_folder() : template_root() + "/";
    const QString path = QString::fromStdString(parent + answer);
    // The order matters: mkdir runs only once the name is known to be valid and unused. It creates
    // a single level, so the parent folder must already exist.
    if (!is_valid_template_name(answer) || QFileInfo::exists(path) || !QDir().mkdir(path)) {
        show_stop("创建目录失败！", this);
        return;
    }
    fill_template_tree();
    select_item_text(answer);
}

void TemplatePage::rename_template_item()
{
    if (current_index() <= 0)
        return;
    const std::string path = file_path_of_item();
    const std::string old_name = last_path_component(path);
    // Removes as many bytes as the old name has and keeps the slash: "Template/Box/a.kvd" less the
    // 5 of "a.kvd" leaves "Template/Box/".
    const std::string parent = path.substr(0, path.size() - old_name.size());
    const bool is_template = current_is_template();
    std::string answer;
    const char* prompt = is_template ? "请输入新的标签文件名:" : "请输入新的目录名:";
    if (ui::ask_text(text::ui_text(prompt), ui::g_message_title, old_name, answer, ui::INPUT_TEXT, this) == 0)
        return;
    if (blank(answer))
        return;
    // Puts back an extension the user left out, since a file without it would no longer be listed.
    // Folder names are used as typed.
    if (is_template)
        answer = with_template_extension(answer);
    if (!is_valid_template_name(answer)) {
        ui::show_message(text::ui_text("名称无效，不能包含 / \\ 或控制字符，也不能以 . 开头！"), ui::MessageIcon::Error,
                         ui::MessageButtons::Ok, this);
        return;
    }
    const bool renamed = rename_template_entry(path, parent + answer);
    // The open label follows its file when it is the one renamed.
    if (renamed && is_template && g_label_path == path) {
        g_label_path = parent + answer;
        call_slot(file_command_hooks().set_title, "file_command_hooks.set_title", main_window_title(g_label_path));
    }
    // Runs whether or not the rename worked, so the tree shows what is on disk now.
    fill_template_tree();
    select_item_text(answer);
}

// Asks first, then deletes the selected template file or a whole folder with its contents. The
// root is refused. The tree is refilled only after a successful delete; otherwise it keeps its
// selection and an error is shown.
void TemplatePage::delete_template_item()
{
    if (current_index() <= 0)
        return;
    // Worked out before the question box, so the entry deleted is the one named in the question.
    const std::string path = file_path_of_item();
    if (current_is_template()) {
        const std::string question = text::ui_text("您确认要删除") + text::ui_text("“") + file_name_of_path(path, 1) +
                                     text::ui_text("”") + text::ui_text("模板文件？");
        if (ui::show_message(question, ui::MessageIcon::Question, ui::MessageButtons::OkCancel, this) !=
            ui::ANSWER_OK)
            return;
        if (QFile::remove(QString::fromStdString(path)))
            fill_template_tree();
        else
            show_stop("删除模板文件失败，可能文件正在打开！", this);
        return;
    }
    const std::string question = text::ui_text("您确认要删除") + text::ui_text("“") + last_path_component(path) + text::ui_text("”") +
                                 text::ui_text("目录？");
    if (ui::show_message(question, ui::MessageIcon::Question, ui::MessageButtons::OkCancel, this) != ui::ANSWER_OK)
        return;
    if (delete_template_folder(path))
        fill_template_tree();
    else
        show_stop("删除目录失败，可能目录里的某个文件正在打开！", this);
}

void TemplatePage::show_template_tree_menu(const QPoint& at)
{
    if (current_index() < 0 || item_count() <= 1)
        return;
    // popup() returns at once; the chosen action runs later and acts on whatever item is current
    // then.
    menu_->popup(at);
}

} // namespace kv
