/*
 * Connects the renderers to the data, barcode and variable-data code. Most functions forward to
 * one of these and only adapt arguments or results, while the view globals hold state shared with
 * the designer. The picture cache is filled from g_objects by appending, so positions of images
 * already in it stay valid.
 */
#include "render/env.h"

#include "data/fetch.h"
#include "document/globals.h"
#include "render/picture.h"
#include "render/text_chars.h"
#include "barcode/linear/check_digits.h"
#include "vardata/core/serial_counter.h"
#include "vardata/core/special_processing.h"
#include "vardata/core/text_steps.h"

#include <algorithm>

namespace kv {

float g_zoom = 1.0f;
PointF g_canvas_origin;

} // namespace kv

namespace kv::render {

DesignerView g_view;
std::function<std::string(const std::string& text, int32_t index)> g_special_processing_stand_in;

std::string apply_special_processing(const std::string& text, int32_t index)
{
    return g_special_processing_stand_in ? g_special_processing_stand_in(text, index)
                                         : vardata::apply_special_processing(text, index);
}

std::string segment_text(const std::string& text, const std::string& lengths, const std::string& separator)
{
    // Takes whatever the call writes to its separator argument, so the caller's string stays
    // unchanged.
    std::string used = separator;
    return vardata::segment_text(text, lengths, used);
}

std::string serial_value_on_label(const SerialSettings& s, std::int64_t n, std::int64_t& cycle_base)
{
    const std::int64_t offset = vardata::serial_offset(s.step, n);
    cycle_base = vardata::serial_cycle_base(s.step, n, s.threshold_on, s.threshold);
    // BigInt keeps the difference from overflowing 64 bits. With offset 12 and cycle base 10 the
    // counter moves by 2, or by -2 when not counting up.
    const vardata::BigInt o(offset), b(cycle_base);
    return vardata::serial_value_of(s.counter, s.direction == COUNT_UP ? o - b : b - o);
}

int check_digit_for_type(int type, const std::string& text)
{
    // Without kv:: the name would find this function and recurse without end.
    return kv::check_digit_for_type(type, text);
}

bool current_field_value(const std::string& source_name, int32_t position, std::string& value)
{
    const data::FetchResult r = data::current_record_value(source_name, position);
    // On failure value keeps what the caller put there.
    if (r.status == data::FetchStatus::failed)
        return false;
    value = r.text;
    return true;
}

int rebuild_picture_cache()
{
    auto add_unique = [](const Bytes& img) {
        if (std::find(g_picture_cache.begin(), g_picture_cache.end(), img) == g_picture_cache.end())
            g_picture_cache.push_back(img);
    };
    for (const LabelObject& o : g_objects) {
        if (o.shape.kind != OBJ_PICTURE)
            continue;
        const PictureProps& p = o.shape.picture;
        if (p.source == PIC_LINKED)
            add_unique(load_picture_file(p.path));
        else if (p.source == PIC_EMBEDDED)
            add_unique(p.image);
    }
    // Tells whether the cache holds anything, including images from earlier calls, not whether
    // this call added one.
    return g_picture_cache.empty() ? 0 : 1;
}

const std::string& label_path()
{
    return g_label_path;
}

} // namespace kv::render
