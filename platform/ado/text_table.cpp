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

namespace {

// How a line leaves a field quoted for the separator: with none open at its end,
// with the field it began in still open, or with a field it opened itself.
enum class QuoteEnd { closed, still_open, opened };

// The line read as split_by_separator cuts it; `in_quote`: it begins inside a field.
QuoteEnd quote_at_end(std::string_view line, std::string_view sep, bool in_quote)
{
    if (!quotes_for(sep) || (!in_quote && line.find('"') == std::string_view::npos))
        return QuoteEnd::closed;
    bool opened = false;
    size_t i = 0;
    for (;;) {
        if (!in_quote) {
            // At a field's start: a quote opens it, else it runs to the separator.
            if (i < line.size() && line[i] == '"') {
                in_quote = true;
                opened = true;
                ++i;
            } else {
                const size_t end = next_separator(line, i, sep);
                if (end == std::string_view::npos)
                    return QuoteEnd::closed;
                i = end + sep.size();
                if (i >= line.size())
                    return QuoteEnd::closed;
                continue;
            }
        }
        for (;;) {
            const size_t close = line.find('"', i);
            if (close == std::string_view::npos)
                return opened ? QuoteEnd::opened : QuoteEnd::still_open;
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
            return QuoteEnd::closed;
        i = end + sep.size();
        if (i >= line.size())
            return QuoteEnd::closed;
    }
}

} // namespace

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

// The source's name in a refusal of a record.
constexpr std::string_view kSourceName = "Text";

enum class Bound { within, value, record };

// The values of a record as the format cuts them (whole records cut later at the
// separator they are quoted for), against the bounds of every source.
Bound bound_of(std::string_view record, const TextFormat& format)
{
    if (record.size() > kMaxTextRecordBytes)
        return Bound::record;
    // No value is longer than the text it comes from.
    if (record.size() <= kMaxValueBytes)
        return Bound::within;
    Bound bound = Bound::within;
    std::size_t total = 0;
    const auto value = [&](std::string_view v) {
        if (v.size() > kMaxValueBytes)
            bound = Bound::value;
        total += v.size();
    };
    switch (format.split) {
    case TextFormat::Split::none:
        if (format.quoted_for.empty())
            value(record);
        else
            cut_delimited(record, format.quoted_for, value);
        break;
    case TextFormat::Split::delimited:
        cut_delimited(record, format.delimiter, value);
        break;
    case TextFormat::Split::fixed:
        for (const std::string& f : split_fields(record, format))
            value(f);
        break;
    }
    if (bound == Bound::within && total > kMaxRecordBytes)
        bound = Bound::record;
    return bound;
}

enum class Cut { record, end, fault, too_long };

// The one cut of lines into records, for both readers. `Lines` gives the lines of
// the text in turn (`line(text, end)`, the line end after it empty for the last,
// Cut::too_long for a line past kMaxTextRecordBytes) and goes back to the start of
// a line (`seek_line(n)`, from 0). Each line is cut once, or twice after a quote
// that never closes: the lines after it are cut again, held or, past the bound,
// read again. Such a quote leaves only even runs of quotes after it, which open no
// field, so that it happens once in a file.
template <class Lines>
Cut cut_record(Lines& lines, TextRecordCut& cut, const TextFormat& format, const std::string& separator,
               const std::string& path, std::string& record, std::string& message)
{
    const auto take = [&](std::string& text, std::string_view& end) {
        Cut got = Cut::record;
        if (!cut.again.empty()) {
            text = std::move(cut.again.front().first);
            end = cut.again.front().second;
            cut.again.pop_front();
        } else {
            got = lines.line(text, end);
        }
        if (got == Cut::record) {
            ++cut.lines;
            cut.bytes += text.size() + end.size();
        }
        return got;
    };
    const auto refuse = [&](Bound bound) {
        const std::int64_t n = std::max<std::int64_t>(cut.records - (format.header ? 1 : 0), 0);
        message = bound == Bound::value ? record_value_too_long(kSourceName, n, path)
                                        : record_too_long(kSourceName, n, path);
        return Cut::too_long;
    };
    const auto finish = [&] {
        const Bound bound = bound_of(record, format);
        return bound == Bound::within ? Cut::record : refuse(bound);
    };
    std::string_view end;
    Cut got = take(record, end);
    if (got == Cut::record || got == Cut::too_long)
        ++cut.records;
    if (got == Cut::too_long)
        return refuse(Bound::record);
    if (got != Cut::record)
        return got;
    if (separator.empty() || quote_at_end(record, separator, false) == QuoteEnd::closed)
        return finish();
    // A quoted field open at the line's end runs on with the next lines. Should the
    // quote open last never close, the record ends at that quote's own line (`kept`
    // of it, `kept_lines` lines into the text) and the lines held after it are cut
    // again; past the bound they are no longer held but read again from the text.
    std::size_t kept = record.size();
    std::int64_t kept_lines = cut.lines;
    struct Held {
        std::size_t at, size;
        std::string_view end;
    };
    std::vector<Held> after;
    after.push_back({0, 0, end});  // the line end after the kept part
    bool holding = true;
    std::string piece;
    for (;;) {
        const std::string_view before = end;
        got = before.empty() ? Cut::end : take(piece, end);
        if (got == Cut::fault)
            return got;
        if (got == Cut::too_long)
            return refuse(Bound::record);
        if (got == Cut::end) {
            if (holding) {
                for (std::size_t k = 1; k < after.size(); ++k)
                    cut.again.emplace_back(record.substr(after[k].at, after[k].size), after[k].end);
                // Those lines come back in their turn.
                cut.lines = kept_lines;
            } else {
                cut.again.clear();
                if (!lines.seek_line(kept_lines))
                    return Cut::fault;
                cut.lines = kept_lines;
            }
            record.resize(kept);
            return finish();
        }
        const QuoteEnd quote = quote_at_end(piece, separator, true);
        if (holding && record.size() + before.size() + piece.size() > kMaxTextRecordBytes) {
            holding = false;
            record.resize(kept);
            after.clear();
        }
        if (!holding) {
            // The record holds this line once its field closes here: past the bound.
            if (quote != QuoteEnd::still_open)
                return refuse(Bound::record);
            continue;
        }
        record += before;
        after.push_back({record.size(), piece.size(), end});
        record += piece;
        if (quote == QuoteEnd::closed)
            return finish();
        if (quote == QuoteEnd::opened) {
            kept = record.size();
            kept_lines = cut.lines;
            after.clear();
            after.push_back({0, 0, end});
        }
    }
}

// The lines of decoded text, as split_lines cuts them.
struct TextLines {
    std::string_view text;
    std::size_t at = 0;

    Cut line(std::string& line, std::string_view& end)
    {
        if (at >= text.size())
            return Cut::end;
        std::size_t i = at;
        while (i < text.size() && text[i] != '\n' && text[i] != '\r')
            ++i;
        if (i - at > kMaxTextRecordBytes)
            return Cut::too_long;
        line.assign(text.substr(at, i - at));
        if (i == text.size())
            end = {};
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            end = "\r\n";
        else
            end = text[i] == '\r' ? "\r" : "\n";
        at = i + end.size();
        return Cut::record;
    }
    bool seek_line(std::int64_t n)
    {
        at = 0;
        std::string skipped;
        std::string_view end;
        for (std::int64_t k = 0; k < n; ++k)
            if (line(skipped, end) != Cut::record)
                return false;
        return true;
    }
};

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
    TextLines lines{*text};
    TextRecordCut cut;
    const std::string separator = record_separator(format);
    std::vector<std::string> header;
    std::size_t columns = 1;
    bool first = true;
    std::string record;
    for (;;) {
        const Cut got = cut_record(lines, cut, format, separator, path, record, message);
        if (got == Cut::too_long) {
            out = TextTable{};
            return TextError::record_too_long;
        }
        if (got != Cut::record)
            break;
        if (first && format.header) {
            header = split_fields(record, format);
            columns = std::max(columns, header.size());
            first = false;
            continue;
        }
        first = false;
        auto fields = split_fields(record, format);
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
    // A record of quoted fields across many lines may hold hundreds of thousands.
    names.reserve(columns);
    used.reserve(columns);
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
    format_ = TextFormat{};
    format_.charset = charset;
    separator_.clear();
    code_page_.clear();
    error_ = TextError::none;
    message_.clear();
    cut_ = TextRecordCut{};
    cut_bytes_ = 0;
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
    } else if (!detect_code_page_by_pass()) {
        message = message_;
        return error_;
    }
    rewind();
    message = message_;
    return error_;
}

TextError TextLineReader::open(const std::string& path, const TextFormat& format, std::string& message)
{
    const TextError e = open(path, format.charset, message);
    format_ = format;
    separator_ = record_separator(format);
    return e;
}

bool TextLineReader::detect_code_page_by_pass()
{
    // Without a mark, UTF-8 when every byte of the file is. The bytes are checked a
    // piece at a time, each cut before a byte that starts a character or is one.
    code_page_ = "65001";
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
        fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
        return false;
    }
    std::string bytes;
    for (;;) {
        const std::size_t keep = bytes.size();
        bytes.resize(keep + kReadChunk);
        ssize_t got;
        do
            got = ::read(fd_, bytes.data() + keep, kReadChunk);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
            return false;
        }
        bytes.resize(keep + std::size_t(got));
        if (bytes.find('\0', keep) != std::string::npos) {
            fail(TextError::not_text, nul_message(path_));
            return false;
        }
        std::size_t whole = bytes.size();
        if (got > 0)
            for (std::size_t k = 1; k <= 4 && k <= bytes.size(); ++k)
                if ((static_cast<unsigned char>(bytes[bytes.size() - k]) & 0xC0) != 0x80) {
                    whole = bytes.size() - k;
                    break;
                }
        if (!kv::text::is_valid_utf8(std::string_view(bytes).substr(0, whole))) {
            code_page_ = "936";
            return true;
        }
        bytes.erase(0, whole);
        if (got == 0)
            return true;
    }
}

bool TextLineReader::rewind()
{
    error_ = TextError::none;
    message_.clear();
    cut_bytes_ += cut_.bytes;
    cut_ = TextRecordCut{};
    return restart();
}

bool TextLineReader::restart()
{
    buffer_.clear();
    at_ = 0;
    carry_.clear();
    end_of_file_ = false;
    if (fd_ < 0)
        return false;
    // The byte-order mark is no part of the first line.
    std::size_t mark = 0;
    char head[3] = {};
    const ssize_t got = ::pread(fd_, head, sizeof head, 0);
    const std::string_view start(head, got > 0 ? std::size_t(got) : 0);
    if (code_page_ == "65001" && starts_with(start, "\xEF\xBB\xBF"))
        mark = 3;
    else if (code_page_ == "1200" && starts_with(start, "\xFF\xFE"))
        mark = 2;
    else if (code_page_ == "1201" && starts_with(start, "\xFE\xFF"))
        mark = 2;
    if (::lseek(fd_, off_t(mark), SEEK_SET) < 0) {
        fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
        return false;
    }
    return true;
}

bool TextLineReader::fill()
{
    if (at_ > 0) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    const bool utf16 = code_page_ == "1200" || code_page_ == "1201";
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

TextLineReader::Line TextLineReader::decode(std::string_view raw, std::string& line)
{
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
        return Line::fault;
    }
    if (!ok) {
        fail(TextError::not_text, refusal({"文件的文字不符合代码页 ", code_page_, "：", path_}));
        return Line::fault;
    }
    return line.size() > kMaxTextRecordBytes ? Line::too_long : Line::got;
}

// The reader's lines for the cut into records.
struct TextFileLines {
    TextLineReader& reader;

    Cut line(std::string& text, std::string_view& end)
    {
        switch (reader.next_line(text, end)) {
        case TextLineReader::Line::got: return Cut::record;
        case TextLineReader::Line::end: return Cut::end;
        case TextLineReader::Line::too_long: return Cut::too_long;
        case TextLineReader::Line::fault: break;
        }
        return Cut::fault;
    }
    bool seek_line(std::int64_t n) { return reader.skip_lines(n); }
};

bool TextLineReader::next(std::string& line)
{
    if (fd_ < 0 || error_ != TextError::none)
        return false;
    TextFileLines lines{*this};
    std::string message;
    switch (cut_record(lines, cut_, format_, separator_, path_, line, message)) {
    case Cut::record:
        return true;
    case Cut::too_long:
        fail(TextError::record_too_long, message);
        check_rest();
        return false;
    case Cut::end:
    case Cut::fault:
        break;
    }
    return false;
}

bool TextLineReader::skip_lines(std::int64_t n)
{
    if (!restart())
        return false;
    std::string line;
    std::string_view end;
    for (std::int64_t k = 0; k < n; ++k)
        if (next_line(line, end) != Line::got) {
            if (error_ == TextError::none)
                fail(TextError::unreadable, refusal({"文件无法读取：", path_}));
            return false;
        }
    return true;
}

void TextLineReader::check_rest()
{
    // Bytes of no text anywhere in the file are its first fault, as the whole-file
    // reader, which decodes the file before it cuts it, finds them: the rest is
    // checked a piece at a time, each cut at a character's start.
    const TextError bound = error_;
    const std::string said = message_;
    error_ = TextError::none;
    for (;;) {
        const std::string_view rest = std::string_view(buffer_).substr(at_);
        std::size_t whole = rest.size();
        if (!end_of_file_ && code_page_ == "65001") {
            for (std::size_t k = 1; k <= 4 && k <= rest.size(); ++k)
                if ((static_cast<unsigned char>(rest[rest.size() - k]) & 0xC0) != 0x80) {
                    whole = rest.size() - k;
                    break;
                }
        } else if (!end_of_file_ && code_page_ == "936") {
            // GB18030 as the decoder reads it: a lead byte takes one more byte, or
            // three more when a digit follows it.
            std::size_t i = 0;
            while (i < rest.size()) {
                const auto c = static_cast<unsigned char>(rest[i]);
                std::size_t step = 1;
                if (c >= 0x81 && c != 0xFF) {
                    if (i + 1 >= rest.size())
                        break;
                    const auto d = static_cast<unsigned char>(rest[i + 1]);
                    step = d >= 0x30 && d <= 0x39 ? 4 : 2;
                }
                if (i + step > rest.size())
                    break;
                i += step;
            }
            whole = i;
        }
        const std::string_view piece = rest.substr(0, whole);
        if (piece.find('\0') != std::string_view::npos) {
            fail(TextError::not_text, nul_message(path_));
            return;
        }
        if ((code_page_ == "65001" && !kv::text::is_valid_utf8(piece)) ||
            (code_page_ == "936" && !is_ascii(piece) && !kv::text::gbk_to_utf8_strict(piece))) {
            fail(TextError::not_text, refusal({"文件的文字不符合代码页 ", code_page_, "：", path_}));
            return;
        }
        at_ += whole;
        if (end_of_file_)
            break;
        if (!fill())
            return;
    }
    fail(bound, said);
}

TextLineReader::Line TextLineReader::next_line(std::string& line, std::string_view& end)
{
    if (fd_ < 0 || error_ != TextError::none)
        return Line::fault;
    // Bytes of a line read before it is refused. The buffer holds UTF-8 but for
    // GBK, whose bytes become no fewer in UTF-8; the exact length is checked once
    // the line is decoded.
    const std::size_t most = code_page_ != "936" ? kMaxTextRecordBytes : 2 * kMaxTextRecordBytes;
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
            return Line::fault;
        }
        if (i - at_ > most)
            return Line::too_long;
        // A CR at the end of what is read may be the first half of CR LF.
        if (i < n && !(b[i] == '\r' && i + 1 == n && !end_of_file_)) {
            const std::string_view raw(b + at_, i - at_);
            const bool crlf = b[i] == '\r' && i + 1 < n && b[i + 1] == '\n';
            end = crlf ? "\r\n" : b[i] == '\r' ? "\r" : "\n";
            at_ = i + 1 + (crlf ? 1 : 0);
            return decode(raw, line);
        }
        if (end_of_file_) {
            if (at_ >= n)
                return Line::end;
            const std::string_view raw(b + at_, n - at_);
            at_ = n;
            end = {};
            return decode(raw, line);
        }
        scanned = i - at_;
        if (!fill())
            return Line::fault;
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
