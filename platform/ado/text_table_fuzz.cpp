// Any bytes are read as a text table or refused with a status; never a crash,
// and every field of a row comes from its line.
#include "platform/ado/text_table.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    if (size == 0)
        return 0;
    // The first byte picks the format so every way of cutting lines is reached.
    const uint8_t pick = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TextFormat f;
    f.header = pick & 1;
    switch ((pick >> 1) % 4) {
    case 0:
        f.split = TextFormat::Split::none;
        break;
    case 1:
        f.split = TextFormat::Split::delimited;
        f.delimiter = ",";
        break;
    case 2:
        f.split = TextFormat::Split::delimited;
        f.delimiter = "，";
        break;
    default:
        f.split = TextFormat::Split::fixed;
        f.widths = "3,0,,5,１";
        f.trim_fixed = pick & 8;
        break;
    }
    static const char* charsets[] = {"", "65001", "1200", "1201", "936"};
    f.charset = charsets[(pick >> 4) % 5];
    TextTable t;
    std::string message;
    if (read_text_table(bytes, f, t, message) != TextError::none)
        return 0;
    for (const auto& row : t.rows)
        if (row.size() > t.names.size())
            std::abort();
    return 0;
}
