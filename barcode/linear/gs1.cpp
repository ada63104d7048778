/*
 * Expands a compact table of GS1 application identifiers, looks codes up in it, and separates or
 * cuts element strings. The rows of kRanges are expanded once by table() into three parallel
 * lists, and first_entries() builds a direct index over them, so a lookup costs one array access.
 * append_gs1_with_separators walks a text with that index, while split_gs1_element_string cuts by
 * the segment list stored earlier through set_gs1_ai_list. That list and the plain flag are
 * process-wide, so they have to be set before the split. Both paths use the same predefined-length
 * test to decide where a character 29 goes.
 */
#include "barcode/linear/gs1.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

namespace kv {

namespace {

// One row stands for every code from first to last inclusive, all sharing one title and one
// length.
struct AiRange {
    const char* first;
    const char* last;  // same number of digits as first
    const char* title;
    // Decimal text: a single count such as "18", or "min-max" such as "1-20". first_entries()
    // parses it and the display list prints it unchanged.
    const char* length;
};

// Row order matters to callers: the place of an expanded code is the index that lookups report, so
// inserting or moving a row shifts the index of the codes after it.
constexpr AiRange kRanges[] = {
    {"00", "00", "SSCC-18", "18"},
    {"01", "01", "SCC-14", "14"},
    {"02", "02", "Item Number Of Goods Contained", "14"},
    {"10", "10", "Batch or Lot Number", "1-20"},
    {"11", "11", "Production Date (YYMMDD)", "6"},
    {"12", "12", "Due Date (YYMMDD)", "6"},
    {"13", "13", "Packaging Date (YYMMDD)", "6"},
    {"15", "15", "Sell By Date (Quality)(YYMMDD)", "6"},
    {"17", "17", "Exp.Date (Safety) (YYMMDD)", "6"},
    {"20", "20", "Product Variant", "2"},
    {"21", "21", "Serial Number", "1-20"},
    {"22", "22", "HIBCC--Qty,Date,Batch & Link", "1-29"},
    {"23", "23", "Batch / Lot", "1-19"},
    {"30", "30", "Quantity", "1-8"},
    {"37", "37", "Quantity of Units Contained", "1-8"},
    {"43", "43", "To be determined", "30"},
    {"90", "90", "Mutually Agreed", "1-30"},
    {"91", "94", "Intra-Company (Internal)", "1-30"},
    {"95", "96", "Internal-Carriers", "1-30"},
    {"97", "99", "Intra-Company (Internal)", "1-30"},
    {"230", "239", "Lot Number", "1-19"},
    {"240", "240", "Add. Product Identification", "1-30"},
    {"241", "241", "Customer Part Number", "1-30"},
    {"250", "250", "Secondary Serial Number", "1-30"},
    {"251", "251", "Reference to Source Entity", "1-30"},
    {"252", "252", "GIST", "27"},
    {"400", "400", "Customer's Purchase Order #", "1-30"},
    {"401", "401", "Consignment #", "1-30"},
    {"402", "402", "Shipment Identification Number", "17"},
    {"403", "403", "Routing Code", "1-30"},
    {"410", "410", "Ship To (Deliver To) Loc.", "13"},
    {"411", "411", "Bill To (Invoice To) Loc.", "13"},
    {"412", "412", "Purchase From", "13"},
    {"413", "413", "Ship for UCC/EAN Location Code", "13"},
    {"414", "414", "EAN Loc Code for Phy. Ident.", "13"},
    {"415", "415", "Pay to Loc", "13"},
    {"420", "420", "Ship To (Deliver To) Post Code", "1-20"},
    {"421", "421", "Ship To (Deliver To) Post Code", "4-12"},
    {"422", "422", "Country of Origin", "3"},
    {"423", "423", "Country of Initial Processing", "1-15"},
    {"424", "424", "Country of Processing", "3"},
    {"425", "425", "Country of Disassembly", "3"},
    {"426", "426", "Country Full Process Chain", "3"},
    {"3100", "3109", "Net Weight, Kilograms", "6"},
    {"3110", "3119", "Length in 1st Dimension,Meters", "6"},
    {"3120", "3129", "Width,Diam., or 2nd Dim,Meters", "6"},
    {"3130", "3139", "Dpth,Thk,Hght or 3rd Dim Mtrs", "6"},
    {"3140", "3149", "Area, Square, Meters", "6"},
    {"3150", "3159", "Volume, Litres", "6"},
    {"3160", "3169", "Volume, Cubic Meters", "6"},
    {"3200", "3209", "Net Weight, Pounds", "6"},
    {"3210", "3219", "Length or 1st Dim., Inches", "6"},
    {"3220", "3229", "Length or 1st Dimension, Feet", "6"},
    {"3230", "3239", "Length or 1st Dimension, Yards", "6"},
    {"3240", "3249", "Width, Dia. or 2nd Dim., Inches", "6"},
    {"3250", "3259", "Width, Dia. or 2nd Dim., Feet", "6"},
    {"3260", "3269", "Width, Dia. or 2nd Dim., Yards", "6"},
    {"3270", "3279", "Depth, Thickness, Height, Inches", "6"},
    {"3280", "3289", "Depth, Thickness, Height, Feet", "6"},
    {"3290", "3299", "Depth, Thickness, Height, Yards", "6"},
    {"3300", "3309", "Gross Weight, Kilograms", "6"},
    {"3310", "3319", "Length, Meters, Logistics", "6"},
    {"3320", "3329", "Width, Diameter, Meters, Log.", "6"},
    {"3330", "3339", "Dpth, Thick, Height, Mtrs, Log.", "6"},
    {"3340", "3349", "Area, Square Meters, Logistics", "6"},
    {"3350", "3359", "Gross Volume, Litres", "6"},
    {"3360", "3369", "Gross Volume, Cubic Meters", "6"},
    {"3370", "3379", "Kilograms per Square Meter", "6"},
    {"3400", "3409", "Gross Weight, Pounds", "6"},
    {"3410", "3419", "Length, Inches, Logistics", "6"},
    {"3420", "3429", "Length, Feet, Logistics", "6"},
    {"3430", "3439", "Length, Yards, Logistics", "6"},
    {"3440", "3449", "Width, Diameter, Inches, Log.", "6"},
    {"3450", "3459", "Width, Diameter, Feet, Log.", "6"},
    {"3460", "3469", "Width, Diameter, Yards, Log.", "6"},
    {"3470", "3479", "Dpth, Thkness, Hght, Inchs, Log.", "6"},
    {"3480", "3489", "Dpth, Thkness, Hght, Feet, Log.", "6"},
    {"3490", "3499", "Dpth, Thkness, Hght, Yds, Log.", "6"},
    {"3500", "3509", "Area Square Inches", "6"},
    {"3510", "3519", "Area Square Feet", "6"},
    {"3520", "3529", "Area Square Yards", "6"},
    {"3530", "3539", "Area Square Inches, Logistics", "6"},
    {"3540", "3549", "Area Square Feet, Logistics", "6"},
    {"3550", "3559", "Area Square Yards, Logistics", "6"},
    {"3560", "3569", "Net Weight, Troy Ounce", "6"},
    {"3570", "3579", "Net Volume Ounces", "6"},
    {"3600", "3609", "Volume, Quarts", "6"},
    {"3610", "3619", "Volume, Gallons", "6"},
    {"3620", "3629", "Gross Volume, Quarts", "6"},
    {"3630", "3639", "Gross Volume, Gallons", "6"},
    {"3640", "3649", "Volume, Cubic Inches", "6"},
    {"3650", "3659", "Volume, Cubic Feet", "6"},
    {"3660", "3669", "Volume, Cubic Yards", "6"},
    {"3670", "3679", "Gross Volume, Cubic Inches", "6"},
    {"3680", "3689", "Gross Volume, Cubic Feet", "6"},
    {"3690", "3699", "Gross Volume, Cubic Yards", "6"},
    {"7001", "7001", "NSN", "13"},
    {"7002", "7002", "MEAT CUT", "1-30"},
    {"7030", "7039", "PROCESSOR#S4", "3-30"},
    {"8001", "8001", "Roll products", "14"},
    {"8002", "8002", "Serial #'s for Cell Telephones", "1-20"},
    {"8003", "8003", "UPC/EAN # & Serial # of Asset", "13-30"},
    {"8004", "8004", "UCC/EAN Serial Identification", "1-30"},
    {"8005", "8005", "Identify Price/Unit of Measure", "6"},
    {"8006", "8006", "Component of an Article", "18"},
    {"8007", "8007", "International Bank Account Number (IBAN)", "1-30"},
    {"8018", "8018", "Service Relation Number", "18"},
    {"8020", "8020", "Service Relation Number", "1-25"},
    {"8100", "8100", "Coupon Ext. Code - #,Sys,Off", "6"},
    {"8101", "8101", "Coupon Ext. Code - #,Sys,Off,End", "10"},
    {"8102", "8102", "Coupon ext. Code - #,Sys,0", "2"},
};

// Parallel lists: element i of each one describes the same code, so they must grow together.
struct AiTable {
    std::vector<std::string> codes, lengths, titles;
};

// Built on the first call and kept until program exit, which is why the accessors can hand out
// references to its lists.
const AiTable& table() {
    static const AiTable t = [] {
        AiTable r;
        for (const AiRange& range : kRanges) {
            std::string_view first = range.first;
            int a = 0, b = 0;
            std::from_chars(range.first, range.first + first.size(), a);
            std::from_chars(range.last, range.last + std::string_view(range.last).size(), b);
            for (int v = a; v <= b; ++v) {
                std::string code = std::to_string(v);
                // Restores the leading zeros lost in the number: 1 in the row "01" becomes "1" and
                // then "01". The count is unsigned, so a last with more digits than first would
                // make the subtraction wrap.
                code.insert(0, first.size() - code.size(), '0');
                r.codes.push_back(code);
                r.lengths.push_back(range.length);
                r.titles.push_back(range.title);
            }
        }
        return r;
    }();
    return t;
}

std::string g_ai_list;
int32_t g_plain_ai_text = 0;

// Parses a decimal number; false for anything else, including an empty text.
bool parse_count(std::string_view s, size_t& out) {
    // At most six digits, so the value stays below 1000000 and the sum cannot overflow. out is
    // written only on success.
    if (s.empty() || s.size() > 6) return false;
    size_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<size_t>(c - '0');
    }
    out = v;
    return true;
}

}  // namespace

const std::vector<std::string>& gs1_ai_codes() { return table().codes; }
const std::vector<std::string>& gs1_ai_lengths() { return table().lengths; }

// Builds fixed columns that gs1_line_ai and gs1_line_length can take apart again: the code sits in
// the first four characters and the length is the last word.
std::string gs1_ai_display_list() {
    const AiTable& t = table();
    std::string out;
    for (size_t i = 0; i < t.codes.size(); ++i) {
        if (i > 0) out += "\r\n";
        std::string line = t.codes[i];
        line.resize(5, ' ');
        std::string title = t.titles[i];
        // A title longer than 33 characters widens its field so that one space still precedes the
        // length. The 40-character IBAN title gets 41; without that space the length would run
        // into the title's last word.
        title.resize(std::max<size_t>(34, title.size() + 1), ' ');
        out += line + title + t.lengths[i];
    }
    return out;
}

namespace {

// The first entry of each code of two to four digits in the table, looked up by
// the code's length and value instead of a walk, with its length already read.
struct FirstEntries {
    struct Entry {
        int32_t index = -1;  // from 0; -1 for none
        int32_t length = -1;  // -1 for a length the table cannot give
        int32_t variable = 0;
    };
    // 10000 slots for each code size from two to four digits.
    std::vector<Entry> at = std::vector<Entry>(3 * 10000);
    // Gives each digit text its own slot by size and value, so leading zeros count: "01" maps to
    // 1, "001" to 10001 and "0001" to 20001. Any other size, or a character that is not a digit,
    // gives -1.
    static int slot(std::string_view code) {
        if (code.size() < 2 || code.size() > 4) return -1;
        int v = 0;
        for (char c : code) {
            if (c < '0' || c > '9') return -1;
            v = v * 10 + (c - '0');
        }
        return static_cast<int>(code.size() - 2) * 10000 + v;
    }
};

const FirstEntries& first_entries() {
    static const FirstEntries m = [] {
        FirstEntries r;
        const AiTable& t = table();
        for (size_t i = 0; i < t.codes.size(); ++i) {
            const int k = FirstEntries::slot(t.codes[i]);
            // An occupied slot is left alone, so the earliest entry wins if a code occurs twice in
            // the table.
            if (k < 0 || r.at[static_cast<size_t>(k)].index >= 0) continue;
            FirstEntries::Entry& e = r.at[static_cast<size_t>(k)];
            // Set before the length is read. An entry whose length cannot be parsed therefore
            // keeps its slot with length -1, and lookup_ai treats it as not found.
            e.index = static_cast<int32_t>(i);
            const std::string& len = t.lengths[i];
            const size_t dash = len.find('-');
            size_t n = 0;
            if (len.empty()) continue;
            if (dash == std::string::npos) {
                if (parse_count(len, n)) e.length = static_cast<int32_t>(n);
            } else if (parse_count(std::string_view(len).substr(dash + 1), n)) {
                // Only the part after the dash is kept, so "1-20" gives 20 with variable set; the
                // minimum is not available through lookups.
                e.length = static_cast<int32_t>(n);
                e.variable = 1;
            }
        }
        return r;
    }();
    return m;
}

// Returns the fixed length or the maximum one. The outputs are written only after both checks
// pass, and the stored index from 0 becomes a position from 1.
int32_t lookup_ai(std::string_view code, int32_t& variable, int32_t& index) {
    const int k = FirstEntries::slot(code);
    if (k < 0) return -1;
    const FirstEntries::Entry& e = first_entries().at[static_cast<size_t>(k)];
    if (e.index < 0 || e.length < 0) return -1;
    variable = e.variable;
    index = e.index + 1;
    return e.length;
}

// Decides from the first two digits alone, without the table, so "3100" counts through 31 and
// "410" through 41. A fixed length in the table is not enough: "402" has 17 characters there, yet
// 40 is outside the list and needs a separator.
bool predefined_length(std::string_view ai) {
    if (ai.size() < 2 || ai[0] < '0' || ai[0] > '9' || ai[1] < '0' || ai[1] > '9') return false;
    const int two = (ai[0] - '0') * 10 + (ai[1] - '0');
    return two <= 4 || (two >= 11 && two <= 20) || (two >= 31 && two <= 36) || two == 41;
}

}  // namespace

// The fourth argument is ignored; the three-argument overload passes 0 for it.
int32_t lookup_gs1_ai(const std::string& code, int32_t& variable, int32_t& index, int32_t) {
    return lookup_ai(code, variable, index);
}

int32_t lookup_gs1_ai(const std::string& code, int32_t& variable, int32_t& index) {
    return lookup_gs1_ai(code, variable, index, 0);
}

// Compares the whole code and does not consult kRanges: "416", "417" and "8017" answer true
// although the table has no row for them.
bool gs1_ai_has_check_digit(const std::string& ai) {
    // GS1's fixed-length AIs whose data ends in a mod-10 check digit.
    static const std::array<const char*, 14> kWithCheck = {"00",  "01",  "02",  "402", "410",  "411",  "412",
                                                           "413", "414", "415", "416", "417", "8017", "8018"};
    for (const char* c : kWithCheck)
        if (ai == c) return true;
    return false;
}

const char* const kGs1CharacterSetText = "0~9,A~Z,a~z,!\"%&'()*+,-./:;<=>?_";

bool gs1_ai_has_predefined_length(const std::string& ai) { return predefined_length(ai); }

std::string gs1_with_separators(const std::string& text) {
    std::string out;
    append_gs1_with_separators(text, out);
    return out;
}

// Each pass takes one AI with its data, and since a matched AI has at least two characters the
// walk always advances. A fixed-length "402" element followed by "10AB" gains a character 29
// between them, while an "01" element followed by the same text does not. text must not view the
// buffer of out, because appending may reallocate it.
void append_gs1_with_separators(std::string_view text, std::string& out) {
    size_t pos = 0;
    while (pos < text.size()) {
        std::string_view ai;
        int32_t length = -1, variable = 0;
        // Tries two digits, then three, then four, and the shortest code found in the table wins.
        for (size_t n = 2; n <= 4 && pos + n <= text.size(); ++n) {
            int32_t var = 0, index = 0;
            const int32_t len = lookup_ai(text.substr(pos, n), var, index);
            if (len >= 0) {
                ai = text.substr(pos, n);
                length = len;
                variable = var;
                break;
            }
        }
        if (ai.empty()) break;
        // Clipped to the text, so a last element that is too short is copied as far as it goes.
        size_t end = std::min(text.size(), pos + ai.size() + static_cast<size_t>(length));
        if (variable) {
            // A variable element ends at the first character 29 within its maximum length. Without
            // one it takes the full maximum: in "10AB21X" everything after "10" is read as its
            // data, since 20 characters are allowed.
            const size_t gs = text.substr(0, end).find('\x1d', pos + ai.size());
            if (gs != std::string_view::npos && gs < end) end = gs;
        }
        out.append(text, pos, end - pos);
        pos = end;
        if (pos >= text.size()) break;
        // A separator already in the text is copied and stepped over, so it is not doubled and the
        // next pass starts on an AI.
        if (text[pos] == '\x1d') {
            out += '\x1d';
            ++pos;
        } else if (!predefined_length(ai)) {
            out += '\x1d';
        }
    }
    // Reached with text left over only when no AI matched at pos; the remainder is copied without
    // separators.
    if (pos < text.size()) out.append(text.substr(pos));
}

void set_gs1_ai_list(const std::string& list) { g_ai_list = list; }
const std::string& gs1_ai_list() { return g_ai_list; }
void set_gs1_plain_ai_text(int32_t flag) { g_plain_ai_text = flag; }

// Parses the stored list first and then consumes text from the front, one segment at a time. With
// "2-14,2-3", the text "01", 14 digits, "10ABC" becomes "(01)", the digits, "(10)ABC" in mode 0.
std::string split_gs1_element_string(std::string& text, int32_t mode) {
    struct Segment {
        size_t ai = 0, data = 0;
        bool has_data = false;
    };
    std::vector<Segment> segments;
    std::string_view list = g_ai_list;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        Segment s;
        size_t dash = entry.find('-');
        if (dash == std::string_view::npos) {
            // Entries that do not parse are skipped and the remaining ones still apply.
            if (!parse_count(entry, s.ai)) continue;
        } else {
            if (!parse_count(entry.substr(0, dash), s.ai) || !parse_count(entry.substr(dash + 1), s.data)) continue;
            s.has_data = true;
        }
        // A bare "0" would take nothing from the text, so it is dropped.
        if (s.ai == 0 && !s.has_data) continue;
        segments.push_back(s);
    }
    // The early return leaves text in place, so the caller gets a copy and nothing has been
    // consumed.
    if (segments.empty() || text.empty()) return text;

    const bool plain = g_plain_ai_text != 0;
    std::string out;
    size_t pos = 0;
    for (size_t k = 0; k < segments.size() && pos < text.size(); ++k) {
        const Segment& s = segments[k];
        std::string ai = text.substr(pos, s.ai);
        pos += ai.size();
        // An entry without a dash copies its characters bare, with neither parentheses nor a
        // separator in either mode.
        if (!s.has_data) {
            out += ai;
            continue;
        }
        // The last data segment takes all that remains, even beyond its stated length: with "2-3"
        // at the end, "10ABCDE" yields the data "ABCDE". A segment that reaches the end of the
        // text counts as last too, so no separator trails the output.
        bool last = k + 1 == segments.size() || pos + s.data >= text.size();
        std::string data = last ? text.substr(pos) : text.substr(pos, s.data);
        pos += data.size();
        // Tested before the plain flag, which therefore has no effect on the encoder form.
        if (mode == 1) {
            out += ai + data;
            if (!last && !gs1_ai_has_predefined_length(ai)) out += '\x1d';
        } else if (plain) {
            out += ai + data;
        } else {
            out += "(" + ai + ")" + data;
        }
    }
    // Something remains in text only if the final usable entry had no data length; otherwise the
    // last segment has taken the rest.
    text.erase(0, pos);
    return out;
}

// Bound during this unit's dynamic initialization. The calls build the table on demand, so they do
// not depend on other units, but a static initializer elsewhere that might run earlier should call
// the functions instead of using these references.
const std::vector<std::string>& g_gs1_ai_codes = gs1_ai_codes();
const std::vector<std::string>& g_gs1_ai_lengths = gs1_ai_lengths();

}  // namespace kv
