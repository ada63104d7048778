// Any bytes are read as a text table or refused with a status; never a crash,
// and every field of a row comes from its line. Read from a file a line at a
// time, the same bytes give the same status, code page, names and rows.
#include "platform/ado/text_table.h"
#include "platform/ado/testing/fuzz_input_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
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
        if (pick & 8)
            f.quoted_for = ",";  // whole records, cut later at ","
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
    const TextError whole = read_text_table(bytes, f, t, message);
    const std::string path = kv::ado::testing::fuzz_input_file(bytes);
    TextFileShape shape;
    if (scan_text_file(path, f, shape, message) != whole)
        std::abort();
    if (whole != TextError::none)
        return 0;
    for (const auto& row : t.rows)
        if (row.size() > t.names.size())
            std::abort();
    if (shape.code_page != t.code_page || shape.names != t.names || shape.rows != int64_t(t.rows.size()))
        std::abort();
    TextLineReader lines;
    if (lines.open(path, f, message) != TextError::none)
        std::abort();
    std::string line;
    if (f.header)
        lines.next(line);  // the names' line, when there is one
    std::size_t n = 0;
    for (; lines.next(line); ++n) {
        std::vector<std::string> fields = split_fields(line, f);
        if (f.split == TextFormat::Split::none && fields.empty())
            fields.emplace_back();
        if (n >= t.rows.size() || fields != t.rows[n])
            std::abort();
    }
    if (n != t.rows.size() || lines.error() != TextError::none)
        std::abort();
    return 0;
}
