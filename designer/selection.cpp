// Selecting: the selection commands, the press that selects, the rubber band and the
// start of a move.

#include "designer/designer_canvas.h"
#include "platform/text/numbers.h"

#include "designer/designer_state.h"
#include "designer/layer_list.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/context.h"
#include "render/env.h"
#include "render/style.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

namespace {

using render::trunc_i;

bool contains(const std::vector<int32_t>& v, int32_t i) { return std::find(v.begin(), v.end(), i) != v.end(); }

gdi::Canvas* main_canvas() { return render::g_view.main_canvas; }

void set_band_style(gdi::Canvas& c)
{
    render::CanvasStyle s;
    s.pen_style = PEN_DOT;
    s.draw_mode = static_cast<int>(gdi::RasterOp::invert);
    s.brush_style = 0;
    render::apply_canvas_style(c, s);
}

void band_rectangle(gdi::Canvas& c, PointF a, PointF b)
{
    c.rectangle(gdi::Rect{trunc_i(a.x), trunc_i(a.y), trunc_i(b.x), trunc_i(b.y)});
}

} // namespace

void DesignerCanvas::clear_selection()
{
    ::kv::designer::clear_selection();
    draw_all_objects();
}

void DesignerCanvas::discard_empty_text_object()
{
    const std::string name = fresh_paragraph_name_;
    if (!discard_empty_new_paragraph())
        return;
    if (layer_list().count() > 0 && layer_list().text(0) == name)
        layer_list().remove(0);
    clear_selection();
}

void DesignerCanvas::fold_current_into_selection()
{
    normalise_selection();
    const int32_t c = selected_index();
    std::vector<int32_t>& sel = selection();
    if (c == 0 || sel.empty())
        return;
    if (!contains(sel, c))
        sel.insert(sel.begin(), c);
    selected_index() = 0;
}

// ---------------------------------------------------------------- selection commands

int DesignerCanvas::select_kind(int category)
{
    if (!services().label_open() || g_objects.size() == 0)
        return 0;
    clear_selection();
    std::vector<int32_t> found;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const LabelObject& o = g_objects[i];
        const bool match = category <= 14   ? o.shape.kind == category
                           : category == 1001 ? o.is_hidden == 1
                           : category == 1002 ? o.is_locked == 1
                                              : false;
        if (match)
            found.push_back(i);
    }
    if (found.empty())
        return 0;
    if (found.size() == 1) {
        selected_index() = found[0];
        draw_selection_marks(found[0]);
        return 1;
    }
    selection() = found;
    for (int32_t i : found)
        draw_selection_marks(i);
    return 1;
}

int DesignerCanvas::select_all()
{
    normalise_selection();
    const int32_t n = g_objects.size();
    if (!services().label_open() || n == 0 || static_cast<int32_t>(selection().size()) >= n)
        return 0;
    if (const LabelObject* c = g_objects.find(selected_index());
        c != nullptr && c->shape.kind == OBJ_PARAGRAPH && services().inplace_editor_visible())
        return 0;
    clear_selection();
    std::vector<int32_t>& sel = selection();
    for (int32_t i = n; i >= 1; --i) {
        if (!usable(g_objects[i]))
            continue;
        draw_selection_marks(i);
        sel.push_back(i);
    }
    if (sel.size() == 1) {
        selected_index() = sel[0];
        sel.clear();
        select_current_in_layer_combo();
    }
    return 1;
}

int DesignerCanvas::invert_selection()
{
    normalise_selection();
    const int32_t n = g_objects.size();
    if (!services().label_open() || n == 0 || static_cast<int32_t>(selection().size()) >= n)
        return 0;
    if (const int32_t c = selected_index(); c != 0) {
        if (g_objects[c].shape.kind == OBJ_PARAGRAPH && services().inplace_editor_visible())
            return 0;
        clear_selection();
        for (int32_t i = n; i >= 1; --i) {
            if (i == c)
                continue;
            draw_selection_marks(i);
            selection().push_back(i);
        }
        return 1;
    }
    if (selection().empty())
        return 0;
    const std::vector<int32_t> before = selection();
    clear_selection();
    std::vector<int32_t>& sel = selection();
    for (int32_t i = 1; i <= n; ++i)
        if (!contains(before, i))
            sel.push_back(i);
    for (int32_t i : sel)
        draw_selection_marks(i);
    return 1;
}

// ---------------------------------------------------------------- the press

int DesignerCanvas::hit_test_left_press(int x, int y, int keys)
{
    if (g_hover_handle == HANDLE_CENTRE)
        return 1;
    if (services().inplace_editor_visible())
        services().hide_inplace_editor();
    const PointF l = device_to_label({float(x), float(y)});
    const int lx = trunc_i(l.x), ly = trunc_i(l.y);
    int32_t hit = 0;
    for (int32_t i = g_objects.size(); i >= 1; --i) {
        if (hit_object(lx, ly, g_objects[i].shape) < HIT_LIMIT) {
            hit = i;
            break;
        }
    }
    if (hit == 0) {
        if (services().label_open() && g_canvas_mode == CANVAS_MODE_SELECT && g_current_tool == TOOL_POINTER) {
            clear_selection();
            // The label page's values belong under its own heading.
            services().set_property_tab(1);
            services().set_cursor(1);
            services().show_page_properties();
            select_label_page_in_layer_combo();
        }
        return 0;
    }
    const bool shift = keys == KEYS_SHIFT_ONLY;
    std::vector<int32_t>& sel = selection();
    const LabelObject& object = g_objects[hit];
    if (!sel.empty()) {
        if (contains(sel, hit)) {
            if (shift) {
                std::erase(sel, hit);
                draw_all_objects();
            }
            press_in_selection() = 1;
        } else if (shift) {
            if (usable(object)) {
                sel.push_back(hit);
                selected_index() = 0;
                draw_selection_marks(hit);
            }
        } else {
            clear_selection();
            selected_index() = hit;
            draw_selection_marks(hit);
            select_current_in_layer_combo();
        }
        return 1;
    }
    const int32_t current = selected_index();
    if (current == hit)
        return 1;
    if (current != 0) {
        if (shift) {
            if (!usable(object))
                return 1;
            const LabelObject* c = g_objects.find(current);
            if (c != nullptr && usable(*c)) {
                sel.push_back(current);
            } else {
                clear_selection();
            }
            sel.push_back(hit);
            selected_index() = 0;
            draw_selection_marks(hit);
            return 1;
        }
        clear_selection();
    }
    selected_index() = hit;
    draw_selection_marks(hit);
    select_current_in_layer_combo();
    g_hover_handle = HANDLE_INSIDE;
    return 1;
}

void DesignerCanvas::begin_drag(int x, int y)
{
    fold_current_into_selection();
    if (const LabelObject* c = g_objects.find(selected_index()); c != nullptr && !usable(*c)) {
        moving() = 0;
        return;
    }
    for (int32_t i : selection()) {
        if (!usable(g_objects[i])) {
            moving() = 0;
            return;
        }
    }
    drag_start = {float(x), float(y)};
    const PointF p = device_to_canvas({float(x), float(y)});
    drag_anchors.clear();
    auto anchor = [&](int32_t index) {
        const ShapeRecord& s = g_objects[index].shape;
        OutlineRecord a;
        a.shape = 0;
        a.points.clear();
        const auto from = [&](PointF q) {
            const PointF c = label_to_canvas(q);
            return PointF{static_cast<float>(double(p.x) - c.x), static_cast<float>(double(p.y) - c.y)};
        };
        if (s.kind == OBJ_POLYGON || s.kind == OBJ_CURVE) {
            for (const PointF& q : s.kind == OBJ_POLYGON ? s.polygon.points : s.curve.points)
                a.points.push_back(from(q));
            if (s.kind == OBJ_CURVE)
                a.roughness = s.curve.roughness;
        }
        const PointF c1 = from(s.corners[0]), c2 = from(s.corners[1]);
        a.x1 = c1.x;
        a.y1 = c1.y;
        a.x2 = c2.x;
        a.y2 = c2.y;
        drag_anchors.push_back(std::move(a));
    };
    if (g_objects.valid_index(selected_index()))
        anchor(selected_index());
    for (int32_t i : selection())
        anchor(i);
}

void DesignerCanvas::scale_ratios(float a, float b, float c, float d, float e, float f, float& rx, float& ry)
{
    // A zero old extent gives no scale: that axis keeps its size.
    const auto ratio = [](double num, double den) {
        if (!(std::fabs(den) > 0))
            return 1.0f;
        const double r = text::round_as_typed(num / den, 2);
        return std::isfinite(r) ? static_cast<float>(r) : 1.0f;
    };
    rx = ratio(std::fabs(double(c) - a), e);
    ry = ratio(std::fabs(double(d) - b), f);
}

// ---------------------------------------------------------------- rubber band

void DesignerCanvas::begin_rubber_band(PointF press)
{
    end_rubber_band();
    band_start() = band_end() = device_to_label(press);
    band_anchored() = 1;
}

void DesignerCanvas::draw_rubber_band(PointF press, PointF current)
{
    if (band_anchored() == 0) {
        band_start() = device_to_label(press);
        band_anchored() = 1;
    }
    gdi::Canvas* main = main_canvas();
    if (main != nullptr && band_shown() != 0) {
        set_band_style(*main);
        band_rectangle(*main, label_to_canvas(band_start()), label_to_canvas(band_end()));
    }
    band_end() = device_to_label(current);
    const PointF a = label_to_canvas(band_start());
    const PointF b = device_to_canvas(current);
    drag_rect = {a.x, a.y, b.x, b.y};
    if (main == nullptr)
        return;
    set_band_style(*main);
    band_rectangle(*main, a, b);
    band_shown() = 1;
    services().present_main_canvas();
}

void DesignerCanvas::redraw_rubber_band()
{
    // The redraw left the canvas without the inverted band: drawn once more, it shows.
    if (band_shown() == 0)
        return;
    const PointF a = label_to_canvas(band_start()), b = label_to_canvas(band_end());
    drag_rect = {a.x, a.y, b.x, b.y};
    if (gdi::Canvas* main = main_canvas()) {
        set_band_style(*main);
        band_rectangle(*main, a, b);
    }
}

void DesignerCanvas::end_rubber_band()
{
    gdi::Canvas* main = main_canvas();
    if (main != nullptr && band_shown() != 0) {
        set_band_style(*main);
        band_rectangle(*main, label_to_canvas(band_start()), label_to_canvas(band_end()));
        services().present_main_canvas();
    }
    band_start() = band_end() = PointF{};
    band_anchored() = band_shown() = 0;
}

int DesignerCanvas::select_in_rubber_band()
{
    if (band_anchored() != 0) {
        // Where the band's label points are at the zoom of the release.
        const PointF a = label_to_canvas(band_start()), b = label_to_canvas(band_end());
        drag_rect = {a.x, a.y, b.x, b.y};
    }
    end_rubber_band();
    normalise_drag_rect(true, false);
    const RectF r = drag_rect;
    const PointF o = view_origin();
    const double z = g_zoom;
    const double ox = double(o.x) * 100.0, oy = double(o.y) * 100.0;
    std::vector<int32_t>& sel = selection();
    for (int32_t i = g_objects.size(); i >= 1; --i) {
        const LabelObject& obj = g_objects[i];
        if (!usable(obj))
            continue;
        const PointF c1 = obj.shape.corners[0], c2 = obj.shape.corners[1];
        const double cx1 = (c1.x + ox) * z, cy1 = (c1.y + oy) * z;
        const double cx2 = (c2.x + ox) * z, cy2 = (c2.y + oy) * z;
        const auto in = [](double v, double lo, double hi) { return lo <= v && v <= hi; };
        if (in(cx1, r.x1, r.x2) && in(cy1, r.y1, r.y2) && in(cx2, r.x1, r.x2) && in(cy2, r.y1, r.y2)) {
            sel.push_back(i);
            draw_selection_marks(i);
        }
    }
    if (sel.size() == 1) {
        selected_index() = sel[0];
        sel.clear();
        select_current_in_layer_combo();
        return 1;
    }
    return sel.empty() ? 0 : 1;
}

} // namespace kv::designer
