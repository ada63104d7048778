/*
 * Works out the text the designer shows for a text object and fits the object's box and font to
 * it. refresh_text_object works on a copy of the shape: it takes the source text by content mode,
 * runs the text steps on it, measures in one of two directions and stores the copy in g_objects at
 * the end. The display mode for bound fields comes from the shared render::g_view.
 */
#include "vardata/text_eval.h"

#include "document/globals.h"
#include "platform/gdi/canvas.h"
#include "render/date_time.h"
#include "render/env.h"
#include "render/text_draw.h"
#include "vardata/measure.h"
#include "vardata/core/special_processing.h"
#include "vardata/core/text_steps.h"

#include <cmath>

namespace kv::vardata {

std::string designer_source_text(const TextProps& t)
{
    switch (t.content_mode) {
    case CONTENT_FIELD:
        if (render::g_view.field_display_mode == 1)
            return t.binding.field_name;
        if (std::string v; render::g_view.field_display_mode == 2 &&
                           render::current_field_value(t.binding.source_name, t.binding.field_position, v))
            return v;
        return t.text;
    case CONTENT_DATE: return render::format_date_text(t.date.style, t.date.day_offset);
    case CONTENT_TIME: return render::format_time_text(t.time.style, t.time.minute_offset);
    default: return t.text;
    }
}

std::string apply_text_steps(std::string value, TextProps& t, int32_t index)
{
    if (t.extra_on)
        value = t.head_text + value + t.tail_text;
    if (t.segment_on)
        value = segment_text(value, t.segment_rule, t.segment_separator);
    return render::apply_special_processing(value, index);
}

void refresh_text_object(int32_t index, bool box_from_font)
{
    const LabelObject* live = g_objects.find(index);
    if (!live || live->shape.kind != OBJ_TEXT)
        return;
    ShapeRecord s = live->shape;
    TextProps& t = s.text;
    const PointF c1 = s.corners[0], c2 = s.corners[1];
    // On a quarter turn the text runs along y. A box 500 wide and 1200 high at 270 degrees
    // therefore gives W = 1200 and H = 500.
    const bool across = t.rotation == 90 || t.rotation == 270;
    int W = static_cast<int>(std::trunc(across ? c2.y - c1.y : c2.x - c1.x));
    int H = static_cast<int>(std::trunc(across ? c2.x - c1.x : c2.y - c1.y));
    const int spacing = gdi::pixels_to_label_x(t.char_spacing);
    const std::string value = apply_text_steps(designer_source_text(t), t, index);
    // Tenths of a degree, so 270 becomes 2700. The branch that sizes the box from the font sets it
    // back to 0 before measuring the width.
    t.font.escapement = static_cast<int32_t>(std::trunc(t.rotation * 10.0));
    if (box_from_font) {
        const LineMeasure m = measure_single_line_text(t.font_size, t.font);
        t.char_width = m.char_width;
        H = m.line_height;
        t.font_detail = m.face_info;
        t.font.escapement = 0;
        W = render::measure_text_width(t.font, value, t.char_width, H, spacing, t.font_detail, t.extra_spacing);
    } else {
        const BlockMeasure m = measure_text_block(value, t.font, W, H, spacing);
        W = m.box_width;
        t.char_width = m.char_width;
        t.extra_spacing = m.extra_spacing;
        t.font_detail = m.face_info;
        t.font_size = static_cast<float>(t.font.size);
    }
    // The first corner is the fixed point. W and H go back to the axes they were read from.
    if (across) {
        s.corners[1].y = c1.y + static_cast<float>(W);
        s.corners[1].x = c1.x + static_cast<float>(H);
    } else {
        s.corners[1].x = c1.x + static_cast<float>(W);
        s.corners[1].y = c1.y + static_cast<float>(H);
    }
    t.char_height = H;
    g_objects.find(index)->shape = s;
}

} // namespace kv::vardata
