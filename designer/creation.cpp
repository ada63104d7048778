// Creating an object of the current tool from the finished drag.

#include "designer/designer_canvas.h"
#include "platform/text/numbers.h"

#include "designer/designer_state.h"
#include "designer/layer_list.h"
#include "designer/point_lists.h"

#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "platform/text/chars.h"
#include "print/engine/resolution.h"
#include "render/env.h"
#include "render/picture.h"
#include "render/style.h"

#include "render/context.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kv::designer {

namespace {

// Truncation toward zero as the renderers do it.
using render::trunc_i;

// Prefers the canvas set in the services. Otherwise one 8 by 8 image canvas is made on first use
// and kept; its size does not matter, because it is only measured on. Callers share it and must
// set their own font before measuring.
gdi::Canvas& variant_canvas()
{
    if (services().variant_text_canvas != nullptr)
        return *services().variant_text_canvas;
    static std::unique_ptr<gdi::ImageCanvas> own;
    if (!own) {
        own = std::make_unique<gdi::ImageCanvas>(8, 8);
        own->set_mm100_mapping();
    }
    return *own;
}

// Measures one size below the given font, on a copy, so the caller's font stays as it is. The
// canvas keeps the smaller font afterwards.
gdi::Size measure_b(const FontProps& font)
{
    gdi::Canvas& c = variant_canvas();
    FontProps smaller = font;
    smaller.size = font.size - 1;
    c.set_font(render::canvas_font(smaller, render::UnitScale{}));
    return c.text_extent("b");
}

} // namespace

// Adds up the absolute values of a comma-separated row: "3,-2,x,4" gives 9, because "x" is no
// number and is skipped. An empty row gives 0, which callers must not divide by.
int row_modules(const std::string& row)
{
    long long total = 0;
    std::size_t i = 0;
    while (i <= row.size()) {
        // Without a further comma, find returns npos and the minimum makes the item end with the
        // row; i then passes the size and the loop stops.
        const std::size_t j = std::min(row.find(',', i), row.size());
        const std::string item = row.substr(i, j - i);
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, 10);
        // The whole item has to be a number: "12a" stops at the 'a' and counts nothing.
        if (!item.empty() && end != nullptr && *end == '\0')
            total += std::labs(v);
        i = j + 1;
    }
    // Summed in long long and capped at 2^30, so that the result fits an int however long the row
    // is.
    return static_cast<int>(std::min<long long>(total, 1 << 30));
}

// Width of a single "b"; create_text multiplies it by the number of text columns.
int32_t measure_variant_text_width(const FontProps& font) { return measure_b(font).cx; }
int32_t measure_variant_text_height(const FontProps& font) { return measure_b(font).cy; }

// Steps count from 1: step 3 gives 1918 for BC_EAN8 and 2334 for the other types. A step outside 1
// to 14 gives 0, which place_linear_symbol replaces with its default height.
int nominal_bar_height(int step, int type)
{
    static const int ean8[] = {1705, 1811, 1918, 2131, 2344, 2557, 2770, 2983, 3197, 3410, 3623, 3836, 4049, 4262};
    static const int other[] = {2074, 2204, 2334, 2593, 2852, 3112, 3371, 3630, 3890, 4149, 4408, 4667, 4927, 5186};
    if (step < 1 || step > 14)
        return 0;
    return type == BC_EAN8 ? ean8[step - 1] : other[step - 1];
}

// Lengths are in hundredths of a millimetre and a mil is 2.54 of them, so 2540 over 100 modules
// gives 10 mils. The result is a whole number of mils, at least the floor and at most 1e6.
float module_width_for_length(double length, double modules, bool pixel_driver)
{
    const double w = std::round(length / modules / 2.54);
    // One floor for every length keeps the width growing with the drag.
    const double floor_mils = pixel_driver ? 1.0 : MIN_DRAGGED_MODULE_MILS;
    // Zero modules give infinity or NaN, and clamp would let NaN through, so this check has to
    // come first.
    if (!std::isfinite(w))
        return static_cast<float>(floor_mils);
    return static_cast<float>(std::clamp(w, floor_mils, 1e6));
}

// Fits a linear barcode to its box. The drag's length picks the module width, and the far corner
// is then set from the width the symbol really has. Both t and c2 are changed. A c2.x of about
// zero means that no size was given; t then keeps its module width.
void place_linear_symbol(LinearBarcodeProps& t, const std::string& text, PointF c1, PointF& c2)
{
    const bool size_given = std::fabs(c2.x) > kTiny;
    const bool along_x = t.rotation == 0 || t.rotation == 180;
    if (size_given) {
        const double length = along_x ? double(c2.x) - c1.x : double(c2.y) - c1.y;
        // The symbol's width in narrow modules, from its width at a known module width.
        constexpr float probe = 10.0f;
        // The symbol is measured at 10 mils, where a module is 25.4 long: a width of 2540 means
        // 100 modules.
        const double modules = services().linear_symbol_width(t, text, probe) / (probe * 2.54);
        // A symbol without width, such as one that could not be measured, keeps its module width
        // and avoids a division by zero.
        if (modules > kTiny)
            t.options.module_width = snap_module_to_printer_dots(
                module_width_for_length(length, modules, g_print_settings.pixel_driver));
    }
    // Measured again because rounding and snapping to printer dots mean the symbol seldom fills
    // the dragged length exactly.
    const float w = services().linear_symbol_width(t, text, t.options.module_width);
    // A missing height alone also comes here, after the module width was fitted to the drag.
    if (std::fabs(c2.x) <= kTiny || std::fabs(c2.y) <= kTiny) {
        const bool ean = t.type >= BC_EAN8 && t.type <= BC_UPCE;
        // For the EAN and UPC types the magnification, cut to a whole number, is the step into the
        // height table; an unknown step falls through to 1607, as other types do.
        int h = ean ? nominal_bar_height(trunc_i(t.options.ean.magnification), t.type) : 0;
        if (h == 0)
            h = 1607;
        if (along_x)
            c2 = {static_cast<float>(double(c1.x) + w), static_cast<float>(double(c1.y) + h)};
        else
            c2 = {static_cast<float>(double(c1.x) + h), static_cast<float>(double(c1.y) + w)};
    } else if (along_x) {
        // Only the end along the bars' sequence moves; the dragged height stays. The rotated case
        // below keeps c2.x in the same way.
        c2.x = static_cast<float>(double(c1.x) + w);
    } else {
        c2.y = static_cast<float>(double(c1.y) + w);
    }
}

// The field's value replaces the typed data only in field mode, with display mode 2, and when a
// current value is found. Head and tail text go around either one: "A", "12" and "Z" give "A12Z".
std::string linear_display_text(const LinearBarcodeProps& t)
{
    std::string text = t.data;
    std::string value;
    if (t.content_mode == CONTENT_FIELD && render::g_view.field_display_mode == 2 &&
        render::current_field_value(t.binding.source_name, t.binding.field_position, value))
        text = value;
    return t.extra_on ? t.head_text + text + t.tail_text : text;
}

// Derives the module size from the box side along which the rows run: x at rotation 0 or 180, y
// otherwise. A length of 762 with 30 modules gives 10 mils. On false, module_size is untouched and
// the panel is not told.
bool parse_2d_module_size(float& module_size, int rotation, const std::vector<std::string>& rows, float x1,
                          float y1, float x2, float y2, int type)
{
    const double length =
        (rotation == 0 || rotation == 180) ? std::fabs(double(x2) - x1) : std::fabs(double(y2) - y1);
    // Width of the hexagonal symbol in modules: 30 plus 29 quarter modules, the same sum
    // symbol_2d_far_corner uses. Hexagonal types therefore need no rows here.
    double modules = 37.25;
    if (!symbology_2d(type).hexagonal) {
        if (rows.empty() || rows[0].empty())
            return false;
        modules = row_modules(rows[0]);
    }
    // A row without modules would give an infinite module size.
    if (!(modules > 0) || !std::isfinite(modules) || !std::isfinite(length))
        return false;
    // Kept to three decimals before it is snapped to the printer's dots.
    const double m = text::round_as_typed(length / modules / 2.54, 3);
    if (!std::isfinite(m))
        return false;
    module_size = snap_module_to_printer_dots(static_cast<float>(m));
    services().show_2d_module_size(module_size);
    return true;
}

// Computes the corner opposite c1 from module size, rows and rotation. It may also change t: where
// the type has a standard module size, that one replaces the size fitted to the drag, so callers
// must read t.module_size afterwards.
PointF symbol_2d_far_corner(Barcode2DProps& t, PointF c1)
{
    if (const float standard = standard_module_size(t, g_print_settings.pixel_driver); standard > 0) {
        t.module_size = standard;
        services().show_2d_module_size(t.module_size);
    }
    // From mils to hundredths of a millimetre, the unit of the corners.
    const float m = static_cast<float>(double(t.module_size) * 2.54);
    // The first row alone sets the width, so the rows are taken to be equally wide.
    const int first_row = t.rows.empty() ? 0 : row_modules(t.rows[0]);
    const double n_rows = static_cast<double>(t.rows.size());
    double width = 0, height = 0;
    // A type that is not two-dimensional has no extent here; callers must not take the returned c1
    // as a size.
    if (!is_2d_barcode_type(t.type))
        return c1;
    if (symbology_2d(t.type).hexagonal) {
        const double e = double(m) / std::sqrt(3.0) * 2.0;
        width = 30.0 * m + 29.0 * (double(m) / 4.0);
        height = 33.0 * e - 32.0 * (double(m) / 12.0);
    } else {
        // With 10 mils m is 25.4, so a first row of 20 modules is 508 wide. The height multiplies
        // the number of rows by the height of a row in modules.
        width = double(m) * first_row;
        height = double(row_height_modules(t)) * m * n_rows;
    }
    if (t.rotation == 0 || t.rotation == 180)
        return {static_cast<float>(c1.x + width), static_cast<float>(c1.y + height)};
    // Turned by a quarter, width and height change places.
    return {static_cast<float>(c1.x + height), static_cast<float>(c1.y + width)};
}

// Refits an existing 2D barcode to a new box. The first corner stays, while x2 and y2 come back as
// the symbol's true far corner, since the rounded module size rarely fills the box. An index
// without an object, or a size that cannot be derived, changes nothing.
void scale_2d_barcode_to_size(int32_t index, float& x1, float& y1, float& x2, float& y2)
{
    LabelObject* o = g_objects.find(index);
    if (o == nullptr)
        return;
    Barcode2DProps& t = o->shape.barcode_2d;
    if (!parse_2d_module_size(t.module_size, t.rotation, t.rows, x1, y1, x2, y2, t.type))
        return;
    const PointF c2 = symbol_2d_far_corner(t, {x1, y1});
    // For other types symbol_2d_far_corner returns the first corner, which would shrink the box to
    // a point, so the given corner is kept.
    if (is_2d_barcode_type(t.type)) {
        x2 = c2.x;
        y2 = c2.y;
    }
    o->shape.corners = {PointF{x1, y1}, PointF{x2, y2}};
}

// Removes the paragraph made last if nothing was entered in it, and returns whether it did. The
// object must still be the last one, with the same kind, name and fixed content.
bool DesignerCanvas::discard_empty_new_paragraph()
{
    const int32_t i = fresh_paragraph_;
    // Forgotten before the checks, so a paragraph gets one chance to be discarded, whatever the
    // result.
    fresh_paragraph_ = 0;
    if (i == 0 || i != g_objects.size())
        return false;
    const LabelObject& o = g_objects[i];
    const ParagraphProps& p = o.shape.paragraph;
    // An empty paragraph may hold no lines at all or a single empty one.
    const bool empty = p.text.empty() && (p.lines.empty() || (p.lines.size() == 1 && p.lines[0].empty()));
    if (o.shape.kind != OBJ_PARAGRAPH || o.name != fresh_paragraph_name_ || !empty ||
        p.content_mode != CONTENT_FIXED)
        return false;
    // Text typed in the open editor counts as content even though the record is still empty.
    if (services().inplace_editor_visible() && !services().inplace_editor_text().empty())
        return false;
    g_objects.erase(i);
    // The erased object was the last, so its index would now point past the end.
    if (selected_index() == i)
        selected_index() = 0;
    services().hide_inplace_editor();
    return true;
}

// Turns the finished drag into an object or a guide line. The order matters: room is checked
// first, an empty fresh paragraph is dropped, corners are set, the tool's part fills the shape,
// and only then is the object appended and drawn. With place_at the box runs from the origin to
// that point instead of following the drag.
void DesignerCanvas::create_object_from_drag(int keys, std::optional<PointF> place_at)
{
    // One copy serves the whole call, including the steps after select_pointer_tool.
    const int tool = g_current_tool;
    // Nothing added: the preview goes, and the release records no undo step.
    if (tool == TOOL_GUIDE_LINE && !room_for_guide_line()) {
        draw_all_objects();
        skip_undo() = 1;
        return;
    }
    // Guide lines are kept in a list of their own, so the bound on objects does not apply to them.
    if (tool != TOOL_GUIDE_LINE && !room_for_objects(1)) {
        draw_all_objects();
        skip_undo() = 1;
        return;
    }
    LabelObject object;
    ShapeRecord shape;

    // The last preview becomes part of the clean picture later previews restore from.
    {
        gdi::Canvas* back = render::g_view.back_buffer;
        gdi::Canvas* clean = render::g_view.work_canvas2;
        auto* from = dynamic_cast<gdi::ImageCanvas*>(back);
        auto* to = dynamic_cast<gdi::ImageCanvas*>(clean);
        // Copies only between two different image canvases; other kinds of canvas have no image to
        // hand over.
        if (from != nullptr && to != nullptr && from != to)
            to->set_image(from->image());
    }

    // Name. Only the paragraph this canvas just made, still empty, gives way to the new
    // object; its name passes on only to another paragraph.
    std::string name;
    const std::string fresh_name = fresh_paragraph_name_;
    const bool discarded = discard_empty_new_paragraph();
    // A paragraph drawn right after an empty one takes over its name and its existing layer entry,
    // so nothing is inserted.
    if (discarded && tool == OBJ_PARAGRAPH) {
        name = fresh_name;
    } else {
        // The entry is removed only if the top of the list still carries the paragraph's name,
        // which protects another object's entry.
        if (discarded && layer_list().count() > 0 && layer_list().text(0) == fresh_name)
            layer_list().remove(0);
        if (tool != TOOL_GUIDE_LINE) {
            name = next_object_name(tool);
            insert_layer_entry(name);
        }
    }
    object.name = name;

    // Corners.
    if (!place_at) {
        normalise_drag_rect();
        shape.corners = {PointF{drag_rect.x1, drag_rect.y1}, PointF{drag_rect.x2, drag_rect.y2}};
    } else {
        const PointF c2 = device_to_canvas(*place_at);
        shape.corners = {PointF{}, c2};
        // The tool parts below read drag_rect as well as the corners, so both must describe the
        // same box.
        drag_rect = {0.0f, 0.0f, c2.x, c2.y};
    }

    switch (tool) {
    case OBJ_LINE:
        shape.kind = OBJ_LINE;
        shape.line = g_default_line_style;
        break;
    case TOOL_GUIDE_LINE: {
        GuideLine g = g_dragged_guide;
        // A nonzero orientation takes its position from x, zero takes it from y; the end of the
        // drag counts.
        g.position = g.orientation != 0 ? drag_rect.x2 : drag_rect.y2;
        g_dragged_guide = g;
        g_guide_lines.push_back(g);
        current_guide() = g_guide_lines.size();
        break;
    }
    case OBJ_CURVE:
        shape.kind = OBJ_CURVE;
        // The points are converted in place and then smoothed, which also writes both corners. The
        // record is copied last, so that it holds the finished points.
        points_screen_to_label(g_curve_points.points);
        smooth_point_list(g_curve_points.points, g_curve_points.roughness, &shape.corners[0], &shape.corners[1]);
        shape.curve = g_curve_points;
        break;
    case OBJ_ELLIPSE:
        shape.kind = OBJ_ELLIPSE;
        shape.ellipse = g_default_ellipse_style;
        break;
    case OBJ_RECTANGLE:
        shape.kind = OBJ_RECTANGLE;
        shape.rectangle = g_default_rect_style;
        break;
    case OBJ_FILLED_RECT:
        shape.kind = OBJ_FILLED_RECT;
        shape.filled_rect = g_default_gradient_style;
        break;
    case OBJ_DIAMOND:
        shape.kind = OBJ_DIAMOND;
        shape.diamond = g_default_diamond_style;
        break;
    case OBJ_POLYGON:
        shape.kind = OBJ_POLYGON;
        shape.polygon = g_polygon_points;
        break;
    case OBJ_TABLE:
        shape.kind = OBJ_TABLE;
        shape.table = g_default_table_style;
        break;
    case OBJ_PARAGRAPH: create_paragraph(shape); break;
    case OBJ_TEXT: create_text(shape); break;
    case OBJ_PICTURE: create_picture(shape); break;
    case OBJ_2D_BARCODE: create_2d_barcode(shape); break;
    case OBJ_BARCODE: create_linear_barcode(shape); break;
    case OBJ_DATA_SOURCE:
        erase_rect_outlines();
        shape.kind = OBJ_DATA_SOURCE;
        shape.data_source = g_editing_source;
        break;
    default: break;
    }
    // Copied only now, because the tool parts may have moved the corners too.
    object.shape = shape;

    if (tool != TOOL_GUIDE_LINE) {
        g_objects.push_back(object);
        // Indexes count from 1, so the size after appending is the new object's index; the calls
        // below rely on this.
        selected_index() = g_objects.size();
        // The new object is current, no longer a guide line drawn before it.
        current_guide() = 0;
        if (tool == OBJ_PARAGRAPH) {
            // Index and name together let discard_empty_new_paragraph recognise this paragraph on
            // the next creation.
            fresh_paragraph_ = g_objects.size();
            fresh_paragraph_name_ = name;
        }
    }

    switch (tool) {
    case OBJ_TEXT:
        // A dragged box sets the size of the characters. A click has no size of its own: the
        // text keeps the template's points, as if that size had been picked, where fitting
        // it into the click box would read that box's cell height as a larger size.
        if (text_by_click_)
            services().measure_text_from_font(g_objects.size());
        else
            services().refresh_text_object(g_objects.size());
        text_by_click_ = false;
        [[fallthrough]];
    case OBJ_FILLED_RECT:
    case OBJ_PICTURE:
    case OBJ_PARAGRAPH:
    case OBJ_BARCODE:
    case OBJ_2D_BARCODE:
    case OBJ_DATA_SOURCE:
    case OBJ_POLYGON: draw_all_objects(); break;
    case TOOL_GUIDE_LINE: break;
    default:
        // These tools need no full redraw; marking the new object is enough.
        if (tool >= 1 && tool <= 14)
            draw_selection_marks(g_objects.size());
        break;
    }

    // With this option on, drawing goes back to the pointer after one object, unless only Ctrl is
    // held, which keeps the tool for the next one.
    if (g_edit_after_draw == 1 && keys != KEYS_CTRL_ONLY) {
        services().capture_mouse(false);
        services().select_pointer_tool();
        if (tool == OBJ_PARAGRAPH && services().inplace_editor_visible())
            services().focus_inplace_editor();
    }
    // The new object is the current one: its page shows it.
    if (tool >= 1 && tool <= 14) {
        services().load_properties_to_panel(tool);
        services().show_selection_position();
    }
}

// A click leaves a box without size, so one is made up before the editor is placed over it.
void DesignerCanvas::create_paragraph(ShapeRecord& shape)
{
    erase_rect_outlines();
    shape.kind = OBJ_PARAGRAPH;
    shape.paragraph = g_default_paragraph_style;
    if (drag_rect.x1 == drag_rect.x2 && drag_rect.y1 == drag_rect.y2) {
        int h = 0;
        if (gdi::Canvas* back = render::g_view.back_buffer)
            h = back->text_extent("b").cy;
        // Ten letter heights wide, and one letter plus 16 times the zoom high: a height of 400 at
        // zoom 1 gives 4000 by 416. Without a back buffer h stays 0.
        shape.corners[1] = {static_cast<float>(double(drag_rect.x1) + 10.0 * h),
                            static_cast<float>(double(drag_rect.y1) + h + 16.0 * g_zoom)};
        drag_rect.x2 = shape.corners[1].x;
        drag_rect.y2 = shape.corners[1].y;
        services().show_live_size(g_current_tool);
    }
    services().place_inplace_editor(shape.corners[0].x, shape.corners[0].y, shape.corners[1].x, shape.corners[1].y);
    services().reset_inplace_editor();
}

// A click gives a box of text columns times the width of "b": 150 wide with four columns makes
// 600. The flag set here tells create_object_from_drag whether to measure from the font or fit the
// font to the box.
void DesignerCanvas::create_text(ShapeRecord& shape)
{
    erase_rect_outlines();
    shape.kind = OBJ_TEXT;
    shape.text = g_default_text_style;
    text_by_click_ = drag_rect.x1 == drag_rect.x2 && drag_rect.y1 == drag_rect.y2;
    if (text_by_click_) {
        const int w = measure_variant_text_width(g_default_text_style.font);
        const std::size_t n = text::column_width(g_default_text_style.text);
        shape.corners[1].x = static_cast<float>(double(drag_rect.x1) + double(w) * double(n));
        shape.corners[1].y =
            static_cast<float>(double(drag_rect.y1) + measure_variant_text_height(g_default_text_style.font));
        drag_rect.x2 = shape.corners[1].x;
        drag_rect.y2 = shape.corners[1].y;
        services().show_live_size(g_current_tool);
    }
}

// Works on the default style itself, so an image loaded from a container stays there for the next
// picture as well.
void DesignerCanvas::create_picture(ShapeRecord& shape)
{
    erase_rect_outlines();
    PictureProps& t = g_default_picture_style;
    const std::string& file = g_picture_dialog_file;
    const bool container = render::is_kvm_path(file);
    int w = 0, h = 0;
    if (container) {
        const Bytes bytes = render::read_kvm_picture(file);
        t.image = render::image_from_bytes(render::as_view(bytes), w, h);
    }
    // Only a click with an embedded picture takes the size of the image in pixels. A container was
    // decoded above and already gave w and h, so just other files are read here.
    if (drag_rect.x1 == drag_rect.x2 && drag_rect.y1 == drag_rect.y2 && t.source == PIC_EMBEDDED) {
        if (!container) {
            Bytes bytes;
            if (render::read_file_bounded(file, bytes)) {
                const QImage img = render::decode_picture(render::as_view(bytes));
                w = img.isNull() ? 0 : img.width();
                h = img.isNull() ? 0 : img.height();
            }
        }
        shape.corners[1] = {static_cast<float>(double(drag_rect.x1) + gdi::pixels_to_label_x(w)),
                            static_cast<float>(double(drag_rect.y1) + gdi::pixels_to_label_y(h))};
    }
    shape.kind = OBJ_PICTURE;
    shape.picture = t;
}

// The default style is passed by reference, so a module width fitted to a drag also becomes the
// width of the next barcode made by a click.
void DesignerCanvas::create_linear_barcode(ShapeRecord& shape)
{
    erase_rect_outlines();
    LinearBarcodeProps& t = g_default_barcode_style;
    if (drag_rect.x1 == drag_rect.x2 && drag_rect.y1 == drag_rect.y2) {
        if (render::g_view.main_canvas != nullptr)
            render::apply_canvas_style(*render::g_view.main_canvas, render::CanvasStyle{});
        // A zero corner is how place_linear_symbol learns that no size was dragged.
        shape.corners[1] = PointF{};
    }
    const std::string text = t.extra_on ? t.head_text + t.data + t.tail_text : t.data;
    place_linear_symbol(t, text, shape.corners[0], shape.corners[1]);
    shape.kind = OBJ_BARCODE;
    shape.barcode = t;
}

// Encoding comes first, since both the module size and the far corner depend on the rows.
void DesignerCanvas::create_2d_barcode(ShapeRecord& shape)
{
    erase_rect_outlines();
    Barcode2DProps& t = g_default_2d_barcode_style;
    if (is_2d_barcode_type(t.type)) {
        std::vector<std::string> rows;
        // Encoded into a separate list, so that a failure keeps the rows of the last success.
        if (services().encode_2d(t, rows))
            t.rows = rows;
        // Keeps at least one row in the record. parse_2d_module_size refuses an empty row, so the
        // module size then stays as it was.
        if (t.rows.empty())
            t.rows = {std::string()};
        // Both sides must have a length; otherwise the style's module size is used.
        if (drag_rect.x1 != drag_rect.x2 && drag_rect.y1 != drag_rect.y2)
            parse_2d_module_size(t.module_size, t.rotation, t.rows, drag_rect.x1, drag_rect.y1, drag_rect.x2,
                                 drag_rect.y2, t.type);
        shape.corners[1] = symbol_2d_far_corner(t, shape.corners[0]);
        // The cache matches the record, so the redraw after creation does not encode again.
        t.cached_data = t.data;
        // Taken after symbol_2d_far_corner, which may have put the standard size in place of the
        // fitted one.
        t.cached_module_size = t.module_size;
        symbology_2d(t.type).keep_cached(t);
    }
    shape.kind = OBJ_2D_BARCODE;
    shape.barcode_2d = t;
}

} // namespace kv::designer
