#include "platform/text/quoted.h"

#include "platform/text/chars.h"

namespace kv::text {

namespace {

constexpr std::string_view kEllipsis = "…";

// Bytes of the first `count` characters, never walking further than needed:
// a value may be many megabytes.
std::size_t head_bytes(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count && pos < text.size(); ++i)
        pos += char_length_at(text, pos);
    return pos;
}

// True when the text holds more than `count` characters.
bool longer_than(std::string_view text, std::size_t count) { return head_bytes(text, count) < text.size(); }

// Bytes of the last `count` characters; a byte that continues a character is
// never the first one kept.
std::size_t tail_start(std::string_view text, std::size_t count)
{
    std::size_t pos = text.size();
    for (std::size_t i = 0; i < count && pos > 0; ++i) {
        std::size_t back = pos - 1;
        while (back > 0 && pos - back < 4 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80)
            --back;
        // A run of stray continuation bytes counts one character each.
        pos = char_length_at(text, back) == pos - back ? back : pos - 1;
    }
    return pos;
}

} // namespace

std::string quoted_value(std::string_view value, std::size_t most)
{
    if (most == 0 || !longer_than(value, most))
        return std::string(value);
    std::string out(value.substr(0, head_bytes(value, most - 1)));
    out += kEllipsis;
    return out;
}

std::string quoted_path(std::string_view path, std::size_t most)
{
    if (most < 8 || !longer_than(path, most))
        return std::string(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string_view folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    std::string out;
    // "…/" and at least a few characters of the folder beside the name.
    if (!longer_than(name, most - 2 - 4)) {
        const std::size_t name_chars = char_count(name);
        out = folder.substr(0, head_bytes(folder, most - 2 - name_chars));
        out += kEllipsis;
        out += '/';
        out += name;
        return out;
    }
    const std::size_t tail = most / 4;
    const std::size_t head = most - tail - 1 - (folder.empty() ? 0 : 2);
    if (!folder.empty()) {
        out += kEllipsis;
        out += '/';
    }
    out += name.substr(0, head_bytes(name, head));
    out += kEllipsis;
    out += name.substr(tail_start(name, tail));
    return out;
}

} // namespace kv::text
