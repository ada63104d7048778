#include "platform/ado/text_table.h"
#include "platform/ado/refusal.h"

#include "platform/ado/utf16.h"
#include "platform/profile/profile.h"
#include "platform/text/chars.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unordered_map>
#include <unordered_set>
#include <sys/stat.h>
#include <unistd.h>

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

// The bound is 1 MB (kMaxTextLineBytes), as the text says.
std::string line_too_long_message(const std::string& path)
{
    if (path.empty())
        return refusal({"文件中有一行长于1 MB，超出标签数据的长度"});
    return refusal({"文件中有一行长于1 MB，超出标签数据的长度：", path});
}

// A NUL is text in no code page read here: said as such, not as a code page's fault.
std::string nul_message(const std::string& path)
{
    if (path.empty())
        return refusal({"文件中有空字符（NUL），不是文本文件"});
    return refusal({"文件中有空字符（NUL），不是文本文件：", path});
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

namespace {

// The text in the code page, NUL characters kept.
std::optional<std::string> decode_keeping_nul(std::string_view bytes, const std::string& code_page)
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
    return text;
}

// A NUL character in the bytes of that code page: a zero byte, or in UTF-16 a zero unit.
bool holds_nul(std::string_view bytes, const std::string& code_page)
{
    if (code_page != "1200" && code_page != "1201")
        return bytes.find('\0') != std::string_view::npos;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] == '\0' && bytes[i + 1] == '\0')
            return true;
    return false;
}

} // namespace

std::optional<std::string> decode_text(std::string_view bytes, const std::string& code_page)
{
    std::optional<std::string> text = decode_keeping_nul(bytes, code_page);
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

namespace {

// The next separator at a character start from `i`, npos when there is none.
size_t next_separator(std::string_view line, size_t i, std::string_view sep)
{
    while (i + sep.size() <= line.size()) {
        if (line.compare(i, sep.size(), sep) == 0)
            return i;
        const size_t step = kv::text::char_length_at(line, i);
        i += step == 0 ? 1 : step;
    }
    return std::string_view::npos;
}

bool quotes_for(std::string_view sep)
{
    return !sep.empty() && sep.find_first_of("\"\r\n") == std::string_view::npos;
}

// The one cut of a delimited line: `field(text)` for each field in turn. A field that
// begins with a double quote runs to its closing quote, a doubled quote inside it is
// one quote and the separator inside it is text; what follows the closing quote up to
// the next separator is kept as it stands; a quote never closed takes the rest of the
// line. A separator that holds a quote reads no quotes.
template <class Field>
void cut_delimited(std::string_view line, std::string_view sep, Field&& field)
{
    if (line.empty())
        return;
    if (sep.empty()) {
        field(line);
        return;
    }
    const bool quoting = sep.find('"') == std::string_view::npos;
    const auto next_separator = [&](size_t i) { return kv::ado::next_separator(line, i, sep); };
    std::string quoted;
    size_t i = 0;
    for (;;) {
        if (quoting && i < line.size() && line[i] == '"') {
            quoted.clear();
            ++i;
            while (i < line.size()) {
                const size_t close = line.find('"', i);
                if (close == std::string_view::npos) {
                    quoted.append(line.substr(i));
                    i = line.size();
                    break;
                }
                quoted.append(line.substr(i, close - i));
                i = close + 1;
                if (i < line.size() && line[i] == '"') {
                    quoted.push_back('"');
                    ++i;
                    continue;
                }
                break;
            }
            const size_t end = next_separator(i);
            quoted.append(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            field(std::string_view(quoted));
            if (end == std::string_view::npos)
                return;
            i = end + sep.size();
        } else {
            const size_t end = next_separator(i);
            field(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            if (end == std::string_view::npos)
                return;
            i = end + sep.size();
        }
        // A trailing separator adds no empty field.
        if (i >= line.size())
            return;
    }
}

// Cutting at a separator with no quoting, for lists the program writes itself.
std::vector<std::string> cut_plain(std::string_view text, std::string_view sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(sep, start)) != std::string_view::npos; start = at + sep.size())
        out.emplace_back(text.substr(start, at - start));
    if (start < text.size())
        out.emplace_back(text.substr(start));
    return out;
}

} // namespace

std::string record_separator(const TextFormat& format)
{
    std::string_view sep;
    if (format.split == TextFormat::Split::delimited)
        sep = format.delimiter;
    else if (format.split == TextFormat::Split::none)
        sep = format.quoted_for;
    return quotes_for(sep) ? std::string(sep) : std::string();
}

bool quote_open_at_end(std::string_view line, std::string_view sep, bool in_quote)
{
    if (!quotes_for(sep) || (!in_quote && line.find('"') == std::string_view::npos))
        return false;
    size_t i = 0;
    for (;;) {
        if (!in_quote) {
            // At a field's start: a quote opens it, else it runs to the separator.
            if (i < line.size() && line[i] == '"') {
                in_quote = true;
                ++i;
            } else {
                const size_t end = next_separator(line, i, sep);
                if (end == std::string_view::npos)
                    return false;
                i = end + sep.size();
                if (i >= line.size())
                    return false;
                continue;
            }
        }
        for (;;) {
            const size_t close = line.find('"', i);
            if (close == std::string_view::npos)
                return true;
            i = close + 1;
            if (i < line.size() && line[i] == '"') {
                ++i;
                continue;
            }
            break;
        }
        in_quote = false;
        // What follows the closing quote belongs to the field up to the separator.
        const size_t end = next_separator(line, i, sep);
        if (end == std::string_view::npos)
            return false;
        i = end + sep.size();
        if (i >= line.size())
            return false;
    }
}

std::vector<std::string> split_records(std::string_view text, std::string_view separator)
{
    if (!quotes_for(separator))
        return split_lines(text);
    std::vector<std::string> records;
    // The end of the line from `from`, and where the next one starts.
    const auto line_at = [&](size_t from, size_t& next) {
        size_t i = from;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        next = i;
        if (i < text.size())
            next = i + (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1);
        return i;
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t next = 0;
        const size_t end = line_at(start, next);
        size_t record_end = end;
        size_t after = next;
        if (quote_open_at_end(text.substr(start, end - start), separator)) {
            // Lines join while the field stays open, within the bound and the text.
            size_t at = next;
            for (;;) {
                if (at >= text.size())
                    break;
                size_t following = 0;
                const size_t line_end = line_at(at, following);
                if (line_end - start > kMaxTextLineBytes)
                    break;
                if (!quote_open_at_end(text.substr(at, line_end - at), separator, true)) {
                    record_end = line_end;
                    after = following;
                    break;
                }
                if (following >= text.size())
                    break;
                at = following;
            }
        }
        records.emplace_back(text.substr(start, record_end - start));
        start = after;
    }
    return records;
}

std::vector<std::string> split_by_separator(std::string_view line, std::string_view sep)
{
    std::vector<std::string> fields;
    cut_delimited(line, sep, [&fields](std::string_view f) { fields.emplace_back(f); });
    return fields;
}

std::vector<std::string> split_fixed_widths(std::string_view line, std::string_view widths_text)
{
    std::string list = kv::text::to_half_width(widths_text);
    std::string compact;
    for (char c : list)
        if (c != ' ')
            compact.push_back(c);
    const auto entries = cut_plain(compact, ",");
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

namespace {

// `path` names the file in a refusal; empty for bytes of no file.
TextError read_text_table_of(std::string_view bytes, const TextFormat& format, TextTable& out, std::string& message,
                             const std::string& path)
{
    out = TextTable{};
    const bool has_bom = starts_with(bytes, "\xEF\xBB\xBF") || starts_with(bytes, "\xFF\xFE") ||
                         starts_with(bytes, "\xFE\xFF");
    out.code_page = (!has_bom && !format.charset.empty()) ? format.charset : detect_code_page(bytes);
    // A NUL is said as such whatever else is wrong with the bytes, as the line reader says it.
    if (holds_nul(bytes, out.code_page)) {
        message = nul_message(path);
        return TextError::not_text;
    }
    auto text = decode_keeping_nul(bytes, out.code_page);
    if (!text) {
        message = path.empty() ? refusal({"文件的文字不符合代码页 ", out.code_page})
                               : refusal({"文件的文字不符合代码页 ", out.code_page, "：", path});
        return TextError::not_text;
    }
    auto lines = split_records(*text, record_separator(format));
    for (const std::string& line : lines)
        if (line.size() > kMaxTextLineBytes) {
            message = line_too_long_message(path);
            return TextError::line_too_long;
        }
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
    out.names = text_column_names(header, columns, format);
    message.clear();
    return TextError::none;
}

} // namespace

TextError read_text_table(std::string_view bytes, const TextFormat& format, TextTable& out, std::string& message)
{
    return read_text_table_of(bytes, format, out, message, {});
}

std::vector<std::string> text_column_names(const std::vector<std::string>& header, std::size_t columns,
                                           const TextFormat& format)
{
    columns = std::max({columns, header.size(), std::size_t(1)});
    // Names: the header's, then the schema's, then F1, F2, ...; each unique.
    // Names count as one when their half-width forms are equal; a repeated name
    // takes the first free number after it. Digits are half-width already, so the
    // half-width form of name + k is that of name followed by k, and each name
    // goes on from the number it stopped at: every number before it is taken.
    std::vector<std::string> names;
    std::unordered_set<std::string> used;
    std::unordered_map<std::string, long long> next_number;
    for (size_t c = 0; c < columns; ++c) {
        std::string name;
        if (c < header.size())
            name = trim_spaces(header[c]);
        else if (!format.header && c < format.column_names.size())
            name = format.column_names[c];
        if (name.empty())
            name = "F" + std::to_string(c + 1);
        const std::string half = kv::text::to_half_width(name);
        std::string unique = name;
        std::string unique_half = half;
        if (used.count(half) != 0) {
            long long& k = next_number.try_emplace(half, 1).first->second;
            while (used.count(half + std::to_string(k)) != 0)
                ++k;
            unique = name + std::to_string(k);
            unique_half = half + std::to_string(k);
            ++k;
        }
        used.insert(std::move(unique_half));
        names.push_back(std::move(unique));
    }
    return names;
}

TextError load_text_file(const std::string& path, const TextFormat& format, TextTable& out, std::string& message)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        message = refusal({"文件不存在：", path});
        return TextError::missing;
    }
    if (!S_ISREG(info.st_mode)) {
        message = refusal({"不是普通文件：", path});
        return TextError::unreadable;
    }
    if (std::uint64_t(info.st_size) > kMaxTextFileBytes) {
        message = refusal({"文件太大，无法读取：", path});
        return TextError::too_large;
    }
    kv::profile::LoadStatus status = kv::profile::LoadStatus::ok;
    auto bytes = kv::profile::read_file_bounded(path, kMaxTextFileBytes, &status);
    if (!bytes) {
        switch (status) {
        case kv::profile::LoadStatus::missing:
            message = refusal({"文件不存在：", path});
            return TextError::missing;
        case kv::profile::LoadStatus::too_large:
            message = refusal({"文件太大，无法读取：", path});
            return TextError::too_large;
        default:
            message = refusal({"文件无法读取：", path});
            return TextError::unreadable;
        }
    }
    return read_text_table_of(*bytes, format, out, message, path);
}

namespace {

// Fields of a delimited line, counted as split_by_separator cuts them.
std::size_t count_separated_fields(std::string_view line, std::string_view sep)
{
    std::size_t fields = 0;
    cut_delimited(line, sep, [&fields](std::string_view) { ++fields; });
    return fields;
}

bool is_ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

constexpr std::size_t kReadChunk = std::size_t(64) << 10;

} // namespace

TextLineReader::~TextLineReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TextLineReader::fail(TextError e, const std::string& message)
{
    error_ = e;
    message_ = message;
}

TextError TextLineReader::open(const std::string& path, const std::string& charset, std::string& message)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    path_ = path;
    separator_.clear();
    code_page_.clear();
    raw_ = false;
    error_ = TextError::none;
    message_.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        fail(TextError::missing, refusal({"文件不存在：", path}));
    else if (!S_ISREG(info.st_mode))
        fail(TextError::unreadable, refusal({"不是普通文件：", path}));
    else if (std::uint64_t(info.st_size) > kMaxTextFileBytes)
        fail(TextError::too_large, refusal({"文件太大，无法读取：", path}));
    else if ((fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        const bool gone = errno == ENOENT;
        fail(gone ? TextError::missing : TextError::unreadable, refusal({gone ? "文件不存在：" : "文件无法读取：", path}));
    }
    if (error_ != TextError::none) {
        message = message_;
        return error_;
    }
    char head[3] = {};
    ssize_t got;
    do
        got = ::pread(fd_, head, sizeof head, 0);
    while (got < 0 && errno == EINTR);
    const std::string_view start(head, got > 0 ? std::size_t(got) : 0);
    if (starts_with(start, "\xEF\xBB\xBF") || starts_with(start, "\xFF\xFE") || starts_with(start, "\xFE\xFF")) {
        code_page_ = detect_code_page(start);
    } else if (!charset.empty()) {
        code_page_ = charset;
    } else {
        // Without a mark, UTF-8 when every byte of the file is; a line end
        // never falls inside a UTF-8 character, so line by line decides the same.
        raw_ = true;
        code_page_ = "65001";
        rewind();
        std::string line;
        while (next(line))
            if (!kv::text::is_valid_utf8(line)) {
                code_page_ = "936";
                break;
            }
        raw_ = false;
        if (error_ != TextError::none) {
            message = message_;
            return error_;
        }
    }
    rewind();
    message.clear();
    return error_;
}

TextError TextLineReader::open(const std::string& path, const TextFormat& format, std::string& message)
{
    const TextError e = open(path, format.charset, message);
    separator_ = record_separator(format);
    return e;
}

bool TextLineReader::rewind()
{
    buffer_.clear();
    at_ = 0;
    held_ = std::string::npos;
    line_end_ = {};
    carry_.clear();
    end_of_file_ = false;
    error_ = TextError::none;
    message_.clear();
    if (fd_ < 0)
        return false;
    // The byte-order mark is no part of the first line.
    std::size_t mark = 0;
    if (!raw_) {
        char head[3] = {};
        const ssize_t got = ::pread(fd_, head, sizeof head, 0);
        const std::string_view start(head, got > 0 ? std::size_t(got) : 0);
        if (code_page_ == "65001" && starts_with(start, "\xEF\xBB\xBF"))
            mark = 3;
        else if (code_page_ == "1200" && starts_with(start, "\xFF\xFE"))
            mark = 2;
        else if (code_page_ == "1201" && starts_with(start, "\xFE\xFF"))
            mark = 2;
    }
    if (::lseek(fd_, off_t(mark), SEEK_SET) < 0) {
        fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
        return false;
    }
    return true;
}

bool TextLineReader::fill()
{
    // Lines read ahead for a record stay until it is known whether it closes.
    const std::size_t drop = std::min(at_, held_);
    if (drop > 0) {
        buffer_.erase(0, drop);
        at_ -= drop;
        if (held_ != std::string::npos)
            held_ -= drop;
    }
    const bool utf16 = !raw_ && (code_page_ == "1200" || code_page_ == "1201");
    std::size_t keep = utf16 ? carry_.size() : buffer_.size();
    std::string& into = utf16 ? carry_ : buffer_;
    into.resize(keep + kReadChunk);
    ssize_t got;
    do
        got = ::read(fd_, into.data() + keep, kReadChunk);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        into.resize(keep);
        fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
        return false;
    }
    into.resize(keep + std::size_t(got));
    if (got == 0)
        end_of_file_ = true;
    if (!utf16)
        return true;
    // Whole UTF-16 characters only: an odd byte or a leading surrogate waits for the rest.
    const bool be = code_page_ == "1201";
    std::size_t whole = carry_.size() & ~std::size_t(1);
    if (whole >= 2 && !end_of_file_) {
        const auto a = static_cast<unsigned char>(carry_[whole - 2]);
        const auto b = static_cast<unsigned char>(carry_[whole - 1]);
        const unsigned unit = be ? (a << 8) | b : (b << 8) | a;
        if (unit >= 0xD800 && unit <= 0xDBFF)
            whole -= 2;
    }
    if (end_of_file_ && whole != carry_.size()) {
        fail(TextError::not_text, refusal({"文件的文字不符合代码页 ", code_page_, "：", path_}));
        return false;
    }
    auto text = utf16_to_utf8(std::string_view(carry_).substr(0, whole), be);
    if (!text) {
        fail(TextError::not_text, refusal({"文件的文字不符合代码页 ", code_page_, "：", path_}));
        return false;
    }
    buffer_ += *text;
    carry_.erase(0, whole);
    return true;
}

bool TextLineReader::decode(std::string_view raw, std::string& line)
{
    if (raw_) {
        line.assign(raw);
        return true;
    }
    bool ok = true;
    if (code_page_ == "65001" || code_page_ == "1200" || code_page_ == "1201") {
        // UTF-16 came into the buffer decoded already.
        ok = code_page_ != "65001" || kv::text::is_valid_utf8(raw);
        if (ok)
            line.assign(raw);
    } else if (is_ascii(raw)) {
        line.assign(raw);
    } else if (auto text = kv::text::gbk_to_utf8_strict(raw)) {
        line = std::move(*text);
    } else {
        ok = false;
    }
    if (ok && line.find('\0') != std::string::npos) {
        fail(TextError::not_text, nul_message(path_));
        return false;
    }
    if (!ok) {
        fail(TextError::not_text, refusal({"文件的文字不符合代码页 ", code_page_, "：", path_}));
        return false;
    }
    if (line.size() > kMaxTextLineBytes) {
        fail(TextError::line_too_long, line_too_long_message(path_));
        return false;
    }
    return true;
}

bool TextLineReader::next(std::string& line)
{
    if (!next_line(line))
        return false;
    if (separator_.empty() || raw_ || !quote_open_at_end(line, separator_))
        return true;
    // A quoted field open at the line's end runs on with the next lines. The buffer
    // keeps them from here, so that the line alone can be read again.
    held_ = at_;
    std::string record = line;
    std::string piece;
    bool closed = false;
    for (;;) {
        const std::string_view end = line_end_;
        if (end.empty() || !next_line(piece) || record.size() + end.size() + piece.size() > kMaxTextLineBytes)
            break;
        record += end;
        record += piece;
        if (!quote_open_at_end(piece, separator_, true)) {
            closed = true;
            break;
        }
    }
    if (closed) {
        line = std::move(record);
    } else {
        // Never closed within the file and the bound: the line is a record of its
        // own, as it is cut; a fault of a later line is met again when it is read.
        at_ = held_;
        error_ = TextError::none;
        message_.clear();
    }
    held_ = std::string::npos;
    return true;
}

bool TextLineReader::next_line(std::string& line)
{
    if (fd_ < 0 || error_ != TextError::none)
        return false;
    // Bytes of a line read before it is refused. The buffer holds UTF-8 but for
    // GBK, whose bytes become at least three quarters as many in UTF-8; the exact
    // length is checked once the line is decoded.
    const bool utf8_buffer = !raw_ && code_page_ != "936";
    const std::size_t most = utf8_buffer ? kMaxTextLineBytes : 2 * kMaxTextLineBytes;
    std::size_t scanned = at_;
    for (;;) {
        const char* b = buffer_.data();
        const std::size_t n = buffer_.size();
        std::size_t i = scanned;
        while (i < n && b[i] != '\n' && b[i] != '\r' && b[i] != '\0')
            ++i;
        // A NUL is no character of a text in any code page read here (in the
        // buffer's UTF-16 text it is the decoded U+0000): a file of NUL bytes is
        // refused at once rather than read as one long line.
        if (i < n && b[i] == '\0') {
            fail(TextError::not_text, nul_message(path_));
            return false;
        }
        if (i - at_ > most) {
            fail(TextError::line_too_long, line_too_long_message(path_));
            return false;
        }
        // A CR at the end of what is read may be the first half of CR LF.
        if (i < n && !(b[i] == '\r' && i + 1 == n && !end_of_file_)) {
            const std::string_view raw(b + at_, i - at_);
            const bool crlf = b[i] == '\r' && i + 1 < n && b[i + 1] == '\n';
            line_end_ = crlf ? "\r\n" : b[i] == '\r' ? "\r" : "\n";
            at_ = i + 1 + (crlf ? 1 : 0);
            return decode(raw, line);
        }
        if (end_of_file_) {
            if (at_ >= n)
                return false;
            const std::string_view raw(b + at_, n - at_);
            at_ = n;
            line_end_ = {};
            return decode(raw, line);
        }
        scanned = i - at_;
        if (!fill())
            return false;
        scanned += at_;
    }
}

TextError scan_text_lines(TextLineReader& lines, const TextFormat& format, TextFileShape& out, std::string& message)
{
    out = TextFileShape{};
    if (!lines.rewind()) {
        message = lines.message();
        return lines.error() == TextError::none ? TextError::unreadable : lines.error();
    }
    std::vector<std::string> header;
    std::size_t columns = 1;
    std::string line;
    bool first = true;
    while (lines.next(line)) {
        if (first && format.header) {
            header = split_fields(line, format);
            first = false;
            continue;
        }
        first = false;
        ++out.rows;
        if (format.split == TextFormat::Split::delimited)
            columns = std::max(columns, count_separated_fields(line, format.delimiter));
        else if (format.split == TextFormat::Split::fixed)
            columns = std::max(columns, split_fields(line, format).size());
    }
    if (lines.error() != TextError::none) {
        message = lines.message();
        out = TextFileShape{};
        return lines.error();
    }
    out.code_page = lines.code_page();
    out.names = text_column_names(header, columns, format);
    message.clear();
    return TextError::none;
}

TextError scan_text_file(const std::string& path, const TextFormat& format, TextFileShape& out, std::string& message)
{
    out = TextFileShape{};
    TextLineReader lines;
    if (const TextError e = lines.open(path, format, message); e != TextError::none)
        return e;
    return scan_text_lines(lines, format, out, message);
}

} // namespace kv::ado
