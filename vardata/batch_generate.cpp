/*
 * Makes the series of values for a batch from a start number, a step and repeat counts, adding the
 * check digit that the barcode type calls for. The type code decides the number base, the padding
 * and the check digit rule. A serial counter works on the start without its check digit, and the
 * digit is computed afresh for each later value. Other helpers judge the start number beforehand
 * or, once a series exists, even out lengths, mix the order and put fixed text round a value.
 * Evening out reads the two ends of the list, so it belongs before shuffling.
 */
#include "vardata/batch_generate.h"

#include "barcode/linear/check_digits.h"
#include "document/barcode_types.h"
#include "platform/text/chars.h"
#include "platform/text/ui_text.h"
#include "vardata/core/serial_counter.h"
#include "vardata/core/text_steps.h"

#include <algorithm>

namespace kv::vardata {
namespace {

std::string no_spaces(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool is_ean_upc(int t) { return t >= 23 && t <= 27; }
bool is_two_of_five(int t)
{
    return t == BC_I2OF5 || t == BC_INDUSTRIAL_2OF5 || t == BC_MATRIX_2OF5 || t == BC_ITF14 || t == BC_SCC14_ITF;
}
bool is_code39(int t) { return t == BC_CODE39 || t == BC_CODE39_EXT || t == BC_LOGMARS; }
bool is_gs1_mod10(int t) { return t == BC_SSCC18 || t == BC_EAN14 || t == BC_SCC14_GS1; }

// Digits before the check digit. Meaningful only for codes that is_ean_upc accepts, as any
// unlisted code falls to 6.
int ean_length(int t)
{
    switch (t) {
    case BC_EAN13: return 12;
    case BC_EAN8: return 7;
    case BC_UPCA: return 11;
    default: return 6; // 26, 27
    }
}

// Pads to an odd length so that the check digit makes the total even: "1234" is computed as
// "01234", giving six digits in all. generate_batch_values pads the same way, so the digit shown
// matches the one generated.
std::string mod10_of_padded(const std::string& s)
{
    return s.size() % 2 == 1 ? mod10_check_digit(s) : mod10_check_digit("0" + s);
}

} // namespace

// Built once on the first call and kept for the whole run, so pointers to its entries stay valid.
// The codes 1000 to 1006 must stay consecutive: generate_batch_values subtracts 1000 to get the
// base selector.
const std::vector<BatchTypeEntry>& batch_type_list()
{
    static const std::vector<BatchTypeEntry> list = {
        {"10进制流水号(0～9)", 1000, "生成一般0~9内的流水数据。", 0, true, false, 0},
        {"16进制流水号(0～9,A～F)", 1001, "生成0~9，A~F内的流水数据。", 0, false, true, 0},
        {"26进制流水号(A～Z)", 1002, "生成26个字母A~Z内的流水数据。", 0, false, true, 0},
        {"36进制流水号(数字+字母)", 1003, "生成26个字母A~Z和0~9组合的流水数据。", 0, false, true, 0},
        {"32进制(去除I,L,O,Q)", 1004, "生成26个字母A~Z和0~9组合(去除I,L,O,Q字母)的流水数据。", 0, false, true, 0},
        {"32进制(去除I,O,Q,U)", 1005, "生成26个字母A~Z和0~9组合(去除I,O,Q,U字母)的流水数据。", 0, false, true, 0},
        {"34进制(去除I,O)", 1006, "生成26个字母A~Z和0~9组合(去除I,O字母)的流水数据。", 0, false, true, 0},
        {"EAN-13/JAN-13", 24, "EAN-13国际商品条码。", 12, true, false, 2},
        {"EAN-8/JAN-8", 23, "EAN-8国际商品条码。", 7, true, false, 2},
        {"UPC-A", 25, "UPC-A国际商品条码。", 11, true, false, 2},
        {"UPC-E", 26, "UPC-E国际商品条码。首位系统码为0。", 6, true, false, 2},
        {"UPC_Supp2", 28, "配合UPC码使用！", 2, true, false, 0},
        {"UPC_Supp5", 29, "配合UPC码使用！", 5, true, false, 0},
        {"Code 128 A", 15, "1981年，由Computer Identics公司推出。起始字符A的情况 ＝ 接在后面的字符表示128字符。", 0, false, true, 2},
        {"Code 128 B", 16, "1981年，由Computer Identics公司推出。起始字符B的情况 ＝ 接在后面的字符表示128字符。", 0, false, false, 2},
        {"Code 128 C", 17, "1981年，由Computer Identics公司推出。起始字符C的情况 ＝ 接在后面的字符表示2位数。", 0, true, false, 2},
        {"Code 128 Auto", 33, "自动码根据CODE 128码符号长度最小原则，自动选择起始字符。", 0, false, false, 2},
        {"UCC/EAN(GS1)-128 A", 30, "UCC/EAN-128应用标识条码是一种连续型、非定长条码，", 0, false, true, 2},
        {"UCC/EAN(GS1)-128 B", 31, "UCC/EAN-128应用标识条码是一种连续型、非定长条码，", 0, false, false, 2},
        {"UCC/EAN(GS1)-128 C", 32, "UCC/EAN-128应用标识条码是一种连续型、非定长条码，", 0, true, false, 2},
        {"UCC/EAN(GS1)-128 Auto", 34, "自动码根据CODE 128码符号长度最小原则，自动选择起始字符。", 0, false, false, 2},
        {"UCC/EAN(GS1)-128 Mulit", 43, "请参阅相关资料文献！", 0, false, false, 0},
        {"Codabar( 库德巴码 )", 22, "是一种条、空均表示信息的非连续、可变长度、双向自检的条码，", 0, false, true, 0},
        {"Code 39", 13, "是一种条、空均表示信息的非连续型条码，", 0, false, true, 1},
        {"Code 39 Extended", 14, "39码的全ASCII形式。", 0, false, true, 1},
        {"Code 93", 18, "93码是一种长度可变的连续型字母数字式码制。", 0, false, true, 0},
        {"Code 93 Extended", 19, "93码的全ASCII形式。", 0, false, true, 0},
        {"Interleaved 2of5", 10, "正如其名，在表示前字符的黑条之间夹入表示后字符的白条，", 0, true, false, 1},
        {"Industrial 2of5 ", 11, "2 of 5基本上有5个条组成，", 0, true, false, 1},
        {"Matrix 25( 矩阵25码 )", 12, "Matrix意为活字的字母或铸型，", 0, true, false, 1},
        {"EAN-14", 38, "UCC/EAN-128条码前2位应用标识符为01的数据，", 13, true, false, 2},
        {"ITF-14", 36, "正如其名，在表示前字符的黑条之间夹入表示后字符的白条，", 13, true, false, 1},
        {"SCC-14 (ITF)", 39, "正如其名，在表示前字符的黑条之间夹入表示后字符的白条，", 13, true, false, 1},
        {"SCC-14 (EAN-128)", 40, "UCC/EAN-128条码前2位应用标识符为01的数据，", 13, true, false, 2},
        {"SSCC-18", 37, "UCC/EAN-128条码前2位应用标识符为00的数据，", 17, true, false, 2},
        {"Code 11", 46, "请参阅相关资料文献！", 0, false, false, 0},
        {"LOGMARS", 48, "是一种条、空均表示信息的非连续型条码，", 0, false, true, 1},
        {"Telepen", 47, "请参阅相关资料文献！", 0, false, false, 0},
        {"Code MSI", 20, "它是一种脉冲宽度调制、无自检状态的代码，", 0, true, false, 0},
        {"Code PostNet", 21, "POSTNET 符号单个条形的高度是可变的，", 0, true, false, 0},
        {"药品监管码", 44, "药品电子监管码是中国政府对药品实施电子监管", 20, true, false, 2},
        {"电子监管码", 35, "电子监管码是中国政府对产品实施电子监管", 20, true, false, 0},
        {"邮件条码", 45, "印于挂号信函、邮政快件、汇款挂号、", 8, true, false, 2},
    };
    return list;
}

// Returns nullptr for a code without an entry, such as 27, which is_ean_upc accepts although the
// list does not offer it.
const BatchTypeEntry* batch_type_entry(int type)
{
    for (const auto& e : batch_type_list())
        if (e.type == type)
            return &e;
    return nullptr;
}

std::string batch_start_check_digit(int type, const std::string& box_text, bool check_on)
{
    const std::string s = no_spaces(box_text);
    const std::size_t n = text::char_count(box_text);
    if (is_ean_upc(type)) {
        if (n != static_cast<std::size_t>(ean_length(type)))
            return "";
        const int d = check_digit_for_type(type, s);
        // A negative digit means that none could be computed, and is shown as an empty text.
        return d < 0 ? "" : std::to_string(d);
    }
    if (is_code39(type))
        return check_on ? code39_check_char(s) : "";
    if (is_two_of_five(type))
        return check_on ? mod10_of_padded(s) : "";
    if (type == BC_MAIL)
        return n == 8 ? s10_check_digit(s) : "";
    // These types have a forced check digit, so check_on is not consulted.
    if (is_gs1_mod10(type))
        return mod10_check_digit_weighted(s);
    return "";
}

std::string batch_length_problem(int type, const std::string& start, const std::string& head,
                                 const std::string& tail)
{
    const std::size_t n = text::char_count(start);
    // Stays 0 for types without a fixed length here, which switches the length test off.
    int need = 0;
    if (is_ean_upc(type))
        need = ean_length(type);
    else if (type == BC_EAN14 || type == BC_SCC14_GS1)
        need = 13;
    else if (type == BC_SSCC18)
        need = 17;
    else if (type == BC_MAIL) {
        // Mail types are judged by their surrounding text instead: head and tail must each have
        // two characters once trimmed. They return without reaching the length test.
        if (text::char_count(trimmed(head)) != 2 || text::char_count(trimmed(tail)) != 2)
            return text::ui_text("请在附加字符中输入正确的“邮件种类代码”或“省级行政区划分码”");
        return "";
    }
    if (need != 0 && n != static_cast<std::size_t>(need))
        return text::join_words({text::ui_text("长度不对！应为"), std::to_string(need), text::ui_text("个数字。")});
    return "";
}

// Must agree with the loops of generate_batch_values. With copies 2 and count 3, copy mode gives 2
// + 3 = 5 values, since only the first is repeated; counting up or down gives (2 + 1) × 3 = 9,
// since each value is repeated.
std::int64_t batch_value_count(const BatchRequest& r)
{
    const std::int64_t past = kMostBatchValues + 1;
    const std::int64_t copies = std::clamp<std::int64_t>(r.copies, 0, past);
    const std::int64_t count = std::clamp<std::int64_t>(r.count, 1, past);
    // Each factor is at most past, so neither sum nor product overflows.
    const std::int64_t n = r.mode == BatchMode::copy ? copies + count : (copies + 1) * count;
    return std::min(n, past);
}

BatchValues generate_batch_values(const BatchRequest& r)
{
    BatchValues out;
    // Tested before anything is stored, so an oversized request costs no memory. The result is
    // then empty with fell_below_zero still false.
    if (batch_value_count(r) > kMostBatchValues)
        return out;
    const std::string& s = r.start;
    const int t = r.type;
    std::string first;
    std::string counter_start;
    int base = 10;
    // The later value formed from the counter's value v.
    std::string (*later)(int, const std::string&) = [](int, const std::string& v) { return v; };

    if (is_ean_upc(t) || t == BC_MAIL) {
        // The first value takes the check text handed in with the request; only the later ones
        // have their digit computed here.
        first = s + r.check_text;
        // Cut to the digits before the check digit, so that the counter never counts a check digit
        // as part of the number.
        counter_start = text::char_left(s, t == BC_MAIL ? 8 : static_cast<std::size_t>(ean_length(t)));
        later = [](int type, const std::string& v) {
            if (type == BC_MAIL)
                return v + s10_check_digit(v);
            const int d = check_digit_for_type(type, v);
            return v + (d < 0 ? std::string() : std::to_string(d));
        };
    } else if (is_two_of_five(t)) {
        // The finished value must have an even number of digits, check digit included. With the
        // check on, "1234" becomes "01234" plus its digit; with it off, "123" becomes "0123". A
        // start of the fitting parity is left alone.
        const std::string padded = s.size() % 2 == 1 ? (r.check_on ? s : "0" + s) : (r.check_on ? "0" + s : s);
        if (r.check_on) {
            first = padded + mod10_check_digit(padded);
            counter_start = padded;
            later = [](int, const std::string& v) { return v + mod10_check_digit(v); };
        } else {
            first = padded;
            counter_start = first;
        }
    } else if (is_code39(t)) {
        // Counts in base 36, so that letters in the start take part in the series along with the
        // digits.
        base = 36;
        if (r.check_on) {
            first = s + code39_check_char(s);
            counter_start = s;
            later = [](int, const std::string& v) { return v + code39_check_char(v); };
        } else {
            first = s;
            counter_start = s;
        }
    } else if (is_gs1_mod10(t)) {
        // The check digit is added whatever check_on says.
        first = s + mod10_check_digit_weighted(s);
        counter_start = s;
        later = [](int, const std::string& v) { return v + mod10_check_digit_weighted(v); };
    } else {
        // Remaining types carry no check digit of their own here. Plain serial types pick their
        // base from the code, and the others count in base 10.
        first = s;
        counter_start = s;
        if (t >= 1000 && t <= 1006)
            base = serial_base_code(t - 1000);
    }

    const std::int64_t copies = std::max<std::int64_t>(r.copies, 0);
    const std::int64_t count = std::max<std::int64_t>(r.count, 1);
    // Runs to copies inclusive: the value itself and then its copies.
    for (std::int64_t k = 0; k <= copies; ++k)
        out.values.push_back(first);
    // Copy mode needs no counter and returns before one is set up.
    if (r.mode == BatchMode::copy) {
        for (std::int64_t i = 1; i < count; ++i)
            out.values.push_back(first);
        return out;
    }
    SerialCounter counter;
    std::string alphabet;
    serial_set_start(counter, counter_start, base, alphabet);
    for (std::int64_t i = 1; i < count; ++i) {
        // Each offset is taken from the start, not from the previous value. BigInt holds the
        // product, which could exceed 64 bits for a large step.
        BigInt offset = BigInt(r.step) * BigInt(i);
        if (r.mode == BatchMode::down)
            offset = BigInt(0) - offset;
        const std::string v = serial_value_of(counter, offset);
        // The counter answers with the text "-1" when it has no value to give. This is tested
        // before a check digit is appended, which would hide the marker. Values made so far are
        // kept.
        if (v == "-1") {
            out.fell_below_zero = true;
            break;
        }
        const std::string value = later(t, v);
        for (std::int64_t k = 0; k <= copies; ++k)
            out.values.push_back(value);
    }
    serial_reset(counter);
    return out;
}

// Takes the width from the two ends, where a rising or falling series has its shortest and longest
// values. "8", "9", "10" gives width 2 and so "08", "09", "10". A longer value in the middle would
// lose characters on its left.
void equalise_batch_lengths(std::vector<std::string>& values)
{
    if (values.empty())
        return;
    const std::size_t l1 = text::char_count(values.front());
    const std::size_t l2 = text::char_count(values.back());
    if (l1 == l2)
        return;
    const std::size_t w = std::max(l1, l2);
    const std::string zeros(std::max(l1, l2) - std::min(l1, l2), '0');
    for (auto& v : values)
        v = text::char_right(zeros + v, w);
}

// Lists of up to two values keep their order. Each erase and insert shifts the elements behind it,
// and there are four such moves per value, so the time grows with the square of the list size.
void shuffle_batch_values(std::vector<std::string>& values, std::mt19937& random)
{
    const std::size_t n = values.size();
    if (n <= 2)
        return;
    // A value taken out at position p (1-based) goes back before a position drawn
    // from 1 to N − 1, so it never lands last.
    auto move = [&](std::size_t p) {
        std::uniform_int_distribution<std::size_t> pick(1, n - 1);
        const std::size_t to = pick(random);
        std::string v = std::move(values[p - 1]);
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(p - 1));
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(to - 1), std::move(v));
    };
    // Positions refer to the order at the moment of each move: move(2) takes whatever stands
    // second after move(1) has finished.
    for (std::size_t k = 0; k < n; ++k) {
        move(1);
        move(2);
        move(n);
        move(n - 1);
    }
}

// Segmentation applies to the value alone; head and tail are joined on unsegmented. A rule that is
// empty or only spaces means no segmentation.
std::string decorate_batch_value(const std::string& value, const std::string& head, const std::string& tail,
                                 const std::string& rule, const std::string& separator)
{
    if (no_spaces(rule).empty())
        return head + value + tail;
    // A local copy, so the caller's separator is out of reach of the call below.
    std::string sep = separator;
    return head + segment_text(value, rule, sep) + tail;
}

} // namespace kv::vardata
