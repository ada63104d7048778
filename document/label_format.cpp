#include "document/label_format.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "document/barcode_types.h"
#include "document/hooks.h"
#include "document/label_limits.h"
#include "platform/text/ui_text.h"

namespace kv {
namespace {

// Smallest sizes of list items in the image, used to cap counts from damaged files.
constexpr int32_t MIN_INT_ITEM = 4;
constexpr int32_t MIN_TEXT_ITEM = 4;
constexpr int32_t MIN_POINT_ITEM = 8;
constexpr int32_t MIN_GUIDE_ITEM = 8;
constexpr int32_t MIN_OBJECT_ENTRY = 48;

bool at(float version, float threshold) { return version_at_least(version, threshold); }

// Which image a step writes or reads: a label file, or an undo image of this run,
// whose pictures go by reference into the run's picture cache and whose reader keeps
// every value as written.
struct Form {
    bool snapshot = false;
    OneBased<Bytes>* write_cache = nullptr;       // the writer appends images it lacks
    const OneBased<Bytes>* read_cache = nullptr;
    // The body's objects go apart (a history's step): only their count is in it.
    bool objects_apart = false;
    // Where an entry's long texts go and come from: the entry holds a mark.
    const PutLongText* put_long_text = nullptr;
    const TakeLongText* take_long_text = nullptr;
};
const Form FILE_FORM{};

// A long text's place in an entry whose long texts go apart: no text has a negative count.
constexpr int32_t SHELVED_TEXT = -1;

int32_t truncate_to_int32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// Byte offsets of the code points of a UTF-8 text, plus its end.
std::vector<size_t> code_point_starts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// ---------------------------------------------------------------- archives

// Each record is transferred by one routine that names its fields once, in file
// order, with the version in which each arrived. The routine runs over a Writer
// or a Reader: the writer always writes the newest layout, so for it every
// version test holds and every legacy branch is dead; the reader applies the
// version rules and the corrections of older files (under `if (ar.before(...))`
// or `if constexpr (Ar::reading)`). The writer never changes a record; the entry
// points hand it their const records through const_cast for that reason.
class Writer {
public:
    static constexpr bool reading = false;

    Writer(ByteWriter& out, const Form& form) : out_(out), form_(form) {}
    const Form& form() const { return form_; }

    static constexpr bool since(float) { return true; }
    static constexpr bool after(float) { return true; }
    static constexpr bool before(float) { return false; }

    void i32(int32_t value) { out_.put_int(value); }
    void f32(float value) { out_.put_float(value); }
    void flag(bool value) { out_.put_bool(value); }
    void u8(std::uint8_t value) { out_.put_byte(value); }
    void text(const std::string& value)
    {
        if (form_.put_long_text != nullptr && value.size() >= LONG_TEXT_BYTES) {
            out_.put_int(SHELVED_TEXT);
            (*form_.put_long_text)(value);
            return;
        }
        out_.put_text(value);
    }
    void bytes(const Bytes& value) { out_.put_bytes(value); }
    // A guard flag: the fields it guards follow when it is set.
    bool guard(bool value)
    {
        out_.put_bool(value);
        return value;
    }
    // A list count; returns the number of items that follow.
    int32_t count(size_t size, int32_t /*min_item_bytes*/)
    {
        const auto n = static_cast<int32_t>(size);
        out_.put_int(n);
        return n;
    }
    // The count of items held apart from the image.
    int32_t count_apart(size_t size) { return count(size, 0); }
    template <class List> void int_list(const List& list)
    {
        count(list.size(), MIN_INT_ITEM);
        for (int32_t v : list)
            out_.put_int(v);
    }
    template <class List> void text_list(const List& list)
    {
        count(list.size(), MIN_TEXT_ITEM);
        for (const auto& t : list)
            text(t);
    }
    template <class List> void point_list(const List& points)
    {
        count(points.size(), MIN_POINT_ITEM);
        for (const auto& p : points) {
            out_.put_float(p.x);
            out_.put_float(p.y);
        }
    }
    template <class List> void byte_list(const List& list)
    {
        count(list.size(), 1);
        for (std::uint8_t b : list)
            out_.put_byte(b);
    }
    // An undo image's picture: the 1-based entry of the run's picture cache that
    // holds it (appended when no entry does), 0 for no picture.
    void picture_reference(const Bytes& image)
    {
        int32_t reference = 0;
        if (form_.write_cache != nullptr && !image.empty()) {
            OneBased<Bytes>& cache = *form_.write_cache;
            for (int32_t i = 1; i <= cache.size() && reference == 0; ++i)
                if (cache[i] == image)
                    reference = i;
            if (reference == 0) {
                cache.push_back(image);
                reference = cache.size();
            }
        }
        out_.put_int(reference);
    }

private:
    ByteWriter& out_;
    const Form& form_;
};

class Reader {
public:
    static constexpr bool reading = true;

    Reader(ByteReader& in, float version, const Form& form) : in_(in), version_(version), form_(form) {}
    const Form& form() const { return form_; }

    bool since(float threshold) const { return at(version_, threshold); }
    // The few fields whose rule demands a greater version.
    bool after(float threshold) const { return version_ > threshold; }
    bool before(float threshold) const { return !at(version_, threshold); }

    void i32(int32_t& value) { value = in_.read_int(); }
    void f32(float& value) { value = in_.read_float(); }
    void flag(bool& value) { value = in_.read_bool(); }
    void u8(std::uint8_t& value) { value = in_.read_byte(); }
    // A field whose value no writer of ours produces: what follows it is misread.
    void mark_damaged() { damaged_ = true; }
    // A count or length past what a label holds, where the file itself is sound so
    // far: refused as such, and what follows is not read as it stands.
    void mark_bound(LabelBound bound, bool sound_so_far)
    {
        if (sound_so_far && bound_ == LabelBound::none)
            bound_ = bound;
        damaged_ = true;
    }
    void mark_bound(LabelBound bound) { mark_bound(bound, !damaged()); }
    LabelBound bound_passed() const { return bound_; }
    // Also when a count or length ran past the end of the image.
    bool damaged() const { return damaged_ || in_.overran(); }
    // A label file's text past what a label text can hold marks the file damaged,
    // before it is converted; undo images hold what this run made.
    void text(std::string& value)
    {
        if (form_.take_long_text != nullptr) {
            const int64_t start = in_.cursor();
            if (in_.read_int() == SHELVED_TEXT) {
                value = (*form_.take_long_text)();
                return;
            }
            in_.set_cursor(start);
        }
        bounded_text(value);
    }
    void bytes(Bytes& value) { in_.read_bytes_into(value); }
    // The flag is set when not 0; the fields it guards follow only when it is 1.
    bool guard(bool& flag)
    {
        const int32_t value = in_.read_int();
        flag = value != 0;
        return value == 1;
    }
    int32_t count(size_t /*size*/, int32_t min_item_bytes) { return in_.read_count(min_item_bytes); }
    // Items held apart take no room in the image: only a negative count is damage.
    int32_t count_apart(size_t /*size*/)
    {
        const int32_t n = in_.read_int();
        if (n < 0)
            mark_damaged();
        return std::max(n, 0);
    }
    template <class List> void int_list(List& list)
    {
        const int32_t n = in_.read_count(MIN_INT_ITEM);
        list.resize(static_cast<size_t>(n));
        for (int32_t& v : list)
            v = in_.read_int();
    }
    template <class List> void text_list(List& list)
    {
        int32_t n = in_.read_count(MIN_TEXT_ITEM);
        if (!form_.snapshot) {
            if (static_cast<size_t>(n) > list_texts_left_) {
                mark_bound(LabelBound::list_texts);
                n = 0;
            } else {
                list_texts_left_ -= static_cast<size_t>(n);
            }
        }
        list.resize(static_cast<size_t>(n));
        for (std::string& t : list)
            text(t);
    }
    template <class List> void point_list(List& points)
    {
        const int32_t n = in_.read_count(MIN_POINT_ITEM);
        points.resize(static_cast<size_t>(n));
        for (PointF& p : points) {
            p.x = in_.read_float();
            p.y = in_.read_float();
        }
    }
    template <class List> void byte_list(List& list)
    {
        const int32_t n = in_.read_count(1);
        list.resize(static_cast<size_t>(n));
        for (std::uint8_t& b : list)
            b = in_.read_byte();
    }
    void picture_reference(Bytes& image)
    {
        const int32_t reference = in_.read_int();
        image.clear();
        if (form_.read_cache != nullptr && form_.read_cache->valid_index(reference))
            image = (*form_.read_cache)[reference];
    }

private:
    size_t text_limit() const { return form_.snapshot ? SIZE_MAX : MAX_LABEL_TEXT_BYTES; }
    // A text longer than the limit that the file holds whole passes the text bound; one
    // longer than the rest of the file is damage.
    void bounded_text(std::string& value)
    {
        const bool sound = !in_.overran();
        const int64_t start = in_.cursor();
        const size_t left = in_.remaining();
        in_.read_text_into(value, text_limit());
        const int64_t length = in_.cursor() - start - 4;
        if (sound && in_.overran() && length >= 0 && static_cast<size_t>(length) > text_limit()
            && static_cast<size_t>(length) + 4 <= left)
            mark_bound(LabelBound::text_bytes, sound && !damaged_);
    }

    ByteReader& in_;
    float version_;
    const Form& form_;
    bool damaged_ = false;
    LabelBound bound_ = LabelBound::none;
    size_t list_texts_left_ = MAX_LABEL_LIST_TEXTS;
};

// ---------------------------------------------------------------- shared forms

template <class Ar> void transfer(Ar& ar, SpecialProcessing& s)
{
    ar.i32(s.mode);
    ar.i32(s.decimals);
    ar.flag(s.thousands);
    ar.flag(s.rounding);
    ar.i32(s.length_limit);
}

template <class Ar> void transfer_segmentation(Ar& ar, bool& on, std::string& separator, std::string& rule)
{
    if (ar.guard(on)) {
        ar.text(separator);
        ar.text(rule);
    }
}

// Head and tail texts behind their guard flag.
template <class Ar> void transfer_extra_texts(Ar& ar, bool& on, std::string& head, std::string& tail)
{
    if (ar.guard(on)) {
        ar.text(head);
        ar.text(tail);
    }
}

// Escapement, bold, italic, underline, size, face: the barcode and paragraph form.
template <class Ar> void transfer_font_short(Ar& ar, FontProps& f)
{
    ar.i32(f.escapement);
    ar.flag(f.bold);
    ar.flag(f.italic);
    ar.flag(f.underline);
    ar.i32(f.size);
    ar.text(f.face);
}

// Bold, italic, underline, strikeout, size, face: the print settings form.
template <class Ar> void transfer_font_print(Ar& ar, FontProps& f)
{
    ar.flag(f.bold);
    ar.flag(f.italic);
    ar.flag(f.underline);
    ar.flag(f.strikeout);
    ar.i32(f.size);
    ar.text(f.face);
}

// Older files have no multicolour settings; their range is the kind's default.
template <class Ar> void transfer(Ar& ar, MulticolorSettings& m, const char* default_range)
{
    if constexpr (Ar::reading)
        m.colours.clear();
    if (ar.since(8.0f)) {
        ar.flag(m.enabled);
        if (m.enabled) {
            ar.int_list(m.colours);
            ar.i32(m.order);
            ar.text(m.range);
            return;
        }
    }
    if constexpr (Ar::reading)
        m.range = default_range;
}

// The data-source binding of a barcode; the auxiliary texts of a linear barcode
// arrived in 1.5, those of a 2-D barcode were always there.
template <class Ar> void transfer_barcode_binding(Ar& ar, FieldBinding& b, bool aux_from_1_5)
{
    ar.text(b.source_name);
    ar.text(b.field_name);
    ar.i32(b.field_position);
    if (!aux_from_1_5 || ar.since(1.5f))
        transfer_extra_texts(ar, b.aux_flag, b.aux_text_1, b.aux_text_2);
}

template <class Ar> void transfer_barcode_serial(Ar& ar, SerialSettings& s)
{
    ar.i32(s.style);
    ar.i32(s.direction);
    ar.i32(s.step);
    transfer_extra_texts(ar, s.aux_flag, s.aux_text_1, s.aux_text_2);
    if (ar.since(5.0f)) {
        ar.flag(s.threshold_on);
        ar.i32(s.threshold);
    }
    if (ar.since(6.9f))
        ar.flag(s.update_after_print);
    if (ar.since(7.0f))
        ar.text(s.code_table);
}

template <class Ar> void transfer(Ar& ar, PromptSettings& p)
{
    ar.text(p.prompt_text);
    ar.i32(p.max_length);
}

// ---------------------------------------------------------------- shapes

template <class Ar> void transfer(Ar& ar, LineProps& l)
{
    ar.i32(l.pen_style);
    ar.i32(l.width);
    ar.i32(l.colour);
    ar.flag(l.head_arrow);
    ar.flag(l.tail_arrow);
    if (ar.since(1.3f))
        ar.i32(l.arrow_size);
}

template <class Ar> void transfer(Ar& ar, EllipseProps& e)
{
    ar.i32(e.pen_style);
    ar.i32(e.width);
    ar.i32(e.border_colour);
    ar.i32(e.fill_colour);
    ar.i32(e.hatch_style);
    ar.i32(e.hatch_colour);
}

template <class Ar> void transfer(Ar& ar, RectangleProps& r)
{
    ar.i32(r.pen_style);
    ar.i32(r.width);
    ar.i32(r.border_colour);
    ar.i32(r.fill_colour);
    ar.i32(r.hatch_style);
    ar.i32(r.hatch_colour);
    ar.flag(r.rounded);
    ar.i32(r.corner_width);
    ar.i32(r.corner_height);
}

template <class Ar> void transfer(Ar& ar, FilledRectProps& f)
{
    ar.i32(f.colours[0]);
    ar.i32(f.colours[1]);
    ar.i32(f.mode);
}

template <class Ar> void transfer(Ar& ar, PolygonProps& p)
{
    ar.point_list(p.points);
    ar.i32(p.pen_style);
    ar.i32(p.width);
    ar.i32(p.border_colour);
    ar.i32(p.fill_colour);
    ar.i32(p.hatch_style);
    ar.i32(p.hatch_colour);
}

template <class Ar> void transfer(Ar& ar, CurveProps& c)
{
    ar.i32(c.pen_style);
    ar.i32(c.width);
    ar.i32(c.colour);
    ar.point_list(c.points);
    ar.i32(c.roughness);
}

// ---------------------------------------------------------------- text

template <class Ar>
void transfer(Ar& ar, TextProps& t, const std::array<PointF, 2>& corners, const ReadOptions& options)
{
    // Between 1.5 and 8.0 the segmentation stood inside the field and serial forms.
    const bool old_segment_place = ar.since(1.5f) && ar.before(8.0f);
    ar.text(t.text);
    if (ar.since(8.0f)) {
        transfer_extra_texts(ar, t.extra_on, t.head_text, t.tail_text);
    } else {
        ar.text(t.head_text);
        ar.text(t.tail_text);
        t.extra_on = !t.head_text.empty() || !t.tail_text.empty();
    }
    ar.i32(t.char_spacing);
    ar.i32(t.char_width);
    if (ar.after(1.2f))
        ar.i32(t.extra_spacing);
    ar.text(t.font.face);
    ar.i32(t.font.size);
    ar.flag(t.font.bold);
    ar.flag(t.font.italic);
    ar.flag(t.font.underline);
    ar.flag(t.font.strikeout);
    ar.i32(t.font.escapement);
    if (ar.since(3.6f)) {
        ar.f32(t.font_size);
        ar.i32(t.char_height);
    }
    ar.i32(t.text_colour);
    ar.i32(t.back_colour);
    ar.i32(t.rotation);
    ar.i32(t.content_mode);
    if (ar.before(3.6f)) {
        // Older files sized the text by the font and the object's frame.
        t.font_size = static_cast<float>(t.font.size);
        t.char_width = document_hooks().device_pixels_to_label_units(t.char_width);
        double extent = (t.rotation == 0 || t.rotation == 180)
                            ? static_cast<double>(corners[1].y) - static_cast<double>(corners[0].y)
                            : static_cast<double>(corners[1].x) - static_cast<double>(corners[0].x);
        t.char_height = truncate_to_int32(extent);
    }
    switch (t.content_mode) {
    case CONTENT_FIELD:
        ar.text(t.binding.source_name);
        ar.text(t.binding.field_name);
        ar.i32(t.binding.field_position);
        if (old_segment_place)
            transfer_segmentation(ar, t.segment_on, t.segment_separator, t.segment_rule);
        break;
    case CONTENT_SERIAL:
        ar.i32(t.serial.style);
        ar.i32(t.serial.direction);
        ar.i32(t.serial.step);
        if (old_segment_place)
            transfer_segmentation(ar, t.segment_on, t.segment_separator, t.segment_rule);
        if (ar.since(5.0f)) {
            ar.flag(t.serial.threshold_on);
            ar.i32(t.serial.threshold);
        }
        if (ar.since(6.9f))
            ar.flag(t.serial.update_after_print);
        if (ar.since(7.0f))
            ar.text(t.serial.code_table);
        break;
    case CONTENT_DATE:
        ar.i32(t.date.style);
        // Version 8.0 inserted three date styles at index 36.
        if (ar.before(8.0f) && t.date.style >= 36 && t.date.style < std::numeric_limits<int32_t>::max() - 3)
            t.date.style += 3;
        if (ar.after(5.0f))
            ar.i32(t.date.day_offset);
        break;
    case CONTENT_TIME:
        ar.i32(t.time.style);
        if (ar.after(5.0f))
            ar.i32(t.time.minute_offset);
        break;
    case CONTENT_PROMPT:
        transfer(ar, t.prompt);
        break;
    default:
        break;
    }
    if (ar.since(2.5f))
        transfer(ar, t.special);
    if (ar.since(3.0f))
        ar.flag(t.right_to_left);
    if (ar.since(3.01f)) {
        ar.u8(t.font_detail.charset);
        ar.u8(t.font_detail.out_precision);
        ar.u8(t.font_detail.clip_precision);
        ar.u8(t.font_detail.quality);
        ar.u8(t.font_detail.pitch_and_family);
        ar.byte_list(t.font_detail.face_bytes);
        ar.flag(t.print_as_picture);
    } else if (auto installed = options.find_installed_font ? options.find_installed_font(t.font.face)
                                                            : document_hooks().find_installed_font(t.font.face)) {
        t.font_detail = *installed;
    }
    if (ar.since(7.0f)) {
        ar.i32(t.text_align);
        ar.i32(t.designed_width);
    }
    if (ar.since(8.0f))
        transfer_segmentation(ar, t.segment_on, t.segment_separator, t.segment_rule);
    transfer(ar, t.multicolor, "-65535");
}

template <class Ar> void transfer(Ar& ar, ParagraphProps& p)
{
    ar.text_list(p.lines);
    ar.text(p.text);
    ar.i32(p.text_align);
    ar.i32(p.text_colour);
    ar.i32(p.back_colour);
    transfer_font_short(ar, p.font);
    bool bound = false;
    if (ar.since(1.5f)) {
        ar.i32(p.content_mode);
        bound = p.content_mode == CONTENT_FIELD;
    } else {
        ar.flag(bound);  // before 1.5: bound to a field or fixed
        p.content_mode = bound ? CONTENT_FIELD : CONTENT_FIXED;
    }
    if (bound) {
        ar.text(p.binding.source_name);
        ar.text(p.binding.field_name);
        ar.i32(p.binding.field_position);
        if (ar.since(1.5f) && ar.before(8.0f))
            transfer_segmentation(ar, p.segment_on, p.segment_separator, p.segment_rule);
    } else if (p.content_mode == CONTENT_PROMPT_PARAGRAPH) {
        transfer(ar, p.prompt);
    }
    if (ar.since(2.5f))
        transfer(ar, p.special);
    if (ar.since(3.0f))
        ar.flag(p.right_to_left);
    if (ar.since(8.0f))
        transfer_segmentation(ar, p.segment_on, p.segment_separator, p.segment_rule);
}

// ---------------------------------------------------------------- linear barcode

// The options group takes its form from the type: the four first-generation
// forms, which the reader converts to the newer types, or the newer form for
// types 10 and above; types 6 to 9 have none.
template <class Ar> void transfer_linear_options(Ar& ar, LinearBarcodeProps& b)
{
    LinearBarcodeOptions& o = b.options;
    if (b.type >= 0 && b.type <= 3) {
        ar.f32(b.legacy_ean.magnification);
        ar.flag(b.legacy_ean.quiet_zone_marks);
        if constexpr (Ar::reading) {
            static constexpr int32_t converted[] = {BC_EAN13, BC_EAN8, BC_UPCA, BC_UPCE};
            b.type = converted[b.type];
            o.ean.magnification = b.legacy_ean.magnification;
            o.ean.quiet_zone_marks = b.legacy_ean.quiet_zone_marks;
            float width = module_width_by_index(truncate_to_int32(b.legacy_ean.magnification));
            o.module_width = width > 0.0f ? width : document_hooks().panel_module_width();
            o.ratio = 2.0f;
        }
    } else if (b.type == 4) {
        ar.f32(b.legacy_codabar.value);
        ar.flag(b.legacy_codabar.flag);
        if constexpr (Ar::reading) {
            b.type = BC_CODABAR;
            o.module_width = 10.0f;
            o.ratio = 2.6f;
        }
    } else if (b.type == 5) {
        ar.flag(b.legacy_code39.flag_1);
        ar.f32(b.legacy_code39.value_1);
        ar.flag(b.legacy_code39.flag_2);
        if (ar.since(1.1f)) {
            ar.f32(o.module_width);
            ar.f32(b.legacy_code39.value_2);
            ar.flag(b.legacy_code39.flag_3);
            if constexpr (Ar::reading)
                b.legacy_code39.module_width = o.module_width;
        }
        if constexpr (Ar::reading)
            b.type = BC_CODE39;
    } else if (b.type >= BC_I2OF5) {
        ar.flag(o.check_digit);
        if (ar.before(7.0f) && (b.type == BC_SSCC18 || b.type == BC_EAN14 || b.type == BC_SCC14_GS1)) {
            // Older files kept the application identifier in front and the check
            // digit at the end of the data.
            std::vector<size_t> starts = code_point_starts(b.data);
            size_t length = starts.size() - 1;
            if (length >= 3)
                b.data = b.data.substr(starts[2], starts[length - 1] - starts[2]);
            else
                b.data.clear();
            o.check_digit = true;
        }
        ar.f32(o.ratio);
        ar.flag(o.show_start_stop);
        if (ar.since(3.01f)) {
            ar.f32(o.module_width);
        } else {
            int32_t whole_mils = 0;
            ar.i32(whole_mils);
            o.module_width = static_cast<float>(whole_mils);
        }
        ar.f32(o.reserved_value);
        ar.flag(o.text_above);
        if (ar.since(3.2f)) {
            ar.f32(o.ean.magnification);
            ar.flag(o.ean.quiet_zone_marks);
            ar.flag(o.ean.truncated);
            ar.flag(o.ean.addon_on);
            ar.i32(o.ean.addon_five);
            ar.i32(o.ean.addon_style);
            ar.f32(o.ean.addon_gap);
        }
        if (ar.since(6.5f))
            ar.i32(o.code128_start);
    }
    // A type that reads an options group gets a usable ratio; a first-generation
    // Code 39 too: its record has none and it writes back in the newer form.
    if constexpr (Ar::reading)
        if (!ar.form().snapshot && b.type >= BC_I2OF5 && std::fabs(o.ratio) <= 1e-7f)
            o.ratio = 2.0f;
}

template <class Ar> void transfer(Ar& ar, LinearBarcodeProps& b)
{
    ar.i32(b.type);
    ar.text(b.data);
    ar.i32(b.rotation);
    ar.i32(b.fore_colour);
    ar.i32(b.back_colour);
    ar.flag(b.show_text);
    bool bound = false;
    if (ar.since(1.5f)) {
        ar.i32(b.content_mode);
        bound = b.content_mode == CONTENT_FIELD;
    } else {
        ar.flag(bound);  // before 1.5: bound to a field or fixed
        b.content_mode = bound ? CONTENT_FIELD : CONTENT_FIXED;
    }
    if (ar.since(1.1f))
        transfer_font_short(ar, b.font);
    if (bound)
        transfer_barcode_binding(ar, b.binding, true);
    else if (b.content_mode == CONTENT_SERIAL)
        transfer_barcode_serial(ar, b.serial);
    else if (b.content_mode == CONTENT_PROMPT_BARCODE)
        transfer(ar, b.prompt);
    if (ar.since(2.2f))
        transfer_segmentation(ar, b.segment_on, b.segment_separator, b.segment_rule);
    if (ar.since(3.0f))
        transfer_extra_texts(ar, b.extra_on, b.head_text, b.tail_text);
    transfer_linear_options(ar, b);
    if (ar.since(1.92f))
        ar.i32(b.text_align);
    if (ar.since(3.01f))
        ar.f32(b.char_spacing);
    if (ar.since(3.1f)) {
        ar.flag(b.bearer.show);
        ar.i32(b.bearer.style);
        ar.i32(b.bearer.quiet_width);
        ar.i32(b.bearer.bar_width);
    }
    if (ar.since(3.5f))
        ar.text(b.gs1_layout);
    if (ar.since(4.2f))
        ar.flag(b.hide_ai_brackets);
    if (ar.since(6.5f))
        ar.i32(b.bar_adjust);
    transfer(ar, b.multicolor, "-65535");
}

// ---------------------------------------------------------------- 2-D barcode

// The option record of the symbology, as its row in the table lays it out.
template <class Ar> class ArchiveFields final : public OptionFields {
public:
    explicit ArchiveFields(Ar& ar) : ar_(ar) {}
    bool before(float version) const override { return ar_.before(version); }
    void i32(int32_t& value) override { ar_.i32(value); }
    void f32(float& value) override { ar_.f32(value); }
    void flag(bool& value) override { ar_.flag(value); }
    void text(std::string& value) override { ar_.text(value); }

private:
    Ar& ar_;
};

template <class Ar> void transfer_2d_options(Ar& ar, Barcode2DProps& b, bool cached, float& module_size)
{
    const Symbology2D& s = symbology_2d(b.type);
    if (s.file_options == nullptr)
        return;
    ArchiveFields<Ar> fields(ar);
    s.file_options(fields, b, cached, module_size);
}

template <class Ar> void transfer(Ar& ar, Barcode2DProps& b)
{
    ar.i32(b.type);
    ar.text(b.data);
    ar.i32(b.rotation);
    ar.i32(b.fore_colour);
    ar.i32(b.back_colour);
    if (ar.since(3.5f))
        ar.f32(b.module_size);
    transfer_2d_options(ar, b, false, b.module_size);
    ar.i32(b.content_mode);
    if (b.content_mode == CONTENT_FIELD)
        transfer_barcode_binding(ar, b.binding, false);
    else if (b.content_mode == CONTENT_SERIAL)
        transfer_barcode_serial(ar, b.serial);
    else if (b.content_mode == CONTENT_PROMPT_BARCODE)
        transfer(ar, b.prompt);
    if (ar.form().snapshot) {
        // The draw cache, so that a restored symbol is encoded again only when its
        // drawing before the image would have encoded it too.
        float unused_module_size = 0.0f;
        transfer_2d_options(ar, b, true, unused_module_size);
        ar.text_list(b.rows);
        ar.text(b.cached_data);
        ar.f32(b.cached_module_size);
    }
    if (ar.since(3.5f))
        transfer_extra_texts(ar, b.extra_on, b.head_text, b.tail_text);
    if (ar.since(6.5f))
        ar.i32(b.bar_adjust);
    transfer(ar, b.multicolor, "1");
}

// ---------------------------------------------------------------- picture, data source

template <class Ar> void transfer(Ar& ar, PictureProps& p)
{
    ar.i32(p.source);
    ar.text(p.path);
    if (ar.form().snapshot && (p.source == PIC_LINKED || p.source == PIC_EMBEDDED))
        ar.picture_reference(p.image);
    else if (p.source == PIC_EMBEDDED)
        ar.bytes(p.image);
    if (p.source == PIC_FIELD) {
        ar.text(p.source_name);
        ar.text(p.field_name);
        ar.i32(p.field_position);
    }
    ar.i32(p.transparent_colour);
    ar.flag(p.mirror_horizontal);
    ar.flag(p.mirror_vertical);
    ar.i32(p.rotation);
    if (ar.since(6.6f))
        ar.flag(p.keep_aspect);
}

template <class Ar> void transfer(Ar& ar, DataSourceProps& d)
{
    ar.i32(d.kind);
    switch (d.kind) {
    case SRC_TEXT:
        ar.text(d.text.path);
        ar.text(d.text.separator);
        ar.text(d.text.range);
        if (ar.since(2.6f))
            ar.i32(d.text.separator_kind);
        if (ar.since(3.9f))
            ar.flag(d.text.reserved_flag);
        break;
    case SRC_EXCEL:
        ar.text(d.excel.path);
        ar.text(d.excel.sheet_number);
        ar.text(d.excel.sheet);
        ar.int_list(d.excel.field_indexes);
        ar.text(d.excel.field_list);
        if (ar.since(1.2f)) {
            ar.text(d.excel.range);
            ar.i32(d.excel.sheet_record_count);
        }
        break;
    case SRC_ACCESS:
        ar.text(d.access.path);
        ar.text(d.access.password);
        ar.text_list(d.access.tables);
        ar.i32(d.access.table_position);
        ar.text_list(d.access.fields);
        ar.int_list(d.access.field_indexes);
        ar.text(d.access.range);
        break;
    case SRC_MYSQL:
        ar.text(d.mysql.server);
        ar.text(d.mysql.user);
        ar.text(d.mysql.password);
        ar.text(d.mysql.database);
        ar.i32(d.mysql.port);
        ar.text(d.mysql.table);
        ar.int_list(d.mysql.field_indexes);
        ar.text(d.mysql.range);
        break;
    case SRC_SQLSERVER:
        ar.text(d.sql_server.server);
        ar.text(d.sql_server.database);
        ar.text(d.sql_server.user);
        ar.text(d.sql_server.password);
        ar.text(d.sql_server.table);
        ar.int_list(d.sql_server.field_indexes);
        ar.text(d.sql_server.range);
        break;
    case SRC_EDB:
        ar.text(d.edb.path);
        ar.text(d.edb.password);
        ar.text_list(d.edb.fields);
        ar.int_list(d.edb.field_indexes);
        ar.text(d.edb.range);
        break;
    case SRC_DBF:
        ar.text(d.dbf.path);
        ar.text(d.dbf.password);
        ar.text_list(d.dbf.fields);
        ar.int_list(d.dbf.field_indexes);
        ar.text(d.dbf.range);
        if (ar.since(3.8f))
            ar.i32(d.dbf.driver);
        break;
    case SRC_ORACLE:
        ar.i32(d.oracle.version);
        ar.text(d.oracle.server);
        ar.text(d.oracle.database);
        ar.text(d.oracle.user);
        ar.text(d.oracle.password);
        ar.text(d.oracle.table);
        ar.int_list(d.oracle.field_indexes);
        ar.text(d.oracle.range);
        ar.i32(d.oracle.table_record_count);
        break;
    case SRC_SQLITE:
        ar.text(d.sqlite.path);
        ar.text(d.sqlite.password);
        ar.text(d.sqlite.table);
        ar.int_list(d.sqlite.field_indexes);
        ar.text(d.sqlite.range);
        break;
    case SRC_DB2:
        ar.text(d.db2.server);
        ar.text(d.db2.database);
        ar.text(d.db2.user);
        ar.text(d.db2.password);
        ar.text(d.db2.port);
        ar.text(d.db2.protocol);
        ar.text(d.db2.table);
        ar.int_list(d.db2.field_indexes);
        ar.text(d.db2.range);
        break;
    case SRC_CUSTOM:
        ar.text(d.custom.connection);
        ar.text(d.custom.table);
        ar.int_list(d.custom.field_indexes);
        ar.text(d.custom.range);
        break;
    default:
        break;
    }
    ar.text_list(d.field_names);
    ar.i32(d.record_count);
    if (ar.since(6.9f))
        ar.text_list(d.first_record);
    else
        d.first_record.clear();
}

// ---------------------------------------------------------------- object entry

// The object fields, the shape framing, the kind's property record and the
// interface-variable flag. options only concern reading.
template <class Ar> void transfer(Ar& ar, LabelObject& object, const ReadOptions& options)
{
    ShapeRecord& s = object.shape;
    // Before 1.15 the text tool's objects were named "text" where they now say "paragraph".
    const bool rename_text = ar.before(1.15f);
    ar.text(object.name);
    if (rename_text)
        replace_all(object.name, text::ui_text("文字"), text::ui_text("段落"));
    ar.flag(object.is_locked);
    ar.flag(object.is_hidden);
    ar.flag(object.not_printable);
    ar.i32(object.reserved_1);
    ar.i32(object.reserved_2);
    if (ar.since(4.5f))
        ar.text(object.lock_password);
    ar.text(s.alias);
    if constexpr (Ar::reading) {
        if (rename_text)
            replace_all(s.alias, text::ui_text("文字"), text::ui_text("段落"));
        if (!options.keep_alias_equal_to_name && s.alias == object.name)
            s.alias.clear();
    }
    ar.f32(s.corners[0].x);
    ar.f32(s.corners[0].y);
    ar.f32(s.corners[1].x);
    ar.f32(s.corners[1].y);
    ar.i32(s.kind);
    switch (s.kind) {
    case OBJ_LINE: transfer(ar, s.line); break;
    case OBJ_ELLIPSE: transfer(ar, s.ellipse); break;
    case OBJ_DIAMOND: transfer(ar, s.diamond); break;
    case OBJ_RECTANGLE: transfer(ar, s.rectangle); break;
    case OBJ_FILLED_RECT: transfer(ar, s.filled_rect); break;
    case OBJ_POLYGON: transfer(ar, s.polygon); break;
    case OBJ_CURVE: transfer(ar, s.curve); break;
    case OBJ_PARAGRAPH: transfer(ar, s.paragraph); break;
    case OBJ_TEXT: transfer(ar, s.text, s.corners, options); break;
    case OBJ_BARCODE: transfer(ar, s.barcode); break;
    case OBJ_2D_BARCODE: transfer(ar, s.barcode_2d); break;
    case OBJ_PICTURE: transfer(ar, s.picture); break;
    case OBJ_DATA_SOURCE: transfer(ar, s.data_source); break;
    case OBJ_TABLE: break;  // tables have no property record
    default:
        // The length of an unknown kind's record is unknown, so nothing after it
        // can be read.
        if constexpr (Ar::reading)
            ar.mark_damaged();
        break;
    }
    if (ar.since(1.5f))
        ar.flag(s.is_interface_variable);
}

// ---------------------------------------------------------------- print settings

// Sub-records the image leaves out keep what p holds.
template <class Ar> void transfer(Ar& ar, PrintSettings& p)
{
    const bool snapshot = ar.form().snapshot;
    ar.i32(p.printer_kind);
    ar.i32(p.paper_index);
    ar.f32(p.paper_width);
    ar.f32(p.paper_height);
    ar.f32(p.horizontal_gap);
    ar.f32(p.vertical_gap);
    ar.f32(p.top_margin);
    ar.f32(p.left_margin);
    ar.i32(p.start_position);
    if constexpr (Ar::reading)
        if (p.start_position == 0 && !snapshot)
            p.start_position = 1;
    ar.i32(p.vertical_order);
    ar.i32(p.auto_layout);
    if (ar.before(3.5f))
        p.auto_layout = p.auto_layout == 0 ? 1 : 0;
    ar.i32(p.page_numbers_on);
    ar.flag(p.print_border);
    ar.i32(p.label_quantity);
    ar.flag(p.inner_cut_lines);
    if (ar.since(1.35f))
        ar.flag(p.cut_points);
    ar.i32(p.landscape);
    if (ar.since(1.1f))
        ar.flag(p.mirror);
    if (ar.since(1.2f))
        ar.i32(p.printer_columns);
    if (p.page_numbers_on == 1) {
        PageNumberSettings& n = p.page_numbers;
        ar.i32(n.position);
        ar.i32(n.alignment);
        ar.i32(n.number_style);
        ar.i32(n.start_number);
        transfer_font_print(ar, n.font);
        ar.i32(n.colour);
        ar.text(n.prefix);
        ar.text(n.suffix);
        if (ar.since(3.0f)) {
            ar.f32(n.top_margin);
            ar.f32(n.left_margin);
        } else {
            int32_t whole_top_margin = 0;
            ar.i32(whole_top_margin);
            n.top_margin = static_cast<float>(whole_top_margin);
        }
        if (ar.since(2.7f)) {
            ar.flag(n.production_mark_on);
            ar.i32(n.mark_object);
            ar.text(n.connector);
            ar.flag(n.hide_number);
            ar.i32(n.page_filter);
        }
    }
    if (ar.since(1.35f)) {
        ar.i32(p.columns);
        ar.i32(p.rows);
        ar.i32(p.page_header_on);
        if (p.page_header_on == 1) {
            PageHeaderSettings& h = p.page_header;
            ar.i32(h.position);
            ar.i32(h.alignment);
            ar.f32(h.top_margin);
            ar.f32(h.left_margin);
            ar.i32(h.header_kind);
            if (h.header_kind == HEADER_TEXT) {
                ar.text(h.text);
                transfer_font_print(ar, h.font);
                ar.i32(h.colour);
            } else if (h.header_kind == HEADER_OBJECT) {
                ar.text(h.object_name);
                ar.i32(h.print_on_labels);
            } else if (h.header_kind == HEADER_FILE) {
                ar.text(h.file_path);
            }
        }
    }
    if (ar.since(3.0f)) {
        ar.f32(p.horizontal_correction);
        ar.f32(p.vertical_correction);
    }
    if (ar.since(6.5f)) {
        ar.f32(p.horizontal_gap_correction);
        ar.f32(p.vertical_gap_correction);
    }
    if (ar.since(6.6f)) {
        ar.flag(p.outer_cut_lines);
        ar.i32(p.cut_line_colour);
    }
    if (ar.since(7.0f))
        ar.f32(p.outer_cut_offset);
    if (ar.since(3.5f)) {
        ar.i32(p.printer_dpi);
        ar.flag(p.pixel_driver);
        if (ar.before(3.6f)) {
            // Version 3.5 stored the position in the resolution list. A position
            // outside the list takes the resolution the program holds, as 0 does.
            static constexpr int32_t dpi_by_position[] = {200, 203, 300, 400, 600, 1200, 120,
                                                          150, 180, 240, 360, 720, 1440};
            if (p.printer_dpi >= 1 && p.printer_dpi <= 13)
                p.printer_dpi = dpi_by_position[p.printer_dpi - 1];
            else
                p.printer_dpi = document_hooks().printer_dpi();
        }
    }
    if (ar.since(3.9f)) {
        PrintQuantity& q = p.quantity;
        ar.u8(q.from_field);
        ar.i32(q.copies);
        if constexpr (Ar::reading)
            if (q.copies == 0 && !snapshot)
                q.copies = 1;
        // The quantity binding is checked when printing; reading never connects
        // to a data source.
        ar.text(q.source_name);
        ar.text(q.field_name);
        ar.i32(q.field_position);
        if (ar.since(8.0f)) {
            ar.flag(q.internal_serial);
            ar.text(q.serial_object);
        }
    } else {
        p.quantity.copies = 1;
    }
}

// ---------------------------------------------------------------- body

// A page or paper size as a file can hold it: a positive number, or 0 where none was
// set (labels of every version store that). A negative, infinite or not-a-number size,
// or one below the smallest normal float (a small whole number read as a float), is
// what a misread leaves.
bool sound_size(float millimetres)
{
    return millimetres == 0.0f || (std::isnormal(millimetres) && millimetres > 0.0f);
}

// Outside transfer_body: GCC stops with an internal error on the temporary there.
template <class T> void append_default(OneBased<T>& list)
{
    list.emplace_back();
}

// The body between the format version and the trailer. The password and the
// saved-time fields go through the given texts: the writer's chosen forms, the
// reader's results.
template <class Ar>
void transfer_body(Ar& ar, LabelContent& c, std::string& stored_password, std::string& saved_time,
                   const ReadOptions& options)
{
    const bool snapshot = ar.form().snapshot;
    LabelHeader& h = c.header;
    ar.text(h.label_name);
    ar.text(h.description);
    ar.text(h.author);
    ar.text(h.post_code);
    ar.text(h.address);
    ar.text(h.phone);
    ar.text(h.fax);
    ar.text(h.email);
    ar.text(h.home_page);
    ar.i32(h.show_tip_on_open);
    ar.i32(h.reserved_value);
    ar.text(stored_password);
    if (ar.since(3.5f)) {
        ar.text(h.created_time);
        ar.text(saved_time);
    }
    ar.i32(c.view.selected_index);
    ar.int_list(c.view.selection);
    if (snapshot) {
        // Undo never changes the zoom; a current object and a multiple selection
        // are not restored together.
        if constexpr (Ar::reading)
            if (c.view.selected_index > 0)
                c.view.selection.clear();
    } else {
        ar.f32(c.view.zoom);
        if constexpr (Ar::reading)
            if (!(std::fabs(c.view.zoom) > 1e-7f) || !std::isfinite(c.view.zoom))
                c.view.zoom = 1.0f;
    }
    ar.text(c.label_path);
    PageSetup& ps = c.page_setup;
    ar.f32(ps.width);
    ar.f32(ps.height);
    ar.i32(ps.shape);
    ar.i32(ps.colour);
    ar.i32(ps.pattern);
    ar.i32(ps.pattern_colour);
    ar.bytes(ps.picture);
    ar.i32(ps.corner);
    ar.i32(ps.reserved_value);
    ar.text(ps.reserved_text);
    if constexpr (Ar::reading)
        if (!snapshot && !(sound_size(ps.width) && sound_size(ps.height)))
            ar.mark_damaged();
    const auto objects = static_cast<size_t>(c.objects.size());
    int32_t count = ar.form().objects_apart ? ar.count_apart(objects) : ar.count(objects, MIN_OBJECT_ENTRY);
    if constexpr (Ar::reading) {
        // More objects than a label holds: refused before their records are made.
        if (!snapshot && count > MAX_LABEL_OBJECTS) {
            ar.mark_bound(LabelBound::objects);
            count = 0;
        }
        c.objects.clear();
        c.objects.reserve(count);
    }
    for (int32_t i = 1; i <= count; ++i) {
        if constexpr (Ar::reading)
            append_default(c.objects);
        if (!ar.form().objects_apart)
            transfer(ar, c.objects[i], options);
    }
    if constexpr (Ar::reading)
        if (!snapshot)
            c.print_settings = PrintSettings{};
    transfer(ar, c.print_settings);
    if constexpr (Ar::reading)
        if (!snapshot && !(sound_size(c.print_settings.paper_width) && sound_size(c.print_settings.paper_height)))
            ar.mark_damaged();
    if (ar.since(1.92f)) {
        int32_t n = ar.count(static_cast<size_t>(c.guide_lines.size()), MIN_GUIDE_ITEM);
        if constexpr (Ar::reading) {
            // As with the objects: more than a label holds is refused before they are made.
            if (!snapshot && n > MAX_LABEL_GUIDE_LINES) {
                ar.mark_bound(LabelBound::guide_lines);
                n = 0;
            }
            c.guide_lines.clear();
            c.guide_lines.reserve(n);
        }
        for (int32_t i = 1; i <= n; ++i) {
            if constexpr (Ar::reading)
                append_default(c.guide_lines);
            ar.i32(c.guide_lines[i].orientation);
            ar.f32(c.guide_lines[i].position);
        }
    } else {
        c.guide_lines.clear();
    }
    if constexpr (Ar::reading) {
        // Indexes that name no object would reach past the object list.
        if (!c.objects.valid_index(c.view.selected_index))
            c.view.selected_index = 0;
        std::erase_if(c.view.selection, [&](int32_t i) { return !c.objects.valid_index(i); });
        // A repeated entry would be moved or copied twice; its first place stays. Every
        // entry names an object now, so one mark per object finds the repeats in one pass.
        std::vector<bool> seen(static_cast<size_t>(c.objects.size()) + 1, false);
        size_t kept = 0;
        for (const int32_t i : c.view.selection)
            if (!seen[static_cast<size_t>(i)]) {
                seen[static_cast<size_t>(i)] = true;
                c.view.selection[kept++] = i;
            }
        c.view.selection.resize(kept);
    }
}

void write_body(ByteWriter& out, const LabelContent& c, std::string_view stored_password,
                std::string_view saved_time, const Form& form)
{
    Writer ar(out, form);
    std::string password(stored_password);
    std::string time(saved_time);
    transfer_body(ar, const_cast<LabelContent&>(c), password, time, ReadOptions{});
}

// False when the body held a value that marks it as damaged.
bool read_body(ByteReader& in, float version, const ReadOptions& options, LabelContent& c,
               std::string& stored_password, const Form& form, LabelBound* bound_passed = nullptr)
{
    Reader ar(in, version, form);
    transfer_body(ar, c, stored_password, c.header.modified_time, options);
    if (bound_passed != nullptr)
        *bound_passed = ar.bound_passed();
    return !ar.damaged();
}

} // namespace

// ---------------------------------------------------------------- public entry points

void write_object_entry(ByteWriter& out, const LabelObject& object)
{
    Writer ar(out, FILE_FORM);
    transfer(ar, const_cast<LabelObject&>(object), ReadOptions{});
}

LabelObject read_object_entry(ByteReader& in, float version, const ReadOptions& options)
{
    LabelObject object;
    Reader ar(in, version, FILE_FORM);
    transfer(ar, object, options);
    return object;
}

void write_print_settings(ByteWriter& out, const PrintSettings& settings)
{
    Writer ar(out, FILE_FORM);
    transfer(ar, const_cast<PrintSettings&>(settings));
}

PrintSettings read_print_settings(ByteReader& in, float version)
{
    PrintSettings p;
    Reader ar(in, version, FILE_FORM);
    transfer(ar, p);
    return p;
}

void write_label_body(ByteWriter& out, const LabelContent& c, std::string_view stored_password,
                      std::string_view saved_time)
{
    write_body(out, c, stored_password, saved_time, FILE_FORM);
}

bool read_label_body(ByteReader& in, float version, const ReadOptions& options, LabelContent& c,
                     std::string& stored_password, LabelBound* bound_passed)
{
    return read_body(in, version, options, c, stored_password, FILE_FORM, bound_passed);
}

namespace {

// The image written twice, counted first, into one block of its own size: a buffer
// that doubles as it fills holds up to twice the image, three times while it moves.
template <class Write> Bytes build_measured(Write write)
{
    ByteWriter count{ByteWriter::Counting{}};
    write(count);
    ByteWriter out;
    out.reserve(count.size());
    write(out);
    return out.take();
}

} // namespace

Bytes build_label_file(const LabelContent& content, std::string_view stored_password, std::string_view saved_time)
{
    return build_measured([&](ByteWriter& out) {
        out.put_raw(LABEL_FILE_MAGIC);
        out.put_float(LABEL_FILE_VERSION);
        write_label_body(out, content, stored_password, saved_time);
        out.put_int(LABEL_FILE_TRAILER);
    });
}

namespace {

// open(size, cursor) gives a reader over the image's first size bytes.
template <class Open> LabelFileRead read_label(size_t size, Open open, const ReadOptions& options)
{
    LabelFileRead result;
    constexpr size_t magic_size = sizeof LABEL_FILE_MAGIC - 1;
    if (size < magic_size + 4)
        return result;
    {
        ByteReader magic = open(magic_size, 1);
        for (size_t i = 0; i < magic_size; ++i)
            if (magic.read_byte() != static_cast<std::uint8_t>(LABEL_FILE_MAGIC[i]))
                return result;
    }
    result.has_magic = true;
    int32_t trailer_mark = 0;
    {
        ByteReader trailer = open(size, static_cast<int64_t>(size) - 3);
        trailer_mark = trailer.read_int();
    }
    if (trailer_mark != LABEL_FILE_TRAILER)
        return result;

    // The body's counts and lengths are checked against the body alone.
    ByteReader in = open(size - 4, magic_size + 1);
    result.version = in.read_float();
    const bool newer = result.version > LABEL_FILE_VERSION;
    if (newer && !options.read_newer_versions) {
        result.status = LabelFileStatus::newer_version;
        return result;
    }
    LabelContent& c = result.content;
    c.header.magic = LABEL_FILE_MAGIC;
    c.header.format_version = result.version;
    c.header.trailer_mark = trailer_mark;
    // A version that no file has (not a number, not above 0) is a damaged one; the
    // fields would be read by the rules of a layout the writer never had.
    const bool known_version = std::isfinite(result.version) && result.version > 0.0f;
    const float layout_version = newer ? LABEL_FILE_VERSION : result.version;
    // A length that was off moves the reader: the body then ends before or after the
    // trailer, and what the file held past the damage would be lost. Only a newer
    // version may hold fields after those this program knows.
    const bool read_whole = read_label_body(in, layout_version, options, c, result.stored_password,
                                            known_version ? &result.bound_passed : nullptr);
    result.body_complete = read_whole && known_version && (newer || in.remaining() == 0);
    result.status = LabelFileStatus::ok;
    return result;
}

} // namespace

LabelFileRead read_label_file(const Bytes& image, const ReadOptions& options)
{
    return read_label(
        image.size(), [&](size_t size, int64_t cursor) { return ByteReader(image.data(), size, cursor); }, options);
}

LabelFileRead read_label_file(ByteSource& source, size_t size, const ReadOptions& options)
{
    return read_label(
        size, [&](size_t part, int64_t cursor) { return ByteReader(source, part, cursor); }, options);
}

namespace {

// An undo image's form: whole, or its objects apart.
Form snapshot_form(OneBased<Bytes>* write_cache, const OneBased<Bytes>* read_cache, bool objects_apart)
{
    Form form;
    form.snapshot = true;
    form.write_cache = write_cache;
    form.read_cache = read_cache;
    form.objects_apart = objects_apart;
    return form;
}

ReadOptions snapshot_read_options()
{
    ReadOptions options;
    options.keep_alias_equal_to_name = true;
    return options;
}

Bytes build_snapshot_body(const LabelContent& content, OneBased<Bytes>& picture_cache, bool objects_apart)
{
    const Form form = snapshot_form(&picture_cache, nullptr, objects_apart);
    return build_measured([&](ByteWriter& out) {
        write_body(out, content, content.header.password, content.header.modified_time, form);
    });
}

void read_snapshot_body(const Bytes& image, const OneBased<Bytes>& picture_cache, bool objects_apart,
                        LabelContent& content)
{
    const Form form = snapshot_form(nullptr, &picture_cache, objects_apart);
    ByteReader in(image);
    std::string password;
    read_body(in, LABEL_FILE_VERSION, snapshot_read_options(), content, password, form);
    content.header.password = password;
}

} // namespace

Bytes build_snapshot_image(const LabelContent& content, OneBased<Bytes>& picture_cache)
{
    return build_snapshot_body(content, picture_cache, false);
}

void read_snapshot_image(const Bytes& image, const OneBased<Bytes>& picture_cache, LabelContent& content)
{
    read_snapshot_body(image, picture_cache, false, content);
}

Bytes build_snapshot_records(const LabelContent& content, OneBased<Bytes>& picture_cache)
{
    return build_snapshot_body(content, picture_cache, true);
}

void read_snapshot_records(const Bytes& records, const OneBased<Bytes>& picture_cache, LabelContent& content)
{
    read_snapshot_body(records, picture_cache, true, content);
}

void write_snapshot_object(ByteWriter& out, const LabelObject& object, OneBased<Bytes>& picture_cache,
                           const PutLongText& put)
{
    Form form = snapshot_form(&picture_cache, nullptr, true);
    form.put_long_text = &put;
    Writer ar(out, form);
    transfer(ar, const_cast<LabelObject&>(object), ReadOptions{});
}

void read_snapshot_object(const Bytes& entry, const OneBased<Bytes>& picture_cache, const TakeLongText& take,
                          LabelObject& object)
{
    Form form = snapshot_form(nullptr, &picture_cache, true);
    form.take_long_text = &take;
    ByteReader in(entry);
    Reader ar(in, LABEL_FILE_VERSION, form);
    transfer(ar, object, snapshot_read_options());
}

std::string format_version_text(float version)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, version, std::chars_format::fixed);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("?");
    if (text.find('.') == std::string::npos && std::isfinite(version))
        text += ".0";
    return text;
}

float module_width_by_index(int32_t step)
{
    static constexpr float widths[] = {10.393f, 11.045f, 11.693f, 12.992f, 14.288f, 15.591f, 16.891f,
                                       18.189f, 19.49f,  20.786f, 22.086f, 23.385f, 24.685f, 25.984f};
    if (step < 1 || step > 14)
        return 0.0f;
    return widths[step - 1];
}

} // namespace kv
