/*
 * Checks what was typed for a linear barcode and converts GS1 rows to and from an element string
 * with its segment list. confirm_linear_input first refuses characters the type cannot hold, then
 * applies the length rules of that type and returns either a message with an icon or the accepted
 * text. For GS1 rows, compose_gs1_rows runs check_gs1_row on each one and adds check digits, and
 * load_gs1_elements reverses this by cutting along the segment list and dropping those digits. The
 * remaining functions work out the text, length limit and choices for an add-on. Nothing is stored
 * between calls apart from the constant type list.
 */
#include "barcode/linear/input_rules.h"

#include <algorithm>
#include <string_view>

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_data.h"

namespace kv {

namespace {

std::string without_spaces(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

// Six digits at most keep the value within int32_t. out is untouched on failure.
bool parse_number(std::string_view s, int32_t& out) {
    if (s.empty() || s.size() > 6) return false;
    int32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Leaves ok, result and data_box at their defaults, so only the message and the icon carry
// information.
InputVerdict fail(const std::string& message, InputMessageIcon icon) {
    InputVerdict v;
    v.message = message;
    v.icon = icon;
    return v;
}

// The two texts can differ: for EAN-13 the result gains the check digit and the add-on while
// data_box stays as typed.
InputVerdict pass(const std::string& result, const std::string& data_box) {
    InputVerdict v;
    v.ok = true;
    v.result = result;
    v.data_box = data_box;
    return v;
}

// Upper case only; a lower-case a to d is not accepted as a Codabar start or stop symbol.
bool is_start_stop(char c) { return c >= 'A' && c <= 'D'; }

}  // namespace

// The order array fixes each type's position, which linear_barcode_type_position reports from 0,
// so reordering it changes those positions. Names come from symbology().
const std::vector<BarcodeTypeEntry>& linear_barcode_type_list() {
    static const std::vector<BarcodeTypeEntry> list = [] {
        constexpr int32_t order[] = {
            BC_EAN13, BC_EAN8, BC_UPCA, BC_UPCE, BC_UPC_SUPP2, BC_UPC_SUPP5, BC_CODE128A, BC_CODE128B,
            BC_CODE128C, BC_CODE128_AUTO, BC_GS1_128A, BC_GS1_128B, BC_GS1_128C, BC_GS1_128_AUTO,
            BC_GS1_128_MULTI, BC_CODABAR, BC_CODE39, BC_CODE39_EXT, BC_CODE93, BC_CODE93_EXT, BC_I2OF5,
            BC_INDUSTRIAL_2OF5, BC_MATRIX_2OF5, BC_EAN14, BC_ITF14, BC_SCC14_ITF, BC_SCC14_GS1, BC_SSCC18,
            BC_CODE11, BC_LOGMARS, BC_TELEPEN, BC_MSI, BC_POSTNET, BC_DRUG_SUPERVISION, BC_ELEC_SUPERVISION,
            BC_MAIL,
        };
        std::vector<BarcodeTypeEntry> entries;
        for (int32_t type : order) entries.push_back({symbology(type).name, type});
        return entries;
    }();
    return list;
}

int linear_barcode_type_position(int32_t type) {
    const auto& list = linear_barcode_type_list();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].type == type) return static_cast<int>(i);
    return -1;
}

// An empty result means there is no check digit to show, because of the type, a wrong length or an
// unticked option. The EAN/UPC types and BC_MAIL work on data_box and ignore ticked; the others
// work on the combined text and need it.
std::string input_check_digit_text(int32_t type, const std::string& data_box, const std::string& combined,
                                   bool ticked) {
    switch (type) {
        case BC_EAN13: case BC_EAN8: case BC_UPCA: case BC_UPCE: {
            const auto need = static_cast<size_t>(input_rule_for_type(type).max_length);
            // The length is compared with spaces still in the text; they are removed only for the
            // calculation.
            if (data_box.size() != need) return {};
            return std::to_string(check_digit_for_type(type, without_spaces(data_box)));
        }
        case BC_CODE39: case BC_LOGMARS: return ticked ? code39_check_char(without_spaces(combined)) : std::string();
        case BC_CODE39_EXT: return ticked ? code39_extended_check_char(without_spaces(combined)) : std::string();
        case BC_ITF14: case BC_SCC14_ITF:
            if (combined.size() != 13) return {};
            [[fallthrough]];
        case BC_I2OF5: case BC_INDUSTRIAL_2OF5: case BC_MATRIX_2OF5: {
            if (!ticked) return {};
            std::string u = without_spaces(combined);
            // An even count of digits gets a leading 0, so that data plus check digit is even, as
            // 2 of 5 codes that pair their digits require. "1234" is computed as "01234", six
            // digits with the check digit.
            return u.size() % 2 == 1 ? mod10_check_digit(u) : mod10_check_digit("0" + u);
        }
        case BC_MAIL: return data_box.size() == 8 ? s10_check_digit(data_box) : std::string();
        case BC_SSCC18: case BC_EAN14: case BC_SCC14_GS1:
            return ticked ? mod10_check_digit_weighted(without_spaces(combined)) : std::string();
        default: return {};
    }
}

namespace {

// Character 29 is let through as the element separator although it is outside the GS1 set. Bytes
// from 128 up are refused, so text in other scripts fails here; an empty text passes.
bool only_gs1_characters(const std::string& text) {
    for (unsigned char c : text)
        if (c != 29 && !is_gs1_character(c)) return false;
    return true;
}

std::string gs1_character_message() { return std::string("条码字符是 ") + kGs1CharacterSetText; }

}  // namespace

// An empty string means no objection, which is also the answer for types outside the GS1 family.
std::string linear_character_refusal(int32_t type, const std::string& text) {
    switch (type) {
        case BC_GS1_128A: case BC_GS1_128B: case BC_GS1_128C: case BC_GS1_128_AUTO:
        case BC_GS1_128_MULTI: case BC_SSCC18: case BC_EAN14: case BC_SCC14_GS1:
            // What the GS1-128 encoder refuses is refused here, with the reason.
            return only_gs1_characters(text) ? std::string() : gs1_character_message();
        default: return {};
    }
}

// Lengths are tested on the combined text for some types and on the data box for others, but the
// accepted text is built from the data box in each case. The character test comes first, so a bad
// character is reported before a wrong length.
InputVerdict confirm_linear_input(const InputEntry& e) {
    const std::string& d = e.data_box;
    const std::string& t = e.combined;
    if (const std::string refusal = linear_character_refusal(e.type, t); !refusal.empty())
        return fail(refusal, INPUT_ICON_WARNING);
    switch (e.type) {
        case BC_EAN8: case BC_EAN13: case BC_UPCA: case BC_UPCE:
            // An empty check digit text stands for a wrong length, since input_check_digit_text
            // returns nothing unless the data box has exactly the required size.
            if (e.check_digit_text.empty()) return fail("输入不正确，请检查长度是否正确！", INPUT_ICON_ERROR);
            if (e.addon_max_length > 0 && e.addon.size() < static_cast<size_t>(e.addon_max_length))
                return fail("附加码长度不对！", INPUT_ICON_ERROR);
            return pass(d + e.check_digit_text + e.addon, d);
        case BC_MAIL:
            if (d.size() != 8) return fail("条码长度应该是 8", INPUT_ICON_WARNING);
            // The check digit is computed again from the box; check_digit_text is not used for
            // this type.
            return pass(d + s10_check_digit(d), d);
        case BC_ITF14: case BC_SCC14_ITF:
            // Both lengths are accepted: 13 without the check digit and 14 with it.
            if (t.size() != 13 && t.size() != 14) return fail("条码长度应该是 13,14", INPUT_ICON_WARNING);
            return pass(d, d);
        case BC_CODE128C: {
            if (d.empty()) return fail("您还没有输入条码数字", INPUT_ICON_ERROR);
            // Code 128 set C encodes digits in pairs, so an odd total needs one more. Parity is
            // taken from the combined text but the 0 goes in front of the box: "123" alone becomes
            // "0123", and that is returned for the box as well.
            std::string box = t.size() % 2 == 1 ? "0" + d : d;
            return pass(box, box);
        }
        case BC_POSTNET:
            if (t.size() != 5 && t.size() != 9 && t.size() != 11)
                return fail("条码长度应该是 5,9,11", INPUT_ICON_WARNING);
            return pass(d, d);
        case BC_ELEC_SUPERVISION: case BC_DRUG_SUPERVISION:
            if (d.size() != 20) return fail("条码长度应该是 20", INPUT_ICON_WARNING);
            return pass(d.substr(d.size() - 20), d);
        case BC_SSCC18:
            if (t.size() != 17) return fail("条码长度应该是 17", INPUT_ICON_WARNING);
            return pass(d, d);
        case BC_EAN14: case BC_SCC14_GS1:
            if (t.size() != 13) return fail("条码长度应该是 13", INPUT_ICON_WARNING);
            return pass(d, d);
        case BC_CODABAR:
            // The empty test has to come first, because front() and back() are undefined on an
            // empty string.
            if (t.empty() || !is_start_stop(t.front()))
                return fail("起始符号无效，应是A、B、C、D组合", INPUT_ICON_WARNING);
            if (!is_start_stop(t.back())) return fail("终止符号无效，应是A、B、C、D组合", INPUT_ICON_WARNING);
            return pass(d, d);
        case BC_CODE11:
            for (char c : t)
                if (!((c >= '0' && c <= '9') || c == '-')) return fail("条码字符是 0~9,-", INPUT_ICON_WARNING);
            return pass(d, d);
        default: {
            // The data box's own limit is checked against the data box: the head
            // and tail texts are not typed into it and do not count.
            int32_t limit = input_rule_for_type(e.type).max_length;
            // A limit of 0 or less means no fixed count. With a positive limit the size must match
            // exactly, so an empty box gets the count message and not the one about missing input.
            if (limit > 0 && d.size() != static_cast<size_t>(limit))
                return fail("条码数目错误！应该是 " + std::to_string(limit) + " 个条码数字！", INPUT_ICON_ERROR);
            if (d.empty()) return fail("您还没有输入条码数字", INPUT_ICON_ERROR);
            return pass(d, d);
        }
    }
}

// Relies on the code column of gs1_ai_display_list, five wide with codes of at most four digits:
// "10   Batch" gives "10". A blank or empty line gives an empty AI.
std::string gs1_line_ai(const std::string& line) {
    std::string ai = line.substr(0, 4);
    while (!ai.empty() && ai.back() == ' ') ai.pop_back();
    return ai;
}

// Takes the last word of the line, ignoring trailing spaces, so spaces inside the title do no
// harm. A line ending in "1-20" gives "1-20", and a blank line gives an empty text.
std::string gs1_line_length(const std::string& line) {
    size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) return {};
    size_t space = line.rfind(' ', end);
    size_t start = space == std::string::npos ? 0 : space + 1;
    return line.substr(start, end - start + 1);
}

namespace {

// Fixed length n (variable false) or the range n-m of a length column.
bool parse_length_column(const std::string& column, bool& variable, int32_t& n, int32_t& m) {
    size_t dash = column.find('-');
    if (dash == std::string::npos) {
        variable = false;
        return parse_number(column, n);
    }
    variable = true;
    return parse_number(std::string_view(column).substr(0, dash), n) &&
           parse_number(std::string_view(column).substr(dash + 1), m);
}

}  // namespace

// The most characters to type for the row. One less is allowed when check_gs1_row supplies the
// check digit: "01" with length 14 gives 13. An empty line or an unreadable length gives 0.
int32_t gs1_row_max_length(const std::string& line) {
    if (line.empty()) return 0;
    bool variable = false;
    int32_t n = 0, m = 0;
    if (!parse_length_column(gs1_line_length(line), variable, n, m)) return 0;
    if (variable) return m;
    return gs1_ai_has_check_digit(gs1_line_ai(line)) ? n - 1 : n;
}

// An empty line means no AI was chosen; it passes with an empty ai, which compose_gs1_rows uses to
// skip the row.
Gs1RowCheck check_gs1_row(const std::string& line, const std::string& data) {
    Gs1RowCheck r;
    if (line.empty()) {
        r.ok = true;
        return r;
    }
    r.ai = gs1_line_ai(line);
    std::string column = gs1_line_length(line);
    bool variable = false;
    int32_t n = 0, m = 0;
    if (!parse_length_column(column, variable, n, m)) {
        r.message = "条码字符长度输入错误！应为 " + column;
        return r;
    }
    // Done before the length is measured: once only single-byte characters remain, data.size() is
    // also the number of characters.
    if (!only_gs1_characters(data)) {
        r.message = gs1_character_message();
        return r;
    }
    const auto len = static_cast<int32_t>(data.size());
    if (variable) {
        if (len < n || len > m) {
            r.message = "条码字符长度输入错误！应为 " + column + " 之间。";
            return r;
        }
    } else if (gs1_ai_has_check_digit(r.ai)) {
        // The data must come without its check digit, which is returned separately in check_digit:
        // "00" with length 18 wants 17 characters.
        if (len != n - 1) {
            r.message = "条码字符长度输入错误！应为 " + std::to_string(n - 1);
            return r;
        }
        r.check_digit = mod10_check_digit_weighted(data);
    } else if (len != n) {
        r.message = "条码字符长度输入错误！应为 " + column;
        return r;
    }
    r.ok = true;
    return r;
}

// Stops at the first row that fails and gives its index from 0. The strings may then already hold
// earlier rows, so they count only when ok is set. The element string has no separators; the
// segment list records where it divides.
Gs1Composition compose_gs1_rows(const std::vector<Gs1Row>& rows) {
    Gs1Composition c;
    bool all_empty = true;
    for (size_t k = 0; k < rows.size(); ++k) {
        // Data left beside an empty line is replaced by an empty text, so it plays no part.
        Gs1RowCheck r = check_gs1_row(rows[k].line, rows[k].line.empty() ? std::string() : rows[k].data);
        if (!r.ok) {
            c.failed_row = static_cast<int>(k);
            c.message = r.message;
            return c;
        }
        if (!rows[k].line.empty() && !rows[k].data.empty()) all_empty = false;
        if (r.ai.empty()) continue;
        std::string data = rows[k].data + r.check_digit;
        c.element_string += r.ai + data;
        if (!c.segment_list.empty()) c.segment_list += ",";
        // The count includes the added check digit: "01" with 13 typed characters gives "2-14",
        // and "10" with "ABC" extends the list to "2-14,2-3".
        c.segment_list += std::to_string(r.ai.size()) + "-" + std::to_string(data.size());
    }
    if (all_empty) {
        c.message = "条码字符不能为空！";
        return c;
    }
    c.ok = true;
    return c;
}

// Reads at most six rows and stops at the first segment that is not "n-m", keeping the rows read
// so far. This is stricter than split_gs1_element_string, which skips bad entries and accepts one
// without a dash.
std::vector<Gs1LoadedRow> load_gs1_elements(const std::string& element_string, const std::string& segment_list) {
    std::vector<Gs1LoadedRow> rows;
    std::string rest = element_string;
    std::string_view list = segment_list;
    while (!list.empty() && rows.size() < 6) {
        size_t comma = list.find(',');
        std::string_view seg = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        size_t dash = seg.find('-');
        int32_t a = 0, b = 0;
        if (dash == std::string_view::npos || !parse_number(seg.substr(0, dash), a) ||
            !parse_number(seg.substr(dash + 1), b))
            break;
        Gs1LoadedRow row;
        row.ai = rest.substr(0, static_cast<size_t>(a));
        // row.ai was cut from rest, so its size is within range and substr cannot throw; a short
        // text gives short or empty data.
        std::string data = rest.substr(row.ai.size(), static_cast<size_t>(b));
        rest.erase(0, row.ai.size() + data.size());
        int32_t variable = 0, index = 0;
        // An AI missing from the table still makes a row, with ai_index at its default.
        if (lookup_gs1_ai(row.ai, variable, index) >= 0) row.ai_index = index;
        // Dropped because compose_gs1_rows adds it again; "01" with 14 stored digits shows 13.
        if (gs1_ai_has_check_digit(row.ai) && !data.empty()) data.pop_back();
        row.data = data;
        rows.push_back(row);
    }
    return rows;
}

// Works from the right: the add-on comes off first, then a check digit if exactly one character
// more than the data remains. With a main length of 13 and a two-digit add-on, 15 characters split
// into 12, 1 and 2, and 14 into 12 and 2 with no check digit. Types with a main length of 0 return
// the box whole.
CheckedDataBoxParts split_checked_data_box(int32_t type, const std::string& box, bool addon_on, bool five_digits) {
    CheckedDataBoxParts parts;
    const int main = type == BC_MAIL ? 9 : ean_main_length(type);
    if (main == 0) {
        parts.digits = box;
        return parts;
    }
    const size_t need = static_cast<size_t>(main) - 1;
    const size_t addon = addon_on && type != BC_MAIL ? (five_digits ? 5 : 2) : 0;
    std::string rest = box;
    // If the box is too short for data plus add-on, nothing is cut, so main digits are not
    // mistaken for an add-on.
    if (addon > 0 && rest.size() >= need + addon) {
        parts.addon = rest.substr(rest.size() - addon);
        rest.erase(rest.size() - addon);
    }
    if (rest.size() == need + 1) {
        parts.check_digit = rest.substr(need);
        rest.resize(need);
    }
    parts.digits = rest;
    return parts;
}

// With the add-on on, the text starts from the box; with it off, it is the first base characters
// of object_data, which drops whatever follows them.
AddonDataBox addon_data_box(int32_t type, bool addon_on, bool five_digits, const std::string& box_text,
                            const std::string& object_data) {
    int32_t base = type == BC_EAN13 ? 13 : type == BC_EAN8 ? 8 : type == BC_UPCA ? 12 : 7;
    AddonDataBox box;
    if (addon_on) {
        box.max_length = base + (five_digits ? 5 : 2);
        // The box holds the digits without their check digit: it comes before the add-on.
        box.text = with_ean_upc_check_digit(type, box_text);
        // Fills in a zero add-on unless the length already fits. For EAN-13 with two digits, 13
        // characters become 15; the resize then cuts any excess.
        if (box.text.size() != static_cast<size_t>(box.max_length)) {
            box.text += five_digits ? "00000" : "00";
            box.text.resize(std::min(box.text.size(), static_cast<size_t>(box.max_length)));
        }
    } else {
        box.max_length = base;
        box.text = object_data.substr(0, static_cast<size_t>(base));
    }
    return box;
}

// Clamps to 0 through 20 and drops the fraction, so 7.9 gives 7. The limits are tested before the
// cast because converting a float outside the range of int is undefined.
int addon_gap_position(float gap) {
    if (!(gap > 0)) return 0;  // also NaN
    if (gap >= 20) return 20;
    return static_cast<int>(gap);
}

// Styles 0 and 1 map to themselves; any other value, negative ones included, selects 2.
int addon_style_choice(int32_t style) { return style == 0 ? 0 : style == 1 ? 1 : 2; }

}  // namespace kv
