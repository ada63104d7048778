#include "document/label_format.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "document/hooks.h"

namespace kv {
namespace {

// Barcode type codes the reader converts first-generation records to.
constexpr int32_t BC_CODE39 = 13;
constexpr int32_t BC_CODABAR = 22;
constexpr int32_t BC_EAN8 = 23;
constexpr int32_t BC_EAN13 = 24;
constexpr int32_t BC_UPCA = 25;
constexpr int32_t BC_UPCE = 26;
constexpr int32_t BC_SSCC18 = 37;
constexpr int32_t BC_EAN14 = 38;
constexpr int32_t BC_SCC14_GS1 = 40;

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
};
const Form FILE_FORM{};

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

// Reads a guard flag: set when not 0; the texts it guards follow only when it is
// exactly 1.
bool read_guard(ByteReader& in, bool& flag)
{
    int32_t value = in.read_int();
    flag = value != 0;
    return value == 1;
}

std::vector<int32_t> read_int_list(ByteReader& in)
{
    std::vector<int32_t> list;
    int32_t n = in.read_count(MIN_INT_ITEM);
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        list.push_back(in.read_int());
    return list;
}

std::vector<std::string> read_text_list(ByteReader& in)
{
    std::vector<std::string> list;
    int32_t n = in.read_count(MIN_TEXT_ITEM);
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        list.push_back(in.read_text());
    return list;
}

std::vector<PointF> read_point_list(ByteReader& in)
{
    std::vector<PointF> points;
    int32_t n = in.read_count(MIN_POINT_ITEM);
    points.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        PointF p;
        p.x = in.read_float();
        p.y = in.read_float();
        points.push_back(p);
    }
    return points;
}

void write_int_list(ByteWriter& out, const std::vector<int32_t>& list)
{
    out.put_int(static_cast<int32_t>(list.size()));
    for (int32_t v : list)
        out.put_int(v);
}

void write_text_list(ByteWriter& out, const std::vector<std::string>& list)
{
    out.put_int(static_cast<int32_t>(list.size()));
    for (const auto& t : list)
        out.put_text(t);
}

void write_point_list(ByteWriter& out, const std::vector<PointF>& points)
{
    out.put_int(static_cast<int32_t>(points.size()));
    for (const auto& p : points) {
        out.put_float(p.x);
        out.put_float(p.y);
    }
}

// ---------------------------------------------------------------- shared forms

void write_special(ByteWriter& out, const SpecialProcessing& s)
{
    out.put_int(s.mode);
    out.put_int(s.decimals);
    out.put_bool(s.thousands);
    out.put_bool(s.rounding);
    out.put_int(s.length_limit);
}

void read_special(ByteReader& in, SpecialProcessing& s)
{
    s.mode = in.read_int();
    s.decimals = in.read_int();
    s.thousands = in.read_bool();
    s.rounding = in.read_bool();
    s.length_limit = in.read_int();
}

void write_segmentation(ByteWriter& out, bool on, const std::string& separator, const std::string& rule)
{
    out.put_bool(on);
    if (on) {
        out.put_text(separator);
        out.put_text(rule);
    }
}

void read_segmentation(ByteReader& in, bool& on, std::string& separator, std::string& rule)
{
    if (read_guard(in, on)) {
        separator = in.read_text();
        rule = in.read_text();
    }
}

// Escapement, bold, italic, underline, size, face: the barcode and paragraph form.
void write_font_short(ByteWriter& out, const FontProps& f)
{
    out.put_int(f.escapement);
    out.put_bool(f.bold);
    out.put_bool(f.italic);
    out.put_bool(f.underline);
    out.put_int(f.size);
    out.put_text(f.face);
}

void read_font_short(ByteReader& in, FontProps& f)
{
    f.escapement = in.read_int();
    f.bold = in.read_bool();
    f.italic = in.read_bool();
    f.underline = in.read_bool();
    f.size = in.read_int();
    f.face = in.read_text();
}

// Bold, italic, underline, strikeout, size, face: the print settings form.
void write_font_print(ByteWriter& out, const FontProps& f)
{
    out.put_bool(f.bold);
    out.put_bool(f.italic);
    out.put_bool(f.underline);
    out.put_bool(f.strikeout);
    out.put_int(f.size);
    out.put_text(f.face);
}

void read_font_print(ByteReader& in, FontProps& f)
{
    f.bold = in.read_bool();
    f.italic = in.read_bool();
    f.underline = in.read_bool();
    f.strikeout = in.read_bool();
    f.size = in.read_int();
    f.face = in.read_text();
}

void write_multicolor(ByteWriter& out, const MulticolorSettings& m)
{
    out.put_bool(m.enabled);
    if (m.enabled) {
        write_int_list(out, m.colours);
        out.put_int(m.order);
        out.put_text(m.range);
    }
}

void read_multicolor(ByteReader& in, float version, MulticolorSettings& m, const char* default_range)
{
    m.colours.clear();
    if (at(version, 8.0f)) {
        m.enabled = in.read_bool();
        if (m.enabled) {
            m.colours = read_int_list(in);
            m.order = in.read_int();
            m.range = in.read_text();
            return;
        }
    }
    m.range = default_range;
}

void write_barcode_binding(ByteWriter& out, const FieldBinding& b)
{
    out.put_text(b.source_name);
    out.put_text(b.field_name);
    out.put_int(b.field_position);
    out.put_bool(b.aux_flag);
    if (b.aux_flag) {
        out.put_text(b.aux_text_1);
        out.put_text(b.aux_text_2);
    }
}

void read_barcode_binding(ByteReader& in, float version, FieldBinding& b, bool aux_from_1_5)
{
    b.source_name = in.read_text();
    b.field_name = in.read_text();
    b.field_position = in.read_int();
    if (!aux_from_1_5 || at(version, 1.5f)) {
        if (read_guard(in, b.aux_flag)) {
            b.aux_text_1 = in.read_text();
            b.aux_text_2 = in.read_text();
        }
    }
}

void write_barcode_serial(ByteWriter& out, const SerialSettings& s)
{
    out.put_int(s.style);
    out.put_int(s.direction);
    out.put_int(s.step);
    out.put_bool(s.aux_flag);
    if (s.aux_flag) {
        out.put_text(s.aux_text_1);
        out.put_text(s.aux_text_2);
    }
    out.put_bool(s.threshold_on);
    out.put_int(s.threshold);
    out.put_bool(s.update_after_print);
    out.put_text(s.code_table);
}

void read_barcode_serial(ByteReader& in, float version, SerialSettings& s)
{
    s.style = in.read_int();
    s.direction = in.read_int();
    s.step = in.read_int();
    if (read_guard(in, s.aux_flag)) {
        s.aux_text_1 = in.read_text();
        s.aux_text_2 = in.read_text();
    }
    if (at(version, 5.0f)) {
        s.threshold_on = in.read_bool();
        s.threshold = in.read_int();
    }
    if (at(version, 6.9f))
        s.update_after_print = in.read_bool();
    if (at(version, 7.0f))
        s.code_table = in.read_text();
}

void write_prompt(ByteWriter& out, const PromptSettings& p)
{
    out.put_text(p.prompt_text);
    out.put_int(p.max_length);
}

void read_prompt(ByteReader& in, PromptSettings& p)
{
    p.prompt_text = in.read_text();
    p.max_length = in.read_int();
}

// ---------------------------------------------------------------- shapes

void write_ellipse(ByteWriter& out, const EllipseProps& e)
{
    out.put_int(e.pen_style);
    out.put_int(e.width);
    out.put_int(e.border_colour);
    out.put_int(e.fill_colour);
    out.put_int(e.hatch_style);
    out.put_int(e.hatch_colour);
}

void read_ellipse(ByteReader& in, EllipseProps& e)
{
    e.pen_style = in.read_int();
    e.width = in.read_int();
    e.border_colour = in.read_int();
    e.fill_colour = in.read_int();
    e.hatch_style = in.read_int();
    e.hatch_colour = in.read_int();
}

// ---------------------------------------------------------------- text

void write_text_props(ByteWriter& out, const TextProps& t)
{
    out.put_text(t.text);
    out.put_bool(t.extra_on);
    if (t.extra_on) {
        out.put_text(t.head_text);
        out.put_text(t.tail_text);
    }
    out.put_int(t.char_spacing);
    out.put_int(t.char_width);
    out.put_int(t.extra_spacing);
    out.put_text(t.font.face);
    out.put_int(t.font.size);
    out.put_bool(t.font.bold);
    out.put_bool(t.font.italic);
    out.put_bool(t.font.underline);
    out.put_bool(t.font.strikeout);
    out.put_int(t.font.escapement);
    out.put_float(t.font_size);
    out.put_int(t.char_height);
    out.put_int(t.text_colour);
    out.put_int(t.back_colour);
    out.put_int(t.rotation);
    out.put_int(t.content_mode);
    switch (t.content_mode) {
    case CONTENT_FIELD:
        out.put_text(t.binding.source_name);
        out.put_text(t.binding.field_name);
        out.put_int(t.binding.field_position);
        break;
    case CONTENT_SERIAL:
        out.put_int(t.serial.style);
        out.put_int(t.serial.direction);
        out.put_int(t.serial.step);
        out.put_bool(t.serial.threshold_on);
        out.put_int(t.serial.threshold);
        out.put_bool(t.serial.update_after_print);
        out.put_text(t.serial.code_table);
        break;
    case CONTENT_DATE:
        out.put_int(t.date.style);
        out.put_int(t.date.day_offset);
        break;
    case CONTENT_TIME:
        out.put_int(t.time.style);
        out.put_int(t.time.minute_offset);
        break;
    case CONTENT_PROMPT:
        write_prompt(out, t.prompt);
        break;
    default:
        break;
    }
    write_special(out, t.special);
    out.put_bool(t.right_to_left);
    out.put_byte(t.font_detail.charset);
    out.put_byte(t.font_detail.out_precision);
    out.put_byte(t.font_detail.clip_precision);
    out.put_byte(t.font_detail.quality);
    out.put_byte(t.font_detail.pitch_and_family);
    out.put_int(static_cast<int32_t>(t.font_detail.face_bytes.size()));
    for (std::uint8_t b : t.font_detail.face_bytes)
        out.put_byte(b);
    out.put_bool(t.print_as_picture);
    out.put_int(t.text_align);
    out.put_int(t.designed_width);
    write_segmentation(out, t.segment_on, t.segment_separator, t.segment_rule);
    write_multicolor(out, t.multicolor);
}

void read_text_props(ByteReader& in, float version, const std::array<PointF, 2>& corners, TextProps& t)
{
    DocumentHooks& hooks = document_hooks();
    const bool old_segment_place = at(version, 1.5f) && !at(version, 8.0f);
    t.text = in.read_text();
    if (at(version, 8.0f)) {
        if (read_guard(in, t.extra_on)) {
            t.head_text = in.read_text();
            t.tail_text = in.read_text();
        }
    } else {
        t.head_text = in.read_text();
        t.tail_text = in.read_text();
        t.extra_on = !t.head_text.empty() || !t.tail_text.empty();
    }
    t.char_spacing = in.read_int();
    t.char_width = in.read_int();
    if (version > 1.2f)
        t.extra_spacing = in.read_int();
    t.font.face = in.read_text();
    t.font.size = in.read_int();
    t.font.bold = in.read_bool();
    t.font.italic = in.read_bool();
    t.font.underline = in.read_bool();
    t.font.strikeout = in.read_bool();
    t.font.escapement = in.read_int();
    if (at(version, 3.6f)) {
        t.font_size = in.read_float();
        t.char_height = in.read_int();
    }
    t.text_colour = in.read_int();
    t.back_colour = in.read_int();
    t.rotation = in.read_int();
    t.content_mode = in.read_int();
    if (!at(version, 3.6f)) {
        t.font_size = static_cast<float>(t.font.size);
        t.char_width = hooks.device_pixels_to_label_units(t.char_width);
        double extent = (t.rotation == 0 || t.rotation == 180)
                            ? static_cast<double>(corners[1].y) - static_cast<double>(corners[0].y)
                            : static_cast<double>(corners[1].x) - static_cast<double>(corners[0].x);
        t.char_height = truncate_to_int32(extent);
    }
    switch (t.content_mode) {
    case CONTENT_FIELD:
        t.binding.source_name = in.read_text();
        t.binding.field_name = in.read_text();
        t.binding.field_position = in.read_int();
        if (old_segment_place)
            read_segmentation(in, t.segment_on, t.segment_separator, t.segment_rule);
        break;
    case CONTENT_SERIAL:
        t.serial.style = in.read_int();
        t.serial.direction = in.read_int();
        t.serial.step = in.read_int();
        if (old_segment_place)
            read_segmentation(in, t.segment_on, t.segment_separator, t.segment_rule);
        if (at(version, 5.0f)) {
            t.serial.threshold_on = in.read_bool();
            t.serial.threshold = in.read_int();
        }
        if (at(version, 6.9f))
            t.serial.update_after_print = in.read_bool();
        if (at(version, 7.0f))
            t.serial.code_table = in.read_text();
        break;
    case CONTENT_DATE:
        t.date.style = in.read_int();
        // Version 8.0 inserted three date styles at index 36.
        if (!at(version, 8.0f) && t.date.style >= 36 && t.date.style < std::numeric_limits<int32_t>::max() - 3)
            t.date.style += 3;
        if (version > 5.0f)
            t.date.day_offset = in.read_int();
        break;
    case CONTENT_TIME:
        t.time.style = in.read_int();
        if (version > 5.0f)
            t.time.minute_offset = in.read_int();
        break;
    case CONTENT_PROMPT:
        read_prompt(in, t.prompt);
        break;
    default:
        break;
    }
    if (at(version, 2.5f))
        read_special(in, t.special);
    if (at(version, 3.0f))
        t.right_to_left = in.read_bool();
    if (at(version, 3.01f)) {
        t.font_detail.charset = in.read_byte();
        t.font_detail.out_precision = in.read_byte();
        t.font_detail.clip_precision = in.read_byte();
        t.font_detail.quality = in.read_byte();
        t.font_detail.pitch_and_family = in.read_byte();
        int32_t n = in.read_count(1);
        t.font_detail.face_bytes.clear();
        t.font_detail.face_bytes.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            t.font_detail.face_bytes.push_back(in.read_byte());
        t.print_as_picture = in.read_bool();
    } else if (auto installed = hooks.find_installed_font(t.font.face)) {
        t.font_detail = *installed;
    }
    if (at(version, 7.0f)) {
        t.text_align = in.read_int();
        t.designed_width = in.read_int();
    }
    if (at(version, 8.0f))
        read_segmentation(in, t.segment_on, t.segment_separator, t.segment_rule);
    read_multicolor(in, version, t.multicolor, "-65535");
}

void write_paragraph_props(ByteWriter& out, const ParagraphProps& p)
{
    write_text_list(out, p.lines);
    out.put_text(p.text);
    out.put_int(p.text_align);
    out.put_int(p.text_colour);
    out.put_int(p.back_colour);
    write_font_short(out, p.font);
    out.put_int(p.content_mode);
    if (p.content_mode == CONTENT_FIELD) {
        out.put_text(p.binding.source_name);
        out.put_text(p.binding.field_name);
        out.put_int(p.binding.field_position);
    } else if (p.content_mode == CONTENT_PROMPT_PARAGRAPH) {
        write_prompt(out, p.prompt);
    }
    write_special(out, p.special);
    out.put_bool(p.right_to_left);
    write_segmentation(out, p.segment_on, p.segment_separator, p.segment_rule);
}

void read_paragraph_props(ByteReader& in, float version, ParagraphProps& p)
{
    p.lines = read_text_list(in);
    p.text = in.read_text();
    p.text_align = in.read_int();
    p.text_colour = in.read_int();
    p.back_colour = in.read_int();
    read_font_short(in, p.font);
    bool bound;
    if (at(version, 1.5f)) {
        p.content_mode = in.read_int();
        bound = p.content_mode == CONTENT_FIELD;
    } else {
        bound = in.read_bool();
        p.content_mode = CONTENT_FIXED;
    }
    if (bound) {
        p.binding.source_name = in.read_text();
        p.binding.field_name = in.read_text();
        p.binding.field_position = in.read_int();
        if (at(version, 1.5f) && !at(version, 8.0f))
            read_segmentation(in, p.segment_on, p.segment_separator, p.segment_rule);
        p.content_mode = CONTENT_FIELD;
    } else if (p.content_mode == CONTENT_PROMPT_PARAGRAPH) {
        read_prompt(in, p.prompt);
    }
    if (at(version, 2.5f))
        read_special(in, p.special);
    if (at(version, 3.0f))
        p.right_to_left = in.read_bool();
    if (at(version, 8.0f))
        read_segmentation(in, p.segment_on, p.segment_separator, p.segment_rule);
}

// ---------------------------------------------------------------- linear barcode

void write_linear_options(ByteWriter& out, const LinearBarcodeProps& b)
{
    // The options group takes the form the reader will choose by the type, so
    // that any record written reads back in step.
    if (b.type >= 0 && b.type <= 3) {
        out.put_float(b.legacy_ean.magnification);
        out.put_bool(b.legacy_ean.quiet_zone_marks);
    } else if (b.type == 4) {
        out.put_float(b.legacy_codabar.value);
        out.put_bool(b.legacy_codabar.flag);
    } else if (b.type == 5) {
        out.put_bool(b.legacy_code39.flag_1);
        out.put_float(b.legacy_code39.value_1);
        out.put_bool(b.legacy_code39.flag_2);
        out.put_float(b.options.module_width);
        out.put_float(b.legacy_code39.value_2);
        out.put_bool(b.legacy_code39.flag_3);
    } else if (b.type >= 10) {
        const LinearBarcodeOptions& o = b.options;
        out.put_bool(o.check_digit);
        out.put_float(o.ratio);
        out.put_bool(o.show_start_stop);
        out.put_float(o.module_width);
        out.put_float(o.reserved_value);
        out.put_bool(o.text_above);
        out.put_float(o.ean.magnification);
        out.put_bool(o.ean.quiet_zone_marks);
        out.put_bool(o.ean.truncated);
        out.put_bool(o.ean.addon_on);
        out.put_int(o.ean.addon_five);
        out.put_int(o.ean.addon_style);
        out.put_float(o.ean.addon_gap);
        out.put_int(o.code128_start);
    }
}

void read_linear_options(ByteReader& in, float version, const Form& form, LinearBarcodeProps& b)
{
    DocumentHooks& hooks = document_hooks();
    LinearBarcodeOptions& o = b.options;
    if (b.type >= 0 && b.type <= 3) {
        static constexpr int32_t converted[] = {BC_EAN13, BC_EAN8, BC_UPCA, BC_UPCE};
        b.legacy_ean.magnification = in.read_float();
        b.legacy_ean.quiet_zone_marks = in.read_bool();
        b.type = converted[b.type];
        o.ean.magnification = b.legacy_ean.magnification;
        o.ean.quiet_zone_marks = b.legacy_ean.quiet_zone_marks;
        float width = module_width_by_index(truncate_to_int32(b.legacy_ean.magnification));
        o.module_width = width > 0.0f ? width : hooks.panel_module_width();
        o.ratio = 2.0f;
    } else if (b.type == 4) {
        b.legacy_codabar.value = in.read_float();
        b.legacy_codabar.flag = in.read_bool();
        b.type = BC_CODABAR;
        o.module_width = 10.0f;
        o.ratio = 2.6f;
    } else if (b.type == 5) {
        b.legacy_code39.flag_1 = in.read_bool();
        b.legacy_code39.value_1 = in.read_float();
        b.legacy_code39.flag_2 = in.read_bool();
        if (at(version, 1.1f)) {
            b.legacy_code39.module_width = in.read_float();
            o.module_width = b.legacy_code39.module_width;
            b.legacy_code39.value_2 = in.read_float();
            b.legacy_code39.flag_3 = in.read_bool();
        }
        b.type = BC_CODE39;
    } else if (b.type >= 10) {
        o.check_digit = in.read_bool();
        if (!at(version, 7.0f) && (b.type == BC_SSCC18 || b.type == BC_EAN14 || b.type == BC_SCC14_GS1)) {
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
        o.ratio = in.read_float();
        o.show_start_stop = in.read_bool();
        if (at(version, 3.01f))
            o.module_width = in.read_float();
        else
            o.module_width = static_cast<float>(in.read_int());
        o.reserved_value = in.read_float();
        o.text_above = in.read_bool();
        if (at(version, 3.2f)) {
            o.ean.magnification = in.read_float();
            o.ean.quiet_zone_marks = in.read_bool();
            o.ean.truncated = in.read_bool();
            o.ean.addon_on = in.read_bool();
            o.ean.addon_five = in.read_int();
            o.ean.addon_style = in.read_int();
            o.ean.addon_gap = in.read_float();
        }
        if (at(version, 6.5f))
            o.code128_start = in.read_int();
    }
    // A type that reads an options group gets a usable ratio; a first-generation
    // Code 39 too: its record has none and it writes back in the newer form.
    if (!form.snapshot && b.type >= 10 && std::fabs(o.ratio) <= 1e-7f)
        o.ratio = 2.0f;
}

void write_linear_barcode(ByteWriter& out, const LinearBarcodeProps& b)
{
    out.put_int(b.type);
    out.put_text(b.data);
    out.put_int(b.rotation);
    out.put_int(b.fore_colour);
    out.put_int(b.back_colour);
    out.put_bool(b.show_text);
    out.put_int(b.content_mode);
    write_font_short(out, b.font);
    if (b.content_mode == CONTENT_FIELD)
        write_barcode_binding(out, b.binding);
    else if (b.content_mode == CONTENT_SERIAL)
        write_barcode_serial(out, b.serial);
    else if (b.content_mode == CONTENT_PROMPT_BARCODE)
        write_prompt(out, b.prompt);
    write_segmentation(out, b.segment_on, b.segment_separator, b.segment_rule);
    out.put_bool(b.extra_on);
    if (b.extra_on) {
        out.put_text(b.head_text);
        out.put_text(b.tail_text);
    }
    write_linear_options(out, b);
    out.put_int(b.text_align);
    out.put_float(b.char_spacing);
    out.put_bool(b.bearer.show);
    out.put_int(b.bearer.style);
    out.put_int(b.bearer.quiet_width);
    out.put_int(b.bearer.bar_width);
    out.put_text(b.gs1_layout);
    out.put_bool(b.hide_ai_brackets);
    out.put_int(b.bar_adjust);
    write_multicolor(out, b.multicolor);
}

void read_linear_barcode(ByteReader& in, float version, const Form& form, LinearBarcodeProps& b)
{
    b.type = in.read_int();
    b.data = in.read_text();
    b.rotation = in.read_int();
    b.fore_colour = in.read_int();
    b.back_colour = in.read_int();
    b.show_text = in.read_bool();
    bool bound;
    if (at(version, 1.5f)) {
        b.content_mode = in.read_int();
        bound = b.content_mode == CONTENT_FIELD;
    } else {
        bound = in.read_bool();
        b.content_mode = CONTENT_FIXED;
    }
    if (at(version, 1.1f))
        read_font_short(in, b.font);
    if (bound) {
        read_barcode_binding(in, version, b.binding, true);
        b.content_mode = CONTENT_FIELD;
    } else if (b.content_mode == CONTENT_SERIAL) {
        read_barcode_serial(in, version, b.serial);
    } else if (b.content_mode == CONTENT_PROMPT_BARCODE) {
        read_prompt(in, b.prompt);
    }
    if (at(version, 2.2f))
        read_segmentation(in, b.segment_on, b.segment_separator, b.segment_rule);
    if (at(version, 3.0f)) {
        if (read_guard(in, b.extra_on)) {
            b.head_text = in.read_text();
            b.tail_text = in.read_text();
        }
    }
    read_linear_options(in, version, form, b);
    if (at(version, 1.92f))
        b.text_align = in.read_int();
    if (at(version, 3.01f))
        b.char_spacing = in.read_float();
    if (at(version, 3.1f)) {
        b.bearer.show = in.read_bool();
        b.bearer.style = in.read_int();
        b.bearer.quiet_width = in.read_int();
        b.bearer.bar_width = in.read_int();
    }
    if (at(version, 3.5f))
        b.gs1_layout = in.read_text();
    if (at(version, 4.2f))
        b.hide_ai_brackets = in.read_bool();
    if (at(version, 6.5f))
        b.bar_adjust = in.read_int();
    read_multicolor(in, version, b.multicolor, "-65535");
}

// ---------------------------------------------------------------- 2-D barcode

// The option record of the symbology: the live one, or in undo images also the
// cached copy the redraw compares with.
void write_2d_options(ByteWriter& out, int32_t type, const Pdf417Options& pdf417, const QrOptions& qr,
                      const DataMatrixOptions& data_matrix, const MaxiCodeOptions& maxicode,
                      const MicroPdf417Options& micro_pdf417)
{
    switch (type) {
    case 50:
        out.put_int(pdf417.error_level);
        out.put_int(pdf417.rows);
        out.put_int(pdf417.columns);
        out.put_int(pdf417.row_height);
        out.put_bool(pdf417.truncated);
        break;
    case 51:
        out.put_int(qr.error_level);
        out.put_int(qr.version);
        out.put_bool(qr.auto_grow);
        out.put_int(qr.mask);
        out.put_int(qr.utf8);
        out.put_int(qr.input_form);
        break;
    case 52:
        out.put_int(data_matrix.size);
        out.put_int(data_matrix.scheme);
        break;
    case 53:
        out.put_text(maxicode.postal_code);
        out.put_text(maxicode.country_code);
        out.put_text(maxicode.service_class);
        out.put_text(maxicode.mode);
        out.put_text(maxicode.primary_message);
        out.put_text(maxicode.secondary_message);
        out.put_text(maxicode.special_message);
        out.put_bool(maxicode.fixed_size);
        break;
    case 54:
        out.put_int(micro_pdf417.input.columns);
        out.put_int(micro_pdf417.input.rows);
        out.put_int(micro_pdf417.row_height);
        break;
    default:
        break;
    }
}

void read_cached_2d_options(ByteReader& in, Barcode2DProps& b)
{
    switch (b.type) {
    case 50:
        b.cached_pdf417.error_level = in.read_int();
        b.cached_pdf417.rows = in.read_int();
        b.cached_pdf417.columns = in.read_int();
        b.cached_pdf417.row_height = in.read_int();
        b.cached_pdf417.truncated = in.read_bool();
        break;
    case 51:
        b.cached_qr.error_level = in.read_int();
        b.cached_qr.version = in.read_int();
        b.cached_qr.auto_grow = in.read_bool();
        b.cached_qr.mask = in.read_int();
        b.cached_qr.utf8 = in.read_int();
        b.cached_qr.input_form = in.read_int();
        break;
    case 52:
        b.cached_data_matrix.size = in.read_int();
        b.cached_data_matrix.scheme = in.read_int();
        break;
    case 53:
        b.cached_maxicode.postal_code = in.read_text();
        b.cached_maxicode.country_code = in.read_text();
        b.cached_maxicode.service_class = in.read_text();
        b.cached_maxicode.mode = in.read_text();
        b.cached_maxicode.primary_message = in.read_text();
        b.cached_maxicode.secondary_message = in.read_text();
        b.cached_maxicode.special_message = in.read_text();
        b.cached_maxicode.fixed_size = in.read_bool();
        break;
    case 54:
        b.cached_micro_pdf417.input.columns = in.read_int();
        b.cached_micro_pdf417.input.rows = in.read_int();
        b.cached_micro_pdf417.row_height = in.read_int();
        break;
    default:
        break;
    }
}

void write_barcode_2d(ByteWriter& out, const Barcode2DProps& b, const Form& form)
{
    out.put_int(b.type);
    out.put_text(b.data);
    out.put_int(b.rotation);
    out.put_int(b.fore_colour);
    out.put_int(b.back_colour);
    out.put_float(b.module_size);
    write_2d_options(out, b.type, b.pdf417, b.qr, b.data_matrix, b.maxicode, b.micro_pdf417);
    out.put_int(b.content_mode);
    if (b.content_mode == CONTENT_FIELD)
        write_barcode_binding(out, b.binding);
    else if (b.content_mode == CONTENT_SERIAL)
        write_barcode_serial(out, b.serial);
    else if (b.content_mode == CONTENT_PROMPT_BARCODE)
        write_prompt(out, b.prompt);
    if (form.snapshot) {
        // The draw cache, so that a restored symbol is encoded again only when its
        // drawing before the image would have encoded it too.
        write_2d_options(out, b.type, b.cached_pdf417, b.cached_qr, b.cached_data_matrix, b.cached_maxicode,
                         b.cached_micro_pdf417);
        write_text_list(out, b.rows);
        out.put_text(b.cached_data);
        out.put_float(b.cached_module_size);
    }
    out.put_bool(b.extra_on);
    if (b.extra_on) {
        out.put_text(b.head_text);
        out.put_text(b.tail_text);
    }
    out.put_int(b.bar_adjust);
    write_multicolor(out, b.multicolor);
}

void read_barcode_2d(ByteReader& in, float version, const Form& form, Barcode2DProps& b)
{
    const bool module_in_options = !at(version, 3.5f);
    b.type = in.read_int();
    b.data = in.read_text();
    b.rotation = in.read_int();
    b.fore_colour = in.read_int();
    b.back_colour = in.read_int();
    if (!module_in_options)
        b.module_size = in.read_float();
    switch (b.type) {
    case 50:
        b.pdf417.error_level = in.read_int();
        b.pdf417.rows = in.read_int();
        b.pdf417.columns = in.read_int();
        if (module_in_options)
            b.module_size = in.read_float();
        b.pdf417.row_height = in.read_int();
        if (!module_in_options)
            b.pdf417.truncated = in.read_bool();
        break;
    case 51:
        b.qr.error_level = in.read_int();
        b.qr.version = in.read_int();
        b.qr.auto_grow = in.read_bool();
        b.qr.mask = in.read_int();
        if (module_in_options)
            b.module_size = in.read_float();
        if (at(version, 6.9f)) {
            b.qr.utf8 = in.read_int();
            b.qr.input_form = in.read_int();
        }
        break;
    case 52:
        b.data_matrix.size = in.read_int();
        b.data_matrix.scheme = in.read_int();
        break;
    case 53:
        b.maxicode.postal_code = in.read_text();
        b.maxicode.country_code = in.read_text();
        b.maxicode.service_class = in.read_text();
        b.maxicode.mode = in.read_text();
        b.maxicode.primary_message = in.read_text();
        b.maxicode.secondary_message = in.read_text();
        b.maxicode.special_message = in.read_text();
        b.maxicode.fixed_size = in.read_bool();
        break;
    case 54:
        b.micro_pdf417.input.columns = in.read_int();
        b.micro_pdf417.input.rows = in.read_int();
        b.micro_pdf417.row_height = in.read_int();
        break;
    default:
        break;
    }
    b.content_mode = in.read_int();
    if (b.content_mode == CONTENT_FIELD)
        read_barcode_binding(in, version, b.binding, false);
    else if (b.content_mode == CONTENT_SERIAL)
        read_barcode_serial(in, version, b.serial);
    else if (b.content_mode == CONTENT_PROMPT_BARCODE)
        read_prompt(in, b.prompt);
    if (form.snapshot) {
        read_cached_2d_options(in, b);
        b.rows = read_text_list(in);
        b.cached_data = in.read_text();
        b.cached_module_size = in.read_float();
    }
    if (at(version, 3.5f)) {
        if (read_guard(in, b.extra_on)) {
            b.head_text = in.read_text();
            b.tail_text = in.read_text();
        }
    }
    if (at(version, 6.5f))
        b.bar_adjust = in.read_int();
    read_multicolor(in, version, b.multicolor, "1");
}

// ---------------------------------------------------------------- picture, data source

// The 1-based cache entry holding image; an image no entry holds is appended, so
// that every picture comes back from the image. 0 for an empty image.
int32_t picture_reference(OneBased<Bytes>& cache, const Bytes& image)
{
    if (image.empty())
        return 0;
    for (int32_t i = 1; i <= cache.size(); ++i)
        if (cache[i] == image)
            return i;
    cache.push_back(image);
    return cache.size();
}

void write_picture(ByteWriter& out, const PictureProps& p, const Form& form)
{
    out.put_int(p.source);
    out.put_text(p.path);
    if (form.snapshot && (p.source == PIC_LINKED || p.source == PIC_EMBEDDED))
        out.put_int(form.write_cache != nullptr ? picture_reference(*form.write_cache, p.image) : 0);
    else if (p.source == PIC_EMBEDDED)
        out.put_bytes(p.image);
    if (p.source == PIC_FIELD) {
        out.put_text(p.source_name);
        out.put_text(p.field_name);
        out.put_int(p.field_position);
    }
    out.put_int(p.transparent_colour);
    out.put_bool(p.mirror_horizontal);
    out.put_bool(p.mirror_vertical);
    out.put_int(p.rotation);
    out.put_bool(p.keep_aspect);
}

void read_picture(ByteReader& in, float version, const Form& form, PictureProps& p)
{
    p.source = in.read_int();
    p.path = in.read_text();
    if (form.snapshot && (p.source == PIC_LINKED || p.source == PIC_EMBEDDED)) {
        const int32_t reference = in.read_int();
        p.image.clear();
        if (form.read_cache != nullptr && form.read_cache->valid_index(reference))
            p.image = (*form.read_cache)[reference];
    } else if (p.source == PIC_EMBEDDED) {
        p.image = in.read_bytes();
    }
    if (p.source == PIC_FIELD) {
        p.source_name = in.read_text();
        p.field_name = in.read_text();
        p.field_position = in.read_int();
    }
    p.transparent_colour = in.read_int();
    p.mirror_horizontal = in.read_bool();
    p.mirror_vertical = in.read_bool();
    p.rotation = in.read_int();
    if (at(version, 6.6f))
        p.keep_aspect = in.read_bool();
}

void write_data_source(ByteWriter& out, const DataSourceProps& d)
{
    out.put_int(d.kind);
    switch (d.kind) {
    case SRC_TEXT:
        out.put_text(d.text.path);
        out.put_text(d.text.separator);
        out.put_text(d.text.range);
        out.put_int(d.text.separator_kind);
        out.put_bool(d.text.reserved_flag);
        break;
    case SRC_EXCEL:
        out.put_text(d.excel.path);
        out.put_text(d.excel.sheet_number);
        out.put_text(d.excel.sheet);
        write_int_list(out, d.excel.field_indexes);
        out.put_text(d.excel.field_list);
        out.put_text(d.excel.range);
        out.put_int(d.excel.sheet_record_count);
        break;
    case SRC_ACCESS:
        out.put_text(d.access.path);
        out.put_text(d.access.password);
        write_text_list(out, d.access.tables);
        out.put_int(d.access.table_position);
        write_text_list(out, d.access.fields);
        write_int_list(out, d.access.field_indexes);
        out.put_text(d.access.range);
        break;
    case SRC_MYSQL:
        out.put_text(d.mysql.server);
        out.put_text(d.mysql.user);
        out.put_text(d.mysql.password);
        out.put_text(d.mysql.database);
        out.put_int(d.mysql.port);
        out.put_text(d.mysql.table);
        write_int_list(out, d.mysql.field_indexes);
        out.put_text(d.mysql.range);
        break;
    case SRC_SQLSERVER:
        out.put_text(d.sql_server.server);
        out.put_text(d.sql_server.database);
        out.put_text(d.sql_server.user);
        out.put_text(d.sql_server.password);
        out.put_text(d.sql_server.table);
        write_int_list(out, d.sql_server.field_indexes);
        out.put_text(d.sql_server.range);
        break;
    case SRC_EDB:
        out.put_text(d.edb.path);
        out.put_text(d.edb.password);
        write_text_list(out, d.edb.fields);
        write_int_list(out, d.edb.field_indexes);
        out.put_text(d.edb.range);
        break;
    case SRC_DBF:
        out.put_text(d.dbf.path);
        out.put_text(d.dbf.password);
        write_text_list(out, d.dbf.fields);
        write_int_list(out, d.dbf.field_indexes);
        out.put_text(d.dbf.range);
        out.put_int(d.dbf.driver);
        break;
    case SRC_ORACLE:
        out.put_int(d.oracle.version);
        out.put_text(d.oracle.server);
        out.put_text(d.oracle.database);
        out.put_text(d.oracle.user);
        out.put_text(d.oracle.password);
        out.put_text(d.oracle.table);
        write_int_list(out, d.oracle.field_indexes);
        out.put_text(d.oracle.range);
        out.put_int(d.oracle.table_record_count);
        break;
    case SRC_SQLITE:
        out.put_text(d.sqlite.path);
        out.put_text(d.sqlite.password);
        out.put_text(d.sqlite.table);
        write_int_list(out, d.sqlite.field_indexes);
        out.put_text(d.sqlite.range);
        break;
    case SRC_DB2:
        out.put_text(d.db2.server);
        out.put_text(d.db2.database);
        out.put_text(d.db2.user);
        out.put_text(d.db2.password);
        out.put_text(d.db2.port);
        out.put_text(d.db2.protocol);
        out.put_text(d.db2.table);
        write_int_list(out, d.db2.field_indexes);
        out.put_text(d.db2.range);
        break;
    case SRC_CUSTOM:
        out.put_text(d.custom.connection);
        out.put_text(d.custom.table);
        write_int_list(out, d.custom.field_indexes);
        out.put_text(d.custom.range);
        break;
    default:
        break;
    }
    write_text_list(out, d.field_names);
    out.put_int(d.record_count);
    write_text_list(out, d.first_record);
}

void read_data_source(ByteReader& in, float version, DataSourceProps& d)
{
    d.kind = in.read_int();
    switch (d.kind) {
    case SRC_TEXT:
        d.text.path = in.read_text();
        d.text.separator = in.read_text();
        d.text.range = in.read_text();
        if (at(version, 2.6f))
            d.text.separator_kind = in.read_int();
        if (at(version, 3.9f))
            d.text.reserved_flag = in.read_bool();
        break;
    case SRC_EXCEL:
        d.excel.path = in.read_text();
        d.excel.sheet_number = in.read_text();
        d.excel.sheet = in.read_text();
        d.excel.field_indexes = read_int_list(in);
        d.excel.field_list = in.read_text();
        if (at(version, 1.2f)) {
            d.excel.range = in.read_text();
            d.excel.sheet_record_count = in.read_int();
        }
        break;
    case SRC_ACCESS:
        d.access.path = in.read_text();
        d.access.password = in.read_text();
        d.access.tables = read_text_list(in);
        d.access.table_position = in.read_int();
        d.access.fields = read_text_list(in);
        d.access.field_indexes = read_int_list(in);
        d.access.range = in.read_text();
        break;
    case SRC_MYSQL:
        d.mysql.server = in.read_text();
        d.mysql.user = in.read_text();
        d.mysql.password = in.read_text();
        d.mysql.database = in.read_text();
        d.mysql.port = in.read_int();
        d.mysql.table = in.read_text();
        d.mysql.field_indexes = read_int_list(in);
        d.mysql.range = in.read_text();
        break;
    case SRC_SQLSERVER:
        d.sql_server.server = in.read_text();
        d.sql_server.database = in.read_text();
        d.sql_server.user = in.read_text();
        d.sql_server.password = in.read_text();
        d.sql_server.table = in.read_text();
        d.sql_server.field_indexes = read_int_list(in);
        d.sql_server.range = in.read_text();
        break;
    case SRC_EDB:
        d.edb.path = in.read_text();
        d.edb.password = in.read_text();
        d.edb.fields = read_text_list(in);
        d.edb.field_indexes = read_int_list(in);
        d.edb.range = in.read_text();
        break;
    case SRC_DBF:
        d.dbf.path = in.read_text();
        d.dbf.password = in.read_text();
        d.dbf.fields = read_text_list(in);
        d.dbf.field_indexes = read_int_list(in);
        d.dbf.range = in.read_text();
        if (at(version, 3.8f))
            d.dbf.driver = in.read_int();
        break;
    case SRC_ORACLE:
        d.oracle.version = in.read_int();
        d.oracle.server = in.read_text();
        d.oracle.database = in.read_text();
        d.oracle.user = in.read_text();
        d.oracle.password = in.read_text();
        d.oracle.table = in.read_text();
        d.oracle.field_indexes = read_int_list(in);
        d.oracle.range = in.read_text();
        d.oracle.table_record_count = in.read_int();
        break;
    case SRC_SQLITE:
        d.sqlite.path = in.read_text();
        d.sqlite.password = in.read_text();
        d.sqlite.table = in.read_text();
        d.sqlite.field_indexes = read_int_list(in);
        d.sqlite.range = in.read_text();
        break;
    case SRC_DB2:
        d.db2.server = in.read_text();
        d.db2.database = in.read_text();
        d.db2.user = in.read_text();
        d.db2.password = in.read_text();
        d.db2.port = in.read_text();
        d.db2.protocol = in.read_text();
        d.db2.table = in.read_text();
        d.db2.field_indexes = read_int_list(in);
        d.db2.range = in.read_text();
        break;
    case SRC_CUSTOM:
        d.custom.connection = in.read_text();
        d.custom.table = in.read_text();
        d.custom.field_indexes = read_int_list(in);
        d.custom.range = in.read_text();
        break;
    default:
        break;
    }
    d.field_names = read_text_list(in);
    d.record_count = in.read_int();
    d.first_record.clear();
    if (at(version, 6.9f))
        d.first_record = read_text_list(in);
}

} // namespace

// ---------------------------------------------------------------- object entry

namespace {

void write_object_entry(ByteWriter& out, const LabelObject& object, const Form& form)
{
    const ShapeRecord& s = object.shape;
    out.put_text(object.name);
    out.put_bool(object.is_locked);
    out.put_bool(object.is_hidden);
    out.put_bool(object.not_printable);
    out.put_int(object.reserved_1);
    out.put_int(object.reserved_2);
    out.put_text(object.lock_password);
    out.put_text(s.alias);
    out.put_float(s.corners[0].x);
    out.put_float(s.corners[0].y);
    out.put_float(s.corners[1].x);
    out.put_float(s.corners[1].y);
    out.put_int(s.kind);
    switch (s.kind) {
    case OBJ_LINE:
        out.put_int(s.line.pen_style);
        out.put_int(s.line.width);
        out.put_int(s.line.colour);
        out.put_bool(s.line.head_arrow);
        out.put_bool(s.line.tail_arrow);
        out.put_int(s.line.arrow_size);
        break;
    case OBJ_ELLIPSE:
        write_ellipse(out, s.ellipse);
        break;
    case OBJ_DIAMOND:
        write_ellipse(out, s.diamond);
        break;
    case OBJ_RECTANGLE:
        out.put_int(s.rectangle.pen_style);
        out.put_int(s.rectangle.width);
        out.put_int(s.rectangle.border_colour);
        out.put_int(s.rectangle.fill_colour);
        out.put_int(s.rectangle.hatch_style);
        out.put_int(s.rectangle.hatch_colour);
        out.put_bool(s.rectangle.rounded);
        out.put_int(s.rectangle.corner_width);
        out.put_int(s.rectangle.corner_height);
        break;
    case OBJ_FILLED_RECT:
        out.put_int(s.filled_rect.colours[0]);
        out.put_int(s.filled_rect.colours[1]);
        out.put_int(s.filled_rect.mode);
        break;
    case OBJ_POLYGON:
        write_point_list(out, s.polygon.points);
        out.put_int(s.polygon.pen_style);
        out.put_int(s.polygon.width);
        out.put_int(s.polygon.border_colour);
        out.put_int(s.polygon.fill_colour);
        out.put_int(s.polygon.hatch_style);
        out.put_int(s.polygon.hatch_colour);
        break;
    case OBJ_CURVE:
        out.put_int(s.curve.pen_style);
        out.put_int(s.curve.width);
        out.put_int(s.curve.colour);
        write_point_list(out, s.curve.points);
        out.put_int(s.curve.roughness);
        break;
    case OBJ_PARAGRAPH:
        write_paragraph_props(out, s.paragraph);
        break;
    case OBJ_TEXT:
        write_text_props(out, s.text);
        break;
    case OBJ_BARCODE:
        write_linear_barcode(out, s.barcode);
        break;
    case OBJ_2D_BARCODE:
        write_barcode_2d(out, s.barcode_2d, form);
        break;
    case OBJ_PICTURE:
        write_picture(out, s.picture, form);
        break;
    case OBJ_DATA_SOURCE:
        write_data_source(out, s.data_source);
        break;
    default:  // tables and unknown kinds have no property record
        break;
    }
    out.put_bool(s.is_interface_variable);
}

// Reads an entry into object, which is newly built.
void read_object_entry(ByteReader& in, float version, const ReadOptions& options, const Form& form,
                       LabelObject& object)
{
    DocumentHooks& hooks = document_hooks();
    ShapeRecord& s = object.shape;
    const bool rename_text = !at(version, 1.15f);
    const std::string word_text = rename_text ? hooks.translate_ui_text("文字") : std::string();
    const std::string word_paragraph = rename_text ? hooks.translate_ui_text("段落") : std::string();

    object.name = in.read_text();
    if (rename_text)
        replace_all(object.name, word_text, word_paragraph);
    object.is_locked = in.read_bool();
    object.is_hidden = in.read_bool();
    object.not_printable = in.read_bool();
    object.reserved_1 = in.read_int();
    object.reserved_2 = in.read_int();
    if (at(version, 4.5f))
        object.lock_password = in.read_text();
    s.alias = in.read_text();
    if (rename_text)
        replace_all(s.alias, word_text, word_paragraph);
    if (!options.keep_alias_equal_to_name && s.alias == object.name)
        s.alias.clear();
    s.corners[0].x = in.read_float();
    s.corners[0].y = in.read_float();
    s.corners[1].x = in.read_float();
    s.corners[1].y = in.read_float();
    s.kind = in.read_int();
    switch (s.kind) {
    case OBJ_LINE:
        s.line.pen_style = in.read_int();
        s.line.width = in.read_int();
        s.line.colour = in.read_int();
        s.line.head_arrow = in.read_bool();
        s.line.tail_arrow = in.read_bool();
        if (at(version, 1.3f))
            s.line.arrow_size = in.read_int();
        break;
    case OBJ_ELLIPSE:
        read_ellipse(in, s.ellipse);
        break;
    case OBJ_DIAMOND:
        read_ellipse(in, s.diamond);
        break;
    case OBJ_RECTANGLE:
        s.rectangle.pen_style = in.read_int();
        s.rectangle.width = in.read_int();
        s.rectangle.border_colour = in.read_int();
        s.rectangle.fill_colour = in.read_int();
        s.rectangle.hatch_style = in.read_int();
        s.rectangle.hatch_colour = in.read_int();
        s.rectangle.rounded = in.read_bool();
        s.rectangle.corner_width = in.read_int();
        s.rectangle.corner_height = in.read_int();
        break;
    case OBJ_FILLED_RECT:
        s.filled_rect.colours[0] = in.read_int();
        s.filled_rect.colours[1] = in.read_int();
        s.filled_rect.mode = in.read_int();
        break;
    case OBJ_POLYGON:
        s.polygon.points = read_point_list(in);
        s.polygon.pen_style = in.read_int();
        s.polygon.width = in.read_int();
        s.polygon.border_colour = in.read_int();
        s.polygon.fill_colour = in.read_int();
        s.polygon.hatch_style = in.read_int();
        s.polygon.hatch_colour = in.read_int();
        break;
    case OBJ_CURVE:
        s.curve.pen_style = in.read_int();
        s.curve.width = in.read_int();
        s.curve.colour = in.read_int();
        s.curve.points = read_point_list(in);
        s.curve.roughness = in.read_int();
        break;
    case OBJ_PARAGRAPH:
        read_paragraph_props(in, version, s.paragraph);
        break;
    case OBJ_TEXT:
        read_text_props(in, version, s.corners, s.text);
        break;
    case OBJ_BARCODE:
        read_linear_barcode(in, version, form, s.barcode);
        break;
    case OBJ_2D_BARCODE:
        read_barcode_2d(in, version, form, s.barcode_2d);
        break;
    case OBJ_PICTURE:
        read_picture(in, version, form, s.picture);
        break;
    case OBJ_DATA_SOURCE:
        read_data_source(in, version, s.data_source);
        break;
    default:
        break;
    }
    if (at(version, 1.5f))
        s.is_interface_variable = in.read_bool();
}

} // namespace

void write_object_entry(ByteWriter& out, const LabelObject& object)
{
    write_object_entry(out, object, FILE_FORM);
}

LabelObject read_object_entry(ByteReader& in, float version, const ReadOptions& options)
{
    LabelObject object;
    read_object_entry(in, version, options, FILE_FORM, object);
    return object;
}

// ---------------------------------------------------------------- print settings

void write_print_settings(ByteWriter& out, const PrintSettings& p)
{
    out.put_int(p.printer_kind);
    out.put_int(p.paper_index);
    out.put_float(p.paper_width);
    out.put_float(p.paper_height);
    out.put_float(p.horizontal_gap);
    out.put_float(p.vertical_gap);
    out.put_float(p.top_margin);
    out.put_float(p.left_margin);
    out.put_int(p.start_position);
    out.put_int(p.vertical_order);
    out.put_int(p.auto_layout);
    out.put_int(p.page_numbers_on);
    out.put_bool(p.print_border);
    out.put_int(p.label_quantity);
    out.put_bool(p.inner_cut_lines);
    out.put_bool(p.cut_points);
    out.put_int(p.landscape);
    out.put_bool(p.mirror);
    out.put_int(p.printer_columns);
    if (p.page_numbers_on == 1) {
        const PageNumberSettings& n = p.page_numbers;
        out.put_int(n.position);
        out.put_int(n.alignment);
        out.put_int(n.number_style);
        out.put_int(n.start_number);
        write_font_print(out, n.font);
        out.put_int(n.colour);
        out.put_text(n.prefix);
        out.put_text(n.suffix);
        out.put_float(n.top_margin);
        out.put_float(n.left_margin);
        out.put_bool(n.production_mark_on);
        out.put_int(n.mark_object);
        out.put_text(n.connector);
        out.put_bool(n.hide_number);
        out.put_int(n.page_filter);
    }
    out.put_int(p.columns);
    out.put_int(p.rows);
    out.put_int(p.page_header_on);
    if (p.page_header_on == 1) {
        const PageHeaderSettings& h = p.page_header;
        out.put_int(h.position);
        out.put_int(h.alignment);
        out.put_float(h.top_margin);
        out.put_float(h.left_margin);
        out.put_int(h.header_kind);
        if (h.header_kind == 0) {
            out.put_text(h.text);
            write_font_print(out, h.font);
            out.put_int(h.colour);
        } else if (h.header_kind == 1) {
            out.put_text(h.object_name);
            out.put_int(h.print_on_labels);
        } else if (h.header_kind == 2) {
            out.put_text(h.file_path);
        }
    }
    out.put_float(p.horizontal_correction);
    out.put_float(p.vertical_correction);
    out.put_float(p.horizontal_gap_correction);
    out.put_float(p.vertical_gap_correction);
    out.put_bool(p.outer_cut_lines);
    out.put_int(p.cut_line_colour);
    out.put_float(p.outer_cut_offset);
    out.put_int(p.printer_dpi);
    out.put_bool(p.pixel_driver);
    out.put_byte(p.quantity.from_field);
    out.put_int(p.quantity.copies);
    out.put_text(p.quantity.source_name);
    out.put_text(p.quantity.field_name);
    out.put_int(p.quantity.field_position);
    out.put_bool(p.quantity.internal_serial);
    out.put_text(p.quantity.serial_object);
}

namespace {

// Reads into p: sub-records the image leaves out keep what p holds.
void read_print_settings_into(ByteReader& in, float version, const Form& form, PrintSettings& p)
{
    p.printer_kind = in.read_int();
    p.paper_index = in.read_int();
    p.paper_width = in.read_float();
    p.paper_height = in.read_float();
    p.horizontal_gap = in.read_float();
    p.vertical_gap = in.read_float();
    p.top_margin = in.read_float();
    p.left_margin = in.read_float();
    p.start_position = in.read_int();
    if (p.start_position == 0 && !form.snapshot)
        p.start_position = 1;
    p.vertical_order = in.read_int();
    p.auto_layout = in.read_int();
    if (!at(version, 3.5f))
        p.auto_layout = p.auto_layout == 0 ? 1 : 0;
    p.page_numbers_on = in.read_int();
    p.print_border = in.read_bool();
    p.label_quantity = in.read_int();
    p.inner_cut_lines = in.read_bool();
    if (at(version, 1.35f))
        p.cut_points = in.read_bool();
    p.landscape = in.read_int();
    if (at(version, 1.1f))
        p.mirror = in.read_bool();
    if (at(version, 1.2f))
        p.printer_columns = in.read_int();
    if (p.page_numbers_on == 1) {
        PageNumberSettings& n = p.page_numbers;
        n.position = in.read_int();
        n.alignment = in.read_int();
        n.number_style = in.read_int();
        n.start_number = in.read_int();
        read_font_print(in, n.font);
        n.colour = in.read_int();
        n.prefix = in.read_text();
        n.suffix = in.read_text();
        if (at(version, 3.0f)) {
            n.top_margin = in.read_float();
            n.left_margin = in.read_float();
        } else {
            n.top_margin = static_cast<float>(in.read_int());
        }
        if (at(version, 2.7f)) {
            n.production_mark_on = in.read_bool();
            n.mark_object = in.read_int();
            n.connector = in.read_text();
            n.hide_number = in.read_bool();
            n.page_filter = in.read_int();
        }
    }
    if (at(version, 1.35f)) {
        p.columns = in.read_int();
        p.rows = in.read_int();
        p.page_header_on = in.read_int();
        if (p.page_header_on == 1) {
            PageHeaderSettings& h = p.page_header;
            h.position = in.read_int();
            h.alignment = in.read_int();
            h.top_margin = in.read_float();
            h.left_margin = in.read_float();
            h.header_kind = in.read_int();
            if (h.header_kind == 0) {
                h.text = in.read_text();
                read_font_print(in, h.font);
                h.colour = in.read_int();
            } else if (h.header_kind == 1) {
                h.object_name = in.read_text();
                h.print_on_labels = in.read_int();
            } else if (h.header_kind == 2) {
                h.file_path = in.read_text();
            }
        }
    }
    if (at(version, 3.0f)) {
        p.horizontal_correction = in.read_float();
        p.vertical_correction = in.read_float();
    }
    if (at(version, 6.5f)) {
        p.horizontal_gap_correction = in.read_float();
        p.vertical_gap_correction = in.read_float();
    }
    if (at(version, 6.6f)) {
        p.outer_cut_lines = in.read_bool();
        p.cut_line_colour = in.read_int();
    }
    if (at(version, 7.0f))
        p.outer_cut_offset = in.read_float();
    if (at(version, 3.5f)) {
        p.printer_dpi = in.read_int();
        p.pixel_driver = in.read_bool();
        if (!at(version, 3.6f)) {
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
    if (at(version, 3.9f)) {
        PrintQuantity& q = p.quantity;
        q.from_field = in.read_byte();
        q.copies = in.read_int();
        if (q.copies == 0 && !form.snapshot)
            q.copies = 1;
        q.source_name = in.read_text();
        q.field_name = in.read_text();
        q.field_position = in.read_int();
        // The quantity binding is checked when printing; reading never connects
        // to a data source.
        if (at(version, 8.0f)) {
            q.internal_serial = in.read_bool();
            q.serial_object = in.read_text();
        }
    } else {
        p.quantity.copies = 1;
    }
}

} // namespace

PrintSettings read_print_settings(ByteReader& in, float version)
{
    PrintSettings p;
    read_print_settings_into(in, version, FILE_FORM, p);
    return p;
}

// ---------------------------------------------------------------- body and file

namespace {

void write_label_body(ByteWriter& out, const LabelContent& c, std::string_view stored_password,
                      std::string_view saved_time, const Form& form)
{
    const LabelHeader& h = c.header;
    out.put_text(h.label_name);
    out.put_text(h.description);
    out.put_text(h.author);
    out.put_text(h.post_code);
    out.put_text(h.address);
    out.put_text(h.phone);
    out.put_text(h.fax);
    out.put_text(h.email);
    out.put_text(h.home_page);
    out.put_int(h.show_tip_on_open);
    out.put_int(h.reserved_value);
    out.put_text(stored_password);
    out.put_text(h.created_time);
    out.put_text(saved_time);
    out.put_int(c.view.selected_index);
    write_int_list(out, c.view.selection);
    if (!form.snapshot)  // undo never changes the zoom
        out.put_float(c.view.zoom);
    out.put_text(c.label_path);
    const PageSetup& ps = c.page_setup;
    out.put_float(ps.width);
    out.put_float(ps.height);
    out.put_int(ps.shape);
    out.put_int(ps.colour);
    out.put_int(ps.pattern);
    out.put_int(ps.pattern_colour);
    out.put_bytes(ps.picture);
    out.put_int(ps.corner);
    out.put_int(ps.reserved_value);
    out.put_text(ps.reserved_text);
    out.put_int(c.objects.size());
    for (const LabelObject& object : c.objects)
        write_object_entry(out, object, form);
    write_print_settings(out, c.print_settings);
    out.put_int(c.guide_lines.size());
    for (const GuideLine& g : c.guide_lines) {
        out.put_int(g.orientation);
        out.put_float(g.position);
    }
}

void read_label_body(ByteReader& in, float version, const ReadOptions& options, LabelContent& c,
                     std::string& stored_password, const Form& form)
{
    LabelHeader& h = c.header;
    h.label_name = in.read_text();
    h.description = in.read_text();
    h.author = in.read_text();
    h.post_code = in.read_text();
    h.address = in.read_text();
    h.phone = in.read_text();
    h.fax = in.read_text();
    h.email = in.read_text();
    h.home_page = in.read_text();
    h.show_tip_on_open = in.read_int();
    h.reserved_value = in.read_int();
    stored_password = in.read_text();
    if (at(version, 3.5f)) {
        h.created_time = in.read_text();
        h.modified_time = in.read_text();
    }
    c.view.selected_index = in.read_int();
    c.view.selection = read_int_list(in);
    if (form.snapshot) {
        // A current object and a multiple selection are not restored together.
        if (c.view.selected_index > 0)
            c.view.selection.clear();
    } else {
        c.view.zoom = in.read_float();
        if (!(std::fabs(c.view.zoom) > 1e-7f) || !std::isfinite(c.view.zoom))
            c.view.zoom = 1.0f;
    }
    c.label_path = in.read_text();
    PageSetup& ps = c.page_setup;
    ps.width = in.read_float();
    ps.height = in.read_float();
    ps.shape = in.read_int();
    ps.colour = in.read_int();
    ps.pattern = in.read_int();
    ps.pattern_colour = in.read_int();
    ps.picture = in.read_bytes();
    ps.corner = in.read_int();
    ps.reserved_value = in.read_int();
    ps.reserved_text = in.read_text();
    c.objects.clear();
    int32_t count = in.read_count(MIN_OBJECT_ENTRY);
    c.objects.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        c.objects.push_back(LabelObject{});
        read_object_entry(in, version, options, form, c.objects.last());
    }
    if (form.snapshot)
        read_print_settings_into(in, version, form, c.print_settings);
    else
        c.print_settings = read_print_settings(in, version);
    c.guide_lines.clear();
    if (at(version, 1.92f)) {
        int32_t n = in.read_count(MIN_GUIDE_ITEM);
        c.guide_lines.reserve(n);
        for (int32_t i = 0; i < n; ++i) {
            GuideLine g;
            g.orientation = in.read_int();
            g.position = in.read_float();
            c.guide_lines.push_back(g);
        }
    }
    // Indexes that name no object would reach past the object list.
    if (!c.objects.valid_index(c.view.selected_index))
        c.view.selected_index = 0;
    std::erase_if(c.view.selection, [&](int32_t i) { return !c.objects.valid_index(i); });
    // A repeated entry would be moved or copied twice; its first place stays.
    std::vector<int32_t> kept;
    for (int32_t i : c.view.selection)
        if (std::find(kept.begin(), kept.end(), i) == kept.end())
            kept.push_back(i);
    c.view.selection = std::move(kept);
}

} // namespace

void write_label_body(ByteWriter& out, const LabelContent& c, std::string_view stored_password,
                      std::string_view saved_time)
{
    write_label_body(out, c, stored_password, saved_time, FILE_FORM);
}

void read_label_body(ByteReader& in, float version, const ReadOptions& options, LabelContent& c,
                     std::string& stored_password)
{
    read_label_body(in, version, options, c, stored_password, FILE_FORM);
}

Bytes build_label_file(const LabelContent& content, std::string_view stored_password, std::string_view saved_time)
{
    ByteWriter out;
    out.put_raw(LABEL_FILE_MAGIC);
    out.put_float(LABEL_FILE_VERSION);
    write_label_body(out, content, stored_password, saved_time);
    out.put_int(LABEL_FILE_TRAILER);
    return out.take();
}

LabelFileRead read_label_file(const Bytes& image, const ReadOptions& options)
{
    LabelFileRead result;
    constexpr size_t magic_size = sizeof LABEL_FILE_MAGIC - 1;
    if (image.size() < magic_size + 4)
        return result;
    if (std::memcmp(image.data(), LABEL_FILE_MAGIC, magic_size) != 0)
        return result;
    ByteReader trailer(image.data() + image.size() - 4, 4);
    int32_t trailer_mark = trailer.read_int();
    if (trailer_mark != LABEL_FILE_TRAILER)
        return result;

    ByteReader in(image, magic_size + 1);
    result.version = in.read_float();
    if (result.version > LABEL_FILE_VERSION) {
        result.status = LabelFileStatus::newer_version;
        return result;
    }
    LabelContent& c = result.content;
    c.header.magic = LABEL_FILE_MAGIC;
    c.header.format_version = result.version;
    c.header.trailer_mark = trailer_mark;
    read_label_body(in, result.version, options, c, result.stored_password);
    result.body_complete = in.cursor() <= static_cast<int64_t>(image.size()) - 3;
    result.status = LabelFileStatus::ok;
    return result;
}

Bytes build_snapshot_image(const LabelContent& content, OneBased<Bytes>& picture_cache)
{
    Form form;
    form.snapshot = true;
    form.write_cache = &picture_cache;
    ByteWriter out;
    write_label_body(out, content, content.header.password, content.header.modified_time, form);
    return out.take();
}

void read_snapshot_image(const Bytes& image, const OneBased<Bytes>& picture_cache, LabelContent& content)
{
    Form form;
    form.snapshot = true;
    form.read_cache = &picture_cache;
    ByteReader in(image);
    ReadOptions options;
    options.keep_alias_equal_to_name = true;
    std::string password;
    read_label_body(in, LABEL_FILE_VERSION, options, content, password, form);
    content.header.password = password;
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
