#include "platform/ado/text_table.h"

#include "platform/ado/utf16.h"
#include "platform/profile/profile.h"
#include "platform/text/chars.h"
#include "platform/text/encoding.h"

#include <cstdlib>
#include <sys/stat.h>
#include <set>

namespace kv::ado {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string trim_spaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

} // namespace

std::string detect_code_page(std::string_view bytes)
{
    if (starts_with(bytes, "\xEF\xBB\xBF"))
        return "65001";
    if (starts_with(bytes, "\xFF\xFE"))
        return "1200";
    if (starts_with(bytes, "\xFE\xFF"))
        return "1201";
    return kv::text::is_valid_utf8(bytes) ? "65001" : "936";
}

std::optional<std::string> decode_text(std::string_view bytes, const std::string& code_page)
{
    std::optional<std::string> text;
    if (code_page == "1200" || code_page == "1201") {
        const bool be = code_page == "1201";
        if (starts_with(bytes, be ? std::string_view("\xFE\xFF") : std::string_view("\xFF\xFE")))
            bytes.remove_prefix(2);
        text = utf16_to_utf8(bytes, be);
    } else if (code_page == "65001") {
        if (starts_with(bytes, "\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        if (kv::text::is_valid_utf8(bytes))
            text = std::string(bytes);
    } else {
        text = kv::text::gbk_to_utf8_strict(bytes);
    }
    if (text && text->find('\0') != std::string::npos)
        return std::nullopt;
    return text;
}

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> split_by_separator(std::string_view line, std::string_view sep)
{
    std::vector<std::string> fields;
    if (line.empty())
        return fields;
    if (sep.empty()) {
        fields.emplace_back(line);
        return fields;
    }
    size_t cut = 0;
    size_t i = 0;
    while (i + sep.size() <= line.size()) {
        if (line.compare(i, sep.size(), sep) == 0) {
            fields.emplace_back(line.substr(cut, i - cut));
            i += sep.size();
            cut = i;
            continue;
        }
        const size_t step = kv::text::char_length_at(line, i);
        i += step == 0 ? 1 : step;
    }
    if (cut < line.size())
        fields.emplace_back(line.substr(cut));
    return fields;
}

std::vector<std::string> split_fixed_widths(std::string_view line, std::string_view widths_text)
{
    std::string list = kv::text::to_half_width(widths_text);
    std::string compact;
    for (char c : list)
        if (c != ' ')
            compact.push_back(c);
    const auto entries = split_by_separator(compact, ",");
    std::vector<std::string> whole;
    if (!line.empty())
        whole.emplace_back(line);
    if (entries.empty())
        return whole;

    std::vector<std::string> fields;
    size_t pos = 0;
    bool built = entries.size() > 1;
    for (const auto& entry : entries) {
        if (entry.empty()) {
            fields.emplace_back();
            continue;
        }
        const long n = std::strtol(entry.c_str(), nullptr, 10);
        size_t end = pos;
        for (long k = 0; k < n && end < line.size(); ++k) {
            const size_t step = kv::text::char_length_at(line, end);
            end += step == 0 ? 1 : step;
        }
        fields.emplace_back(line.substr(pos, end - pos));
        if (end > pos)
            built = true;
        pos = end;
    }
    if (!built)
        return whole;
    fields.emplace_back(line.substr(pos));
    if (fields.back().empty())
        fields.pop_back();
    return fields;
}

std::vector<std::string> split_fields(std::string_view line, const TextFormat& format)
{
    switch (format.split) {
    case TextFormat::Split::none:
        return {std::string(line)};
    case TextFormat::Split::delimited:
        return split_by_separator(line, format.delimiter);
    case TextFormat::Split::fixed: {
        auto fields = split_fixed_widths(line, format.widths);
        if (format.trim_fixed)
            for (auto& f : fields)
                f = trim_spaces(f);
        return fields;
    }
    }
    return {std::string(line)};
}

TextError read_text_table(std::string_view bytes, const TextFormat& format, TextTable& out, std::string& message)
{
    out = TextTable{};
    const bool has_bom = starts_with(bytes, "\xEF\xBB\xBF") || starts_with(bytes, "\xFF\xFE") ||
                         starts_with(bytes, "\xFE\xFF");
    out.code_page = (!has_bom && !format.charset.empty()) ? format.charset : detect_code_page(bytes);
    auto text = decode_text(bytes, out.code_page);
    if (!text) {
        message = "the file is not text in code page " + out.code_page;
        return TextError::not_text;
    }
    auto lines = split_lines(*text);
    size_t first = 0;
    std::vector<std::string> header;
    if (format.header && !lines.empty()) {
        header = split_fields(lines[0], format);
        first = 1;
    }
    size_t columns = std::max<size_t>(header.size(), 1);
    out.rows.reserve(lines.size() - first);
    for (size_t i = first; i < lines.size(); ++i) {
        auto fields = split_fields(lines[i], format);
        if (format.split == TextFormat::Split::none && fields.empty())
            fields.emplace_back();
        columns = std::max(columns, fields.size());
        out.rows.push_back(std::move(fields));
    }
    // Names: the header's, then the schema's, then F1, F2, ...; each unique.
    std::set<std::string> used;
    for (size_t c = 0; c < columns; ++c) {
        std::string name;
        if (c < header.size())
            name = trim_spaces(header[c]);
        else if (!format.header && c < format.column_names.size())
            name = format.column_names[c];
        if (name.empty())
            name = "F" + std::to_string(c + 1);
        std::string unique = name;
        for (int k = 1; used.count(kv::text::to_half_width(unique)) != 0; ++k)
            unique = name + std::to_string(k);
        used.insert(kv::text::to_half_width(unique));
        out.names.push_back(unique);
    }
    message.clear();
    return TextError::none;
}

TextError load_text_file(const std::string& path, const TextFormat& format, TextTable& out, std::string& message)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        message = "no such file: " + path;
        return TextError::missing;
    }
    if (!S_ISREG(info.st_mode)) {
        message = "not a regular file: " + path;
        return TextError::unreadable;
    }
    if (std::uint64_t(info.st_size) > kMaxTextFileBytes) {
        message = "the file is too large to read: " + path;
        return TextError::too_large;
    }
    kv::profile::LoadStatus status = kv::profile::LoadStatus::ok;
    auto bytes = kv::profile::read_file_bounded(path, kMaxTextFileBytes, &status);
    if (!bytes) {
        switch (status) {
        case kv::profile::LoadStatus::missing:
            message = "no such file: " + path;
            return TextError::missing;
        case kv::profile::LoadStatus::too_large:
            message = "the file is too large to read: " + path;
            return TextError::too_large;
        default:
            message = "the file cannot be read: " + path;
            return TextError::unreadable;
        }
    }
    return read_text_table(*bytes, format, out, message);
}

} // namespace kv::ado
