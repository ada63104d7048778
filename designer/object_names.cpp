// Object names, the layer list and data-source objects.

#include "designer/designer_canvas.h"
#include "designer/designer_state.h"
#include "designer/layer_list.h"

#include "document/globals.h"
#include "platform/text/chars.h"
#include "platform/text/slots.h"
#include "platform/text/ui_text.h"
#include "document/display_name.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace kv::designer {

namespace {

const char* const kKindLabels[] = {"",     "＼直线", "○圆形",     "□矩形", "■填充矩形", "◇菱形",
                                   "Ｔ段落", "※图片", "＃条码",     "＠数据源", "Ｔ文字",   "≡表格",
                                   "§曲线", "☆多边形", "◎二维条码"};

std::string translated_label(int kind) { return text::ui_text(kind_label(kind)); }

// Every binding that names a data source by its name.
template <typename F>
void for_each_source_reference(F&& f)
{
    for (LabelObject& o : g_objects) {
        ShapeRecord& s = o.shape;
        switch (s.kind) {
        case OBJ_TEXT: f(s.text.binding.source_name); break;
        case OBJ_PARAGRAPH: f(s.paragraph.binding.source_name); break;
        case OBJ_BARCODE: f(s.barcode.binding.source_name); break;
        case OBJ_2D_BARCODE: f(s.barcode_2d.binding.source_name); break;
        case OBJ_PICTURE: f(s.picture.source_name); break;
        default: break;
        }
    }
    f(g_print_settings.quantity.source_name);
}

} // namespace

const char* kind_label(int kind) { return (kind >= 1 && kind <= 14) ? kKindLabels[kind] : ""; }

std::string label_page_entry() { return "----------" + text::ui_text("标签页面") + "----------"; }

double read_typed_number(const std::string& text)
{
    const std::string s = text::to_half_width(text);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    std::size_t j = i;
    if (j < s.size() && (s[j] == '+' || s[j] == '-'))
        ++j;
    const std::size_t digits_from = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
        ++j;
    std::size_t end = j;
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1;
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
            ++k;
        end = k;
    }
    if (end == digits_from || (end == digits_from + 1 && s[digits_from] == '.'))
        return 0;
    // The point is the decimal separator whatever the locale says.
    const std::size_t from = s[i] == '+' ? i + 1 : i;
    double v = 0;
    if (std::from_chars(s.data() + from, s.data() + end, v).ec != std::errc())
        return 0;
    return std::isfinite(v) ? v : 0;
}

long long name_number(const std::string& rest)
{
    // Names hold small numbers; a huge one must not overflow the next number.
    return static_cast<long long>(std::trunc(std::clamp(read_typed_number(rest), -1e15, 1e15)));
}

std::string DesignerCanvas::next_object_name(int kind) const
{
    if (kind < 1 || kind > 14)
        return {};
    const std::string label = translated_label(kind);
    long long highest = 0;
    for (const LabelObject& o : g_objects) {
        if (o.shape.kind != kind)
            continue;
        std::string rest = o.name;
        if (!label.empty()) {
            const std::size_t at = rest.find(label);
            if (at != std::string::npos)
                rest.erase(at, label.size());
        }
        highest = std::max(highest, name_number(rest));
    }
    return label + std::to_string(highest + 1);
}

void DesignerCanvas::renumber_object_names()
{
    const int32_t n = g_objects.size();
    std::vector<std::string> names(static_cast<std::size_t>(n) + 1);
    for (int kind = 1; kind <= 14; ++kind) {
        const std::string label = translated_label(kind);
        int counter = 0;
        for (int32_t i = 1; i <= n; ++i)
            if (g_objects[i].shape.kind == kind)
                names[i] = label + std::to_string(++counter);
    }
    // Data sources, the page header's object and the quantity's serial object are found
    // by name: they follow the renamed object. Of two objects with one name (a copy just
    // made) the first in array order is the one those names reach.
    std::map<std::string, std::string> source_renames, object_renames;
    for (int32_t i = 1; i <= n; ++i) {
        LabelObject& o = g_objects[i];
        const int kind = o.shape.kind;
        if (kind < 1 || kind > 14)
            continue;
        object_renames.emplace(o.name, names[i]);
        if (kind == OBJ_DATA_SOURCE)
            source_renames.emplace(o.name, names[i]);
        o.name = names[i];
    }
    auto follow = [](const std::map<std::string, std::string>& renames, std::string& name) {
        if (name.empty())
            return;
        auto it = renames.find(name);
        if (it != renames.end())
            name = it->second;
    };
    for_each_source_reference([&](std::string& source_name) { follow(source_renames, source_name); });
    follow(object_renames, g_print_settings.page_header.object_name);
    follow(object_renames, g_print_settings.quantity.serial_object);
    fill_layer_combo();
}

void DesignerCanvas::fill_layer_combo()
{
    LayerList& list = layer_list();
    list.set_updates(false);
    list.clear();
    list.add(label_page_entry());
    for (const LabelObject& o : g_objects)
        list.insert(0, object_display_name(o));
    list.set_enabled(true);
    if (selected_index() != 0)
        select_current_in_layer_combo();
    else
        list.set_current(0);
    list.set_updates(true);
}

void DesignerCanvas::insert_layer_entry(const std::string& name)
{
    layer_list().insert(0, name);
    layer_list().set_current(0);
}

void DesignerCanvas::select_current_in_layer_combo()
{
    const LabelObject* o = g_objects.find(selected_index());
    if (o == nullptr)
        return;
    const std::string entry = object_display_name(*o);
    LayerList& list = layer_list();
    for (int p = 0; p < list.count(); ++p)
        if (list.text(p) == entry)
            list.set_current(p);
}

void DesignerCanvas::select_label_page_in_layer_combo()
{
    LayerList& list = layer_list();
    if (list.count() > 0)
        list.set_current(list.count() - 1);
}

void DesignerCanvas::select_shown_in_layer_combo()
{
    if (selected_index() != 0)
        select_current_in_layer_combo();
    else
        select_label_page_in_layer_combo();
}

void DesignerCanvas::choose_layer_entry(int position)
{
    if (!services().canvas_enabled())
        return;
    const int32_t n = g_objects.size();
    if (position < 0 || position >= n)
        return;
    const int32_t index = n - position;
    clear_selection();
    selected_index() = index;
    draw_selection_marks(index);
    sync_panel_with_current();
    call_slot(services().show_selection_position, "designer::services.show_selection_position");
}

void DesignerCanvas::sync_panel_with_current()
{
    if (!services().canvas_enabled()) {
        clear_selection();
        layer_list().set_current(-1);
        return;
    }
    if (selected_index() > g_objects.size())
        return;
    if (selected_index() == 0 && selection().empty()) {
        services().load_properties_to_panel(0);
        return;
    }
    if (!selection().empty())
        return;
    const int kind = g_objects[selected_index()].shape.kind;
    services().load_properties_to_panel(kind);
    g_current_tool = kind;
}

bool DesignerCanvas::add_data_source_object(const DataSourceProps& source)
{
    if (!room_for_objects(1))
        return false;
    int32_t sources = 0;
    for (const LabelObject& o : g_objects)
        if (o.shape.kind == OBJ_DATA_SOURCE)
            ++sources;
    LabelObject o;
    o.name = next_object_name(OBJ_DATA_SOURCE);
    insert_layer_entry(o.name);
    o.shape.kind = OBJ_DATA_SOURCE;
    o.shape.data_source = source;
    o.shape.corners[0] = {static_cast<float>(sources * 600), -600.0f};
    g_objects.push_back(std::move(o));
    selected_index() = g_objects.size();
    services().refresh_source_combos();
    draw_all_objects();
    return true;
}

} // namespace kv::designer
