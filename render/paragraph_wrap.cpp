#include "render/paragraph_wrap.h"

#include "render/text_chars.h"

#include <cmath>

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

void wrap_paragraph_lines(std::vector<std::string>& lines, double width, double char_width,
                          const TextWidthFn& measure)
{
    int c = 1;
    if (char_width > 0 && std::isfinite(width / char_width)) {
        const double q = std::floor(width / char_width);
        c = q < 1 ? 1 : (q > 1e6 ? 1000000 : static_cast<int>(q));
    }
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (measure(line) - width <= 1e-7) {
            out.push_back(line);
            continue;
        }
        std::string_view rest = line;
        while (!rest.empty()) {
            std::size_t h = fit_prefix_length(rest, c);
            if (h == 0) // a character wider than the whole column count still has to go somewhere
                h = char_length_at(rest, 0);
            std::string_view piece = rest.substr(0, h);
            const bool at_end = h >= rest.size();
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
    lines = std::move(out);
}

} // namespace kv::render
