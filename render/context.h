#pragma once
// One drawing routine per object kind serves three targets; what differs between
// them is carried here.

#include "data/fetch.h"
#include "document/records.h"
#include "platform/gdi/canvas.h"
#include "platform/text/numbers.h"
#include "render/style.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::render {

enum class Target { designer, preview, bitmap, printer };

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
    // The record's fetched field values, one per object of the label in object order.
    std::vector<data::FetchResult> record_values;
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
    int barcode_error_shown = 0;  // printer: a barcode that cannot be made was reported
    int header_objects_start = 0;  // first object merged from a page-header file, 0 none
    // The page as printed (a turned label-printer page with its sides exchanged), 0.01 mm:
    // the clip of the guides.
    double printed_across = 0, printed_down = 0;
    // Shows an error message (the message box of the export); empty: nothing shown.
    std::function<void(const std::string& text)> show_error;
    // The row cache of the run's 2-D symbols, by object index: a symbol whose
    // text and settings did not change since the last label is not encoded again.
    std::vector<Symbol2DRows> symbols_2d;

    // The record's value for object `index`; no value (empty) beyond the list.
    data::FetchResult record_value(int32_t index) const;
};

// Which printer frame runs: the label itself, the merged header-file objects at a
// header offset, or one object moved so that its first corner lands on the offset.
enum class PrinterFrame { label, header_objects, one_object };

// What the printer target adds: printer units (0.01 mm, or dots at the design
// resolution with the pixel driver), the frame's placement and its data.
struct PrinterParams {
    PrinterFrame frame = PrinterFrame::label;
    // Label units to printer units (the print engine's to_printer_dots).
    std::function<int32_t(float)> to_units;
    // Printer units back to label units (the print engine's printer_round_value).
    std::function<float(float)> to_mm100;
    float ox = 0, oy = 0;       // header offset, printer units
    PointF first_corner;        // one object: its stored first corner
    int header_record_number = 0;
    int32_t header_alignment = 0;  // the page header's alignment (header frames)
    // A field value for the header label number (header frames).
    std::function<data::FetchResult(int32_t index)> fetch_field;
    // The hidden canvas a text printed as a picture is drawn on; null: a private one.
    gdi::ImageCanvas* picture_canvas = nullptr;
    bool header() const { return frame != PrinterFrame::label; }
    int32_t units(double mm100) const;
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
    const PrinterParams* printer = nullptr;  // printer only
    bool skipped = false;          // printer: the object was left out (ends a one-object frame)

    // A label length in canvas units (designer: times the zoom).
    double length(double mm100) const;
    // The object's corners in the target's units.
    Box box_of(const ShapeRecord& shape) const;
    // A label point (points of curves and polygons) in canvas units.
    gdi::Point point(const PointF& p) const;
    bool designer() const { return target == Target::designer; }
    bool preview() const { return target == Target::preview; }
    bool bitmap() const { return target == Target::bitmap; }
    bool on_printer() const { return target == Target::printer; }
    // Bitmap and printer: the targets that draw a print run's data.
    bool run_target() const { return bitmap() || on_printer(); }
    // A printer object left out: skipped on a label, failing a header frame. An object
    // without a value for this record (no_value) is skipped by the header-objects pass too.
    void leave_object(bool no_value = false);
    // A field value of object `index`: the record's, or on a header frame the fetched one.
    data::FetchResult field_value(int32_t index) const;
    // When `index` is the page numbers' mark object, `text` becomes the page's first or
    // last mark. A header frame's objects leave the mark to the label's own.
    void store_mark(int32_t index, const std::string& text);
};

// Truncation toward zero, as every float handed to a canvas.
using text::trunc_i;

} // namespace kv::render
