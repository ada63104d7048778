#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace kv {

// "设置图层别名": edits the layer alias of one object.
class LayerAliasWindow : public QDialog {
    Q_OBJECT
public:
    LayerAliasWindow(const std::string& name, const std::string& alias, QWidget* parent = nullptr);
    std::string entered_text() const;
    QLineEdit* entry() const { return entry_; }

private:
    QLineEdit* entry_;
};

// The alias an object keeps after the window closed with OK and `typed`: the typed text,
// unless it equals the object's name (then the alias stays as it was).
std::string alias_after_edit(const std::string& name, const std::string& alias, const std::string& typed);
// What the entry shows at the start: the alias, or nothing when it is empty or equals the name.
std::string alias_shown(const std::string& name, const std::string& alias);

// Opens the window modally; true (and `alias` updated) when the alias changed.
bool edit_layer_alias(const std::string& name, std::string& alias, QWidget* parent = nullptr);

} // namespace kv
