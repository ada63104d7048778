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
class ImageCanvas;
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

// Whole label units by which a duplicate is placed; (0, 0) is unset.
struct DuplicateOffset {
    int32_t dx = 0, dy = 0;
    bool operator==(const DuplicateOffset&) const = default;
};

// The miss answer of every geometric hit test; results below HIT_LIMIT are hits.
constexpr int HIT_MISS = 65535;
constexpr int HIT_LIMIT = 100;
// The smallest side a resize outline keeps, canvas units.
constexpr float MIN_DRAG_EXTENT = 63.0f;
// The step of a duplicate while no offset is remembered, label units.
constexpr int32_t DEFAULT_DUPLICATE_STEP = 313;

class DesignerCanvas {
public:
    RectF drag_rect;          // canvas units while dragging; label units after normalising
    RectF last_preview_rect;  // canvas units
    // The outlines the last preview left on the main canvas (canvas units); a move or
    // resize commits the last of them.
    std::vector<OutlineRecord> outline_list;
    // Per moved object: the press point minus its corners (or points), canvas units.
    std::vector<OutlineRecord> drag_anchors;
    DuplicateOffset duplicate_offset;
    PointF drag_start;  // device pixels of the press that began the move
    float line_height = 0;  // canvas units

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
    // The last entry, the label page: what the list shows with no object current.
    void select_label_page_in_layer_combo();
    // After a label is opened: the current object's entry, else the label page's, so the
    // list agrees with the property page shown.
    void select_shown_in_layer_combo();
    // The user picked the entry at position: an object's entry makes it the one current
    // object, marked and shown on its page; the label-page entry changes nothing.
    void choose_layer_entry(int position);
    void sync_panel_with_current();
    // False, after the bound's message, when the label has no room for it.
    bool add_data_source_object(const DataSourceProps& source);
    // The paragraph just created, when it stayed without text, leaves the label again.
    bool discard_empty_new_paragraph();

    void draw_all_objects();
    void draw_selection_marks(int32_t index);

    // ---- selection
    // Nothing selected, and the label redrawn without marks.
    void clear_selection();
    void reset_duplicate_offset() { duplicate_offset = {}; }
    int select_kind(int category);
    int select_all();
    int invert_selection();
    // Removes the paragraph just created when its text stayed empty, with its layer entry.
    void discard_empty_text_object();

    // ---- hit testing (label units; results below HIT_LIMIT hit, HIT_MISS misses)
    static int hit_ellipse(int x, int y, PointF a, PointF b);
    static int hit_rectangle(int x, int y, PointF a, PointF b);
    static int hit_diamond(int x, int y, PointF a, PointF b);
    static int hit_polygon(int x, int y, const PolygonProps& polygon);
    static int distance_to_segment(int x, int y, PointF a, PointF b);
    static int hit_polyline(int x, int y, const std::vector<PointF>& points, int roughness, bool roughness_given = true);
    // The kind's own test of one object.
    static int hit_object(int x, int y, const ShapeRecord& shape);
    // Mouse pixels.
    int guide_line_under_cursor(int x, int y) const;
    int handle_under_cursor(int x, int y);
    int hit_test_right_press(int x, int y, int32_t index) const;
    int hit_test_left_press(int x, int y, int keys);

    // ---- rubber band (mouse pixels)
    // The press that starts a band: its anchor, in label units.
    void begin_rubber_band(PointF press);
    void draw_rubber_band(PointF press, PointF current);
    // After the main canvas was drawn again (a zoom, a scroll): the band shown again
    // where its label points now are.
    void redraw_rubber_band();
    // The band taken off the canvas and forgotten.
    void end_rubber_band();
    int select_in_rubber_band();

    // ---- move and resize (mouse pixels)
    void begin_drag(int x, int y);
    // The selected barcode alone at 100 % on `canvas` (resized to it plus a 2-pixel
    // margin, white), as BMP file bytes; empty for no barcode or a hidden one.
    std::string render_selected_barcode_image(gdi::ImageCanvas& canvas) const;
    static void scale_ratios(float a, float b, float c, float d, float e, float f, float& rx, float& ry);
    void preview_resize(int handle, int x, int y, int keys);
    void preview_move(int x, int y, int keys);
    void commit_drag();
    void commit_drag_forward() { commit_drag(); }
    // A multi-selection move with a current object beside it moves them all: the current
    // object joins the selection first.
    void fold_current_into_selection();

    // ---- typed size: the texts of the width and height boxes, mm
    int resize_to_typed_size(const std::string& width_box, const std::string& height_box);

    // ---- duplicates
    // Without a rectangle the copy is placed by duplicate_offset; with one, on it.
    int duplicate_current(std::optional<std::array<int32_t, 4>> rect = std::nullopt);
    int duplicate_selection();

    // ---- arrangement: 1 when the label changed (and was redrawn), 0 when refused
    int delete_selection();
    int lock_selection();
    int lock_selection_with_password();
    int unlock_selection();
    int set_selection_not_printable(int flag);
    int hide_selection();
    int show_selection();
    int raise_one_layer();
    int lower_one_layer();
    int bring_to_top();
    int send_to_bottom();
    int align_left();
    int align_right();
    int align_top();
    int align_bottom();
    int align_vertical_centres();
    int align_horizontal_centres();
    int centre_vertically_on_page();
    int centre_horizontally_on_page();
    void space_left_edges_evenly();
    int distribute_horizontally();
    int distribute_vertically();
    int same_width();
    int same_height();
    int same_size();
    // Arrow key codes 37 to 40; modifier 2 for the fivefold step. A moved guide line
    // answers 0 like a refusal: its caller records it.
    int nudge(int key, int modifier);
    void apply_palette_colour(int32_t index, int32_t first, bool first_given, int32_t second, bool second_given);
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

    void draw_outline(gdi::Canvas& c, const OutlineRecord& o);
    void redraw_outlines(const std::vector<OutlineRecord>& fresh);
    void take_outline_as_drag_rect(OutlineRecord& o, int32_t index);
    void remeasure_after_resize(int32_t index);

    // Index of the paragraph this canvas created last while it has no text yet; 0 none.
    int32_t fresh_paragraph_ = 0;
    // The text object being created was placed with a click, not dragged out.
    bool text_by_click_ = false;
    std::string fresh_paragraph_name_;
};

extern DesignerCanvas g_canvas;

// Kind labels of object names ("＼直线" ... "◎二维条码"), untranslated; "" outside 1..14.
const char* kind_label(int kind);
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

// Places a linear symbol from corner 1: with a given far corner the module width is fitted
// to the length along the reading direction first. Writes the module width into `t`.
void place_linear_symbol(LinearBarcodeProps& t, const std::string& text, PointF c1, PointF& c2);
// The text the designer draws for a linear barcode: its data or the bound field's value,
// with the additional characters.
std::string linear_display_text(const LinearBarcodeProps& t);

// Sum of the absolute run lengths of a run-length row: its width in modules.
int row_modules(const std::string& row);
// Module size (mils) that fits the extent along the symbol's rows; false, and nothing
// changed, when the first row gives no finite module count.
bool parse_2d_module_size(float& module_size, int rotation, const std::vector<std::string>& rows, float x1,
                          float y1, float x2, float y2, int type);
// The symbol's far corner from corner 1 and its module size (MaxiCode's fixed size applied).
PointF symbol_2d_far_corner(Barcode2DProps& t, PointF c1);
// Fits a 2-D barcode object to the rectangle; corner 2 comes back measured.
void scale_2d_barcode_to_size(int32_t index, float& x1, float& y1, float& x2, float& y2);

// Before a data-source object leaves the label: the print quantity stops taking its
// copies from that source's field and prints one copy.
void release_quantity_binding(const LabelObject& removed);

// The selection marks of one object on the main canvas.
void paint_selection_marks(int32_t index);

// Reading a typed number: full-width forms as half-width, leading blanks skipped, the
// longest leading number; 0 without one.
double read_typed_number(const std::string& text);

} // namespace kv::designer
