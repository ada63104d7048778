/*
 * Finds the objects in g_objects whose content is a serial and hands each one's start value,
 * counter base and flags to g_start_serial_counter. start_serial_counters drives the rest: linear
 * barcodes pass through barcode_serial_start, which cuts the digits that are not to be counted,
 * while text and 2D data go as stored. The globals are only read, and the callback has to be
 * installed before the walk or no counter starts.
 */
#include "data/run_preparation.h"

#include "barcode/linear/barcode_types.h"
#include "barcode/linear/gs1.h"
#include "document/globals.h"

#include <cstdlib>
#include <vector>

namespace kv::data {

std::function<void(const SerialStartRequest&)> g_start_serial_counter;

namespace {

// Keeps empty pieces and returns at least one, so parts[0] exists even for an empty segment; "-9"
// gives "" and "9".
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

// Reads the leading number; text without one, such as "" or "x", counts as 0.
long whole(const std::string& t)
{
    return std::strtol(t.c_str(), nullptr, 10);
}

std::string left(const std::string& text, long n)
{
    return n <= 0 ? std::string() : text.substr(0, size_t(n));
}

} // namespace

bool gs1_segment_ends_with_check_digit(const std::string& element, const std::string& segments)
{
    if (segments.empty())
        return false;
    long total = 0, before = 0, ai_len = 0;
    for (const auto& seg : split(segments, ',')) {
        const auto parts = split(seg, '-');
        const long a = whole(parts[0]);
        const long d = parts.size() > 1 ? whole(parts[1]) : 0;
        total += a + d;
        ai_len = a;
        if (total == long(element.size()))
            break;
        // Holds where the next element starts. With "2-14,2-6" and 24 characters, 16 is kept here,
        // then 16+2+6 reaches the end, and the AI is the 2 characters at 16.
        before = total;
    }
    // Broken lists can point past the end, where substr would throw, or give no AI length.
    if (before < 0 || ai_len <= 0 || size_t(before) >= element.size())
        return false;
    return kv::gs1_ai_has_check_digit(element.substr(size_t(before), size_t(ai_len)));
}

SerialStart barcode_serial_start(const LinearBarcodeProps& b)
{
    SerialStart s{b.data, false};
    const long len = long(b.data.size());
    switch (b.type) {
    case BC_EAN8:
    case BC_EAN13:
    case BC_UPCA:
    case BC_UPCE:
    case BC_UPCE_INVERTED: {
        const EanOptions& e = b.options.ean;
        // The add-on follows the check digit, so both come off the end: 1, 3 or 6 characters.
        const long cut = e.addon_on ? 1 + (e.addon_five ? 5 : 2) : 1;
        if (len > cut)
            s.text = left(b.data, len - cut);
        break;
    }
    case BC_GS1_128_MULTI:
        if (len > 1 && gs1_segment_ends_with_check_digit(b.data, b.gs1_layout)) {
            s.text = left(b.data, len - 1);
            s.gs1_check_digit_removed = true;
        }
        break;
    default:
        break;
    }
    return s;
}

int32_t serial_base_code(int32_t style)
{
    static const int32_t codes[] = {10, 16, 26, 36, 32, 320, 34, -1};
    return style >= 0 && style < 8 ? codes[style] : 0;
}

bool is_internal_serial_object(const LabelObject& o, const PrintQuantity& q)
{
    if (!q.internal_serial)
        return false;
    const std::string& alias = o.shape.alias;
    // An alias equal to the name counts as none.
    if (alias.empty() || alias == o.name)
        return o.name == q.serial_object;
    return o.name + "(" + alias + ")" == q.serial_object;
}

void start_serial_counters()
{
    // g_objects is indexed from 1, and object_index passes that same number on.
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const LabelObject& o = g_objects[i];
        const ShapeRecord& s = o.shape;
        SerialStartRequest r;
        r.object_index = i;
        int32_t style = 0;
        if (s.kind == OBJ_TEXT && s.text.content_mode == CONTENT_SERIAL) {
            r.start = s.text.text;
            style = s.text.serial.style;
        } else if (s.kind == OBJ_BARCODE && s.barcode.content_mode == CONTENT_SERIAL) {
            const SerialStart st = barcode_serial_start(s.barcode);
            r.start = st.text;
            r.gs1_check_digit_removed = st.gs1_check_digit_removed;
            style = s.barcode.serial.style;
        } else if (s.kind == OBJ_2D_BARCODE && s.barcode_2d.content_mode == CONTENT_SERIAL) {
            r.start = s.barcode_2d.data;
            style = s.barcode_2d.serial.style;
        } else {
            continue;
        }
        r.base_code = serial_base_code(style);
        if (r.base_code == 0)
            continue;  // a style no panel writes
        r.is_internal_serial = is_internal_serial_object(o, g_print_settings.quantity);
        // Calling an empty std::function would throw.
        if (g_start_serial_counter)
            g_start_serial_counter(r);
    }
}

} // namespace kv::data
