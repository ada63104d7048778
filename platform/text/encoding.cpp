#include "platform/text/encoding.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace kv::text {
namespace {

// Opening a converter costs far more than converting a short text, and label files
// convert thousands of them: each thread keeps the few it has opened.
class Converters {
public:
    ~Converters()
    {
        for (Entry& e : entries_)
            if (e.cd != invalid())
                iconv_close(e.cd);
    }
    // A converter in its initial state, or invalid().
    iconv_t get(const char* to, const char* from)
    {
        for (Entry& e : entries_) {
            if (e.cd == invalid()) {
                e.cd = iconv_open(to, from);
                if (e.cd == invalid())
                    return invalid();
                e.to = to;
                e.from = from;
                return e.cd;
            }
            if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        }
        return iconv_open(to, from);  // every slot taken: release closes it
    }
    // Closes cd unless a slot keeps it.
    void release(iconv_t cd)
    {
        for (const Entry& e : entries_)
            if (e.cd == cd)
                return;
        iconv_close(cd);
    }
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Entry {
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
        const char* to = "";
        const char* from = "";
    };
    Entry entries_[4];
};

Converters& converters()
{
    thread_local Converters cache;
    return cache;
}

// One conversion; on an invalid or incomplete sequence either skips one input
// byte and writes the replacement, or (strict) gives up.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in,
                                   std::string_view replacement, bool strict)
{
    iconv_t cd = converters().get(to, from);
    if (cd == Converters::invalid())
        return std::nullopt;
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    bool ok = true;
    while (src_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (strict) {
            ok = false;
            break;
        }
        // EILSEQ or EINVAL: drop one byte and mark it.
        out.append(replacement);
        ++src;
        --src_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    converters().release(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

// One conversion in which a byte that starts no character is handed to `bad`, which
// writes what stands for it; the conversion goes on with the next byte.
template <class Bad>
std::string convert_keeping(const char* to, const char* from, std::string_view in, Bad bad)
{
    iconv_t cd = converters().get(to, from);
    if (cd == Converters::invalid())
        return std::string();
    std::string out;
    out.reserve(in.size() * 2 + 4);
    char buffer[4096];
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        bad(static_cast<unsigned char>(*src), out);
        ++src;
        --src_left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    converters().release(cd);
    return out;
}

constexpr std::string_view kEuroUtf8 = "\xE2\x82\xAC";

// The euro sign read from its two-byte form A2 E3 carries this invisible selector after it,
// so that it is written back as A2 E3 and not as code page 936's single byte 0x80.
constexpr std::string_view kWideEuroUtf8 = "\xE2\x82\xAC\xEF\xB8\x8E";
constexpr std::string_view kWideEuroBytes = "\xA2\xE3";

// Length of the character that starts at `at`, walked as GB18030 does; a byte that starts
// no character counts as one.
std::size_t gb18030_char_length(std::string_view in, std::size_t at)
{
    const auto u = [&in](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char b = u(at);
    if (b < 0x81 || b > 0xFE || at + 1 >= in.size())
        return 1;
    const unsigned char t = u(at + 1);
    if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))
        return 2;
    if (t >= 0x30 && t <= 0x39 && at + 3 < in.size() && u(at + 2) >= 0x81 && u(at + 2) <= 0xFE &&
        u(at + 3) >= 0x30 && u(at + 3) <= 0x39)
        return 4;
    return 1;
}

std::string code_page_part_to_utf8(std::string_view bytes)
{
    return convert_keeping("UTF-8", "GB18030", bytes, [](unsigned char b, std::string& out) {
        if (b == 0x80)
            out.append(kEuroUtf8);
        else
            out.push_back(static_cast<char>(b));
    });
}

} // namespace

std::string code_page_to_utf8(std::string_view bytes)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = gb18030_char_length(bytes, at);
        if (n == 2 && bytes.substr(at, 2) == kWideEuroBytes) {
            out += code_page_part_to_utf8(bytes.substr(from, at - from));
            out += kWideEuroUtf8;
            from = at + 2;
        }
        at += n;
    }
    out += code_page_part_to_utf8(bytes.substr(from));
    return out;
}

std::string plain_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t from = 0;
    for (std::size_t at = utf8.find(kWideEuroUtf8); at != std::string_view::npos;
         at = utf8.find(kWideEuroUtf8, from)) {
        out.append(utf8.substr(from, at - from));
        out.append(kEuroUtf8);
        from = at + kWideEuroUtf8.size();
    }
    out.append(utf8.substr(from));
    return out;
}

std::string utf8_to_code_page(std::string_view utf8)
{
    std::string out;
    auto convert_part = [&out](std::string_view part) {
        if (part.empty())
            return;
        out += convert_keeping("GB18030", "UTF-8", part,
                               [](unsigned char b, std::string& o) { o.push_back(static_cast<char>(b)); });
    };
    std::size_t from = 0;
    for (std::size_t at = utf8.find(kEuroUtf8); at != std::string_view::npos; at = utf8.find(kEuroUtf8, from)) {
        convert_part(utf8.substr(from, at - from));
        if (utf8.substr(at, kWideEuroUtf8.size()) == kWideEuroUtf8) {
            out += kWideEuroBytes;
            from = at + kWideEuroUtf8.size();
        } else {
            out.push_back(static_cast<char>(0x80));
            from = at + kEuroUtf8.size();
        }
    }
    convert_part(utf8.substr(from));
    return out;
}

std::string utf8_to_gbk(std::string_view utf8)
{
    // The selector that marks a euro sign read as A2 E3 is no character of its own.
    return convert("GB18030", "UTF-8", plain_utf8(utf8), "?", false).value_or(std::string());
}

std::string code_page_bytes_to_utf8(std::string_view bytes, const char* iconv_name)
{
    return convert_keeping("UTF-8", iconv_name, bytes, [](unsigned char, std::string& out) { out += "\xEF\xBF\xBD"; });
}

std::string gbk_to_utf8(std::string_view gbk)
{
    return convert("UTF-8", "GB18030", gbk, "\xEF\xBF\xBD", false).value_or(std::string());
}

std::optional<std::string> gbk_to_utf8_strict(std::string_view gbk)
{
    return convert("UTF-8", "GB18030", gbk, {}, true);
}

bool is_valid_utf8(std::string_view bytes)
{
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t len;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)
            || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

} // namespace kv::text
