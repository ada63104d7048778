#pragma once
// The layer list "图层组合框": one entry per object, top layer first, then the label-page
// entry. The designer talks to it through this small interface; the main window puts its
// combo box behind it, tests keep the entries in memory.

#include <string>
#include <vector>

namespace kv::designer {

class LayerList {
public:
    virtual ~LayerList() = default;
    virtual void clear() = 0;
    virtual void add(const std::string& text) = 0;
    virtual void insert(int position, const std::string& text) = 0;
    virtual void remove(int position) = 0;
    virtual int count() const = 0;
    virtual std::string text(int position) const = 0;
    // -1 selects nothing.
    virtual void set_current(int position) = 0;
    virtual int current() const = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual void set_updates(bool enabled) = 0;
};

// Entries kept in memory: the list used until a window attaches its own.
class MemoryLayerList : public LayerList {
public:
    void clear() override;
    void add(const std::string& text) override;
    void insert(int position, const std::string& text) override;
    void remove(int position) override;
    int count() const override { return static_cast<int>(entries_.size()); }
    std::string text(int position) const override;
    void set_current(int position) override;
    int current() const override { return current_; }
    void set_enabled(bool enabled) override { enabled_ = enabled; }
    void set_updates(bool) override {}
    bool enabled() const { return enabled_; }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
    int current_ = -1;
    bool enabled_ = true;
};

// The list in use; never null. set_layer_list(nullptr) returns to the memory list.
LayerList& layer_list();
void set_layer_list(LayerList* list);
MemoryLayerList& memory_layer_list();

} // namespace kv::designer
