#pragma once
// The layer list over the main window's combo box "图层组合框".

#include "designer/layer_list.h"

class QComboBox;

namespace kv::designer {

class ComboLayerList : public LayerList {
public:
    explicit ComboLayerList(QComboBox* combo) : combo_(combo) {}
    void clear() override;
    void add(const std::string& text) override;
    void insert(int position, const std::string& text) override;
    void remove(int position) override;
    int count() const override;
    std::string text(int position) const override;
    void set_current(int position) override;
    int current() const override;
    void set_enabled(bool enabled) override;
    void set_updates(bool enabled) override;

private:
    QComboBox* combo_;
};

} // namespace kv::designer
