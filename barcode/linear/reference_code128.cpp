// The Code 128 encoder as it stood before its fast paths, kept for the tests to
// compare the fast one with on random data.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace kv::reference {

namespace {

// Bar and space widths of the symbol values 0 to 105; the stop pattern follows.
constexpr std::array<const char*, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2331112";

constexpr int kFnc1 = 102;
constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kStartA = 103;

enum Set { A = 0, B = 1, C = 2 };

// An input item: 0-127 an ASCII character, kFnc1Item the FNC1 function.
constexpr int kFnc1Item = -1;

bool in_set(int item, int set) {
    if (item == kFnc1Item) return true;
    if (set == A) return item >= 0 && item < 96;
    if (set == B) return item >= 32 && item < 128;
    return false;
}

int value_in(int item, int set) {
    if (item == kFnc1Item) return kFnc1;
    if (set == A) return item < 32 ? item + 64 : item - 32;
    return item - 32;
}

bool is_digit(int item) { return item >= '0' && item <= '9'; }

int switch_code(int to) { return to == A ? kCodeA : to == B ? kCodeB : kCodeC; }

// Set order used to break ties between symbols of equal length.
std::array<int, 3> tie_order(int32_t preference) {
    if (preference == AUTO_START_A) return {A, B, C};
    if (preference == AUTO_START_B) return {B, A, C};
    // Without a preference: numbers in set C, text in set B.
    return {C, B, A};
}

constexpr int kInf = std::numeric_limits<int>::max() / 4;
// The data limit counts the characters given; GS1 data also carries its leading FNC1 and
// the separators put after variable-length elements, at most one per three characters.
constexpr size_t kMaxItems = kMaxLinearDataLength + kMaxLinearDataLength / 3 + 2;

// Fewest symbol values for the whole input, by dynamic programming over the
// position and the current set: cost[i][s] is the number of symbols that
// encode items i.. when set s is current at i, stay[i][s] the same without a
// set change at i.
bool encode_auto(const std::vector<int>& items, int32_t preference, std::vector<int>& values) {
    const size_t n = items.size();
    if (n > kMaxItems) return false;
    static std::array<int, 3> cost[kMaxItems + 2];
    static std::array<int, 3> stay[kMaxItems + 2];
    cost[n] = {0, 0, 0};
    cost[n + 1] = {kInf, kInf, kInf};
    for (size_t k = n; k-- > 0;) {
        const int item = items[k];
        const bool a = in_set(item, A), b = in_set(item, B);
        const int next_a = cost[k + 1][A], next_b = cost[k + 1][B];
        int sa = a ? 1 + next_a : (b ? 2 + next_a : kInf);  // a shift takes one B character
        int sb = b ? 1 + next_b : (a ? 2 + next_b : kInf);
        int sc = kInf;
        if (item == kFnc1Item) sc = 1 + cost[k + 1][C];
        else if (k + 1 < n && is_digit(item) && is_digit(items[k + 1])) sc = 1 + cost[k + 2][C];
        stay[k] = {sa, sb, sc};
        cost[k][A] = std::min(sa, 1 + std::min(sb, sc));
        cost[k][B] = std::min(sb, 1 + std::min(sa, sc));
        cost[k][C] = std::min(sc, 1 + std::min(sa, sb));
    }
    const auto order = tie_order(preference);
    int set = -1;
    for (int s : order)
        if (stay[0][s] < kInf && (set < 0 || stay[0][s] < stay[0][set])) set = s;
    if (set < 0) return false;

    values.push_back(kStartA + set);
    size_t i = 0;
    while (i < n) {
        if (stay[i][set] != cost[i][set]) {
            for (int t : order)
                if (t != set && 1 + stay[i][t] == cost[i][set]) {
                    values.push_back(switch_code(t));
                    set = t;
                    break;
                }
        }
        if (set == C) {
            if (items[i] == kFnc1Item) {
                values.push_back(kFnc1);
                i += 1;
            } else {
                values.push_back((items[i] - '0') * 10 + (items[i + 1] - '0'));
                i += 2;
            }
        } else if (in_set(items[i], set)) {
            values.push_back(value_in(items[i], set));
            i += 1;
        } else {
            values.push_back(kShift);
            values.push_back(value_in(items[i], 1 - set));
            i += 1;
        }
    }
    return true;
}

// odd_tail_in_b: a lone digit at the end of set C data goes in code set B, so the
// data is encoded as it stands instead of being padded.
bool encode_fixed(const std::vector<int>& items, int set, std::vector<int>& values, bool odd_tail_in_b = false) {
    values.push_back(kStartA + set);
    for (size_t i = 0; i < items.size();) {
        if (set == C) {
            if (items[i] == kFnc1Item) {
                values.push_back(kFnc1);
                i += 1;
            } else if (i + 1 < items.size() && is_digit(items[i]) && is_digit(items[i + 1])) {
                values.push_back((items[i] - '0') * 10 + (items[i + 1] - '0'));
                i += 2;
            } else if (odd_tail_in_b && i + 1 == items.size() && is_digit(items[i])) {
                values.push_back(kCodeB);
                values.push_back(value_in(items[i], B));
                i += 1;
            } else {
                return false;
            }
        } else {
            if (!in_set(items[i], set)) return false;
            values.push_back(value_in(items[i], set));
            i += 1;
        }
    }
    return true;
}

// Module characters of every symbol value, built once.
const std::array<std::string, 106>& value_modules() {
    static const auto table = [] {
        std::array<std::string, 106> t;
        for (size_t v = 0; v < t.size(); ++v) module_string::append_widths(t[v], kPatterns[v], true);
        return t;
    }();
    return table;
}

void append_modules(std::vector<int>& values, std::string& out) {
    long sum = values[0];
    for (size_t i = 1; i < values.size(); ++i) sum += static_cast<long>(i) * values[i];
    values.push_back(static_cast<int>(sum % 103));
    const auto& table = value_modules();
    static const std::string stop = [] {
        std::string m;
        module_string::append_widths(m, kStop, true);
        return m;
    }();
    size_t at = out.size();
    out.resize(at + values.size() * 6 + stop.size());
    char* p = out.data() + at;
    for (int v : values) {
        std::memcpy(p, table[v].data(), 6);
        p += 6;
    }
    std::memcpy(p, stop.data(), stop.size());
}

bool encode_items(const std::vector<int>& items, Code128Mode mode, int32_t preference, std::string& out,
                  bool odd_tail_in_b = false) {
    static std::vector<int> values;
    values.clear();
    bool ok = false;
    switch (mode) {
        case Code128Mode::SetA: ok = encode_fixed(items, A, values); break;
        case Code128Mode::SetB: ok = encode_fixed(items, B, values); break;
        case Code128Mode::SetC: ok = encode_fixed(items, C, values, odd_tail_in_b); break;
        case Code128Mode::Auto: ok = encode_auto(items, preference, values); break;
    }
    if (!ok) return false;
    append_modules(values, out);
    return true;
}

bool to_items(const std::string& data, bool gs1, std::vector<int>& items) {
    // The separators of GS1 data are not part of what the user gave.
    const size_t given = gs1 ? data.size() - static_cast<size_t>(std::count(data.begin(), data.end(), '\x1d'))
                             : data.size();
    if (given > kMaxLinearDataLength) return false;
    for (unsigned char c : data) {
        if (c >= 128) return false;
        // GS1 data holds only the GS1 character set; 29 stands for FNC1.
        if (gs1 && c != 29 && !is_gs1_character(c)) return false;
        items.push_back(gs1 && c == 29 ? kFnc1Item : static_cast<int>(c));
    }
    return true;
}

}  // namespace

bool encode_code128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out) {
    static std::vector<int> items;
    items.clear();
    if (data.empty() || !to_items(data, false, items)) return false;
    return encode_items(items, mode, start_preference, out);
}

bool encode_gs1_128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out) {
    static std::vector<int> items;
    items.clear();
    items.push_back(kFnc1Item);
    if (data.empty() || !to_items(data, true, items)) return false;
    // A separator right after the leading FNC1, after another one or at the
    // very end says nothing and is left out; a run of them at the end too.
    size_t kept = 1;
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i] == kFnc1Item && items[kept - 1] == kFnc1Item) continue;
        items[kept++] = items[i];
    }
    while (kept > 1 && items[kept - 1] == kFnc1Item) --kept;
    items.resize(kept);
    if (items.size() < 2) return false;
    return encode_items(items, mode, start_preference, out, true);
}

}  // namespace kv::reference

namespace kv::reference {

std::string gs1_with_separators(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        std::string ai;
        int32_t length = -1, variable = 0;
        for (size_t n = 2; n <= 4 && pos + n <= text.size(); ++n) {
            int32_t var = 0, index = 0;
            const int32_t len = lookup_gs1_ai(text.substr(pos, n), var, index);
            if (len >= 0) {
                ai = text.substr(pos, n);
                length = len;
                variable = var;
                break;
            }
        }
        if (ai.empty()) break;
        size_t end = std::min(text.size(), pos + ai.size() + static_cast<size_t>(length));
        if (variable) {
            const size_t gs = text.find('\x1d', pos + ai.size());
            if (gs != std::string::npos && gs < end) end = gs;
        }
        out.append(text, pos, end - pos);
        pos = end;
        if (pos >= text.size()) break;
        if (text[pos] == '\x1d') {
            out += '\x1d';
            ++pos;
        } else if (!gs1_ai_has_predefined_length(ai)) {
            out += '\x1d';
        }
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace kv::reference
