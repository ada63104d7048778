// The commands that act on placed objects: delete, the lock, hide and print flags,
// z-order, alignment, centring, distribution, equal sizes, nudging and palette colours.

#include "designer/designer_canvas.h"

#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/point_lists.h"

#include "document/globals.h"
#include "document/label_document.h"
#include "document/password.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kv::designer {

namespace {

// Truncates toward zero, not down: 12.7 gives 12 and -12.7 gives -12.
int32_t whole(double v) { return static_cast<int32_t>(std::trunc(v)); }
// Coordinates are worked out in double and narrowed here to the float that the corners store.
float f32(double v) { return static_cast<float>(v); }

// While the in-place editor is visible, any paragraph counts as being edited, not just the one it
// was opened on.
bool editing(const LabelObject& o)
{
    return o.shape.kind == OBJ_PARAGRAPH && services().inplace_editor_visible();
}

// Null when nothing is selected, index 0 meaning no object; the commands test it before use.
LabelObject* current_object() { return g_objects.find(selected_index()); }

// Both corners moved to (x1, y1, x2, y2); polygons and curves carry their points along.
void place(int32_t index, float x1, float y1, float x2, float y2)
{
    ShapeRecord& s = g_objects[index].shape;
    if (s.kind == OBJ_POLYGON)
        g_canvas.move_polygon_points(index, x1, y1, x2, y2);
    else if (s.kind == OBJ_CURVE)
        g_canvas.move_curve_points(index, x1, y1, x2, y2);
    else
        s.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

void shift(int32_t index, double dx, double dy)
{
    // A reference into the array, but the four new coordinates are computed before place changes
    // the shape.
    const ShapeRecord& s = g_objects[index].shape;
    place(index, f32(s.corners[0].x + dx), f32(s.corners[0].y + dy), f32(s.corners[1].x + dx),
          f32(s.corners[1].y + dy));
}

// Move is for boxes that keep their size; Resize is for boxes whose width or height may differ
// from the old one.
enum class Fit { Move, Resize };

// Gives every target the corners `corners_of` computes from its shape, then redraws once.
// Polygons and curves carry their points: moved along, or scaled into the new box.
template <typename CornersOf>
int rearrange(const std::vector<int32_t>& targets, Fit fit, CornersOf corners_of)
{
    for (int32_t i : targets) {
        // The box is returned by value before the shape is touched, so corners_of reads the old
        // corners of this target. Anything it needs from another object must be taken before the
        // loop.
        const RectF r = corners_of(std::as_const(g_objects[i].shape));
        const int kind = g_objects[i].shape.kind;
        if (fit == Fit::Move)
            place(i, r.x1, r.y1, r.x2, r.y2);
        else if (kind == OBJ_POLYGON)
            g_canvas.fit_polygon_to_rect(i, r.x1, r.y1, r.x2, r.y2);
        else if (kind == OBJ_CURVE)
            g_canvas.fit_curve_to_rect(i, r.x1, r.y1, r.x2, r.y2);
        else
            g_objects[i].shape.corners = {PointF{r.x1, r.y1}, PointF{r.x2, r.y2}};
    }
    g_canvas.draw_all_objects();
    return 1;
}

// Every selected object but the reference, the last one.
std::vector<int32_t> all_but_reference()
{
    // With selection {3, 7, 4} the result is {3, 7} and object 4 is the reference. The result is a
    // copy, and an empty selection gives an empty list.
    const std::vector<int32_t>& sel = selection();
    return {sel.begin(), sel.end() - (sel.empty() ? 0 : 1)};
}

// The selection keeps naming the same objects after object `removed` left the array.
void forget_index(int32_t removed)
{
    // For selection {2, 5, 7} and removed 5, the entry 5 is dropped and 7 becomes 6, giving {2,
    // 6}. Call it once for each erase, as the shift is by one place.
    std::vector<int32_t>& sel = selection();
    std::erase(sel, removed);
    for (int32_t& i : sel)
        if (i > removed)
            --i;
}

// With the pointer tool chosen the property tab is reset too; with another tool the canvas goes
// back to draw mode so that the tool stays in use.
void after_delete_tool_state()
{
    if (services().pointer_tool_chosen()) {
        services().set_cursor(1);
        services().set_property_tab(1);
    } else {
        services().set_cursor(15);
        g_canvas_mode = CANVAS_MODE_DRAW;
    }
}

void select_label_page_entry()
{
    // The list is refilled first, since the delete has changed the objects it is filled from; only
    // then is the page entry chosen.
    g_canvas.fill_layer_combo();
    g_canvas.select_label_page_in_layer_combo();
}

bool all_usable(const std::vector<int32_t>& sel)
{
    for (int32_t i : sel)
        if (!usable(g_objects[i]))
            return false;
    return true;
}

// Normalises before counting, so `at_least` is tested against the cleaned list. One unusable
// object refuses the whole command. Callers that pass 2 or 3 rely on this for the reference object
// and for dividing by n - 1.
bool selection_ready(std::size_t at_least)
{
    normalise_selection();
    return services().label_open() && selection().size() >= at_least && all_usable(selection());
}

// The edges of an object: its corners as they lie, whatever order they were drawn in.
float left_of(const ShapeRecord& s) { return std::min(s.corners[0].x, s.corners[1].x); }
float right_of(const ShapeRecord& s) { return std::max(s.corners[0].x, s.corners[1].x); }
float top_of(const ShapeRecord& s) { return std::min(s.corners[0].y, s.corners[1].y); }
float bottom_of(const ShapeRecord& s) { return std::max(s.corners[0].y, s.corners[1].y); }

// A password the user typed twice; nullopt when cancelled or when the two differ.
std::optional<std::string> ask_new_lock_password()
{
    // The first entry may be empty: repeated empty, it is returned as an empty string, which is a
    // valid answer and differs from the nullopt of a cancel.
    const std::optional<std::string> first = services().ask_password(text::ui_text("请输入锁定密码："));
    if (!first)
        return std::nullopt;
    const std::optional<std::string> again = services().ask_password(text::ui_text("请再次输入锁定密码："));
    if (!again)
        return std::nullopt;
    if (*again != *first) {
        services().show_error_message(text::ui_text("两次输入的密码不一致！"));
        return std::nullopt;
    }
    return first;
}

// What a lock password becomes in the label: a hash, or nothing for an empty entry.
std::optional<std::string> stored_lock_password(const std::string& typed)
{
    // With an empty stored password the object can still be locked, but unlock_selection then asks
    // for nothing.
    if (typed.empty())
        return std::string();
    return make_password_hash(typed);
}

} // namespace

// ---------------------------------------------------------------- delete

void release_quantity_binding(const LabelObject& removed)
{
    // Must run before the object is erased, as it reads its kind and name. When the data source
    // that the print quantity names goes away, the quantity falls back to one copy not taken from
    // a field. An empty source_name matches no source, not even one without a name.
    PrintQuantity& q = g_print_settings.quantity;
    if (removed.shape.kind == OBJ_DATA_SOURCE && !q.source_name.empty() && removed.name == q.source_name) {
        q.from_field = 0;
        q.copies = 1;
    }
}

// Tries a current guide line first, then the current object, then the selection, and deletes from
// the first of these that is there. Returns 1 when objects were deleted; removing a guide line
// returns 0, as does a refusal.
int DesignerCanvas::delete_selection()
{
    normalise_selection();
    if (const int32_t g = current_guide(); g > 0) {
        // An index past the end erases nothing, but is still cleared below.
        if (g <= g_guide_lines.size())
            g_guide_lines.erase(g);
        current_guide() = 0;
        draw_all_objects();
        services().set_cursor(1);
        return 0;
    }
    if (LabelObject* o = current_object()) {
        if (!usable(*o) || editing(*o))
            return 0;
        const int32_t k = selected_index();
        // The order matters: `o` points into the array, so the binding is released before the
        // erase, and the remaining selection entries are renumbered after it.
        release_quantity_binding(*o);
        g_objects.erase(k);
        selected_index() = 0;
        forget_index(k);
        select_label_page_entry();
        after_delete_tool_state();
        services().show_size_strip(true);
    } else if (!selection().empty()) {
        // One locked object stops the whole delete, before the first erase.
        if (std::any_of(selection().begin(), selection().end(), [](int32_t i) { return g_objects[i].is_locked; }))
            return 0;
        std::vector<int32_t> sel = selection();
        // Highest index first, because an erase moves down the objects above it. For {2, 5},
        // erasing 5 leaves 2 in place; erasing 2 first would make the old object 5 number 4.
        std::sort(sel.begin(), sel.end(), std::greater<>());
        for (int32_t i : sel) {
            release_quantity_binding(g_objects[i]);
            g_objects.erase(i);
        }
        selection().clear();
        select_label_page_entry();
        after_delete_tool_state();
    } else {
        // Nothing to delete: nothing changed.
        return 0;
    }
    // Reached after objects were deleted, so the editor does not stay open over a paragraph that
    // is gone.
    if (services().inplace_editor_visible())
        services().hide_inplace_editor();
    return 1;
}

// ---------------------------------------------------------------- flags

namespace {

// Runs a flag command: every target is tested before any changes.
template <typename RefuseCurrent, typename RefuseMember, typename Change>
int flag_command(RefuseCurrent refuse_current, RefuseMember refuse_member, Change change)
{
    normalise_selection();
    LabelObject* c = current_object();
    if (!services().label_open() || (c == nullptr && selection().empty()))
        return 0;
    if (c != nullptr && refuse_current(*c))
        return 0;
    for (int32_t i : selection())
        if (refuse_member(g_objects[i]))
            return 0;
    if (c != nullptr)
        change(*c);
    for (int32_t i : selection())
        change(g_objects[i]);
    g_canvas.draw_all_objects();
    return 1;
}

} // namespace

// Members that are locked already are accepted and keep their lock password, as only is_locked is
// set.
int DesignerCanvas::lock_selection()
{
    return flag_command([](const LabelObject& o) { return editing(o) || o.is_locked; },
                        [](const LabelObject&) { return false; }, [](LabelObject& o) { o.is_locked = true; });
}

// Locks the current object and the selection under separately asked passwords. A selected object
// that already has a password refuses the command, so no password is overwritten through the
// selection; one locked without a password is accepted and gets the new one.
int DesignerCanvas::lock_selection_with_password()
{
    normalise_selection();
    LabelObject* c = current_object();
    if (!services().label_open() || (c == nullptr && selection().empty()))
        return 0;
    if (c != nullptr && (editing(*c) || c->is_locked))
        return 0;
    for (int32_t i : selection())
        if (!g_objects[i].lock_password.empty())
            return 0;
    // Both prompts come before any change, so a cancelled second one changes nothing.
    std::optional<std::string> for_current, for_selection;
    if (c != nullptr) {
        const std::optional<std::string> typed = ask_new_lock_password();
        // The assignment is tested for holding a value, not for being non-empty: an empty password
        // passes, while nullopt stops the command.
        if (!typed || !(for_current = stored_lock_password(*typed)))
            return 0;
    }
    if (!selection().empty()) {
        const std::optional<std::string> typed = ask_new_lock_password();
        if (!typed || !(for_selection = stored_lock_password(*typed)))
            return 0;
    }
    if (c != nullptr) {
        c->is_locked = true;
        c->lock_password = *for_current;
        // Shows the panel as locked; unlock_selection reverses these two calls when the right
        // password is given.
        services().set_property_tab(0);
        services().show_size_strip(false);
    }
    for (int32_t i : selection()) {
        g_objects[i].is_locked = true;
        g_objects[i].lock_password = *for_selection;
    }
    draw_all_objects();
    return 1;
}

// Only the current object can be unlocked with a password. A selection with any password-protected
// member is refused without asking.
int DesignerCanvas::unlock_selection()
{
    normalise_selection();
    LabelObject* c = current_object();
    if (!services().label_open() || (c == nullptr && selection().empty()))
        return 0;
    if (c != nullptr && (editing(*c) || !c->is_locked))
        return 0;
    for (int32_t i : selection())
        if (!g_objects[i].lock_password.empty())
            return 0;
    // Taken once, before the password is cleared, because both the question and the panel changes
    // depend on it.
    const bool with_password = c != nullptr && !c->lock_password.empty();
    if (with_password) {
        const std::optional<std::string> typed = services().ask_password(text::ui_text("请输入解锁密码："));
        if (!typed)
            return 0;
        // The typed password is checked before anything changes, so a wrong one leaves the current
        // object and the selection locked.
        if (!check_password(c->lock_password, *typed)) {
            services().show_error_message(text::ui_text("密码输入错误！"));
            return 0;
        }
    }
    if (c != nullptr) {
        if (with_password) {
            c->lock_password.clear();
            services().show_size_strip(true);
            // Property tabs for objects follow the kind number by one, as tab 0 is the one shown
            // for a password-locked object.
            services().set_property_tab(c->shape.kind + 1);
        }
        c->is_locked = false;
    }
    for (int32_t i : selection())
        g_objects[i].is_locked = false;
    draw_all_objects();
    return 1;
}

// Any non-zero flag means not printable. A current object that already has the wanted value
// refuses the command, while a selected one with that value does not.
int DesignerCanvas::set_selection_not_printable(int flag)
{
    const bool f = flag != 0;
    return flag_command(
        [f](const LabelObject& o) { return o.is_hidden || o.is_locked || editing(o) || o.not_printable == f; },
        [](const LabelObject& o) { return o.is_locked || o.is_hidden; }, [f](LabelObject& o) { o.not_printable = f; });
}

// A selection may mix hidden and visible objects; hidden members simply stay hidden. A locked
// member refuses the command for all.
int DesignerCanvas::hide_selection()
{
    return flag_command([](const LabelObject& o) { return editing(o) || o.is_hidden || o.is_locked; },
                        [](const LabelObject& o) { return o.is_locked; }, [](LabelObject& o) { o.is_hidden = true; });
}

// The reverse of hide_selection: the current object must be hidden now, while selected objects
// that are visible already are accepted.
int DesignerCanvas::show_selection()
{
    return flag_command([](const LabelObject& o) { return editing(o) || !o.is_hidden || o.is_locked; },
                        [](const LabelObject& o) { return o.is_locked; }, [](LabelObject& o) { o.is_hidden = false; });
}

// ---------------------------------------------------------------- z-order

namespace {

// Moves the object at `from` to `to`, the others closing up.
void move_object(int32_t from, int32_t to)
{
    if (from == to)
        return;
    LabelObject o = std::move(g_objects[from]);
    g_objects.erase(from);
    g_objects.insert(to, std::move(o));
}

// The layer list follows the array order, so it is refilled after each reorder. Callers update
// their indices before this call.
int finish_reorder()
{
    g_canvas.draw_all_objects();
    g_canvas.fill_layer_combo();
    return 1;
}

// The single-object guards: the editor test only for the one-layer moves.
LabelObject* movable_current(bool editor_test)
{
    LabelObject* c = current_object();
    if (c == nullptr)
        return nullptr;
    if ((editor_test && editing(*c)) || !usable(*c))
        return nullptr;
    return c;
}

// Tests the lock only, and is false for an empty selection, so callers may use front() and back()
// once it is true.
bool selection_unlocked()
{
    normalise_selection();
    std::vector<int32_t>& sel = selection();
    return !sel.empty() &&
           std::none_of(sel.begin(), sel.end(), [](int32_t i) { return g_objects[i].is_locked; });
}

} // namespace

// Swaps the current object with its upper neighbour, or raises each selected object that still has
// room. Index n is the top layer, so an object there cannot rise. Returns 0 when the order stays
// as it was.
int DesignerCanvas::raise_one_layer()
{
    const int32_t n = g_objects.size();
    if (selected_index() != 0) {
        const int32_t c = selected_index();
        if (movable_current(true) == nullptr || c == n)
            return 0;
        move_object(c, c + 1);
        selected_index() = c + 1;
        return finish_reorder();
    }
    if (!selection_unlocked())
        return 0;
    std::vector<int32_t>& sel = selection();
    // Works from the top down, so a neighbour has moved away before the object below it needs the
    // place. The selection stays in this order, which makes its last entry, the alignment
    // reference, the lowest selected object.
    std::sort(sel.begin(), sel.end(), std::greater<>());
    const int32_t count = static_cast<int32_t>(sel.size());
    // True when the selection fills the top layers without a gap: with n = 5 and {5, 4}, 4 + 2 - 1
    // is 5, and nothing can rise.
    if (sel.back() + count - 1 == n)
        return 0;
    std::vector<int32_t> moved;
    int32_t run_top = n + 1;  // the unbroken run of selected objects that reaches the top
    for (int32_t s : sel) {
        // Objects packed against the top stay, otherwise they would change places among
        // themselves. With n = 5 and {5, 3}, object 5 stays and sets run_top to 5; 3 is not 4, so
        // it moves up and the selection becomes {5, 4}.
        if (s == run_top - 1) {
            run_top = s;
            moved.push_back(s);
            continue;
        }
        move_object(s, s + 1);
        moved.push_back(s + 1);
    }
    std::sort(moved.begin(), moved.end(), std::greater<>());
    sel = moved;
    return finish_reorder();
}

// The mirror of raise_one_layer: layer 1 is the floor, and the selection is walked from its lowest
// object upward.
int DesignerCanvas::lower_one_layer()
{
    if (selected_index() != 0) {
        const int32_t c = selected_index();
        if (movable_current(true) == nullptr || c == 1)
            return 0;
        move_object(c, c - 1);
        selected_index() = c - 1;
        return finish_reorder();
    }
    if (!selection_unlocked())
        return 0;
    std::vector<int32_t>& sel = selection();
    std::sort(sel.begin(), sel.end(), std::greater<>());
    const int32_t count = static_cast<int32_t>(sel.size());
    // Sorted highest first, a top entry equal to the count means the selection fills layers 1 to
    // count, as {2, 1} does, and nothing can sink.
    if (sel.front() == count)
        return 0;
    std::vector<int32_t> moved;
    int32_t run_bottom = 0;  // the unbroken run of selected objects that reaches layer 1
    for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
        const int32_t s = *it;
        // With {4, 1}, object 1 extends the run and stays; 4 is not 2, so it moves to 3 and the
        // selection becomes {3, 1}.
        if (s == run_bottom + 1) {
            run_bottom = s;
            moved.push_back(s);
            continue;
        }
        move_object(s, s - 1);
        moved.push_back(s - 1);
    }
    std::sort(moved.begin(), moved.end(), std::greater<>());
    sel = moved;
    return finish_reorder();
}

// Takes the selection in the order of its entries, not in layer order: the first entry ends on
// top.
int DesignerCanvas::bring_to_top()
{
    const int32_t n = g_objects.size();
    if (selected_index() != 0) {
        const int32_t c = selected_index();
        if (movable_current(false) == nullptr || c == n)
            return 0;
        move_object(c, n);
        selected_index() = n;
        return finish_reorder();
    }
    if (!selection_unlocked())
        return 0;
    std::vector<int32_t>& sel = selection();
    // Entry i's object ends at N - i + 1: take the objects out, then put them back.
    std::vector<LabelObject> taken;
    // Copies are taken while the indices are still right; the erases below then run from the
    // highest index down, so that none shifts an index still to come.
    for (int32_t i : sel)
        taken.push_back(g_objects[i]);
    std::vector<int32_t> desc = sel;
    std::sort(desc.begin(), desc.end(), std::greater<>());
    for (int32_t i : desc)
        g_objects.erase(i);
    // Pushed back to front so that entry 1 comes last. With n = 5 and selection {2, 4}, old object
    // 4 lands at 4 and old object 2 at 5, and the selection becomes {5, 4}.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it)
        g_objects.push_back(std::move(*it));
    for (std::size_t i = 0; i < sel.size(); ++i)
        sel[i] = n - static_cast<int32_t>(i);
    return finish_reorder();
}

// As in bring_to_top, the first entry ends highest within the moved group, but the group now takes
// layers 1 to count.
int DesignerCanvas::send_to_bottom()
{
    if (selected_index() != 0) {
        const int32_t c = selected_index();
        if (movable_current(false) == nullptr || c == 1)
            return 0;
        move_object(c, 1);
        selected_index() = 1;
        return finish_reorder();
    }
    if (!selection_unlocked())
        return 0;
    std::vector<int32_t>& sel = selection();
    const int32_t count = static_cast<int32_t>(sel.size());
    std::vector<LabelObject> taken;
    for (int32_t i : sel)
        taken.push_back(g_objects[i]);
    std::vector<int32_t> desc = sel;
    std::sort(desc.begin(), desc.end(), std::greater<>());
    for (int32_t i : desc)
        g_objects.erase(i);
    // Entry n's object ends at index 1, entry 1's at index n.
    for (int32_t k = 1; k <= count; ++k)
        g_objects.insert(k, std::move(taken[static_cast<std::size_t>(count - k)]));
    // Each entry goes on naming its own object: selection {2, 4} becomes {2, 1}, with old object 4
    // at the bottom.
    for (int32_t j = 1; j <= count; ++j)
        sel[static_cast<std::size_t>(j - 1)] = count - j + 1;
    return finish_reorder();
}

// ---------------------------------------------------------------- alignment

namespace {

// Moves every target so that `edge(target)` lands on `value`, along x or y.
template <typename Edge>
int align_edges(float value, Edge edge, bool along_x)
{
    return rearrange(all_but_reference(), Fit::Move, [&](const ShapeRecord& s) {
        const double d = double(value) - edge(s);
        const double dx = along_x ? d : 0.0, dy = along_x ? 0.0 : d;
        return RectF{f32(s.corners[0].x + dx), f32(s.corners[0].y + dy), f32(s.corners[1].x + dx),
                     f32(s.corners[1].y + dy)};
    });
}

// The selection must not be empty; the alignment commands call this after selection_ready(2).
const ShapeRecord& reference() { return g_objects[selection().back()].shape; }

} // namespace

int DesignerCanvas::align_left()
{
    if (!selection_ready(2))
        return 0;
    return align_edges(left_of(reference()), left_of, true);
}

int DesignerCanvas::align_right()
{
    if (!selection_ready(2))
        return 0;
    return align_edges(right_of(reference()), right_of, true);
}

int DesignerCanvas::align_top()
{
    if (!selection_ready(2))
        return 0;
    return align_edges(top_of(reference()), top_of, false);
}

int DesignerCanvas::align_bottom()
{
    if (!selection_ready(2))
        return 0;
    return align_edges(bottom_of(reference()), bottom_of, false);
}

// Lines the centres up on one vertical line through the reference's centre, so objects move along
// x.
int DesignerCanvas::align_vertical_centres()
{
    if (!selection_ready(2))
        return 0;
    const ShapeRecord& r = reference();
    // Summed in double before halving, so adding two large float coordinates loses no precision
    // before the final narrowing.
    const auto centre = [](const ShapeRecord& s) { return f32((double(s.corners[0].x) + s.corners[1].x) / 2); };
    return align_edges(centre(r), centre, true);
}

// Lines the centres up on one horizontal line, so objects move along y.
int DesignerCanvas::align_horizontal_centres()
{
    if (!selection_ready(2))
        return 0;
    const ShapeRecord& r = reference();
    const auto centre = [](const ShapeRecord& s) { return f32((double(s.corners[0].y) + s.corners[1].y) / 2); };
    return align_edges(centre(r), centre, false);
}

// ---------------------------------------------------------------- centring on the page

namespace {

// Centres each target on the page by itself, not the group as a whole. The current object is a
// target alongside the selection.
int centre_on_page(bool along_x)
{
    normalise_selection();
    const int32_t c = selected_index();
    if (c == 0 && selection().empty())
        return 0;
    // Every target is tested before the first one moves.
    if (!all_usable(selection()))
        return 0;
    if (const LabelObject* o = g_objects.find(c); o != nullptr && !usable(*o))
        return 0;
    // Brings the page size to the units of the corners, which are a hundred times finer.
    const double extent = (along_x ? g_page_setup.width : g_page_setup.height) * 100.0;
    std::vector<int32_t> targets = selection();
    // Added only if the selection does not name it already, so it is not placed twice.
    if (g_objects.valid_index(c) && std::find(targets.begin(), targets.end(), c) == targets.end())
        targets.push_back(c);
    return rearrange(targets, Fit::Move, [&](const ShapeRecord& s) {
        if (along_x) {
            // Negative for an object drawn right to left, and the result is still centred: extent
            // 100 and w = -20 give nx1 = 60 and a second corner at 40.
            const float w = f32(double(s.corners[1].x) - s.corners[0].x);
            const float nx1 = f32((extent - w) / 2);
            return RectF{nx1, s.corners[0].y, f32(double(nx1) + w), s.corners[1].y};
        }
        const float h = f32(double(s.corners[1].y) - s.corners[0].y);
        const float ny1 = f32((extent - h) / 2);
        return RectF{s.corners[0].x, ny1, s.corners[1].x, f32(double(ny1) + h)};
    });
}

} // namespace

int DesignerCanvas::centre_vertically_on_page() { return centre_on_page(true); }
int DesignerCanvas::centre_horizontally_on_page() { return centre_on_page(false); }

// ---------------------------------------------------------------- spacing and distribution

namespace {

// The exchange sort of the selection by its keys.
void exchange_sort(std::vector<int32_t>& keys)
{
    std::vector<int32_t>& sel = selection();
    const std::size_t n = sel.size();
    // Written as k + 1 < n because n is unsigned; n - 1 would wrap for an empty selection.
    for (std::size_t k = 0; k + 1 < n; ++k)
        for (std::size_t l = k + 1; l < n; ++l)
            if (keys[l] < keys[k]) {
                std::swap(keys[k], keys[l]);
                std::swap(sel[k], sel[l]);
            }
}

} // namespace

// Makes the gaps between neighbours equal while the outermost objects stay. For x spans 0 to 10,
// 30 to 40 and 90 to 100, the widths total 30, the gap is (100 - 0 - 30) / 2 = 35, and the middle
// one moves to 45 to 55. If the widths exceed the span, the gap is negative and neighbours overlap
// evenly.
int DesignerCanvas::distribute_horizontally()
{
    if (!selection_ready(3))
        return 0;
    std::vector<int32_t>& sel = selection();
    std::vector<int32_t> keys;
    // Start values beyond the expected coordinates, so the first object replaces both.
    float min_left = 1e8f, max_right = -1e8f;
    int32_t total = 0;
    for (int32_t i : sel) {
        const ShapeRecord& s = g_objects[i].shape;
        keys.push_back(whole(s.corners[0].x));
        if (min_left > s.corners[0].x)
            min_left = s.corners[0].x;
        if (s.corners[1].x >= max_right)
            max_right = s.corners[1].x;
        // The total is truncated after each object: two widths of 10.6 give 10, then 20.
        total = whole(double(total) + s.corners[1].x - s.corners[0].x);
    }
    exchange_sort(keys);
    const std::size_t n = sel.size();
    const float gap = f32((double(max_right) - min_left - total) / double(n - 1));
    for (std::size_t p = 1; p + 1 < n; ++p) {
        // Read after the previous object has been placed, so each new position builds on the one
        // before.
        const float right = g_objects[sel[p - 1]].shape.corners[1].x;
        const ShapeRecord& s = g_objects[sel[p]].shape;
        const float new_left = f32(double(right) + gap);
        const float d = f32(double(s.corners[0].x) - new_left);
        place(sel[p], new_left, s.corners[0].y, f32(double(s.corners[1].x) - d), s.corners[1].y);
    }
    draw_all_objects();
    return 1;
}

// Does for y what distribute_horizontally does for x, but in whole units. For y spans 0 to 10, 20
// to 30 and 91 to 101, the gap is (101 - 0 - 30) / 2 = 35.5, and the middle top becomes 45, cut
// from 45.5.
int DesignerCanvas::distribute_vertically()
{
    if (!selection_ready(3))
        return 0;
    std::vector<int32_t>& sel = selection();
    std::vector<int32_t> keys;
    int32_t top_min = 99999999, bottom_max = -99999999, total = 0;
    for (int32_t i : sel) {
        const ShapeRecord& s = g_objects[i].shape;
        keys.push_back(whole(s.corners[0].y));
        if (double(top_min) - s.corners[0].y > kTiny)
            top_min = whole(s.corners[0].y);
        if (!(double(bottom_max) - s.corners[1].y > kTiny))
            bottom_max = whole(s.corners[1].y);
        total = whole(double(total) + s.corners[1].y - s.corners[0].y);
    }
    exchange_sort(keys);
    const std::size_t n = sel.size();
    // The subtraction is in integers, but the division is in double, so a half unit stays in the
    // gap until new_top is cut.
    const float gap = f32(double(bottom_max - top_min - total) / double(n - 1));
    for (std::size_t p = 1; p + 1 < n; ++p) {
        const float bottom = g_objects[sel[p - 1]].shape.corners[1].y;
        const ShapeRecord& s = g_objects[sel[p]].shape;
        const int32_t new_top = whole(double(bottom) + gap);
        const int32_t d = whole(double(s.corners[0].y) - new_top);
        place(sel[p], s.corners[0].x, float(new_top), s.corners[1].x, f32(double(s.corners[1].y) - d));
    }
    draw_all_objects();
    return 1;
}

// Spaces the left corners evenly between the first and the last, without regard to widths, so wide
// objects may overlap. Unlike the distribute commands it accepts two objects and returns nothing.
void DesignerCanvas::space_left_edges_evenly()
{
    if (!selection_ready(2))
        return;
    std::vector<int32_t>& sel = selection();
    std::vector<int32_t> keys;
    for (int32_t i : sel)
        keys.push_back(whole(g_objects[i].shape.corners[0].x));
    exchange_sort(keys);
    const std::size_t n = sel.size();
    const int32_t first = keys.front(), last = keys.back();
    const float step = f32(double(last - first) / double(n - 1));
    for (std::size_t p = 0; p < n; ++p) {
        const ShapeRecord& s = g_objects[sel[p]].shape;
        // Counted from the first key each time, not from the previous object, so truncation does
        // not build up: keys 10, 12 and 41 give a step of 15.5 and lefts 10, 25 and 41.
        const int32_t new_left = whole(double(first) + double(step * static_cast<float>(p)));
        const int32_t d = whole(double(s.corners[0].x) - new_left);
        place(sel[p], float(new_left), s.corners[0].y, f32(double(s.corners[1].x) - d), s.corners[1].y);
    }
    draw_all_objects();
}

// ---------------------------------------------------------------- equal sizes

namespace {

int same_extent(bool width, bool height)
{
    if (!selection_ready(2))
        return 0;
    const std::vector<int32_t>& sel = selection();
    // The reference is tested as well. A 2D barcode refuses each of the three commands, a barcode
    // only those that set the width; one such object stops the change for all.
    for (int32_t i : sel) {
        const int kind = g_objects[i].shape.kind;
        if (kind == OBJ_2D_BARCODE || (width && kind == OBJ_BARCODE))
            return 0;
    }
    const ShapeRecord& r = g_objects[sel.back()].shape;
    // Copied out before any target is resized. The sign follows the reference's corner order, so
    // one drawn right to left gives a negative width.
    const float rw = f32(double(r.corners[1].x) - r.corners[0].x);
    const float rh = f32(double(r.corners[1].y) - r.corners[0].y);
    // The first corner stays put and the second moves to give the new extent. Resize makes
    // polygons and curves scale their points into the box rather than slide along.
    return rearrange(all_but_reference(), Fit::Resize, [&](const ShapeRecord& s) {
        const float x1 = s.corners[0].x, y1 = s.corners[0].y;
        return RectF{x1, y1, width ? f32(double(x1) + rw) : s.corners[1].x,
                     height ? f32(double(y1) + rh) : s.corners[1].y};
    });
}

} // namespace

int DesignerCanvas::same_width() { return same_extent(true, false); }
int DesignerCanvas::same_height() { return same_extent(false, true); }
int DesignerCanvas::same_size() { return same_extent(true, true); }

// ---------------------------------------------------------------- nudge

int DesignerCanvas::nudge(int key, int modifier)
{
    // Keys 37 and 39 move left and right along x, 38 and 40 up and down along y, with y growing
    // downward.
    if (key < 37 || key > 40 || !services().label_open())
        return 0;
    // The product is truncated, not the base step: a g_nudge_step of 2.5 gives 2 alone and 12 with
    // Shift.
    const double step = modifier == KEYS_SHIFT_ONLY ? std::trunc(double(g_nudge_step) * 5.0)
                                                     : std::trunc(double(g_nudge_step));
    const double dx = key == 37 ? -step : key == 39 ? step : 0.0;
    const double dy = key == 38 ? -step : key == 40 ? step : 0.0;
    // A current guide line takes the key before any object does, and an index that names no guide
    // ends the command instead of falling through to the objects.
    if (const int32_t g = current_guide(); g != 0) {
        if (!g_guide_lines.valid_index(g))
            return 0;
        GuideLine& line = g_guide_lines[g];
        // A guide moves across its own direction only; a key along the other axis gives 0 and
        // leaves it alone. Guide moves return 0, as in delete_selection.
        const double along = line.orientation == 1 ? dx : dy;
        if (along == 0)
            return 0;
        line.position = f32(line.position + along);
        draw_all_objects();
        services().show_selection_position();
        return 0;
    }
    normalise_selection();
    if (selected_index() == 0) {
        if (selection().empty())
            return 0;
        // All members are tested before the first one moves, so a locked one leaves the group
        // together.
        for (int32_t i : selection())
            if (g_objects[i].is_locked)
                return 0;
        for (int32_t i : selection())
            shift(i, dx, dy);
        draw_all_objects();
        return 1;
    }
    const LabelObject* c = current_object();
    if (c == nullptr || editing(*c) || !usable(*c))
        return 0;
    shift(selected_index(), dx, dy);
    draw_all_objects();
    return 1;
}

// ---------------------------------------------------------------- palette colours

void DesignerCanvas::apply_palette_colour(int32_t index, int32_t first, bool first_given, int32_t second,
                                          bool second_given)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    // A lock without a password does not stop a colour change; a lock with one does.
    if (o->is_locked && !o->lock_password.empty())
        return;
    // Edits go to a copy that replaces the shape in one step at the end.
    ShapeRecord s = o->shape;
    if (first_given) {
        const bool text_or_bars =
            s.kind == OBJ_PARAGRAPH || s.kind == OBJ_BARCODE || s.kind == OBJ_TEXT || s.kind == OBJ_2D_BARCODE;
        // Text and bars cannot be without a colour. This return drops the whole call, so a second
        // colour given with it is not applied either.
        if (text_or_bars && first == COLOUR_NONE)
            return;
        switch (s.kind) {
        case OBJ_ELLIPSE: s.ellipse.fill_colour = first; break;
        case OBJ_RECTANGLE: s.rectangle.fill_colour = first; break;
        case OBJ_FILLED_RECT:
            s.filled_rect.colours[0] = first;
            // Without a gradient the two colours are kept equal. If both are given, the second
            // one, set later, ends up in both places.
            if (s.filled_rect.mode == GRADIENT_NONE)
                s.filled_rect.colours[1] = first;
            break;
        case OBJ_DIAMOND: s.diamond.fill_colour = first; break;
        case OBJ_PARAGRAPH: s.paragraph.text_colour = first; break;
        case OBJ_BARCODE: s.barcode.fore_colour = first; break;
        case OBJ_TEXT: s.text.text_colour = first; break;
        case OBJ_POLYGON: s.polygon.fill_colour = first; break;
        case OBJ_2D_BARCODE: s.barcode_2d.fore_colour = first; break;
        default: break;
        }
    }
    if (second_given) {
        switch (s.kind) {
        case OBJ_LINE: s.line.colour = second; break;
        case OBJ_ELLIPSE: s.ellipse.border_colour = second; break;
        case OBJ_RECTANGLE: s.rectangle.border_colour = second; break;
        case OBJ_FILLED_RECT:
            s.filled_rect.colours[1] = second;
            if (s.filled_rect.mode == GRADIENT_NONE)
                s.filled_rect.colours[0] = second;
            break;
        case OBJ_DIAMOND: s.diamond.border_colour = second; break;
        case OBJ_PARAGRAPH: s.paragraph.back_colour = second; break;
        case OBJ_PICTURE: s.picture.transparent_colour = second; break;
        case OBJ_BARCODE: s.barcode.back_colour = second; break;
        case OBJ_TEXT: s.text.back_colour = second; break;
        case OBJ_CURVE: s.curve.colour = second; break;
        case OBJ_POLYGON: s.polygon.border_colour = second; break;
        case OBJ_2D_BARCODE: s.barcode_2d.back_colour = second; break;
        default: break;
        }
    }
    o->shape = std::move(s);
    // Comes after the shape is stored, so the panel and the drawing show the new colours and the
    // undo snapshot holds them.
    services().load_properties_to_panel(o->shape.kind);
    draw_all_objects();
    push_undo_snapshot();
}

} // namespace kv::designer
