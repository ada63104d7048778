#include "designer/layer_list.h"

#include <algorithm>

namespace kv::designer {

void MemoryLayerList::clear()
{
    entries_.clear();
    current_ = -1;
}

void MemoryLayerList::add(const std::string& text) { entries_.push_back(text); }

void MemoryLayerList::insert(int position, const std::string& text)
{
    position = std::clamp(position, 0, count());
    entries_.insert(entries_.begin() + position, text);
    if (current_ >= position)
        ++current_;
}

void MemoryLayerList::remove(int position)
{
    if (position < 0 || position >= count())
        return;
    entries_.erase(entries_.begin() + position);
    if (current_ == position)
        current_ = -1;
    else if (current_ > position)
        --current_;
}

std::string MemoryLayerList::text(int position) const
{
    if (position < 0 || position >= count())
        return {};
    return entries_[static_cast<std::size_t>(position)];
}

void MemoryLayerList::set_current(int position) { current_ = (position >= 0 && position < count()) ? position : -1; }

namespace {
LayerList* g_attached = nullptr;
}

MemoryLayerList& memory_layer_list()
{
    static MemoryLayerList list;
    return list;
}

LayerList& layer_list() { return g_attached != nullptr ? *g_attached : memory_layer_list(); }

void set_layer_list(LayerList* list) { g_attached = list; }

} // namespace kv::designer
