/*
 * Turns the start text of a serial object into a counter and works out the text of a label as
 * start value plus offset, so labels can be asked for in any order. prepare_serial_counters starts
 * the counters from the stored texts, serial_text_for_label gives one label's text, and
 * commit_serial_numbers stores the value after the last record as the next start. The state lives
 * in the SerialSettings inside g_objects. A started counter ignores a new start until it is reset,
 * so a run goes reset, prepare, labels, commit. The text "-1" marks a value below zero.
 */
#include "vardata/core/serial_counter.h"

#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_data.h"
#include "document/barcode_types.h"
#include "document/globals.h"
#include "platform/text/chars.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <numeric>
#include <set>

namespace kv::vardata {

namespace {

constexpr int kDecimal = 10;

// A plain range test, independent of the locale; the bytes of a multi-byte UTF-8 character lie
// above this range and count as non-digits.
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string upper_ascii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Leaves out the given letters, so the length is 36 less their number: "ILOQ" gives 32 characters,
// "IO" gives 34.
std::string without(const std::string& letters)
{
    std::string out = "0123456789";
    for (char c = 'A'; c <= 'Z'; ++c)
        if (letters.find(c) == std::string::npos)
            out += c;
    return out;
}

BigInt start_value_of(const SerialCounter& c)
{
    if (auto v = BigInt::from_decimal(c.start_value))
        return *v;
    return BigInt(0);
}

// An alphabet that begins with "0" has a zero digit and counts like hexadecimal. One without it
// counts bijectively with digits worth 1 to radix, so Z is followed by AA.
bool positional(const SerialCounter& c) { return !c.digits.empty() && c.digits.front() == "0"; }

// Pads but does not cut: "100" at width 4 becomes "0100", at width 2 it stays "100".
std::string zero_filled(const std::string& digits, std::size_t width)
{
    if (digits.size() >= width)
        return digits;
    return std::string(width - digits.size(), '0') + digits;
}

// Collects alphabet indexes, lowest digit first, by repeated division. For a bijective alphabet
// the caller passes the value less one. With 26 letters, 701 gives remainder 25 (Z) and quotient
// 26; then remainder 0 and quotient 1, where one is borrowed from the quotient and the digit is
// the 26th, Z again, so the text is ZZ.
template <typename Int, typename Step>
void write_digits(const SerialCounter& c, Int& n, std::vector<std::size_t>& positions, bool& negative, Step step)
{
    const bool pos = positional(c);
    const auto radix = static_cast<std::int64_t>(c.digits.size());
    bool first = true;
    // The body runs before the test so that 0 still yields one digit.
    do {
        std::int64_t r = 0;
        step(n, radix, r);
        // Truncating division gives a negative number a negative remainder. A negative multiple of
        // the radix passes with 0 first and is caught later: -26 with radix 26 leaves 0 and
        // quotient -1, then remainder -1.
        if (r < 0) {
            negative = true;
            return;
        }
        std::int64_t p;
        // p counts from 1. The lowest digit takes r + 1 in both systems, because the bijective
        // value arrives already lowered by one; the higher bijective digits are not lowered and
        // take r itself.
        if (pos || first)
            p = r + 1;
        else if (r == 0 && n >= Int(1)) {
            n -= Int(1);
            p = radix;
        } else
            p = r;
        first = false;
        positions.push_back(static_cast<std::size_t>(p - 1));
    } while (!(n == Int(0)));
}

} // namespace

// The result is a key, not a radix: 320 only tells the second 32-character alphabet from the
// first. The counting takes its radix from the number of digits in the counter.
int serial_base_code(int32_t style)
{
    switch (style) {
    case SERIAL_HEX: return 16;
    case SERIAL_ALPHA: return 26;
    case SERIAL_BASE36: return 36;
    case SERIAL_BASE32_NO_ILOQ: return 32;
    case SERIAL_BASE32_NO_IOQU: return 320;
    case SERIAL_BASE34: return 34;
    case SERIAL_CUSTOM: return -1;
    default: return kDecimal;
    }
}

std::string builtin_alphabet(int base_code)
{
    switch (base_code) {
    case 10: return "0123456789";
    case 16: return "0123456789ABCDEF";
    case 26: return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case 36: return without("");
    case 32: return without("ILOQ");
    case 320: return without("IOQU");
    case 34: return without("IO");
    default: return "";
    }
}

namespace {

// The custom code has no built-in alphabet, so it is tested apart from the others.
bool known_code(int base_code) { return base_code == -1 || !builtin_alphabet(base_code).empty(); }

// The start text without its leading "0" characters, as the non-decimal codes count it.
std::pair<int, std::string> split_leading_zeros(const std::string& start)
{
    const std::vector<std::string> chars = text::split_chars(start);
    int zeros = 0;
    // A lone "0" is kept as a digit. In a longer text all leading zeros are split off, even when
    // nothing remains: "000" gives 3 and "".
    if (chars.size() >= 2)
        while (static_cast<std::size_t>(zeros) < chars.size() && chars[static_cast<std::size_t>(zeros)] == "0")
            ++zeros;
    std::string rest;
    for (std::size_t i = static_cast<std::size_t>(zeros); i < chars.size(); ++i)
        rest += chars[i];
    return {zeros, rest};
}

} // namespace

StartProblem serial_start_problem(const std::string& start, int base_code, const std::string& alphabet)
{
    // Decimal accepts any text, since what is not a trailing digit becomes fixed text. Unknown
    // codes pass too because serial_set_start counts them in decimal.
    if (base_code == kDecimal || !known_code(base_code))
        return StartProblem::none;
    const std::string table = base_code == -1 ? alphabet : builtin_alphabet(base_code);
    const std::vector<std::string> digits = text::split_chars(table);
    if (digits.size() < 2)
        return StartProblem::alphabet_too_short;
    // A repeated character would stand for two digit values; the set drops duplicates, so a
    // smaller size reveals one.
    if (std::set<std::string>(digits.begin(), digits.end()).size() != digits.size())
        return StartProblem::repeated_character;
    // Leading zeros are not checked, so "0A" may start an alphabet without "0". The comparison is
    // case-sensitive: "ff" is refused in hexadecimal.
    const std::string counted = split_leading_zeros(start).second;
    for (const std::string& ch : text::split_chars(counted))
        if (std::find(digits.begin(), digits.end(), ch) == digits.end())
            return StartProblem::not_in_alphabet;
    return StartProblem::none;
}

std::string start_problem_message(StartProblem p)
{
    switch (p) {
    case StartProblem::not_in_alphabet: return "起始值不是该进制的数字！";
    case StartProblem::repeated_character: return "码表中有重复的字符！";
    case StartProblem::alphabet_too_short: return "码表至少需要两个字符！";
    default: return "";
    }
}

std::string serial_settings_message(const SerialSettings& s, const std::string& start)
{
    if (s.step == 0)
        return "增减量不能为0！";
    return start_problem_message(serial_start_problem(start, serial_base_code(s.style), s.code_table));
}

bool serial_set_start(SerialCounter& c, const std::string& start, int base_code, std::string& alphabet)
{
    // Returns before anything is touched, so neither the counter nor the caller's alphabet changes
    // on a second start.
    if (c.initialised)
        return true;
    if (!known_code(base_code))
        base_code = kDecimal;
    c.base_code = base_code;
    if (base_code == kDecimal) {
        c.start_text = start;
        alphabet = builtin_alphabet(kDecimal);
        c.digits.clear();
        c.digit_values.clear();
        for (int i = 0; i < 10; ++i) {
            c.digits.push_back(std::string(1, static_cast<char>('0' + i)));
            // Digit values count from 1 here and in the other systems, which leaves 0 free for a
            // character that is not a digit; serial_text_to_number takes the one off again for
            // positional alphabets.
            c.digit_values[c.digits.back()] = i + 1;
        }
        c.initialised = true;
        std::size_t zeros = 0;
        if (start.size() >= 2)
            while (zeros < start.size() && start[zeros] == '0')
                ++zeros;
        c.leading_zeros = static_cast<int32_t>(zeros);
        const std::string rest = start.substr(zeros);
        std::size_t last_other = std::string::npos;
        // Searches from the end for the last non-digit, because only the digits after it count.
        // "AB0012" splits into the prefix "AB" and the run "0012".
        for (std::size_t i = rest.size(); i-- > 0;)
            if (!is_ascii_digit(rest[i])) {
                last_other = i;
                break;
            }
        if (last_other == std::string::npos) {
            c.fixed_prefix.clear();
            c.digit_run = rest;
        } else {
            c.fixed_prefix = rest.substr(0, last_other + 1);
            c.digit_run = rest.substr(last_other + 1);
        }
        // With no digits at the end there is nothing to count, and the text is the same at each
        // offset. It is taken after the leading zeros, so "00AB" shows "AB".
        if (c.digit_run.empty() && !c.fixed_prefix.empty()) {
            c.fixed_text = rest;
            return true;
        }
        std::size_t run_zeros = 0;
        if (c.digit_run.size() >= 2)
            while (run_zeros < c.digit_run.size() && c.digit_run[run_zeros] == '0')
                ++run_zeros;
        c.run_zeros = static_cast<int32_t>(run_zeros);
        // The run holds only digits here, which the unchecked dereference relies on. An empty run,
        // from "" or "000", counts from 0.
        c.start_value = c.digit_run.empty() ? "0" : BigInt::from_decimal(c.digit_run)->to_decimal();
        return true;
    }
    // The shown text is set before the check because a refused counter shows it. Custom text stays
    // as typed, since case can matter in a custom alphabet.
    if (base_code == -1) {
        c.shown_text = start;
    } else {
        alphabet = builtin_alphabet(base_code);
        c.shown_text = upper_ascii(start);
    }
    // The check sees the start as given, not its upper-case form. On failure initialised stays
    // false, and serial_value_of then returns the shown text at each offset.
    if (serial_start_problem(start, base_code, alphabet) != StartProblem::none) {
        c.initialised = false;
        return false;
    }
    const auto [zeros, rest] = split_leading_zeros(start);
    c.leading_zeros = zeros;
    c.start_text = rest;
    // The digits and their values must be in place before serial_text_to_number below, which reads
    // both.
    c.digits = text::split_chars(alphabet);
    c.digit_values.clear();
    for (std::size_t i = 0; i < c.digits.size(); ++i)
        c.digit_values.emplace(c.digits[i], static_cast<int32_t>(i + 1));
    c.start_value = serial_text_to_number(c, rest).to_decimal();
    c.initialised = true;
    return true;
}

void serial_reset(SerialCounter& c)
{
    // A counter that was refused or not yet started is left as it is, shown text included.
    if (!c.initialised)
        return;
    // The assignment below clears the whole record, so the two fields that outlive a reset are
    // copied first.
    const std::string zero = c.zero, one = c.one;
    c = SerialCounter{};
    c.zero = zero;
    c.one = one;
}

// Adds digit times place from the last character back. "FF" in hexadecimal is 15 + 15 × 16 = 255;
// "AZ" in letters is 26 + 1 × 26 = 52. An unknown character adds 0, and an empty text gives 0.
BigInt serial_text_to_number(const SerialCounter& c, const std::string& text)
{
    const bool pos = positional(c);
    const BigInt radix(static_cast<std::int64_t>(c.digits.size()));
    BigInt value(0), place(1);
    const std::vector<std::string> chars = text::split_chars(text);
    for (std::size_t i = chars.size(); i-- > 0;) {
        const auto it = c.digit_values.find(chars[i]);
        std::int64_t d = it == c.digit_values.end() ? 0 : it->second;
        if (pos && d > 0)
            --d;
        value += BigInt(d) * place;
        place *= radix;
    }
    return value;
}

// For a bijective alphabet n must be the value less one, as serial_value_of passes it: 0 gives
// "A". An alphabet of fewer than two characters gives "-1", as a negative number does.
std::string serial_number_to_text(const SerialCounter& c, BigInt& n)
{
    if (c.digits.size() < 2)
        return "-1";
    std::vector<std::size_t> positions;
    bool negative = false;
    if (auto small = n.to_int64()) {
        // Machine arithmetic while the number fits: the same digits, much faster.
        std::int64_t m = *small;
        write_digits(c, m, positions, negative, [](std::int64_t& v, std::int64_t radix, std::int64_t& r) {
            r = v % radix;
            v /= radix;
        });
        // Writes the quotient back so that the argument ends the same way as on the big-integer
        // path.
        n = BigInt(m);
    } else {
        write_digits(c, n, positions, negative, [](BigInt& v, std::int64_t radix, std::int64_t& r) {
            r = v.rem_trunc(radix);
            v = v.div_trunc(radix);
        });
    }
    if (negative)
        return "-1";
    std::string out;
    // The positions come lowest digit first, so the text is built from the back.
    for (std::size_t i = positions.size(); i-- > 0;)
        out += c.digits[positions[i]];
    return out;
}

std::string serial_value_of(const SerialCounter& c, const BigInt& offset)
{
    if (!c.initialised)
        return c.shown_text;
    if (c.base_code == kDecimal) {
        if (!c.fixed_text.empty())
            return c.fixed_text;
        // The start text is returned as written, so an empty start stays empty on the first label
        // instead of becoming "0".
        if (offset.is_zero())
            return c.start_text;
        const BigInt v = start_value_of(c) + offset;
        if (v.sign() < 0)
            return "-1";
        const std::string digits = v.to_decimal();
        // With digits alone the whole start text sets the width: "0099" plus 1 is 100, filled to
        // "0100".
        const bool digits_only = std::all_of(c.start_text.begin(), c.start_text.end(), is_ascii_digit);
        if (digits_only)
            return zero_filled(digits, c.start_text.size());
        // The run is the tail of the start text, so the rest is the fixed part with its leading
        // zeros. "00AB12" keeps 6 - 2 = 4 characters and gives "00AB13" at offset 1.
        const std::size_t last_other = c.start_text.size() - c.digit_run.size();
        return c.start_text.substr(0, last_other) + zero_filled(digits, c.digit_run.size());
    }
    BigInt v = start_value_of(c) + offset;
    // Bijective values begin at 1 while write_digits expects 0 for the first digit. "A" at offset
    // 25 is 26, lowered to 25, which is "Z"; one step below "A" goes negative.
    if (!positional(c))
        v -= BigInt(1);
    if (v.sign() < 0)
        return "-1";
    std::string t = serial_number_to_text(c, v);
    if (t == "-1")
        return t;
    const std::size_t have = text::char_count(t);
    const std::size_t w = text::char_count(c.start_text) + static_cast<std::size_t>(c.leading_zeros);
    // Adds at most the zeros the start had, up to its width in characters, since one character may
    // take several bytes. "00FF" plus 1 is "100" and gets one zero; minus 255 it is "0" and gets
    // two, giving "000".
    if (have < w)
        t.insert(0, std::min<std::size_t>(static_cast<std::size_t>(c.leading_zeros), w - have), '0');
    return t;
}

std::string serial_value_at(SerialCounter& c, const BigInt& offset)
{
    c.last_text = serial_value_of(c, offset);
    return c.last_text;
}

std::int64_t serial_offset(int32_t step, std::int64_t label_number)
{
    std::int64_t r = 0;
    // On overflow the result is pinned to the end that has the sign of the true product: the
    // maximum when both factors have the same sign, else the minimum.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(step), label_number - 1, &r))
        return (step < 0) == (label_number - 1 < 0) ? INT64_MAX : INT64_MIN;  // far beyond any value
    return r;
}

std::int64_t serial_cycle_base(int32_t step, std::int64_t label_number, bool threshold_on, int32_t threshold)
{
    // With a threshold of 1 each label would be a restart, so thresholds below 2 count as off.
    if (!threshold_on || threshold < 2 || step == 0 || label_number < 1)
        return 0;
    // A cycle begins at every offset that is a whole multiple of the threshold; among the
    // offsets step × m these come every `period` labels.
    const std::int64_t period = threshold / std::gcd(static_cast<std::int64_t>(threshold),
                                                     std::abs(static_cast<std::int64_t>(step)));
    // Goes back to the first label of the cycle and takes its offset. Step 4 with threshold 6 has
    // gcd 2 and period 3, so label 5 goes back to label 4, whose offset is 12.
    return serial_offset(step, (label_number - 1) / period * period + 1);
}

std::int64_t serial_threshold_base(std::int64_t offset, bool threshold_on, int32_t threshold)
{
    if (!threshold_on || threshold < 2)
        return 0;
    // Division truncates toward zero, so a negative offset needs the correction below: -7 with
    // threshold 5 gives -1, then -2, and the base -10.
    std::int64_t q = offset / threshold;
    if (offset % threshold != 0 && offset < 0)
        --q; // floor, so the value within a cycle stays 0 .. threshold - 1
    return q * threshold;
}

namespace {

// One "2-14" entry of a segment list: the lengths of the AI and of the data behind it.
struct Segment {
    std::size_t ai = 0;
    std::size_t data = 0;
};

std::vector<Segment> parse_segments(const std::string& list)
{
    std::vector<Segment> out;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string seg = list.substr(start, comma - start);
        start = comma + 1;
        const std::size_t dash = seg.find('-');
        // The first malformed entry ends the list, and the entries before it are kept. The length
        // limit leaves at most ten digits on either side of the dash.
        if (dash == std::string::npos || dash == 0 || dash + 1 >= seg.size() || seg.size() > 12)
            break;
        const std::string a = seg.substr(0, dash), b = seg.substr(dash + 1);
        if (!std::all_of(a.begin(), a.end(), is_ascii_digit) || !std::all_of(b.begin(), b.end(), is_ascii_digit))
            break;
        out.push_back({std::stoul(a), std::stoul(b)});
    }
    return out;
}

// The AI and the data of the last element; false when the list does not reach it.
bool last_element(const std::string& data, const std::string& list, std::string& ai, std::size_t& data_length)
{
    const std::vector<Segment> segs = parse_segments(list);
    if (segs.empty())
        return false;
    // The last element starts after the full lengths of those before it: with "2-14,2-6" its AI is
    // at position 16.
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < segs.size(); ++i)
        at += segs[i].ai + segs[i].data;
    // Only the AI must lie within the string; the data after it may be shorter than listed.
    if (at + segs.back().ai > data.size())
        return false;
    ai = data.substr(at, segs.back().ai);
    data_length = segs.back().data;
    return true;
}

} // namespace

bool gs1_segment_ends_with_check_digit(const std::string& data, const std::string& segment_list)
{
    std::string ai;
    std::size_t length = 0;
    return last_element(data, segment_list, ai, length) && gs1_ai_has_check_digit(ai);
}

std::string gs1_element_check_digit(const std::string& element_string, const std::string& segment_list)
{
    // The element whose length list entry reaches one past the string is the one
    // missing its final character; without such an entry the last entry counts.
    auto number = [](const std::string& part) -> std::size_t {
        // Counts 0 unless the whole part is a number that fits, so an empty or malformed entry
        // does not stop the walk.
        std::size_t v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        return ec == std::errc() && end == part.data() + part.size() ? v : 0;
    };
    const std::size_t length = element_string.size();
    std::size_t total = 0, last = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = segment_list.find(',', start);
        if (comma == std::string::npos)
            comma = segment_list.size();
        const std::string pair = segment_list.substr(start, comma - start);
        const std::size_t dash = pair.find('-');
        const std::size_t ai = number(pair.substr(0, dash));
        const std::size_t data = dash == std::string::npos ? 0 : number(pair.substr(dash + 1));
        total += ai + data;
        last = data;
        // For a 20-character string and "2-3,2-14" the total is 5, then 21, which is one past the
        // end; the second entry is the one that counts.
        if (total == length + 1 || comma >= segment_list.size())
            break;
        start = comma + 1;
    }
    // The listed length includes the check digit, so one character less is present. That many are
    // taken from the end, or the whole string when it is shorter.
    const std::size_t want = last > 0 ? last - 1 : 0;
    const std::string digits = want >= length ? element_string : element_string.substr(length - want);
    return mod10_check_digit_weighted(digits);
}

std::string serial_start_text(const ShapeRecord& shape, int32_t* gs1_check_digit)
{
    if (gs1_check_digit)
        *gs1_check_digit = 0;
    switch (shape.kind) {
    case OBJ_TEXT: return shape.text.text;
    case OBJ_2D_BARCODE: return shape.barcode_2d.data;
    case OBJ_BARCODE: {
        const LinearBarcodeProps& p = shape.barcode;
        std::string s = p.data;
        if (p.type >= BC_EAN8 && p.type <= BC_UPCE_INVERTED) {
            // Digits one short of the symbol hold neither a check digit nor add-on digits
            // (every painter completes them with their check digit): all of them count.
            if (with_ean_upc_check_digit(p.type, s) != s)
                return s;
            // One check digit plus a two- or five-digit add-on: "690123456789212" with a two-digit
            // add-on loses 3 and leaves "690123456789".
            std::size_t cut = 1;
            if (p.options.ean.addon_on)
                cut += p.options.ean.addon_five ? 5 : 2;
            // The minimum keeps the cut within data shorter than it, empty data included.
            s.erase(s.size() - std::min(cut, s.size()));
        } else if (p.type == BC_GS1_128_MULTI && !s.empty() &&
                   gs1_segment_ends_with_check_digit(s, p.gs1_layout)) {
            // The check digit must not be counted; the flag tells serial_barcode_data to append a
            // new one to each value.
            s.pop_back();
            if (gs1_check_digit)
                *gs1_check_digit = 1;
        }
        return s;
    }
    default: return "";
    }
}

// Puts back what serial_start_text cut off, computed for the new value.
std::string serial_barcode_data(const LinearBarcodeProps& p, const std::string& value)
{
    std::string text = value;
    if (p.type >= BC_EAN8 && p.type <= BC_UPCE_INVERTED) {
        // A negative result means no check digit can be given, and the value goes on without one.
        const int d = check_digit_for_type(p.type, value);
        if (d >= 0)
            text += std::to_string(d);
        // The add-on digits are this object's own, after its completed main part, as
        // every target draws them.
        if (p.options.ean.addon_on)
            text += ean_addon_text(p.type, with_ean_upc_check_digit(p.type, p.data), p.options.ean.addon_five);
    } else if (p.type == BC_GS1_128_MULTI && p.serial.gs1_check_digit != 0) {
        text += gs1_element_check_digit(value, p.gs1_layout);
    }
    return text;
}

namespace {

// Decides for the whole run what is a serial object: null for other kinds and other content modes.
// The pointer leads into the shape itself, so writes through it are kept.
SerialSettings* serial_of(ShapeRecord& shape)
{
    switch (shape.kind) {
    case OBJ_TEXT: return shape.text.content_mode == CONTENT_SERIAL ? &shape.text.serial : nullptr;
    case OBJ_BARCODE: return shape.barcode.content_mode == CONTENT_SERIAL ? &shape.barcode.serial : nullptr;
    case OBJ_2D_BARCODE: return shape.barcode_2d.content_mode == CONTENT_SERIAL ? &shape.barcode_2d.serial : nullptr;
    default: return nullptr;
    }
}

// The name to which PrintQuantity.serial_object is compared: "N(A)" for name N with alias A, plain
// "N" when the alias is empty or the same.
std::string display_name(const LabelObject& o)
{
    if (o.shape.alias.empty() || o.shape.alias == o.name)
        return o.name;
    return o.name + "(" + o.shape.alias + ")";
}

// The signed distance from the start of the cycle. Step 1 and threshold 5 give label 8 the offset
// 7 and base 5, so 2 counting up and -2 counting down. Big integers are used because negating the
// lowest 64-bit offset would overflow.
BigInt cycle_offset(const SerialSettings& s, std::int64_t label_number, std::int64_t& base)
{
    const std::int64_t offset = serial_offset(s.step, label_number);
    base = serial_cycle_base(s.step, label_number, s.threshold_on, s.threshold);
    return s.direction == COUNT_UP ? BigInt(offset) - BigInt(base) : BigInt(base) - BigInt(offset);
}

// Narrows the base for its 32-bit field; the label's value has by then been worked out from the
// full one.
int32_t clamp32(std::int64_t v)
{
    return static_cast<int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The digits an EAN/UPC counter counts: the data without check digit and add-on.
std::size_t ean_counted_length(int32_t type)
{
    switch (type) {
    case BC_EAN8: return 7;
    case BC_EAN13: return 12;
    case BC_UPCA: return 11;
    default: return 6;
    }
}

} // namespace

namespace {
// Clears the state of a run and leaves the settings, such as step, style and threshold, alone.
void rewind(LabelObject& o)
{
    if (SerialSettings* s = serial_of(o.shape)) {
        serial_reset(s->counter);
        s->threshold_base = 0;
        s->per_copy = 0;
        s->gs1_check_digit = 0;
    }
}
} // namespace

void reset_serial_counters()
{
    for (LabelObject& o : g_objects)
        rewind(o);
}

void rewind_serial_object(int32_t index)
{
    if (LabelObject* o = g_objects.find(index))
        rewind(*o);
}

void prepare_serial_counters(const PrintQuantity& quantity)
{
    for (LabelObject& o : g_objects) {
        SerialSettings* s = serial_of(o.shape);
        if (!s)
            continue;
        int32_t gs1 = 0;
        const std::string start = serial_start_text(o.shape, &gs1);
        if (o.shape.kind == OBJ_BARCODE)
            s->gs1_check_digit = gs1;
        // The result is not needed: a refused counter shows its text on the labels. For a built-in
        // style this call also overwrites the object's code table with the built-in alphabet.
        serial_set_start(s->counter, start, serial_base_code(s->style), s->code_table);
        s->per_copy = quantity.internal_serial && display_name(o) == quantity.serial_object ? 1 : 0;
    }
}

std::optional<std::string> serial_text_for_label(int32_t index, std::int64_t record, std::int64_t copy)
{
    LabelObject* o = g_objects.find(index);
    SerialSettings* s = o ? serial_of(o->shape) : nullptr;
    if (!s)
        return std::nullopt;
    std::int64_t base = 0;
    // cycle_offset sets base while the argument is evaluated, so base is ready for the next
    // statement.
    const std::string value = serial_value_of(s->counter, cycle_offset(*s, s->per_copy != 0 ? copy : record, base));
    s->threshold_base = clamp32(base);
    if (s->direction != COUNT_UP && value == "-1")
        return std::nullopt;
    if (o->shape.kind == OBJ_BARCODE)
        return serial_barcode_data(o->shape.barcode, value);
    return value;
}

std::optional<std::vector<int32_t>> commit_serial_numbers(std::int64_t records, const std::vector<int32_t>& page_list)
{
    if (!page_list.empty())
        return std::nullopt;
    std::vector<int32_t> changed;
    for (int32_t i = 1; i <= static_cast<int32_t>(g_objects.size()); ++i) {
        LabelObject& o = *g_objects.find(i);
        SerialSettings* s = serial_of(o.shape);
        if (!s || !s->update_after_print)
            continue;
        // The value that follows the last record is that of label records + 1.
        std::int64_t base = 0;
        // At the largest record number adding one would overflow, so the number is used as it is.
        std::string v = serial_value_at(s->counter, cycle_offset(*s, records < INT64_MAX ? records + 1 : records, base));
        s->threshold_base = clamp32(base);
        switch (o.shape.kind) {
        // The mark "-1" must not be stored: a decimal start would read it as the prefix "-" and
        // the digit 1.
        case OBJ_TEXT: o.shape.text.text = v == "-1" ? "0" : v; break;
        case OBJ_2D_BARCODE: o.shape.barcode_2d.data = v == "-1" ? "0" : v; break;
        case OBJ_BARCODE: {
            LinearBarcodeProps& p = o.shape.barcode;
            if (p.type >= BC_EAN8 && p.type <= BC_UPCE_INVERTED) {
                // An exhausted counter keeps the symbol's length: zeros for every counted digit.
                if (v == "-1")
                    v = std::string(ean_counted_length(p.type), '0');
                // The add-on is read from the old p.data before the assignment replaces it.
                p.data = serial_barcode_data(p, v);
            } else {
                if (v == "-1")
                    v = "0";
                p.data = serial_barcode_data(p, v);
            }
            break;
        }
        default: break;
        }
        changed.push_back(i);
    }
    // The counters still hold the start of this run; they must be reset before
    // prepare_serial_counters reads the texts stored here.
    g_modified = 1;
    return changed;
}

} // namespace kv::vardata
