#include "platform/profile/profile.h"

#include "platform/text/encoding.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::profile {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

bool valid_name(std::string_view name)
{
    if (trim(name).empty())
        return false;
    for (char c : name)
        if (c == '[' || c == ']' || c == '=' || c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// True when the bytes hold a UTF-8 sequence of three or more bytes: GBK text
// that happens to be valid UTF-8 is made of two-byte sequences in practice.
bool has_long_utf8_sequence(std::string_view bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0xE0)
            return true;
    return false;
}

} // namespace

Encoding detect_encoding(std::string_view bytes)
{
    if (bytes.substr(0, kBom.size()) == kBom)
        return Encoding::utf8_bom;
    const bool utf8 = text::is_valid_utf8(bytes);
    if (utf8 && has_long_utf8_sequence(bytes))
        return Encoding::utf8;
    if (text::gbk_to_utf8_strict(bytes))
        return Encoding::gbk;
    return utf8 ? Encoding::utf8 : Encoding::gbk;
}

std::string IniFile::decode(std::string_view bytes) const
{
    if (encoding_ == Encoding::gbk)
        return text::gbk_to_utf8(bytes);
    return std::string(bytes);
}

std::string IniFile::encode(std::string_view utf8) const
{
    if (encoding_ == Encoding::gbk)
        return text::utf8_to_gbk(utf8);
    return std::string(utf8);
}

void IniFile::parse_line(Line& line) const
{
    std::string text = decode(line.raw);
    std::string_view t = text;
    if (t.substr(0, kBom.size()) == kBom)
        t.remove_prefix(kBom.size());
    t = trim(t);
    line.kind = Kind::other;
    line.name.clear();
    line.value.clear();
    if (t.empty() || t.front() == ';')
        return;
    if (t.front() == '[') {
        std::size_t close = t.find(']');
        if (close == std::string_view::npos)
            return;
        line.kind = Kind::section;
        line.name = std::string(trim(t.substr(1, close - 1)));
        return;
    }
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return;
    std::string_view key = trim(t.substr(0, eq));
    if (key.empty())
        return;
    std::string_view value = trim(t.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.kind = Kind::key;
    line.name = std::string(key);
    line.value = std::string(value);
}

IniFile IniFile::from_bytes(std::string_view bytes)
{
    IniFile file;
    file.encoding_ = detect_encoding(bytes);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string_view::npos) {
            line.raw = std::string(bytes.substr(pos));
            pos = bytes.size();
        } else {
            std::size_t end = nl;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.raw = std::string(bytes.substr(pos, end - pos));
            pos = nl + 1;
        }
        file.parse_line(line);
        file.lines_.push_back(std::move(line));
    }
    return file;
}

LoadStatus IniFile::load(const std::string& path)
{
    LoadStatus status;
    auto bytes = read_file_bounded(path, kMaxProfileSize, &status);
    *this = bytes ? from_bytes(*bytes) : IniFile();
    return status;
}

long IniFile::find_section(std::string_view section) const
{
    std::string_view want = trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::section && same_name(lines_[i].name, want))
            return static_cast<long>(i);
    return -1;
}

long IniFile::find_key(long header, std::string_view key) const
{
    std::string_view want = trim(key);
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::section)
            break;
        if (lines_[i].kind == Kind::key && same_name(lines_[i].name, want))
            return static_cast<long>(i);
    }
    return -1;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    long header = find_section(section);
    if (header < 0)
        return std::nullopt;
    long k = find_key(header, key);
    if (k < 0)
        return std::nullopt;
    return lines_[static_cast<std::size_t>(k)].value;
}

std::string IniFile::value(std::string_view section, std::string_view key,
                           std::string_view default_value) const
{
    auto v = value(section, key);
    return v ? *v : std::string(default_value);
}

bool IniFile::has_section(std::string_view section) const { return find_section(section) >= 0; }

std::string IniFile::new_line_end() const
{
    for (const Line& line : lines_)
        if (!line.eol.empty())
            return line.eol;
    return "\r\n";
}

bool IniFile::set_value(std::string_view section, std::string_view key, std::string_view value)
{
    if (!valid_name(section) || !valid_name(key))
        return false;
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return false;
    // A value the reader would trim or unquote differently is kept as given only
    // when it reads back the same; otherwise it is wrapped in quotes.
    std::string stored(value);
    {
        Line probe;
        probe.raw = encode("k=" + stored);
        parse_line(probe);
        if (probe.value != value)
            stored = "\"" + stored + "\"";
    }
    const std::string eol = new_line_end();
    long header = find_section(section);
    if (header >= 0) {
        long k = find_key(header, key);
        if (k >= 0) {
            Line& line = lines_[static_cast<std::size_t>(k)];
            // Keep the key's own bytes up to '=' ('=' is never a GBK trail byte).
            std::size_t eq = line.raw.find('=');
            line.raw = line.raw.substr(0, eq + 1) + encode(stored);
            parse_line(line);
            return true;
        }
        // After the section's last non-blank line.
        std::size_t at = static_cast<std::size_t>(header) + 1;
        for (std::size_t i = at; i < lines_.size() && lines_[i].kind != Kind::section; ++i)
            if (!trim(lines_[i].raw).empty())
                at = i + 1;
        Line line;
        line.raw = encode(std::string(trim(key)) + "=" + stored);
        line.eol = eol;
        parse_line(line);
        if (at == lines_.size() && !lines_.empty() && lines_.back().eol.empty())
            lines_.back().eol = eol;
        lines_.insert(lines_.begin() + static_cast<long>(at), std::move(line));
        return true;
    }
    if (!lines_.empty() && lines_.back().eol.empty())
        lines_.back().eol = eol;
    Line head;
    head.raw = encode("[" + std::string(trim(section)) + "]");
    head.eol = eol;
    parse_line(head);
    lines_.push_back(std::move(head));
    Line line;
    line.raw = encode(std::string(trim(key)) + "=" + stored);
    line.eol = eol;
    parse_line(line);
    lines_.push_back(std::move(line));
    return true;
}

bool IniFile::remove_value(std::string_view section, std::string_view key)
{
    long header = find_section(section);
    if (header < 0)
        return false;
    long k = find_key(header, key);
    if (k < 0)
        return false;
    lines_.erase(lines_.begin() + k);
    return true;
}

bool IniFile::remove_section(std::string_view section)
{
    long header = find_section(section);
    if (header < 0)
        return false;
    std::size_t end = static_cast<std::size_t>(header) + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::section)
        ++end;
    lines_.erase(lines_.begin() + header, lines_.begin() + static_cast<long>(end));
    return true;
}

std::vector<std::string> IniFile::section_names() const
{
    std::vector<std::string> names;
    for (const Line& line : lines_)
        if (line.kind == Kind::section)
            names.push_back(line.name);
    return names;
}

std::vector<std::string> IniFile::key_names(std::string_view section) const
{
    std::vector<std::string> names;
    long header = find_section(section);
    if (header < 0)
        return names;
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::section)
            break;
        if (lines_[i].kind == Kind::key)
            names.push_back(lines_[i].name);
    }
    return names;
}

std::string IniFile::to_bytes() const
{
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.eol;
    }
    return out;
}

bool IniFile::save(const std::string& path) const { return write_file_atomic(path, to_bytes()); }

std::optional<std::string> read_file_bounded(const std::string& path, std::size_t max_size,
                                             LoadStatus* status)
{
    LoadStatus dummy;
    LoadStatus& st = status ? *status : dummy;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        st = (errno == ENOENT || errno == ENOTDIR) ? LoadStatus::missing : LoadStatus::unreadable;
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        st = LoadStatus::unreadable;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            st = LoadStatus::unreadable;
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_size) {
            ::close(fd);
            st = LoadStatus::too_large;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    st = LoadStatus::ok;
    return bytes;
}

namespace {

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempTail = kTempMark.size() + 6;  // the mark and mkstemp's six
constexpr std::size_t kNameMax = NAME_MAX;
constexpr std::size_t kPathMax = PATH_MAX - 1;  // without the terminating zero

// FNV-1a: stable across runs, so a later save knows an earlier one's temporary.
std::string name_digest(std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, h >>= 4)
        out[static_cast<std::size_t>(i)] = hex[h & 15];
    return out;
}

bool is_random_tail(std::string_view s)
{
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

} // namespace

std::string temporary_pattern_beside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t base_at = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view base = std::string_view(path).substr(base_at);
    // A name the system refuses anyway fails where the temporary file is made.
    const bool fits = base.size() + kTempTail <= kNameMax && path.size() + kTempTail <= kPathMax;
    if (fits || base.size() > kNameMax || path.size() > kPathMax)
        return path + std::string(kTempMark) + "XXXXXX";
    const std::string digest = "~" + name_digest(base);
    const std::size_t extra = digest.size() + kTempTail;
    std::size_t keep = std::min(base.size(), kNameMax - extra);
    if (base_at + keep + extra > kPathMax)
        keep = base_at + extra < kPathMax ? kPathMax - base_at - extra : 0;
    // Cut before a UTF-8 continuation byte, so the name stays whole characters.
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return path.substr(0, base_at + keep) + digest + std::string(kTempMark) + "XXXXXX";
}

bool is_temporary_name_of(std::string_view name, std::string_view base)
{
    if (name.size() < kTempTail || !is_random_tail(name.substr(name.size() - 6))
        || name.substr(name.size() - kTempTail, kTempMark.size()) != kTempMark)
        return false;
    const std::string_view stem = name.substr(0, name.size() - kTempTail);
    if (stem == base)
        return true;
    const std::string digest = "~" + name_digest(base);
    return stem.size() >= digest.size() && stem.substr(stem.size() - digest.size()) == digest
           && base.starts_with(stem.substr(0, stem.size() - digest.size()))
           && stem.size() - digest.size() < base.size();
}

int create_file_beside(const std::string& path, std::string& temp, unsigned new_file_mode)
{
    temp = temporary_pattern_beside(path);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return -1;
    // mkstemp makes the file private; the new file takes the old one's mode, or the usual one.
    struct stat old {};
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = static_cast<mode_t>(new_file_mode) & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = e;
        return -1;
    }
    return fd;
}

bool write_file_atomic(const std::string& path, std::string_view bytes, int* error, AtomicWrite how)
{
    const auto failed = [&](int e) {
        if (error != nullptr)
            *error = e != 0 ? e : EIO;
        return false;
    };
    if (error != nullptr)
        *error = 0;
    if (path.empty())
        return failed(ENOENT);
    std::string target = path;
    if (how.through_link) {
        std::error_code ec;
        if (std::filesystem::is_symlink(path, ec)) {
            const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
            if (ec)
                return failed(ec.value());
            target = resolved.string();
        }
    }
    std::string temp;
    const int fd = create_file_beside(target, temp, how.new_file_mode);
    if (fd < 0)
        return failed(errno);
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Answered here, where a full disk shows: a rename would put a short file in place.
    ok = ok && ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return failed(e);
    }
    return true;
}

std::string read_profile_string(const std::string& path, std::string_view section,
                                std::string_view key, std::string_view default_value)
{
    IniFile file;
    file.load(path);
    return file.value(section, key, default_value);
}

namespace {

template <typename Change>
bool rewrite(const std::string& path, Change change)
{
    IniFile file;
    LoadStatus status = file.load(path);
    // Never rewrite a file we could not read whole: that would lose its lines.
    if (status != LoadStatus::ok && status != LoadStatus::missing)
        return false;
    const std::string before = file.to_bytes();
    if (!change(file))
        return false;
    if (status == LoadStatus::ok && file.to_bytes() == before)
        return true;
    return file.save(path);
}

} // namespace

bool write_profile_string(const std::string& path, std::string_view section,
                          std::string_view key, std::string_view value)
{
    return rewrite(path, [&](IniFile& f) { return f.set_value(section, key, value); });
}

bool delete_profile_key(const std::string& path, std::string_view section, std::string_view key)
{
    return rewrite(path, [&](IniFile& f) {
        f.remove_value(section, key);
        return true;
    });
}

} // namespace kv::profile
