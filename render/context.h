#pragma once
// One drawing routine per object kind serves three targets; what differs between
// them is carried here.

#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "render/style.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::render {

enum class Target { designer, preview, bitmap };

// An object's two corners in the target's units, in stored order.
struct Box {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A 2-D symbol a bitmap run has encoded: the text and settings it was made
// from and its rows (empty: the text could not be encoded).
struct Symbol2DRows {
    Barcode2DProps made_from;
    std::string text;
    bool ok = false;
    std::vector<std::string> rows;
};

// The print-engine state a bitmap label is drawn with.
struct BitmapRun {
    float label_origin_x = 0;  // label units
    float label_origin_y = 0;
    int dpi = 300;
    int bits_per_pixel = 24;
    int record_number = 1;  // 1-based, the same for every copy of a record
    int first_on_page = 1;
    std::string first_mark_text;
    std::string last_mark_text;
    std::vector<std::string> record_texts;  // one per object of the label, in object order
    bool print_border = false;
    bool inner_cut_lines = false;
    bool cut_points = false;
    bool outer_cut_lines = false;
    int32_t cut_line_colour = 0;
    int outer_cut_offset = 0;  // export pixels
    bool vertical_order = false;
    bool mirrored = false;
    int column_count = 1;
    int row_count = 1;
    int row_index = 0;  // already stepped to the next slot by the page driver
    int column_index = 0;
    int picture_error_shown = 0;
    int header_objects_start = 0;  // first object merged from a page-header file, 0 none
    // Shows an error message (the message box of the export); empty: nothing shown.
    std::function<void(const std::string& text)> show_error;
    // The row cache of the run's 2-D symbols, by object index: a symbol whose
    // text and settings did not change since the last label is not encoded again.
    std::vector<Symbol2DRows> symbols_2d;

    // The record's text for object `index`; "" beyond the list.
    std::string record_text(int32_t index) const;
};

struct RenderContext {
    Target target = Target::designer;
    gdi::Canvas* canvas = nullptr;
    UnitScale units;               // the canvas's units
    float zoom = 1.0f;             // designer only
    PointF view_offset;            // designer only, canvas units
    BitmapRun* run = nullptr;      // bitmap only
    int copy_number = 1;           // bitmap only
    bool end_label = false;        // a field could not be read: stop this label

    // A label length in canvas units (designer: times the zoom).
    double length(double mm100) const;
    // A width stored in screen pixels (pen widths, spacing) in canvas units.
    int screen_pixels(int px) const;
    // The object's corners in the target's units.
    Box box_of(const ShapeRecord& shape) const;
    // A label point (points of curves and polygons) in canvas units.
    gdi::Point point(const PointF& p) const;
    bool designer() const { return target == Target::designer; }
    bool preview() const { return target == Target::preview; }
    bool bitmap() const { return target == Target::bitmap; }
};

// Truncation toward zero, as every float handed to a canvas.
int trunc_i(double v);

} // namespace kv::render
