// Code 128 and GS1-128 (ISO/IEC 15417).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "document/barcode_types.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_encoders.h"
#include "barcode/linear/module_string.h"

namespace kv {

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
constexpr uint8_t kFnc1Item = 128;

struct ItemTables {
    // Symbols an item takes in set A or B: one, or two with a shift.
    uint8_t add[2][129];
    // Its value in set A or B where it belongs there.
    uint8_t value[2][129];
    bool digit[129];
};

constexpr ItemTables make_item_tables() {
    ItemTables t{};
    for (int i = 0; i < 128; ++i) {
        const bool a = i < 96, b = i >= 32;
        t.add[A][i] = a ? 1 : 2;
        t.add[B][i] = b ? 1 : 2;
        t.value[A][i] = static_cast<uint8_t>(i < 32 ? i + 64 : i - 32);
        t.value[B][i] = static_cast<uint8_t>(i < 32 ? i + 64 : i - 32);
        t.digit[i] = i >= '0' && i <= '9';
    }
    t.add[A][kFnc1Item] = t.add[B][kFnc1Item] = 1;
    t.value[A][kFnc1Item] = t.value[B][kFnc1Item] = kFnc1;
    return t;
}
constexpr ItemTables kItems = make_item_tables();

bool in_set(uint8_t item, int set) { return item == kFnc1Item || (set == A ? item < 96 : item >= 32); }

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
// Fixed sets take any number of separators, at most one after every character.
constexpr size_t kMaxAnyItems = 2 * kMaxLinearDataLength + 1;

// Module characters of every symbol value and of the stop pattern.
struct ModuleTable {
    char value[106][6];
    char stop[7];
};

constexpr ModuleTable make_module_table() {
    ModuleTable t{};
    for (size_t v = 0; v < 106; ++v)
        for (int e = 0; e < 6; ++e) {
            const int w = kPatterns[v][e] - '0';
            t.value[v][e] = static_cast<char>((e % 2 == 0 ? '5' : '0') + w - 1);
        }
    for (int e = 0; e < 7; ++e) t.stop[e] = static_cast<char>((e % 2 == 0 ? '5' : '0') + (kStop[e] - '0') - 1);
    return t;
}
constexpr ModuleTable kModules = make_module_table();

// Writes symbol values as modules, summing the check value on the way.
class Writer {
public:
    explicit Writer(char* at) : p_(at) {}
    void start(int v) {
        put(v);
        sum_ = v;
    }
    void add(int v) {
        put(v);
        sum_ += weight_++ * v;
    }
    // The check value and the stop pattern; returns the end of the modules.
    char* finish() {
        put(static_cast<int>(sum_ % 103));
        std::memcpy(p_, kModules.stop, 7);
        return p_ + 7;
    }

private:
    void put(int v) {
        std::memcpy(p_, kModules.value[v], 6);
        p_ += 6;
    }
    char* p_;
    long sum_ = 0, weight_ = 1;
};

// Room for the modules of the longest input: at most three values per item
// (a set change, a shift and the character) besides start and check.
char g_modules[6 * (3 * kMaxAnyItems + 2) + 7];
uint8_t g_items[kMaxAnyItems + 1];

// Fewest symbol values for the whole input, by dynamic programming over the
// position and the current set: cost[i][s] is the number of symbols that
// encode items i.. when set s is current at i, stay[i][s] the same without a
// set change at i.
char* encode_auto(const uint8_t* items, size_t n, int32_t preference) {
    if (n > kMaxItems) return nullptr;
    static std::array<int, 3> cost[kMaxItems + 2];
    static std::array<int, 3> stay[kMaxItems + 2];
    // The costs one and two items on stay in registers: the loop is one long
    // dependency chain, and reading them back from the tables would add a store's
    // latency to every step.
    int next_a = 0, next_b = 0, next_c = 0, after_next_c = kInf;
    cost[n] = {0, 0, 0};
    bool next_digit = false;
    for (size_t k = n; k-- > 0;) {
        const uint8_t item = items[k];
        const bool digit = kItems.digit[item];
        const int sa = kItems.add[A][item] + next_a;
        const int sb = kItems.add[B][item] + next_b;
        int sc = kInf;
        if (item == kFnc1Item) sc = 1 + next_c;
        else if (digit && next_digit) sc = 1 + after_next_c;
        next_digit = digit;
        const int ca = std::min(sa, 1 + std::min(sb, sc));
        const int cb = std::min(sb, 1 + std::min(sa, sc));
        const int cc = std::min(sc, 1 + std::min(sa, sb));
        stay[k] = {sa, sb, sc};
        cost[k] = {ca, cb, cc};
        after_next_c = next_c;
        next_a = ca;
        next_b = cb;
        next_c = cc;
    }
    const auto order = tie_order(preference);
    int set = -1;
    for (int s : order)
        if (stay[0][s] < kInf && (set < 0 || stay[0][s] < stay[0][set])) set = s;
    if (set < 0) return nullptr;

    Writer w(g_modules);
    w.start(kStartA + set);
    size_t i = 0;
    while (i < n) {
        if (stay[i][set] != cost[i][set]) {
            for (int t : order)
                if (t != set && 1 + stay[i][t] == cost[i][set]) {
                    w.add(switch_code(t));
                    set = t;
                    break;
                }
        }
        const uint8_t item = items[i];
        if (set == C) {
            if (item == kFnc1Item) {
                w.add(kFnc1);
                i += 1;
            } else {
                w.add((item - '0') * 10 + (items[i + 1] - '0'));
                i += 2;
            }
        } else {
            if (kItems.add[set][item] != 1) w.add(kShift);
            w.add(kItems.value[set][item]);
            i += 1;
        }
    }
    return w.finish();
}

// odd_tail_in_b: a lone digit at the end of set C data goes in code set B, so the
// data is encoded as it stands instead of being padded.
char* encode_fixed(const uint8_t* items, size_t n, int set, bool odd_tail_in_b = false) {
    Writer w(g_modules);
    w.start(kStartA + set);
    for (size_t i = 0; i < n;) {
        const uint8_t item = items[i];
        if (set == C) {
            if (item == kFnc1Item) {
                w.add(kFnc1);
                i += 1;
            } else if (i + 1 < n && kItems.digit[item] && kItems.digit[items[i + 1]]) {
                w.add((item - '0') * 10 + (items[i + 1] - '0'));
                i += 2;
            } else if (odd_tail_in_b && i + 1 == n && kItems.digit[item]) {
                w.add(kCodeB);
                w.add(kItems.value[B][item]);
                i += 1;
            } else {
                return nullptr;
            }
        } else {
            if (!in_set(item, set)) return nullptr;
            w.add(kItems.value[set][item]);
            i += 1;
        }
    }
    return w.finish();
}

bool encode_items(const uint8_t* items, size_t n, Code128Mode mode, int32_t preference, std::string& out,
                  bool odd_tail_in_b = false) {
    char* end = nullptr;
    switch (mode) {
        case Code128Mode::SetA: end = encode_fixed(items, n, A); break;
        case Code128Mode::SetB: end = encode_fixed(items, n, B); break;
        case Code128Mode::SetC: end = encode_fixed(items, n, C, odd_tail_in_b); break;
        case Code128Mode::Auto: end = encode_auto(items, n, preference); break;
    }
    if (!end) return false;
    out.append(g_modules, static_cast<size_t>(end - g_modules));
    return true;
}

}  // namespace

bool encode_code128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out) {
    if (data.empty() || data.size() > kMaxLinearDataLength) return false;
    uint8_t* items = g_items;
    for (size_t i = 0; i < data.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c >= 128) return false;
        items[i] = c;
    }
    return encode_items(items, data.size(), mode, start_preference, out);
}

bool encode_gs1_128_into(const std::string& data, Code128Mode mode, int32_t start_preference, std::string& out) {
    if (data.empty()) return false;
    // GS1 data holds only the GS1 character set; 29 stands for FNC1. The separators
    // are not part of what the user gave, and one right after the leading FNC1,
    // after another one or at the very end says nothing and is left out.
    uint8_t* items = g_items;
    items[0] = kFnc1Item;
    size_t n = 1, given = 0;
    for (unsigned char c : data) {
        if (c == 29) {
            if (items[n - 1] != kFnc1Item) items[n++] = kFnc1Item;
            continue;
        }
        if (!is_gs1_character(c) || ++given > kMaxLinearDataLength) return false;
        items[n++] = c;
    }
    while (n > 1 && items[n - 1] == kFnc1Item) --n;
    if (n < 2) return false;
    return encode_items(items, n, mode, start_preference, out, true);
}

std::string encode_code128(const std::string& data, Code128Mode mode, int32_t start_preference) {
    std::string out;
    return encode_code128_into(data, mode, start_preference, out) ? out : std::string();
}

std::string encode_gs1_128(const std::string& data, Code128Mode mode, int32_t start_preference) {
    std::string out;
    return encode_gs1_128_into(data, mode, start_preference, out) ? out : std::string();
}

}  // namespace kv
