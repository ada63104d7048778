/*
 * Rewrites a piece of text as the settings of a label object ask: a fixed count of decimals, a cut
 * to a byte limit, a change of letter case, or Chinese numerals and money amounts. Control enters
 * with an object index, which selects the settings, and the mode in them picks one branch. The
 * numeric modes parse the text to a double and build the result as a string, so padding, cutting
 * and grouping work on characters and not on the binary value. The Chinese writers share one
 * routine for whole numbers, which leaves its zero state behind for the caller to continue.
 */
#include "vardata/core/special_processing.h"

#include "document/globals.h"
#include "platform/text/chars.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "vardata/core/text_steps.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kv::vardata {

namespace {

// Written with a point whatever the numeric locale (to_chars is locale-free).
std::string general_13(double v)
{
    // %.13f of the largest double has 309 whole digits.
    char buf[400];
    auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 13);
    std::string s(buf, written.ptr);
    // The general form turns to an exponent from 1e13 upwards and below 0.0001. So 1e15 becomes
    // 1000000000000000 here and 0.00001 stays 0.00001, while a value that vanishes within 13
    // decimals ends as 0.
    if (s.find_first_of("eE") != std::string::npos) {
        // Too large or too small for the plain form: write it out in full.
        written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 13);
        s.assign(buf, written.ptr);
        if (s.find('.') != std::string::npos) {
            while (!s.empty() && s.back() == '0')
                s.pop_back();
            if (!s.empty() && s.back() == '.')
                s.pop_back();
        }
    }
    return s;
}

// Accepts a minus sign only in front and at most one point. An empty string passes too, so callers
// must not index the text without a check.
bool only_number_chars(const std::string& s)
{
    bool point = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '-' && i == 0)
            continue;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string group_thousands(const std::string& s)
{
    // Text that is not a plain number, such as "inf", is returned as it came, since commas would
    // break it up.
    if (!only_number_chars(s))
        return s;
    const bool negative = !s.empty() && s[0] == '-';
    const std::size_t begin = negative ? 1 : 0;
    const std::size_t point = s.find('.');
    const std::size_t end = point == std::string::npos ? s.size() : point;
    const std::string digits = s.substr(begin, end - begin);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the count of digits still to come is a multiple of three:
        // 1234567.5 gets them before the 2 and the 5, giving 1,234,567.5. The fraction is appended
        // untouched.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return (negative ? "-" : "") + grouped + s.substr(end);
}

// A zero keeps no sign: "-0.00" is written "0.00".
std::string drop_sign_of_zero(std::string s)
{
    if (!s.empty() && s[0] == '-' && s.find_first_of("123456789") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Pads or cuts the fraction to the wanted length without rounding, so the value must be rounded
// beforehand. With 2 places, 2.5 becomes 2.50 and 7 becomes 7.00; zero or negative places leave
// the text alone.
std::string with_places(std::string s, int places)
{
    if (places <= 0)
        return s;
    const std::size_t point = s.find('.');
    if (point == std::string::npos)
        return s + "." + std::string(static_cast<std::size_t>(places), '0');
    const std::size_t have = s.size() - point - 1;
    if (have < static_cast<std::size_t>(places))
        s.append(static_cast<std::size_t>(places) - have, '0');
    else
        s.resize(point + 1 + static_cast<std::size_t>(places));
    return s;
}

// Indexed by the digit's value. Entry 0 is also the filler for a run of zeros and the whole text
// of a zero value. The entries are strings because one character takes several bytes.
constexpr std::array<const char*, 10> kCapitalDigits = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<const char*, 10> kSimpleDigits = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
// Units of the positions 10^1 .. 10^12.
constexpr std::array<const char*, 13> kCapitalUnits = {"", "拾", "佰", "仟", "万", "拾", "佰", "仟", "亿", "拾", "佰", "仟", "万"};
constexpr std::array<const char*, 13> kSimpleUnits = {"", "十", "百", "千", "万", "十", "百", "千", "亿", "十", "百", "千", "万"};

// Text of a whole number being written: a zero waits until a later non-zero digit.
struct DigitRun {
    std::string text;
    // Still set after the last digit if the number ended in zeros; the amount writer relies on
    // this, the plain numeral writer ignores it.
    bool pending_zero = false;
    // Stays false over leading zeros, so they never produce a filler.
    bool written = false;
};

// The digits of a whole number (at most 13) with their units, a zero run as one zero,
// and the group markers 万 and 亿 where their own digit is 0 but their group has one.
void write_whole(DigitRun& run, long long n, int top, bool capital)
{
    const auto& digits = capital ? kCapitalDigits : kSimpleDigits;
    const auto& units = capital ? kCapitalUnits : kSimpleUnits;
    std::array<int, 13> d{};
    for (int p = 0; p < 13; ++p) {
        d[static_cast<std::size_t>(p)] = static_cast<int>(n % 10);
        n /= 10;
    }
    auto group_has_digit = [&](int from, int to) {
        for (int p = from; p <= to; ++p)
            if (d[static_cast<std::size_t>(p)] != 0)
                return true;
        return false;
    };
    for (int p = top; p >= 0; --p) {
        const int digit = d[static_cast<std::size_t>(p)];
        if (digit != 0) {
            if (run.pending_zero)
                run.text += digits[0];
            run.text += digits[static_cast<std::size_t>(digit)];
            run.text += units[static_cast<std::size_t>(p)];
            run.pending_zero = false;
            run.written = true;
        } else {
            // The marker is written without the pending zero, so 1000000 reads 一百万. An empty group
            // gets no marker: 100005000 reads 一亿零五千, with no 万.
            if (p == 4 && group_has_digit(5, 7))
                run.text += units[4];
            else if (p == 8 && group_has_digit(9, 12))
                run.text += units[8];
            if (run.written)
                run.pending_zero = true;
        }
    }
}

} // namespace

int bounded_places(int places)
{
    // A label file can carry any count; past these bounds no more digits can show.
    return std::clamp(places, -MAX_DECIMAL_PLACES, MAX_DECIMAL_PLACES);
}

std::string format_decimals(double value, int places, bool thousands)
{
    places = bounded_places(places);
    // The order matters: rounding comes before the cut to length, and the sign is judged on the
    // final digits, before commas are added. A value of -0.001 at 2 places thus ends as 0.00.
    std::string s = drop_sign_of_zero(with_places(general_13(text::round_nudged_half_away(value, places)), places));
    return thousands ? group_thousands(s) : s;
}

// Truncates where format_decimals rounds: the text 2.789 at 2 places gives 2.78, not 2.79.
std::string cut_decimals(double value, int places, bool thousands, std::size_t text_length)
{
    places = std::max(bounded_places(places), 0);
    // A fraction cannot have more digits than its text has bytes, so formatting at that length
    // first keeps rounding away from the digits that are kept. For 2.789 the length is 5 and the
    // intermediate text 2.78900.
    const int fine = static_cast<int>(std::min<std::size_t>(text_length, 30));
    const std::string p = format_decimals(value, fine, thousands);
    const std::size_t point = p.find('.');
    std::string head = point == std::string::npos ? p : p.substr(0, point);
    std::string tail = point == std::string::npos ? std::string() : p.substr(point + 1);
    // Cutting can leave only zeros after a minus, as when -0.4 becomes -0, so the sign is checked
    // again here and below.
    if (places == 0)
        return drop_sign_of_zero(head);
    // Shortens a long fraction and fills a short or missing one with zeros.
    tail.resize(static_cast<std::size_t>(places), '0');
    return drop_sign_of_zero(head + "." + tail);
}

std::string chinese_numerals(double value, bool capital)
{
    const auto& digits = capital ? kCapitalDigits : kSimpleDigits;
    double magnitude = std::fabs(value);
    // The unit table ends at 10^12, so 13 digits are the limit. Testing before the cast also keeps
    // huge values out of the integer conversion.
    if (magnitude > 9999999999999.0)
        return "溢出";
    long long whole = static_cast<long long>(std::floor(magnitude));
    int hundredths = static_cast<int>(text::nudged_half_away_units(magnitude - std::floor(magnitude), 2));
    // The fraction is rounded apart from the whole part and may reach a full unit: 1.999 gives 100
    // hundredths, which carry over to make 2.
    if (hundredths >= 100) {
        ++whole;
        hundredths = 0;
    }
    if (whole > 9999999999999LL)
        return "溢出";
    // A value that rounds to zero is zero, without a sign.
    if (whole == 0 && hundredths == 0)
        return digits[0];
    DigitRun run;
    if (whole == 0)
        run.text = digits[0];
    else
        write_whole(run, whole, 12, capital);
    if (hundredths > 0) {
        run.text += "点";
        run.text += digits[static_cast<std::size_t>(hundredths / 10)];
        // A closing zero is dropped but a leading one stays: 50 hundredths read 点五, and 5
        // hundredths read 点零五.
        if (hundredths % 10 != 0)
            run.text += digits[static_cast<std::size_t>(hundredths % 10)];
    }
    return (value < 0 ? "负" : "") + run.text;
}

std::string chinese_amount(double value, bool capital)
{
    const auto& digits = capital ? kCapitalDigits : kSimpleDigits;
    const double m = text::nudged_half_away_units(value, 2);
    // Written as a negated comparison so that a NaN is caught as well, before the cast to an
    // integer.
    if (!(m < 1e16))
        return "溢出";
    const auto fen_total = static_cast<long long>(m);
    // Fifteen digits split into two for 角 and 分 and at most 13 for 元, which is all that
    // write_whole can hold.
    if (fen_total > 999999999999999LL)
        return "溢出";
    if (fen_total == 0)
        return digits[0];
    const int fen = static_cast<int>(fen_total % 10);
    const int jiao = static_cast<int>(fen_total / 10 % 10);
    const long long yuan = fen_total / 100;
    DigitRun run;
    // Below one 元 the whole part is left out, so 0.05 reads 五分 with no zero in front.
    if (yuan != 0) {
        write_whole(run, yuan, 12, capital);
        run.text += "元";
    }
    if (jiao != 0) {
        // A zero left pending by the whole part is written after 元: 10.50 reads 一十元零五角整.
        if (run.pending_zero)
            run.text += digits[0];
        run.text += digits[static_cast<std::size_t>(jiao)];
        run.text += "角";
        run.pending_zero = false;
        run.written = true;
    } else if (run.written) {
        // The empty 角 place counts as a zero before 分, so 1.05 reads 一元零五分.
        run.pending_zero = true;
    }
    if (fen != 0) {
        if (run.pending_zero)
            run.text += digits[0];
        run.text += digits[static_cast<std::size_t>(fen)];
        run.text += "分";
    } else {
        run.text += "整";
    }
    return (value < 0 ? "负" : "") + run.text;
}

std::string apply_special(const std::string& text, const SpecialProcessing& s, bool paragraph)
{
    const bool dbcs = has_double_byte_chars(text);
    switch (s.mode) {
    case SPECIAL_NONE: return text;
    case SPECIAL_DECIMALS:
        // Double-byte characters stop the decimals mode only in paragraphs; other objects still
        // have their text read as a number. The numeral and amount modes below return such text
        // unchanged for both.
        if (paragraph && dbcs)
            return text;
        if (s.rounding)
            return format_decimals(read_number(text), s.decimals, s.thousands);
        return cut_decimals(read_number(text), s.decimals, s.thousands, text::gbk_byte_length(text));
    case SPECIAL_LEFT: {
        if (s.length_limit <= 0)
            return "";
        // The limit counts the stored (GBK) bytes; a character that would be cut in two is left out.
        std::string out;
        std::size_t bytes = 0;
        for (const std::string& ch : text::split_chars(text)) {
            const std::size_t n = text::gbk_byte_length(ch);
            // Stops at the first character that does not fit, so the result is always a prefix.
            // With a limit of 3 and two-byte characters, one is kept.
            if (bytes + n > static_cast<std::size_t>(s.length_limit))
                break;
            bytes += n;
            out += ch;
        }
        return out;
    }
    case SPECIAL_UPPER: {
        std::string out = text;
        // Only the letters a to z change; all other bytes stay as they are.
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    case SPECIAL_LOWER: {
        std::string out = text;
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    case SPECIAL_NUMERALS_TRAD: return dbcs ? text : chinese_numerals(read_number(text), true);
    case SPECIAL_NUMERALS_SIMP: return dbcs ? text : chinese_numerals(read_number(text), false);
    case SPECIAL_AMOUNT_TRAD: return dbcs ? text : chinese_amount(read_number(text), true);
    case SPECIAL_AMOUNT_SIMP: return dbcs ? text : chinese_amount(read_number(text), false);
    // An unknown mode yields empty text, not the input.
    default: return "";
    }
}

std::string apply_special_processing(const std::string& text, int32_t index)
{
    const LabelObject* o = g_objects.find(index);
    // With no object for the index there are no settings to apply, so the text passes through.
    if (!o)
        return text;
    // Paragraphs keep their settings in their own part of the shape; every other kind is read
    // through the text part.
    if (o->shape.kind == OBJ_PARAGRAPH)
        return apply_special(text, o->shape.paragraph.special, true);
    return apply_special(text, o->shape.text.special, false);
}

} // namespace kv::vardata
