/*
 * Parses connection strings into an ordered list of key and value pairs, looks pairs up, changes
 * them, and writes them back as text. The parser and the escaping belong together: whatever
 * escape_connection_value writes must be read by parse as the same single value, so a change to
 * the quoting rules has to be made in both. Lookups take the first pair of a key, while the list
 * may hold the same key more than once. The ASCII case helpers also serve the code that routes
 * connections.
 */
#include "platform/ado/connection_string.h"

#include <algorithm>

namespace kv::ado {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 text such as Chinese names pass
// through unaltered.
std::string to_lower_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string to_upper_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool equals_ignore_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && to_lower_ascii(a) == to_lower_ascii(b);
}

// An empty `part` is found in any text.
bool contains_ignore_case(std::string_view text, std::string_view part)
{
    return to_lower_ascii(text).find(to_lower_ascii(part)) != std::string::npos;
}

// Each pass of the loop reads one part up to and including its ";". For "A={x;y};B=1" the first
// pass gives A the value "x;y", and the second gives B the value "1".
ConnectionString ConnectionString::parse(std::string_view text)
{
    ConnectionString out;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // key
        size_t key_start = i;
        while (i < n && text[i] != '=' && text[i] != ';')
            ++i;
        std::string_view key = trim(text.substr(key_start, i - key_start));
        ConnectionPart part;
        part.key = std::string(key);
        if (i < n && text[i] == '=') {
            ++i;
            // Blanks before an opening quote are skipped, so "PWD= {a;b}" is still read as quoted.
            while (i < n && (text[i] == ' ' || text[i] == '\t'))
                ++i;
            if (i < n && (text[i] == '{' || text[i] == '\'' || text[i] == '"')) {
                const char open = text[i];
                const char close = open == '{' ? '}' : open;
                ++i;
                std::string value;
                while (i < n) {
                    if (text[i] == close) {
                        // A doubled closing character stands for one of it and the value goes on:
                        // "{a}}b}" gives "a}b".
                        if (i + 1 < n && text[i + 1] == close) {
                            value.push_back(close);
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value.push_back(text[i++]);
                }
                part.value = std::move(value);
                // Anything between the closing quote and the next ";" is dropped.
                while (i < n && text[i] != ';')
                    ++i;
            } else {
                // Quotes count only at the start of a value; further in, as in "it's", they are
                // ordinary characters.
                size_t value_start = i;
                while (i < n && text[i] != ';')
                    ++i;
                part.value = std::string(trim(text.substr(value_start, i - value_start)));
            }
        }
        if (i < n && text[i] == ';')
            ++i;
        // Stray semicolons as in ";;" add no part, but "=x" is kept under an empty key.
        if (!part.key.empty() || !part.value.empty())
            out.parts_.push_back(std::move(part));
    }
    return out;
}

std::optional<std::string> ConnectionString::get(std::string_view key) const
{
    for (const auto& p : parts_)
        if (equals_ignore_case(p.key, key))
            return p.value;
    return std::nullopt;
}

std::string ConnectionString::get_or(std::string_view key, std::string_view fallback) const
{
    auto v = get(key);
    return v ? *v : std::string(fallback);
}

bool ConnectionString::has(std::string_view key) const { return get(key).has_value(); }

// The pair keeps its place and the key's first spelling. Later pairs of the same key stay, hidden
// from get().
void ConnectionString::set(std::string_view key, std::string_view value)
{
    for (auto& p : parts_)
        if (equals_ignore_case(p.key, key)) {
            p.value = std::string(value);
            return;
        }
    parts_.push_back({std::string(key), std::string(value)});
}

// Drops every pair of the key, where set() touches the first only.
void ConnectionString::remove(std::string_view key)
{
    parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                [&](const ConnectionPart& p) { return equals_ignore_case(p.key, key); }),
                 parts_.end());
}

// Keys are written as they stand. A part that had no "=" gains one: "ODBC" becomes "ODBC=;", which
// parses to the same pair.
std::string ConnectionString::to_string() const
{
    std::string out;
    for (const auto& p : parts_) {
        out += p.key;
        out += '=';
        out += escape_connection_value(p.value);
        out += ';';
    }
    return out;
}

bool connection_value_needs_quoting(std::string_view value)
{
    if (value.empty())
        return false;
    // parse() trims unquoted values, so blanks at either end would be lost without the braces.
    if (is_space(value.front()) || is_space(value.back()))
        return true;
    return value.find_first_of(";{}='\"\r\n") != std::string_view::npos;
}

std::string escape_connection_value(std::string_view value)
{
    if (!connection_value_needs_quoting(value))
        return std::string(value);
    // Only "}" can end a braced value, so it alone is doubled and "{" or ";" stays single: "p;a}s"
    // becomes "{p;a}}s}".
    std::string out = "{";
    for (char c : value) {
        out.push_back(c);
        if (c == '}')
            out.push_back('}');
    }
    out.push_back('}');
    return out;
}

} // namespace kv::ado
