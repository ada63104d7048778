#include "barcode/matrix/pdf417/pdf417_encoder.h"

#include "barcode/matrix/pdf417/pdf417_common.h"
#include "barcode/matrix/rows.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace kv::matrix {
namespace pdf417 {
namespace {

constexpr int kMaxText = 5420;
constexpr int kMaxDataCodewords = 926; // length descriptor included; level 0 leaves 2

bool is_text_byte(uint8_t c)
{
    return (c >= 32 && c <= 126) || c == 9 || c == 10 || c == 13;
}

bool is_digit(uint8_t c)
{
    return c >= '0' && c <= '9';
}

// Text compaction sub-modes and the value of a byte in each (-1: not there).
enum SubMode { Upper, Lower, Mixed, Punct };

int value_in(SubMode m, uint8_t c)
{
    static constexpr char kMixed[] = "0123456789&\r\t,:#-.$/+%*=^";
    static constexpr char kPunct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";
    switch (m) {
    case Upper:
        if (c >= 'A' && c <= 'Z') return c - 'A';
        return c == ' ' ? 26 : -1;
    case Lower:
        if (c >= 'a' && c <= 'z') return c - 'a';
        return c == ' ' ? 26 : -1;
    case Mixed:
        if (c == ' ') return 26;
        for (int i = 0; kMixed[i]; ++i) {
            if (static_cast<uint8_t>(kMixed[i]) == c) return i;
        }
        return -1;
    case Punct:
        for (int i = 0; kPunct[i]; ++i) {
            if (static_cast<uint8_t>(kPunct[i]) == c) return i;
        }
        return -1;
    }
    return -1;
}

// The sub-mode a byte is written in when it is not in the current one.
int type_of(uint8_t c)
{
    if (c >= 'A' && c <= 'Z') return Upper;
    if (c >= 'a' && c <= 'z') return Lower;
    if (value_in(Mixed, c) >= 0) return Mixed;
    if (value_in(Punct, c) >= 0) return Punct;
    return -1;
}

class TextWriter {
public:
    explicit TextWriter(std::vector<int>& out) : out_(out) {}
    void value(int v)
    {
        if (pending_ < 0) {
            pending_ = v;
        } else {
            out_.push_back(30 * pending_ + v);
            pending_ = -1;
        }
    }
    bool odd() const { return pending_ >= 0; }
    void raw(int cw) { out_.push_back(cw); }
    void finish()
    {
        if (pending_ >= 0) value(29);
    }

private:
    std::vector<int>& out_;
    int pending_ = -1;
};

void compact_text(std::string_view seg, std::vector<int>& out)
{
    TextWriter w(out);
    SubMode mode = Upper;
    const auto* p = reinterpret_cast<const uint8_t*>(seg.data());
    const size_t n = seg.size();
    auto next_type = [&](size_t i, size_t k) { return i + k < n ? type_of(p[i + k]) : -2; };
    for (size_t i = 0; i < n;) {
        uint8_t c = p[i];
        int v = value_in(mode, c);
        if (v >= 0) {
            w.value(v);
            ++i;
            continue;
        }
        int t = type_of(c);
        if (t < 0) {
            // A byte no sub-mode carries: shifted to byte compaction.
            if (w.odd()) {
                w.value(29);
                if (mode == Punct) mode = Upper;
            }
            w.raw(913);
            w.raw(c);
            ++i;
            continue;
        }
        bool punct_follows = next_type(i, 1) == Punct && next_type(i, 2) == Punct;
        switch (mode) {
        case Upper:
        case Lower:
            if (t == Lower) { // only from upper
                w.value(27);
                mode = Lower;
            } else if (t == Upper) { // only from lower
                if (next_type(i, 1) == Upper && next_type(i, 2) == Upper) {
                    w.value(28);
                    w.value(28);
                    mode = Upper;
                } else {
                    w.value(27);
                    w.value(value_in(Upper, c));
                    ++i;
                    continue;
                }
            } else if (t == Mixed) {
                w.value(28);
                mode = Mixed;
            } else if (punct_follows) {
                w.value(28);
                w.value(25);
                mode = Punct;
            } else {
                w.value(29);
                w.value(value_in(Punct, c));
                ++i;
                continue;
            }
            break;
        case Mixed:
            if (t == Lower) {
                w.value(27);
                mode = Lower;
            } else if (t == Upper) {
                w.value(28);
                mode = Upper;
            } else if (punct_follows) {
                w.value(25);
                mode = Punct;
            } else {
                w.value(29);
                w.value(value_in(Punct, c));
                ++i;
                continue;
            }
            break;
        case Punct:
            w.value(29);
            mode = Upper;
            continue; // the same byte again
        }
        w.value(value_in(mode, c));
        ++i;
    }
    w.finish();
}

} // namespace

std::vector<Segment> split_segments(std::string_view text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const int n = static_cast<int>(text.size());
    std::vector<Segment> segs;
    segs.reserve(20);
    auto add_run = [&](int from, int to) {
        for (int i = from; i < to;) {
            char kind = is_text_byte(p[i]) ? 'T' : 'B';
            int j = i;
            while (j < to && (is_text_byte(p[j]) ? 'T' : 'B') == kind) ++j;
            segs.push_back({kind, i, j});
            i = j;
        }
    };
    int last = 0;
    for (int i = 0; i < n;) {
        if (!is_digit(p[i])) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && is_digit(p[j])) ++j;
        if (j - i >= 13) {
            add_run(last, i);
            segs.push_back({'N', i, j});
            last = j;
        }
        i = j;
    }
    add_run(last, n);

    auto len = [&](size_t i) { return segs[i].end - segs[i].start; };
    auto merge = [&](size_t a, char kind) { // segment a takes segment a + 1
        segs[a].end = segs[a + 1].end;
        segs[a].kind = kind;
        segs.erase(segs.begin() + static_cast<long>(a) + 1);
    };
    // Pass 1: a single byte between two texts joins them.
    for (size_t i = 1; i + 1 < segs.size();) {
        if (segs[i].kind == 'B' && len(i) == 1 && segs[i - 1].kind == 'T' && segs[i + 1].kind == 'T' &&
            len(i - 1) + len(i + 1) >= 3) {
            merge(i - 1, 'T');
            merge(i - 1, 'T');
            i = 1;
        } else {
            ++i;
        }
    }
    // Pass 2: a long text absorbs a text or a single byte beside it.
    for (size_t i = 0; i < segs.size();) {
        bool merged = false;
        if (segs[i].kind == 'T' && len(i) >= 5) {
            auto absorbable = [&](size_t j) { return segs[j].kind == 'T' || (segs[j].kind == 'B' && len(j) == 1); };
            if (i + 1 < segs.size() && absorbable(i + 1)) {
                merge(i, 'T');
                merged = true;
            } else if (i >= 1 && absorbable(i - 1)) {
                merge(i - 1, 'T');
                merged = true;
            }
        }
        i = merged ? 0 : i + 1;
    }
    // Pass 3: bytes absorb bytes and short texts beside them.
    for (size_t i = 0; i < segs.size();) {
        bool merged = false;
        if (segs[i].kind == 'B') {
            auto absorbable = [&](size_t j) { return segs[j].kind == 'B' || (segs[j].kind == 'T' && len(j) < 5); };
            if (i + 1 < segs.size() && absorbable(i + 1)) {
                merge(i, 'B');
                merged = true;
            } else if (i >= 1 && absorbable(i - 1)) {
                merge(i - 1, 'B');
                merged = true;
            }
        }
        i = merged ? 0 : i + 1;
    }
    if (segs.size() == 1 && segs[0].kind == 'T' && len(0) >= 8) {
        bool digits = true;
        for (int i = segs[0].start; i < segs[0].end; ++i) digits = digits && is_digit(p[i]);
        if (digits) segs[0].kind = 'N';
    }
    return segs;
}

std::optional<std::vector<int>> compact(std::string_view text)
{
    if (text.size() > kMaxText) return std::nullopt;
    std::vector<int> cw;
    cw.reserve(text.size() + 16);
    bool first = true;
    for (const auto& s : split_segments(text)) {
        std::string_view part = text.substr(s.start, s.end - s.start);
        switch (s.kind) {
        case 'T':
            if (!first) cw.push_back(900);
            compact_text(part, cw);
            break;
        case 'N':
            cw.push_back(902);
            compact_numeric(part, cw);
            break;
        default:
            cw.push_back(part.size() % 6 == 0 ? 924 : 901);
            compact_bytes(part, cw);
            break;
        }
        first = false;
        if (static_cast<int>(cw.size()) + 1 > kMaxDataCodewords) return std::nullopt;
    }
    return cw;
}

std::optional<Symbol> build_symbol(std::string_view text, int error_level, int req_rows, int req_columns)
{
    if (text.empty()) return std::nullopt;
    auto data = compact(text);
    if (!data) return std::nullopt;
    const int n = static_cast<int>(data->size()) + 1;
    int maxlevel = 0;
    for (int k = 8; k >= 0; --k) {
        if ((2 << k) <= 928 - n) {
            maxlevel = k;
            break;
        }
    }
    int level;
    if (error_level >= 0) {
        level = error_level;
    } else {
        level = n <= 40 ? 2 : n <= 160 ? 3 : n <= 320 ? 4 : 5;
    }
    level = std::clamp(level, 0, maxlevel);
    const int total = (2 << level) + n;
    int columns = std::clamp(req_columns < 0 ? 1 : req_columns, 1, 30);
    int rows = std::clamp(req_rows < 0 ? 3 : req_rows, 3, 90);
    auto rows_for_columns = [&] {
        rows = (total - 1) / columns + 1;
        if (rows < 3) rows = 3;
        if (rows > 90) {
            rows = 90;
            columns = (total - 1) / 90 + 1;
        }
    };
    if (req_rows >= 0) {
        columns = (total - 1) / rows + 1;
        if (columns > 30) {
            columns = 30;
            rows = (total - 1) / 30 + 1;
        }
    } else if (req_columns >= 0) {
        rows_for_columns();
    } else {
        const double r = 73 * 0.5 - 4;
        columns = static_cast<int>(text::round_half_up((std::sqrt(68.0 * total * 3.0 * 0.5 + r * r) - r) / (34 * 0.5)));
        columns = std::clamp(columns, 1, 30);
        rows_for_columns();
    }
    if (columns * rows > 928) {
        if (columns < 22) {
            columns = 16;
            rows = 58;
        } else {
            columns = 29;
            rows = 32;
        }
    }
    const int cells = columns * rows;
    for (int k = 8; k >= 0; --k) {
        if ((2 << k) <= cells - n) {
            level = k;
            break;
        }
    }
    const int padding = cells - (2 << level) - n;
    Symbol sym;
    sym.rows = rows;
    sym.columns = columns;
    sym.level = level;
    sym.codewords.reserve(cells);
    sym.codewords.push_back(n + padding);
    sym.codewords.insert(sym.codewords.end(), data->begin(), data->end());
    sym.codewords.insert(sym.codewords.end(), padding, 900);
    auto ec = error_correction(sym.codewords, 2 << level);
    sym.codewords.insert(sym.codewords.end(), ec.begin(), ec.end());
    return sym;
}

std::string symbol_rows(const Symbol& s, bool truncated)
{
    static constexpr char kStartText[] = "8,-1,1,-1,1,-1,1,-3,";
    static constexpr char kStopText[] = "7,-1,1,-3,1,-1,1,-2,1#";
    const size_t row_max = 20 + static_cast<size_t>(s.columns + 2) * 24 + 24;
    // Slack at the end: a pattern is copied whole (its fixed 28 bytes) and the end
    // moved on by its length.
    std::string out(static_cast<size_t>(s.rows) * row_max + sizeof(PatternText::text), '\0');
    char* p = out.data();
    auto put = [&](const char* t, size_t n) {
        std::memcpy(p, t, n);
        p += n;
    };
    auto put_pattern = [&](const PatternText& t) {
        std::memcpy(p, t.text, sizeof t.text);
        p += t.length;
    };
    for (int i = 0; i < s.rows; ++i) {
        const int k = i % 3;
        const int base = 30 * (i / 3);
        const int r1 = (s.rows - 1) / 3, r2 = 3 * s.level + (s.rows - 1) % 3, c1 = s.columns - 1;
        const int left = base + (k == 0 ? r1 : k == 1 ? r2 : c1);
        const int right = base + (k == 0 ? c1 : k == 1 ? r1 : r2);
        put(kStartText, sizeof kStartText - 1);
        put_pattern(codeword_text(k, left));
        const int* row = s.codewords.data() + static_cast<size_t>(i) * s.columns;
        const PatternText* cluster = &codeword_text(k, 0);  // the cluster's 929 patterns in order
        for (int j = 0; j < s.columns; ++j) put_pattern(cluster[row[j]]);
        if (truncated) {
            put("1#", 2); // the one-module stop bar
        } else {
            put_pattern(codeword_text(k, right));
            put(kStopText, sizeof kStopText - 1);
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

} // namespace pdf417

namespace {
std::unique_ptr<std::string> g_pdf417_result;
}

const char* pdf417Code(const char* text, int error_level, int rows, int columns, int truncated)
{
    g_pdf417_result.reset();
    if (!text) return "";
    try {
        auto sym = pdf417::build_symbol(text, error_level, rows, columns);
        if (!sym) return nullptr;
        g_pdf417_result = std::make_unique<std::string>(pdf417::symbol_rows(*sym, (truncated & 0xFF) != 0));
        return g_pdf417_result->c_str();
    } catch (const std::bad_alloc&) {
        g_pdf417_result.reset();
        return nullptr;
    }
}

void freeMe2()
{
    g_pdf417_result.reset();
}

} // namespace kv::matrix
