/*
 * Cuts text into lines by counting columns, an ASCII character taking one and any other two,
 * instead of measuring each piece. A paragraph line is measured once as a whole; if too wide it is
 * cut, with breaks moved back to a space where possible. The other path works out its number of
 * lines beforehand and breaks at the column count alone.
 */
#include "render/paragraph_wrap.h"

#include "render/text_chars.h"

#include <cmath>
#include <cstdint>

namespace kv::render {

namespace {

int columns_of(std::string_view text)
{
    int cols = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos)) {
        const char c = text[pos];
        if (c == '\n')
            continue;
        cols += static_cast<unsigned char>(c) < 0x80 ? 1 : 2;
    }
    return cols;
}

} // namespace

void wrap_paragraph_line(const std::string& line, double width, double char_width, const TextWidthFn& measure,
                         std::vector<std::string>& out)
{
    int c = 1;
    if (char_width > 0 && std::isfinite(width / char_width)) {
        const double q = std::floor(width / char_width);
        // Clamped before the cast, as a double beyond the range of int has no defined conversion;
        // a width under one character still gives one column.
        c = q < 1 ? 1 : (q > 1e6 ? 1000000 : static_cast<int>(q));
    }
    if (measure(line) - width <= 1e-7) {
        out.push_back(line);
        return;
    }
    std::string_view rest = line;
    while (!rest.empty()) {
        std::size_t h = fit_prefix_length(rest, c);
        if (h == 0) // a character wider than the whole column count still has to go somewhere
            h = char_length_at(rest, 0);
        std::string_view piece = rest.substr(0, h);
        const bool at_end = h >= rest.size();
        // Only a full piece cut inside a word moves back to its last space. With 10 columns "hello
        // brave world" is first cut to "hello brav"; the next character is "e", so the piece
        // shrinks to "hello " and "brave" starts the next one.
        if (columns_of(piece) == c && !at_end && rest[h] != ' ' && piece.back() != ' ') {
            const std::size_t last_space = piece.rfind(' ');
            const auto last_byte = static_cast<unsigned char>(piece.back());
            if (last_space != std::string_view::npos && last_byte >= 1 && last_byte <= 127)
                piece = piece.substr(0, last_space + 1);
        }
        rest.remove_prefix(piece.size());
        std::string kept(piece);
        strip_line_breaks(kept);
        out.push_back(std::move(kept));
    }
}

void wrap_paragraph_lines(std::vector<std::string>& lines, double width, double char_width,
                          const TextWidthFn& measure)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        wrap_paragraph_line(line, width, char_width, measure, out);
    lines = std::move(out);
}

std::string wrap_text_to_width(std::string_view text, int width, int char_width)
{
    if (char_width <= 0)
        return {};
    int64_t n = width / char_width;
    if (n <= 0)
        n = 1;
    int64_t length = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += char_length_at(text, pos))
        length += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
    // Rounded up: 25 columns at 10 a line need 3 lines.
    int64_t m = length / n + (length % n != 0 ? 1 : 0);
    int64_t parts = 1;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2))
        ++parts;
    if (parts > m)
        m = parts;
    const int columns = n > INT32_MAX ? INT32_MAX : static_cast<int>(n);
    std::string_view rest = text;
    std::string result;
    for (int64_t k = 1; k <= m; ++k) {
        const std::size_t count = fit_prefix_length(rest, columns);
        result.append(rest.substr(0, count));
        rest.remove_prefix(count);
        if (k != m)
            result += "\r\n";
    }
    // Two-column characters can leave a column unused: three of them count 6 columns, so at 3 a
    // line m is 2, yet each line takes one character and the third lands here.
    if (!rest.empty()) {
        result += "\r\n";
        result.append(rest);
    }
    return result;
}

} // namespace kv::render
