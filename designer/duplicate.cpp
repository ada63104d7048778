// Duplicating the current object or the whole selection.

#include "designer/designer_canvas.h"

#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/point_lists.h"

#include "document/globals.h"

#include <algorithm>
#include <cmath>

namespace kv::designer {

namespace {

// Adding in double rounds once, at the end; a large offset would already lose digits if converted
// to float first.
float shifted(float v, int32_t d) { return static_cast<float>(double(v) + double(d)); }

void shift_points(std::vector<PointF>& points, DuplicateOffset o)
{
    for (PointF& p : points)
        p = {shifted(p.x, o.dx), shifted(p.y, o.dy)};
}

// A copy whose counters continue where the source's would: the records are plain values,
// so the assignment copies every counter with its state.
LabelObject deep_copy(const LabelObject& o) { return o; }

} // namespace

// Appends a copy of the current object and makes it current. Returns 1 when it was added and 0
// when refused, before anything has changed. A rectangle, in label units, sets the copy's corners;
// without one the last offset is used again.
int DesignerCanvas::duplicate_current(std::optional<std::array<int32_t, 4>> rect)
{
    const int32_t current = selected_index();
    const LabelObject* source = g_objects.find(current);
    if (source == nullptr)
        return 0;
    if (source->shape.kind == OBJ_PARAGRAPH && services().inplace_editor_visible())
        return 0;
    if (source->is_hidden != 0 || source->is_locked != 0)
        return 0;
    if (!room_for_objects(1))
        return 0;
    LabelObject copy = deep_copy(*source);
    ShapeRecord& s = copy.shape;
    if (rect) {
        const auto [x1, y1, x2, y2] = *rect;
        // The offset is kept for the next call without a rectangle. A source at (100, 50) copied
        // to (130, 70) stores (30, 20), so that call, starting from the copy, lands at (160, 90).
        duplicate_offset = {static_cast<int32_t>(std::trunc(double(x1) - source->shape.corners[0].x)),
                            static_cast<int32_t>(std::trunc(double(y1) - source->shape.corners[0].y))};
        s.corners = {PointF{float(x1), float(y1)}, PointF{float(x2), float(y2)}};
    } else {
        if (duplicate_offset.dx == 0 && duplicate_offset.dy == 0)
            duplicate_offset = {DEFAULT_DUPLICATE_STEP, DEFAULT_DUPLICATE_STEP};
        for (PointF& c : s.corners)
            c = {shifted(c.x, duplicate_offset.dx), shifted(c.y, duplicate_offset.dy)};
    }
    if (s.kind == OBJ_CURVE || s.kind == OBJ_POLYGON) {
        std::vector<PointF>& pts = s.kind == OBJ_CURVE ? s.curve.points : s.polygon.points;
        // A resize-copy needs scaled points, which no offset can give, so it takes the outline's,
        // already converted to label units by commit_drag().
        if (copy_drag() == 2 && !outline_list.empty())
            pts = outline_list.front().points;
        else
            shift_points(pts, duplicate_offset);
    }
    copy.name = next_object_name(s.kind);
    const std::string& alias = s.alias;
    // s and alias refer into copy, so the layer entry must be made before copy is moved away
    // below.
    insert_layer_entry(!alias.empty() && alias != copy.name ? copy.name + "(" + alias + ")" : copy.name);
    g_objects.push_back(std::move(copy));
    const int32_t index = g_objects.size();
    selected_index() = index;
    // Remeasuring waits until the object is stored, because the services find it by index.
    if (copy_drag() == 2) {
        ShapeRecord& c = g_objects[index].shape;
        switch (c.kind) {
        case OBJ_TEXT: services().refresh_text_object(index); break;
        case OBJ_BARCODE: place_linear_symbol(c.barcode, linear_display_text(c.barcode), c.corners[0], c.corners[1]); break;
        case OBJ_2D_BARCODE: {
            float x1 = c.corners[0].x, y1 = c.corners[0].y, x2 = c.corners[1].x, y2 = c.corners[1].y;
            scale_2d_barcode_to_size(index, x1, y1, x2, y2);
            break;
        }
        default: break;
        }
    }
    draw_all_objects();
    return 1;
}

int DesignerCanvas::duplicate_selection()
{
    std::vector<int32_t>& sel = selection();
    // Removing stale and repeated entries first makes the room check count the real number of
    // copies.
    normalise_selection();
    if (!room_for_objects(static_cast<int32_t>(sel.size())))
        return 0;
    // Highest index first, so that an insertion does not shift the members still to be copied.
    std::sort(sel.begin(), sel.end(), std::greater<>());
    if (duplicate_offset.dx == 0 && duplicate_offset.dy == 0)
        duplicate_offset = {DEFAULT_DUPLICATE_STEP, DEFAULT_DUPLICATE_STEP};
    const DuplicateOffset o = duplicate_offset;
    for (int32_t s : sel) {
        LabelObject copy = deep_copy(g_objects[s]);
        ShapeRecord& shape = copy.shape;
        for (PointF& c : shape.corners)
            c = {shifted(c.x, o.dx), shifted(c.y, o.dy)};
        if (shape.kind == OBJ_CURVE)
            shift_points(shape.curve.points, o);
        else if (shape.kind == OBJ_POLYGON)
            shift_points(shape.polygon.points, o);
        // Each copy goes directly after its source and carries the source's name until
        // renumber_object_names() runs.
        g_objects.insert(s + 1, std::move(copy));
    }
    std::sort(sel.begin(), sel.end());
    // Selects the copies in place of the sources. Members 2 and 4 become 3 and 6, because the copy
    // of 2 has pushed object 4 to 5.
    for (std::size_t k = 0; k < sel.size(); ++k)
        sel[k] += static_cast<int32_t>(k) + 1;
    layer_list().set_current(-1);
    draw_all_objects();
    renumber_object_names();
    return 1;
}

} // namespace kv::designer
