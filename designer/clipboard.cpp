// The object clipboard of the designer canvas: cut, copy, paste and reset. It holds
// deep copies of label objects inside the program, so objects move between labels
// opened one after the other, and data-source passwords never reach the desktop.

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"

#include "document/globals.h"

#include <algorithm>
#include <map>

namespace kv::designer {

namespace {

// The objects a cut or copy takes: the current object and the multiple selection
// folded into one list of distinct indexes, so that a current object set together
// with a selection (after pasting several objects) is taken as well. A list without
// a current object keeps its selection order; otherwise array order. Indexes that
// name no object are left out.
std::vector<int32_t> taken_indexes()
{
    std::vector<int32_t> taken;
    const int32_t current = selected_index();
    if (g_objects.valid_index(current))
        taken.push_back(current);
    for (int32_t i : selection())
        if (g_objects.valid_index(i) && std::find(taken.begin(), taken.end(), i) == taken.end())
            taken.push_back(i);
    if (g_objects.valid_index(current) && taken.size() > 1)
        std::sort(taken.begin(), taken.end());
    return taken;
}

// The refusals: a current object that is hidden, locked, or a paragraph being
// edited in place; any locked object of a multiple selection (hidden ones pass).
bool refused(const std::vector<int32_t>& taken)
{
    const int32_t current = selected_index();
    if (g_objects.valid_index(current)) {
        const LabelObject& c = g_objects[current];
        if (c.shape.kind == OBJ_PARAGRAPH && services().inplace_editor_visible())
            return true;
        if (c.is_hidden || c.is_locked)
            return true;
    }
    return std::any_of(taken.begin(), taken.end(), [](int32_t i) { return g_objects[i].is_locked; });
}

// Takes the objects into the clipboard, replacing what it held.
void store(const std::vector<int32_t>& taken)
{
    if (taken.size() == 1 && g_objects.valid_index(selected_index())) {
        g_canvas.clipboard_record = g_objects[taken.front()];
        g_canvas.clipboard_array.clear();
        return;
    }
    g_canvas.clipboard_array.clear();
    for (int32_t i : taken)
        g_canvas.clipboard_array.push_back(g_objects[i]);
    g_canvas.clipboard_record.shape.kind = OBJ_NONE;
}

std::string* bound_source_name(LabelObject& o)
{
    ShapeRecord& s = o.shape;
    switch (s.kind) {
    case OBJ_TEXT: return &s.text.binding.source_name;
    case OBJ_PARAGRAPH: return &s.paragraph.binding.source_name;
    case OBJ_BARCODE: return &s.barcode.binding.source_name;
    case OBJ_2D_BARCODE: return &s.barcode_2d.binding.source_name;
    case OBJ_PICTURE: return &s.picture.source_name;
    default: return nullptr;
    }
}

// Pasted data sources may share their names with sources of the label. Each gets a
// name no object has, and the pasted objects bound to it follow, so that the
// renumbering after the paste keeps them bound to the source pasted with them.
void separate_pasted_sources(int32_t first)
{
    std::map<std::string, std::string> renamed;
    int counter = 0;
    for (int32_t i = first; i <= g_objects.size(); ++i) {
        LabelObject& o = g_objects[i];
        if (o.shape.kind != OBJ_DATA_SOURCE)
            continue;
        const std::string unique = "\x01pasted source " + std::to_string(++counter);
        renamed.emplace(o.name, unique);  // bindings reach the first source of a name
        o.name = unique;
    }
    if (renamed.empty())
        return;
    for (int32_t i = first; i <= g_objects.size(); ++i) {
        std::string* name = bound_source_name(g_objects[i]);
        if (name == nullptr)
            continue;
        auto it = renamed.find(*name);
        if (it != renamed.end())
            *name = it->second;
    }
}

} // namespace

bool DesignerCanvas::copy_selection()
{
    const std::vector<int32_t> taken = taken_indexes();
    if (taken.empty() || refused(taken))
        return false;
    store(taken);
    return true;
}

bool DesignerCanvas::cut_selection()
{
    std::vector<int32_t> taken = taken_indexes();
    // A refused cut leaves the clipboard as it was.
    if (taken.empty() || refused(taken))
        return false;
    // The clipboard holds a cut in the label's drawing order.
    std::sort(taken.begin(), taken.end());
    store(taken);
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
        release_quantity_binding(g_objects[*it]);
        g_objects.erase(*it);
    }
    clear_selection();
    draw_all_objects();
    renumber_object_names();
    select_label_page_in_layer_combo();
    return true;
}

bool DesignerCanvas::can_paste() const { return !clipboard_array.empty() || clipboard_record.shape.kind != OBJ_NONE; }

bool DesignerCanvas::paste()
{
    const int32_t current = selected_index();
    if (g_objects.valid_index(current) && g_objects[current].shape.kind == OBJ_PARAGRAPH &&
        services().inplace_editor_visible())
        return false;
    if (!can_paste() || !room_for_objects(clipboard_array.empty() ? 1 : static_cast<int32_t>(clipboard_array.size())))
        return false;
    const int32_t first = g_objects.size() + 1;
    if (!clipboard_array.empty()) {
        selection().clear();
        for (const LabelObject& o : clipboard_array) {
            g_objects.push_back(o);
            selection().push_back(g_objects.size());
        }
        separate_pasted_sources(first);
        renumber_object_names();
        draw_all_objects();
        return true;
    }
    if (clipboard_record.shape.kind == OBJ_NONE)
        return false;
    g_objects.push_back(clipboard_record);
    selected_index() = g_objects.size();
    separate_pasted_sources(first);
    renumber_object_names();
    draw_all_objects();
    services().load_properties_to_panel(clipboard_record.shape.kind);
    return true;
}

void DesignerCanvas::reset_clipboard()
{
    if (!services().clear_clipboard_setting())
        return;
    clipboard_array.clear();
    clipboard_record = LabelObject{};
    services().show_paste_icon(false);
}

} // namespace kv::designer
