#pragma once
// One label of a run on a page: the label's shape as the clip of its objects with
// its colour or pattern, every printable object of the label (the page header's
// own left out), then the first guide the run asks for (outline, inner cut lines,
// cut points or outer cut marks) clipped to the paper. Printing, the preview and
// the page images draw through this one routine on their own surfaces.

#include "render/context.h"
#include "render/geometry.h"

#include <QImage>

#include <optional>

namespace kv::render {

// How draw_label_shape takes a rectangle: filled by the brush alone, or outlined
// by the pen over the brush as the other shapes always are.
enum class LabelShapeDraw { fill, outline };

// A label shape (PageSetup.shape, as drawn_label_shape takes it: an unknown code is a
// rectangle; the rounded rectangle with corner) over r with the canvas's pen and brush.
// Every drawing of a label's shape (pages, preview, page view, layout, the shape
// pictures of the windows) is this.
void draw_label_shape(gdi::Canvas& canvas, int shape, const gdi::Rect& r, int corner, LabelShapeDraw draw,
                      DiamondRounding rounding = DiamondRounding::exact);

// The region of a label shape over r, as draw_label_shape draws it.
std::optional<gdi::Region> label_shape_region(int shape, const gdi::Rect& r, int corner_w, int corner_h);

// The small picture of a shape beside its choice in a window: outlined in black on white.
QImage label_shape_picture(int shape, int width, int height);

// What an output puts under the label page routine: its canvas, its units, and the
// steps it takes its own way.
class LabelPageSurface {
public:
    virtual ~LabelPageSurface() = default;
    virtual gdi::Canvas& canvas() = 0;
    // The scale the canvas styles take their lengths with.
    virtual UnitScale units() const = 0;
    // A length or position in 0.01 mm as canvas units.
    virtual int to_units(double mm100) const = 0;
    // The label's shape (PageSetup.shape 0..3) over r as the clip of what follows.
    virtual void clip_to_label(int shape, const gdi::Rect& r, int corner);
    // Object `index` of the label, printable and no part of the page header; false
    // stops the label (a source failed, the job ends).
    virtual bool draw_object(int32_t index, const LabelObject& object) = 0;
    // The whole paper as the clip of the guides.
    virtual void clip_to_paper() = 0;
    // The printer outlines a rounded, oval or diamond label in the label's colour;
    // the page images fill it without an outline.
    virtual bool outlines_label_shape() const = 0;
    // The diameter of a cut point in main-canvas pixels.
    virtual int cut_point_pixels() const = 0;
};

// One label at the run's label origin, with the run's guides (outer cut offset in
// canvas units) and its header-file start: 1 drawn to its end, 0 stopped.
int draw_label_page(LabelPageSurface& surface, const BitmapRun& run);

} // namespace kv::render
