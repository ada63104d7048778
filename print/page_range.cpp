/*
 * Turns typed page text into a sorted list of page numbers. parse_page_range judges the first
 * character as typed, then expand_page_range normalises the text and writes the ranges out as
 * comma-separated text, which is split again and read piece by piece. Limits are checked before a
 * range is written out and again on the finished numbers, and a failure comes back as nullopt.
 */
#include "print/page_range.h"

#include "platform/text/chars.h"

#include <algorithm>

namespace kv {

namespace {

std::string normalise(std::string_view text)
{
    std::string s;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            continue;
        if (text.substr(i, 3) == "\xE3\x80\x80") {  // ideographic space
            i += 2;
            continue;
        }
        s.push_back(text[i]);
    }
    // Width is folded before the separators are replaced, so the loop below only has to look for
    // the half-width "/" and ".".
    s = text::to_half_width(s);
    for (char& c : s)
        if (c == '/' || c == '.')
            c = ',';
    return s;
}

// The leading decimal digits of a piece; 0 when there are none, and a value above
// any page count for a number too long to hold.
int64_t leading_number(std::string_view piece)
{
    int64_t v = 0;
    for (char c : piece) {
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
        // Stopping here keeps v from overflowing: "99999999999999" returns 2147483648, which
        // exceeds any int32_t limit it is compared with.
        if (v > INT32_MAX)
            return int64_t(INT32_MAX) + 1;
    }
    return v;
}

// Empty pieces are kept, so "1,,3" gives three pieces and an empty text gives one. The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char at)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t p = s.find(at, start);
        if (p == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

} // namespace

std::optional<std::string> expand_page_range(std::string_view text, int32_t max_page)
{
    const std::string s = normalise(text);
    if (s.find('-') == std::string::npos)
        return s;
    const std::vector<std::string_view> pieces = split(s, '-');
    for (std::string_view p : pieces)
        if (p.empty())
            return std::nullopt;
    // The left end of a range is already in out, so only the gap and the right piece are added.
    // "1,3,5-12" splits into "1,3,5" and "12": a is 5, b is 12, j runs from 1 to 6 and adds 6 to
    // 11, then ",12" follows.
    std::string out(pieces[0]);
    for (size_t f = 0; f + 1 < pieces.size(); ++f) {
        const std::string_view left = pieces[f];
        const std::string_view right = pieces[f + 1];
        const int64_t a = leading_number(left.substr(left.rfind(',') == std::string_view::npos ? 0 : left.rfind(',') + 1));
        const int64_t b = leading_number(right.substr(0, right.find(',')));
        if (a > max_page || b > max_page)
            return std::nullopt;
        // A falling or equal pair leaves this loop idle, so "9-6" becomes "9,6".
        for (int64_t j = 1; j <= b - a - 1; ++j)
            out += "," + std::to_string(a + j);
        out += ",";
        out += right;
    }
    return out;
}

int32_t validate_page_list(const std::vector<int32_t>& pages, int32_t page_count)
{
    for (int32_t p : pages)
        if (p < 1 || p > page_count)
            return 0;
    return 1;
}

std::optional<std::vector<int32_t>> parse_page_range(std::string_view text, int32_t page_count)
{
    // The first character is judged as typed: a full-width digit does not start a list.
    std::string t;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ')
            continue;
        if (text.substr(i, 3) == "\xE3\x80\x80") {
            i += 2;
            continue;
        }
        t.push_back(text[i]);
    }
    if (t.empty() || t[0] < '1' || t[0] > '9')
        return std::nullopt;
    const std::optional<std::string> expanded = expand_page_range(text, page_count);
    if (!expanded)
        return std::nullopt;
    std::vector<int32_t> pages;
    for (std::string_view piece : split(*expanded, ',')) {
        const int64_t n = leading_number(piece);
        if (n < 1 || n > page_count)
            return std::nullopt;
        pages.push_back(static_cast<int32_t>(n));
    }
    // Sorting keeps duplicates: "3-3" yields page 3 twice.
    std::sort(pages.begin(), pages.end());
    if (pages.empty() || !validate_page_list(pages, page_count))
        return std::nullopt;
    return pages;
}

} // namespace kv
