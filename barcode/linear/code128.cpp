// Code 128 and GS1-128 (ISO/IEC 15417).
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "barcode/linear/barcode_types.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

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

// Fewest symbol values for the whole input, by dynamic programming over the
// position and the current set.
std::vector<int> encode_auto(const std::vector<int>& items, int32_t preference) {
    const size_t n = items.size();
    std::vector<std::array<int, 3>> cost(n + 1, {0, 0, 0});
    auto stay_cost = [&](size_t i, int s) {
        int best = kInf;
        if (s == C) {
            if (items[i] == kFnc1Item) best = 1 + cost[i + 1][C];
            else if (i + 1 < n && is_digit(items[i]) && is_digit(items[i + 1])) best = 1 + cost[i + 2][C];
        } else {
            if (in_set(items[i], s)) best = 1 + cost[i + 1][s];
            else if (in_set(items[i], 1 - s)) best = 2 + cost[i + 1][s];  // shift for one character
        }
        return best;
    };
    for (size_t k = n; k-- > 0;) {
        std::array<int, 3> stay{};
        for (int s = 0; s < 3; ++s) stay[s] = stay_cost(k, s);
        for (int s = 0; s < 3; ++s) {
            int best = stay[s];
            for (int t = 0; t < 3; ++t)
                if (t != s && stay[t] < kInf) best = std::min(best, 1 + stay[t]);
            cost[k][s] = best;
        }
    }
    const auto order = tie_order(preference);
    int set = -1;
    for (int s : order)
        if (cost[0][s] < kInf && (set < 0 || cost[0][s] < cost[0][set])) set = s;
    if (set < 0) return {};

    std::vector<int> values{kStartA + set};
    size_t i = 0;
    while (i < n) {
        if (stay_cost(i, set) != cost[i][set]) {
            for (int t : order)
                if (t != set && 1 + stay_cost(i, t) == cost[i][set]) {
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
    return values;
}

std::vector<int> encode_fixed(const std::vector<int>& items, int set) {
    std::vector<int> values{kStartA + set};
    for (size_t i = 0; i < items.size();) {
        if (set == C) {
            if (items[i] == kFnc1Item) {
                values.push_back(kFnc1);
                i += 1;
            } else if (i + 1 < items.size() && is_digit(items[i]) && is_digit(items[i + 1])) {
                values.push_back((items[i] - '0') * 10 + (items[i + 1] - '0'));
                i += 2;
            } else {
                return {};
            }
        } else {
            if (!in_set(items[i], set)) return {};
            values.push_back(value_in(items[i], set));
            i += 1;
        }
    }
    return values;
}

std::string to_modules(std::vector<int> values) {
    if (values.empty()) return {};
    long sum = values[0];
    for (size_t i = 1; i < values.size(); ++i) sum += static_cast<long>(i) * values[i];
    values.push_back(static_cast<int>(sum % 103));
    std::string out;
    out.reserve(values.size() * 6 + 7);
    for (int v : values) module_string::append_widths(out, kPatterns[v], true);
    module_string::append_widths(out, kStop, true);
    return out;
}

std::string encode_items(const std::vector<int>& items, Code128Mode mode, int32_t preference) {
    switch (mode) {
        case Code128Mode::SetA: return to_modules(encode_fixed(items, A));
        case Code128Mode::SetB: return to_modules(encode_fixed(items, B));
        case Code128Mode::SetC: return to_modules(encode_fixed(items, C));
        case Code128Mode::Auto: return to_modules(encode_auto(items, preference));
    }
    return {};
}

bool to_items(const std::string& data, bool gs1, std::vector<int>& items) {
    if (data.size() > kMaxLinearDataLength) return false;
    items.reserve(data.size() + 1);
    for (unsigned char c : data) {
        if (c >= 128) return false;
        items.push_back(gs1 && c == 29 ? kFnc1Item : static_cast<int>(c));
    }
    return true;
}

}  // namespace

std::string encode_code128(const std::string& data, Code128Mode mode, int32_t start_preference) {
    std::vector<int> items;
    if (data.empty() || !to_items(data, false, items)) return {};
    return encode_items(items, mode, start_preference);
}

std::string encode_gs1_128(const std::string& data, Code128Mode mode, int32_t start_preference) {
    std::vector<int> items{kFnc1Item};
    if (data.empty() || !to_items(data, true, items)) return {};
    // A separator right after the leading FNC1 or at the very end says nothing.
    std::vector<int> cleaned;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && items[i] == kFnc1Item && (cleaned.back() == kFnc1Item || i + 1 == items.size())) continue;
        cleaned.push_back(items[i]);
    }
    if (cleaned.size() < 2) return {};
    return encode_items(cleaned, mode, start_preference);
}
