#include "platform/text/traditional.h"

#include "platform/text/encoding.h"

#include <opencc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kv::text {
namespace {

struct Term {
    std::string_view simplified;
    std::string_view traditional;
};

// UI wording of Taiwan editions where it differs from a character-by-character
// conversion (or from OpenCC's phrase table).
constexpr Term kTerms[] = {
    {"工具条", "工具列"},
    {"状态条", "狀態列"},
    {"状态栏", "狀態列"},
    {"撤消", "復原"},
    {"撤销", "復原"},
    {"序列号", "序號"},
    {"官网", "官方網站"},
    {"模板", "範本"},
    {"帮助", "說明"},
    {"属性栏", "屬性列"},
    {"剪切板", "剪貼簿"},
    {"剪贴板", "剪貼簿"},
    {"粘贴", "貼上"},
    {"另存为", "另存新檔"},
    // A driver is "驅動程式"; OpenCC turns only "驱动程序" so, and a bare "驱动" would
    // read as a word cut short.
    {"标准驱动", "標準驅動程式"},
    {"模拟驱动", "模擬驅動程式"},
    {"打印驱动", "列印驅動程式"},
    {"驱动:", "驅動程式:"},
};

struct OpenccHandle {
    opencc_t handle = reinterpret_cast<opencc_t>(-1);
    OpenccHandle() { handle = opencc_open("s2twp.json"); }
    ~OpenccHandle()
    {
        if (ok())
            opencc_close(handle);
    }
    bool ok() const { return handle != reinterpret_cast<opencc_t>(-1); }
};

OpenccHandle& converter()
{
    static OpenccHandle instance;
    return instance;
}

std::string opencc_convert(std::string_view text)
{
    if (text.empty() || !converter().ok())
        return std::string(text);
    std::string input(text);
    char* out = opencc_convert_utf8(converter().handle, input.c_str(), input.size());
    if (!out)
        return input;
    std::string result(out);
    opencc_convert_utf8_free(out);
    return result;
}

// Longest term starting at pos, or nullptr.
const Term* term_at(std::string_view text, std::size_t pos)
{
    const Term* best = nullptr;
    for (const Term& t : kTerms)
        if (text.compare(pos, t.simplified.size(), t.simplified) == 0
            && (!best || t.simplified.size() > best->simplified.size()))
            best = &t;
    return best;
}

template <typename Plain>
std::string convert_with_terms(std::string_view text, Plain plain)
{
    std::string out, run;
    for (std::size_t pos = 0; pos < text.size();) {
        if (const Term* t = term_at(text, pos)) {
            out += plain(run);
            run.clear();
            out += t->traditional;
            pos += t->simplified.size();
        } else {
            run += text[pos];
            ++pos;
        }
    }
    out += plain(run);
    return out;
}

} // namespace

bool traditional_conversion_available() { return converter().ok(); }

std::string replace_traditional_terms(std::string_view simplified)
{
    return convert_with_terms(simplified, [](const std::string& s) { return s; });
}

std::string to_traditional(std::string_view simplified)
{
    if (!is_valid_utf8(simplified))
        return std::string(simplified);
    // Terms first, then OpenCC over the runs between them, so a replaced term is
    // never converted a second time.
    return convert_with_terms(simplified, [](const std::string& s) { return opencc_convert(s); });
}

} // namespace kv::text
