// Stand-in for the linear encoders in this folder's tests: module strings made
// from zint's module patterns, and a small GS1 AI table.

#include "barcode/paint/linear_services.h"

#include <zint.h>

#include <map>
#include <string>
#include <vector>

namespace kv {

namespace {

std::string g_ai_list;
int g_plain = 0;

const std::map<std::string, std::pair<int, int>>& ai_table() {
    // code -> (length, variable)
    static const std::map<std::string, std::pair<int, int>> t = {
        {"00", {18, 0}}, {"01", {14, 0}}, {"02", {14, 0}}, {"10", {20, 1}}, {"11", {6, 0}},
        {"15", {6, 0}},  {"17", {6, 0}},  {"21", {20, 1}}, {"30", {8, 1}},  {"37", {8, 1}},
        {"400", {30, 1}}, {"3103", {6, 0}}, {"3922", {15, 1}}};
    return t;
}

bool module_set(const zint_symbol* s, int row, int col) {
    return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

bool two_width(int type) {
    switch (type) {
    case 10: case 11: case 12: case 13: case 14: case 20: case 22: case 36: case 39: case 46: case 48:
        return true;
    default:
        return false;
    }
}

std::string bracketed_gs1(const std::string& raw) {
    std::string out, rest = raw;
    while (!rest.empty()) {
        std::string ai;
        std::pair<int, int> spec{0, 0};
        for (std::size_t n = 2; n <= 4 && n <= rest.size(); ++n) {
            auto it = ai_table().find(rest.substr(0, n));
            if (it != ai_table().end()) { ai = it->first; spec = it->second; break; }
        }
        if (ai.empty()) return {};
        rest.erase(0, ai.size());
        std::size_t take = std::min<std::size_t>(spec.first, rest.size());
        if (spec.second) {
            auto gs = rest.find('\x1d');
            if (gs != std::string::npos && gs < take) take = gs;
        }
        out += "[" + ai + "]" + rest.substr(0, take);
        rest.erase(0, take);
        if (!rest.empty() && rest[0] == '\x1d') rest.erase(0, 1);
    }
    return out;
}

std::string pad_cut(const std::string& data, std::size_t n) {
    std::string d = data;
    if (d.size() < n) d = std::string(n - d.size(), '0') + d;
    return d.substr(0, n);
}

} // namespace

bool encode_linear_barcode(const std::string& data, int type, int check_digit, std::string& out, int start) {
    (void)check_digit;
    (void)start;
    int symbology = 0;
    std::string input = data;
    switch (type) {
    case 10: case 36: case 39: symbology = BARCODE_C25INTER; break;
    case 11: symbology = BARCODE_C25IND; break;
    case 12: symbology = BARCODE_C25MATRIX; break;
    case 13: case 48: symbology = BARCODE_CODE39; break;
    case 14: symbology = BARCODE_EXCODE39; break;
    case 15: case 16: case 17: case 33: case 44: case 45: symbology = BARCODE_CODE128; break;
    case 18: symbology = BARCODE_CODE93; break;
    case 21: symbology = BARCODE_POSTNET; break;
    case 22: symbology = BARCODE_CODABAR; break;
    case 23: symbology = BARCODE_EANX; input = pad_cut(data, 7); break;
    case 24: symbology = BARCODE_EANX; input = pad_cut(data, 12); break;
    case 25: symbology = BARCODE_UPCA; input = pad_cut(data, 11); break;
    case 26: symbology = BARCODE_UPCE; input = pad_cut(data, 7); break;
    case 28: symbology = BARCODE_EANX; input = pad_cut(data, 2); break;
    case 29: symbology = BARCODE_EANX; input = pad_cut(data, 5); break;
    case 30: case 31: case 32: case 34: case 37: case 38: case 40: case 43:
        symbology = BARCODE_GS1_128;
        input = bracketed_gs1(data);
        if (input.empty()) return false;
        break;
    default: return false;
    }
    if (input.empty()) return false;
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    s->input_mode = DATA_MODE;
    if (symbology == BARCODE_GS1_128) s->input_mode = GS1_MODE;
    const int rc = ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(input.data()), int(input.size()));
    if (rc >= ZINT_ERROR) {
        ZBarcode_Delete(s);
        return false;
    }
    std::string ms;
    const int rows = s->rows;
    // Bars of the bottom row; a column dark only there is a short (PostNet) bar.
    const int bottom = rows - 1;
    int col = 0;
    // Trim the light margin zint keeps before the first bar.
    while (col < s->width && !module_set(s, bottom, col)) ++col;
    int last = s->width - 1;
    while (last >= 0 && !module_set(s, bottom, last)) --last;
    std::vector<std::pair<char, int>> runs;   // kind ('s', 'b', 'h' short), length
    while (col <= last) {
        const bool dark = module_set(s, bottom, col);
        const bool tall = rows < 2 || module_set(s, 0, col);
        const char kind = !dark ? 's' : (tall ? 'b' : 'h');
        int n = 0;
        while (col <= last && module_set(s, bottom, col) == dark && (rows < 2 || !dark || module_set(s, 0, col) == tall)) {
            ++n;
            ++col;
        }
        runs.push_back({kind, n});
    }
    ZBarcode_Delete(s);
    int narrow = 1 << 30;
    for (auto& r : runs) narrow = std::min(narrow, r.second);
    for (auto& [kind, n] : runs) {
        int unit = n;
        if (two_width(type) || type == 21) unit = n > narrow ? 2 : 1;
        if (unit > 4) unit = 4;
        const char base = kind == 's' ? '0' : (kind == 'b' ? '5' : 'A');
        ms += char(base + unit - 1);
    }
    if (ms.empty()) return false;
    out = ms;
    return true;
}

void set_gs1_ai_list(const std::string& list) { g_ai_list = list; }
void set_gs1_plain_ai_text(int flag) { g_plain = flag; }

std::string split_gs1_element_string(std::string& text, int) {
    std::string out;
    std::string rest = text;
    std::size_t start = 0;
    while (start <= g_ai_list.size() && !rest.empty()) {
        auto comma = g_ai_list.find(',', start);
        std::string entry = g_ai_list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (entry.empty()) break;
        const auto dash = entry.find('-');
        const std::size_t n = std::stoul(entry.substr(0, dash));
        std::size_t m = dash == std::string::npos ? 0 : std::stoul(entry.substr(dash + 1));
        const bool last = comma == std::string::npos;
        std::string ai = rest.substr(0, n);
        rest.erase(0, std::min(n, rest.size()));
        if (last) m = rest.size();
        std::string d = rest.substr(0, m);
        rest.erase(0, std::min(m, rest.size()));
        out += g_plain ? ai + d : "(" + ai + ")" + d;
        if (last) break;
        start = comma + 1;
    }
    if (out.empty()) return text;
    text = rest;
    return out;
}

int lookup_gs1_ai(const std::string& code, int& variable, int& index) {
    auto it = ai_table().find(code);
    if (it == ai_table().end()) return -1;
    variable = it->second.second;
    index = static_cast<int>(std::distance(ai_table().begin(), it)) + 1;
    return it->second.first;
}

} // namespace kv
