#pragma once
// The template page of the main window's property bar: the template tree
// "模板树型框", its buttons and popup menu "模板", the preview, and the template
// commands (open, save as template, create folder, rename, delete).

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class TemplatePage : public QWidget {
    Q_OBJECT
public:
    explicit TemplatePage(QWidget* parent = nullptr);

    // Empties and refills the tree from the template folder; makes no item current.
    void fill_template_tree();
    // The texts of the current item's ancestors from the root down, each followed
    // by "/", then its own text; "" with no current item.
    std::string template_path_of_item() const;
    // The file path of the current item. The standard folders keep their Chinese
    // names on disk whatever the UI language; the root stands for "Template".
    std::string file_path_of_item() const;
    // Index of the current item in the order items were added; -1 for none.
    int current_index() const;
    int item_count() const { return static_cast<int>(items_.size()); }
    // Makes the first item (in the order added) with that text current.
    bool select_item_text(const std::string& text);

    void preview_selected_tree_template();
    void open_template_as_label();
    void save_label_as_template();
    void create_template_folder();
    void rename_template_item();
    void delete_template_item();
    void show_template_tree_menu(const QPoint& at);

    QTreeWidget* tree() const { return tree_; }
    QMenu* menu() const { return menu_; }

private:
    // text is what the tree shows, disk_name the entry's name in the folder.
    QTreeWidgetItem* add_item(const std::string& text, int picture, QTreeWidgetItem* parent,
                              const std::string& disk_name);
    void add_template_folder_to_tree(const std::string& folder, QTreeWidgetItem* parent);
    // The folder a new template or folder goes into for the current item.
    std::string target_folder() const;
    bool current_is_template() const;

    QTreeWidget* tree_ = nullptr;
    QLabel* canvas_ = nullptr;
    QMenu* menu_ = nullptr;
    std::vector<QTreeWidgetItem*> items_;
};

// The root item's text, translated.
std::string template_root_text();

} // namespace kv
