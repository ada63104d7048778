#include "render/multicolor.h"

#include <charconv>
#include <string>

namespace kv::render {

namespace {

bool parse_int(std::string_view s, long long& out)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

int random_between(int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(multicolor_random());
}

} // namespace

std::mt19937& multicolor_random()
{
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

std::int32_t multicolor_colour(const MulticolorView& s, int k, std::int32_t fallback)
{
    if (!s.enabled)
        return fallback;
    if (s.order != 0 && s.order != 1 && s.order != 2)
        return 0;
    long long first = 1;
    if (s.range != "-65535") {
        const std::size_t dash = s.range.find('-');
        if (dash == std::string_view::npos)
            return fallback;
        std::string_view second = s.range.substr(dash + 1);
        const std::size_t dash2 = second.find('-');
        if (dash2 != std::string_view::npos)
            second = second.substr(0, dash2);
        long long a = 0, b = 0;
        if (!parse_int(s.range.substr(0, dash), a) || !parse_int(second, b))
            return fallback;
        if (k < a || k > b)
            return fallback;
        first = a;
    }
    const std::size_t n = s.colours.size();
    switch (s.order) {
    case 0:
        if (n == 0)
            return fallback;
        return s.colours[static_cast<std::size_t>((k - first) % static_cast<long long>(n))];
    case 1:
        if (n == 0)
            return fallback;
        return s.colours[static_cast<std::size_t>(random_between(0, static_cast<int>(n) - 1))];
    default: {
        const int r = random_between(0, 255), g = random_between(0, 255), b = random_between(0, 255);
        return r | (g << 8) | (b << 16);
    }
    }
}

} // namespace kv::render
