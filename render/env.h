#pragma once
// What the renderers read around the label records: the designer's view state,
// services of the variable-data and barcode code, and the picture cache. The
// application, the designer and the print engine fill these in; tests set them directly.

#include "document/globals.h"
#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "platform/text/slots.h"

#include <functional>
#include <string>
#include <vector>

namespace kv {

// The designer's view, one holder each: the main window sets them, the designer and the
// designer pass read them here.
extern float g_zoom;            // 1 = 100 %
extern PointF g_canvas_origin;  // mm: the page's top-left corner in the view, before scrolling

} // namespace kv

namespace kv::render {

// What the designer's view calls in the program; each has a default of its own.
struct DesignerViewSlots {
    std::function<PointF()> scroll_origin;  // mm; unset: 0
    // Draws the label page onto the back buffer at the view offset (canvas units).
    // Unset: the built-in page drawing.
    std::function<void(gdi::Canvas&, PointF view_offset)> draw_page;
    // Unset: no selection marks.
    std::function<void(int32_t index)> draw_selection_marks;
};

// The designer's canvases and view state.
struct DesignerView : DesignerViewSlots {
    gdi::Canvas* main_canvas = nullptr;   // "主画板组件"
    gdi::Canvas* back_buffer = nullptr;   // "临时画板组件1"
    gdi::Canvas* work_canvas2 = nullptr;  // "临时画板组件2"
    int32_t selected_index = 0;
    std::vector<int32_t> selection;
    int32_t current_guide = 0;
    int32_t field_display_mode = 2;  // 0 stored text, 1 field name, 2 current-record value
    int32_t mark_line_style = 3;
    int32_t mark_line_colour = 8388736;
    bool paragraph_editor_visible = false;  // "文字编辑框" shows the current paragraph
    // Line step of the last paragraph drawn, canvas units.
    float paragraph_line_height = 0.0f;
};
extern DesignerView g_view;

// The text steps are the variable-data code's own (vardata/). A test that watches the
// special processing puts its own step here, which runs instead while set; the program
// sets none.
extern std::function<std::string(const std::string& text, int32_t index)> g_special_processing_stand_in;

std::string apply_special_processing(const std::string& text, int32_t index);
// vardata's segmentation with the object's separator left as it is.
std::string segment_text(const std::string& text, const std::string& lengths, const std::string& separator);
// The serial value of label n (record or copy number) and the offset at which its
// restart cycle began.
std::string serial_value_on_label(const SerialSettings& serial, std::int64_t label_number, std::int64_t& cycle_base);
int check_digit_for_type(int type, const std::string& text);

// The current-record value of a bound field, as the designer shows it in field
// display mode 2 (the data layer's current_record_value); false when the source
// holds no current-record values, so the object shows its own content.
bool current_field_value(const std::string& source_name, int32_t position, std::string& value);

// The distinct images of the label's pictures, 1-based; only ever grows. Held with the
// label's records, since undo images refer to it.
using kv::g_picture_cache;
int rebuild_picture_cache();

// The label file's path, for field-bound pictures with relative paths.
const std::string& label_path();

} // namespace kv::render
