#pragma once
// The three label renderers: the designer pass, the template preview and the
// bitmap label renderer of image export.

#include "render/context.h"

#include <QImage>

#include <string>

namespace kv::gdi {
class DibCanvas;
}

namespace kv::render {

// Draws one object through its kind; tables and unknown kinds draw nothing.
void draw_object(RenderContext& ctx, int32_t index, ShapeRecord& work, const Box& box);

// Makes work, the record a drawing may change, the object's own for drawing it: its
// frame and its kind's record. The records of the other kinds keep what an earlier
// object left (no drawing reads them), so a pass over many objects copies what each
// draws, not every kind's record of each.
void take_working_copy(ShapeRecord& work, const ShapeRecord& shape);

// The same for the drawing of the label's own object `index`, while it lasts, but a
// paragraph's lines are lent to work by move, not copied: the label holds them once,
// and no drawing changes or reads them elsewhere. They go back at its end. Another
// object than the label's own is copied.
class WorkingCopy {
public:
    WorkingCopy(ShapeRecord& work, const LabelObject& object, int32_t index);
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

private:
    ShapeRecord& work_;
    ShapeRecord* lender_ = nullptr;
};

// The label page at `origin` (canvas units), lengths times `scale`: the page's
// shape in its colour and background pattern.
void draw_label_background(gdi::Canvas& canvas, const UnitScale& units, double origin_x, double origin_y,
                           double scale);

// The designer pass: the page, every visible object and the guide lines into the
// back buffer; unless keep_screen, then onto the main canvas and the second work
// canvas, and the selection marks or the current guide line on the main canvas.
// A pass that finds the back buffer as the last pass left it, in the same view,
// repaints only the objects that meet the part the changed objects cover (before and
// after the change), clipped to that part; the rest of the buffer is kept. Zoom,
// scroll, a new size, another page or guide lines, or any drawing on the back buffer
// outside the pass bring a full pass.
void draw_all_objects(int keep_screen = 0);
// The next pass onto that back buffer (null: onto any) is a full one, for changes the
// pass cannot see, such as the page view's own colours.
void invalidate_designer_buffer(const gdi::Canvas* back = nullptr);
// What the last designer pass repainted: the device rectangle, empty when nothing;
// full is true for a whole pass.
struct DesignerPassReport {
    bool full = true;
    gdi::Rect damage;
    int objects_drawn = 0;
};
const DesignerPassReport& last_designer_pass();
// The current guide line `index`, highlighted in cyan on the main canvas.
void draw_guide_lines(int32_t index, const PointF& offset);
// (canvas origin + scroll origin) x zoom x 100.
PointF designer_view_offset();

// The label of the global records at its real size on `canvas` (resized to the
// label); returns the picture.
QImage render_label_preview(gdi::ImageCanvas& canvas);

// One label of an image export at the run's label origin; 1 when drawn to the
// end, 0 when a bound field could not be read.
int draw_label_on_bitmap(gdi::ImageCanvas& image_canvas, BitmapRun& run, int bits_per_pixel, int copy_number);

// One barcode object alone as BMP file bytes at `dpi`, drawn by the bitmap
// painter with its stored data: whole-pixel modules (at least one pixel), the
// symbology's quiet zones inside the picture's edges, no designer marks. The
// picture stays on `canvas`. Empty when the object is no barcode or its symbol
// cannot be made.
std::string render_barcode_bitmap(gdi::DibCanvas& canvas, int32_t index, const LabelObject& object, int dpi);

} // namespace kv::render
