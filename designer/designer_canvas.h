#pragma once
// The designer canvas: the drag rectangle and its conversions, the drag previews and
// outlines, the point-list operations, creating objects from a drag, object names and
// the layer list. One instance, g_canvas.

#include "document/records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::gdi {
class Canvas;
}

namespace kv::designer {

struct RectF {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const RectF&) const = default;
};

// One frame drawn in invert mode on the main canvas (canvas units).
struct OutlineRecord {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t shape = 0;
    std::vector<PointF> points = {PointF{}};
    int32_t roughness = 0;
};

// Regions restored around the last preview, canvas units.
constexpr float PREVIEW_RESTORE_MARGIN = 344.0f;

class DesignerCanvas {
public:
    RectF drag_rect;          // canvas units while dragging; label units after normalising
    RectF last_preview_rect;  // canvas units
    std::vector<OutlineRecord> outline_list;

    // ---- drag rectangle and conversions
    void normalise_drag_rect(bool keep_units = false, bool line_order = false);
    void store_drag_rect(float x1, float y1, float x2, float y2, bool line_order = false);
    void move_guide_line(int x, int y);
    PointF canvas_to_label(PointF canvas) const;
    PointF label_to_canvas(PointF label) const;
    static PointF device_to_canvas(PointF device);
    PointF device_to_label(PointF device) const;
    std::vector<PointF> points_convert_units(const std::vector<PointF>& device) const;
    void points_screen_to_label(std::vector<PointF>& device) const;
    void points_screen_to_label_raw(std::vector<PointF>& canvas) const;
    void points_label_to_screen(std::vector<PointF>& label) const;
    std::vector<int32_t> points_to_screen_ints(const std::vector<PointF>& label) const;
    static std::vector<int32_t> points_to_ints(const std::vector<PointF>& points);
    void screen_points_to_label(std::vector<PointF>& canvas, int32_t index);
    void bounds_of_points(const std::vector<PointF>& points);
    void bounds_of_drawn_points(const std::vector<PointF>& device);

    // ---- previews (start and end in device pixels)
    void preview_guide_line(PointF end, int keys = 0);
    void preview_guide_line_twin(PointF end, int keys = 0);
    void preview_line(PointF start, PointF end, int keys = 0);
    void preview_curve(PointF start, PointF end, int keys = 0);
    void preview_segment(PointF start, PointF end, int keys = 0);
    void preview_polygon_outline(PointF start, PointF end, int keys = 0);
    void preview_rectangle(PointF start, PointF end, int keys = 0);
    void preview_gradient_rect(PointF start, PointF end, int keys = 0);
    void preview_ellipse(PointF start, PointF end, int keys = 0);
    void preview_diamond(PointF start, PointF end, int keys = 0);
    void preview_picture_frame(PointF start, PointF end, int keys = 0);
    void preview_text_frame(PointF start, PointF end, int keys = 0);
    void preview_barcode_frame(PointF start, PointF end, int keys = 0);
    void preview_data_source_frame(PointF start, PointF end, int keys = 0);
    void preview_frame_b(PointF start, PointF end, int keys = 0);
    void draw_polyline(gdi::Canvas& canvas, const std::vector<PointF>& points, int roughness = 4);
    void erase_line_outlines();
    void erase_rect_outlines();
    void clear_point_lists();

    // ---- point lists
    void smooth_point_list(const std::vector<PointF>& points, int roughness, PointF* first = nullptr,
                           PointF* second = nullptr);
    static bool diamond_points(float x1, float y1, float x2, float y2, std::vector<int32_t>& out);
    void fit_polygon_to_rect(int32_t index, float x1, float y1, float x2, float y2);
    void fit_curve_to_rect(int32_t index, float x1, float y1, float x2, float y2);
    void move_polygon_points(int32_t index, float x1, float y1, float x2, float y2);
    void move_curve_points(int32_t index, float x1, float y1, float x2, float y2);

    // ---- creation
    void create_object_from_drag(int keys = 0, std::optional<PointF> place_at = std::nullopt);

    // ---- names and the layer list
    std::string next_object_name(int kind) const;
    void renumber_object_names();
    void fill_layer_combo();
    void insert_layer_entry(const std::string& name);
    void select_current_in_layer_combo();
    void sync_panel_with_current();
    void add_data_source_object(const DataSourceProps& source);
    // The paragraph just created, when it stayed without text, leaves the label again.
    bool discard_empty_new_paragraph();

    void draw_all_objects();
    void draw_selection_marks(int32_t index);

    // ---- object clipboard: deep copies inside the program, never the desktop's clipboard
    LabelObject clipboard_record;           // the last single-object copy or cut; kind 0: none
    OneBased<LabelObject> clipboard_array;  // the last multi-object copy or cut
    bool cut_selection();
    bool copy_selection();
    // True exactly when paste would put objects into the label (the text editor aside).
    bool can_paste() const;
    bool paste();
    // Empties the clipboard when the setting asks for it (services().clear_clipboard_setting).
    void reset_clipboard();

private:
    void take_drag_points(PointF start, PointF end);
    void region_preview_begin();
    // The common start of the box tools' previews: the drag taken, the clean image shown,
    // Shift squaring the box. Null without a back buffer.
    gdi::Canvas* begin_box_preview(PointF start, PointF end, int keys);
    void region_preview_end(int kind);
    void frame_preview(PointF start, PointF end, int keys, bool clear, std::optional<int> live_kind, bool as_line);
    void present();
    void create_linear_barcode(ShapeRecord& shape);
    void create_2d_barcode(ShapeRecord& shape);
    void create_picture(ShapeRecord& shape);
    void create_text(ShapeRecord& shape);
    void create_paragraph(ShapeRecord& shape);

    // Index of the paragraph this canvas created last while it has no text yet; 0 none.
    int32_t fresh_paragraph_ = 0;
    std::string fresh_paragraph_name_;
};

extern DesignerCanvas g_canvas;

// Kind labels of object names ("＼直线" ... "◎二维条码"), untranslated; "" outside 1..14.
const char* kind_label(int kind);
// An object's entry in the layer list: the name, or "name(alias)".
std::string layer_entry_text(const LabelObject& object);
// The label-page entry, last in the list.
std::string label_page_entry();
// The number that ends a name after its kind label, by the reading rule of typed numbers.
long long name_number(const std::string& rest);

// Shift rules of the previews, canvas units.
void apply_line_rule(RectF& r);
void apply_square_rule(RectF& r);

// Line widths of the measuring used by a text placed with one click: width and height
// of "b" in the font one point smaller, label units.
int32_t measure_variant_text_width(const FontProps& font);
int32_t measure_variant_text_height(const FontProps& font);

// Module width (mils) that makes a symbol of `modules` narrow modules fill `length`
// label units: never below the minimum, never smaller for a shorter length.
float module_width_for_length(double length, double modules, bool pixel_driver);
constexpr float MIN_DRAGGED_MODULE_MILS = 5.0f;

// Nominal EAN/UPC bar height (0.01 mm) of a magnification step; 0 for step 0 or outside.
int nominal_bar_height(int step, int type);

} // namespace kv::designer
