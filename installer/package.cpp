/*
 * Turns the bytes of a package into a checked header and a stream of checked payload records. The
 * two sources refuse a seek or read outside their bounds, so the parsing code can weigh a stored
 * length against left() before it allocates. read_package_header runs first and leaves the source
 * at the payload; PayloadReader then has to be driven in stored order, files before tree, because
 * each record begins where the one before it ended. Header reads collect their first error in a
 * HeaderReader, while payload reads return theirs at once. check_package makes the whole walk and
 * keeps nothing but the header.
 */
#include "installer/package.h"

#include "platform/text/encoding.h"

#include <cstring>
#include <sys/stat.h>

namespace kv::installer {

bool MemorySource::seek(std::int64_t offset)
{
    // An offset equal to size() is allowed: it is the end position, where left() is 0.
    if (offset < 0 || offset > size())
        return false;
    pos_ = offset;
    return true;
}

bool MemorySource::read(void* into, std::size_t n)
{
    // All or nothing: a refused read copies no bytes and leaves pos_ where it was.
    if (static_cast<std::int64_t>(n) > left())
        return false;
    std::memcpy(into, bytes_.data() + pos_, n);
    pos_ += static_cast<std::int64_t>(n);
    return true;
}

FileSource::~FileSource() { close(); }

bool FileSource::open(const std::string& path)
{
    // Closing first lets one object be opened again without leaking the earlier handle; a failed
    // open therefore leaves it closed.
    close();
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr)
        return false;
    struct stat st {};
    // On Linux fopen can succeed on a directory, and only a regular file has an st_size that
    // bounds the reads. The size is taken once here, and left() relies on it from then on.
    if (::fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    size_ = static_cast<std::int64_t>(st.st_size);
    pos_ = 0;
    return true;
}

void FileSource::close()
{
    // May be called repeatedly: the handle is cleared below, so the destructor after an explicit
    // close does nothing more.
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    pos_ = 0;
}

bool FileSource::seek(std::int64_t offset)
{
    // fseeko alone would accept a position past the end, so the range is tested first; otherwise
    // left() could become negative.
    if (file_ == nullptr || offset < 0 || offset > size_ || ::fseeko(file_, offset, SEEK_SET) != 0)
        return false;
    pos_ = offset;
    return true;
}

bool FileSource::read(void* into, std::size_t n)
{
    if (file_ == nullptr || static_cast<std::int64_t>(n) > left())
        return false;
    // After a short fread the stream has moved but pos_ has not, so the two disagree until the
    // next successful seek.
    if (n > 0 && std::fread(into, 1, n, file_) != n)
        return false;
    pos_ += static_cast<std::int64_t>(n);
    return true;
}

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

// Applied to UTF-8 text only, where a 0x5C byte is always a real backslash. In GBK the same byte
// can be the second half of a character, so names must be converted before they are split or
// checked.
bool is_separator(char c) { return c == '/' || c == '\\'; }

int32_t little_endian(const unsigned char* b)
{
    // The bytes are widened to unsigned before shifting so that a high top byte does not shift
    // into a sign bit. FE FF FF FF becomes 0xFFFFFFFE, which is -2 as int32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8
                                | static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

std::string text_of(const std::string& bytes)
{
    // The text ends at its first zero byte, though the caller has already consumed the full stored
    // length. No GBK character contains a zero byte, so the cut cannot split one.
    const std::size_t zero = bytes.find('\0');
    return text::gbk_to_utf8(zero == std::string::npos ? std::string_view(bytes)
                                                       : std::string_view(bytes).substr(0, zero));
}

// Header reads: a value missing because the file ended on a boundary reads as zero;
// a value cut in the middle is an error.
class HeaderReader {
public:
    explicit HeaderReader(ByteSource& s) : s_(s) {}

    int32_t number()
    {
        // Once an error is set, nothing more is consumed and zero is returned, which lets the
        // caller read many fields in a row and look at the error later.
        if (error != PackageError::none || s_.left() == 0)
            return 0;
        unsigned char b[4];
        if (!s_.read(b, 4)) {
            error = PackageError::truncated;
            return 0;
        }
        return little_endian(b);
    }

    std::string bytes()
    {
        if (error != PackageError::none || s_.left() == 0)
            return {};
        unsigned char b[4];
        if (!s_.read(b, 4)) {
            error = PackageError::truncated;
            return {};
        }
        // The length is taken as unsigned and compared in 64 bits: a stored -2 becomes 4294967294
        // and is refused as too long unless that many bytes really follow.
        const uint32_t n = static_cast<uint32_t>(little_endian(b));
        if (static_cast<std::int64_t>(n) > s_.left()) {
            error = PackageError::too_long;
            return {};
        }
        std::string out(n, '\0');
        // The length already fits in what is left, so a failure here comes from the source itself
        // and not from a cut file.
        if (n > 0 && !s_.read(out.data(), n)) {
            error = PackageError::unreadable;
            return {};
        }
        return out;
    }

    std::string text() { return text_of(bytes()); }

    // Inside a shortcut entry every part must be there.
    std::string zero_terminated()
    {
        std::string out;
        while (error == PackageError::none) {
            char c;
            if (!s_.read(&c, 1)) {
                error = PackageError::truncated;
                break;
            }
            if (c == '\0')
                break;
            out += c;
        }
        return text::gbk_to_utf8(out);
    }

    int32_t whole_number()
    {
        // Makes a missing value an error before number() could turn it into a zero; number() then
        // sees the error and returns 0.
        if (error == PackageError::none && s_.left() < 4)
            error = PackageError::truncated;
        return number();
    }

    // Keeps the first error: the methods set it only while it is still none.
    PackageError error = PackageError::none;

private:
    ByteSource& s_;
};

} // namespace

std::string trim_spaces(std::string_view t)
{
    // One character is removed per pass, so ASCII and full-width spaces may alternate in any
    // order.
    for (;;) {
        if (!t.empty() && t.front() == ' ')
            t.remove_prefix(1);
        else if (t.substr(0, kFullWidthSpace.size()) == kFullWidthSpace)
            t.remove_prefix(kFullWidthSpace.size());
        else
            break;
    }
    for (;;) {
        if (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        else if (t.size() >= kFullWidthSpace.size() && t.substr(t.size() - kFullWidthSpace.size()) == kFullWidthSpace)
            t.remove_suffix(kFullWidthSpace.size());
        else
            break;
    }
    return std::string(t);
}

bool is_safe_product_name(std::string_view name)
{
    // Only the exact names are refused, so "a..b.txt" passes.
    if (name == "." || name == "..")
        return false;
    if (name.size() >= 2 && name[1] == ':'
        && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    // The unsigned type matters: as a signed char, each byte of a multi-byte UTF-8 character would
    // be negative and fail the control character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || is_separator(static_cast<char>(c)))
            return false;
    return true;
}

bool is_safe_name(std::string_view name) { return !name.empty() && is_safe_product_name(name); }

bool is_safe_relative_path(std::string_view path)
{
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        // A leading, trailing or doubled separator yields an empty part, which is_safe_name
        // refuses. For "a\" the second pass starts at 2, the end of the text, and checks an empty
        // part.
        if (!is_safe_name(path.substr(start, end - start)))
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

std::string to_slashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

PackageError read_package_header(ByteSource& source, PackageHeader& h)
{
    // Clears what an earlier read left behind. After an error the header may be partly filled and
    // should not be used.
    h = PackageHeader{};
    if (!source.seek(0))
        return PackageError::unreadable;
    unsigned char first[8];
    // Magic and version must both be there; reading missing values as zero starts only after them.
    if (!source.read(first, 8))
        return PackageError::truncated;
    if (little_endian(first) != PACKAGE_MAGIC)
        return PackageError::bad_magic;
    h.version = little_endian(first + 4);
    // Only the upper end is limited, so zero and negative versions are read with the layout that
    // has no shortcut fields.
    if (h.version > 4)
        return PackageError::bad_version;

    HeaderReader r(source);
    // The order of these calls is the file layout, so moving one shifts every field after it.
    h.product_name = trim_spaces(r.text());
    h.readme_text = r.text();
    h.licence_text = r.text();
    h.backdrop_gradient = r.number();
    h.gradient_style = r.number();
    h.gradient_colour_1 = r.number();
    h.gradient_colour_2 = r.number();
    h.gradient_colour_3 = r.number();
    h.backdrop_has_picture = r.number();
    h.backdrop_picture = r.bytes();
    h.backdrop_has_colour = r.number();
    h.backdrop_colour = r.number();
    h.backdrop_caption = r.number();
    h.advert_picture = r.bytes();
    h.advert_position = r.number();
    h.wizard_only = r.number();
    h.side_picture = r.bytes();
    h.banner_picture = r.bytes();
    h.themed_controls = r.number();
    h.theme_scheme = r.number();
    if (h.version >= 3) {
        if (h.version >= 4)
            h.main_program_link = r.number();
        // A negative count stays in the header while the three lists remain empty, so loop over
        // the lists and not up to the count.
        h.shortcut_count = r.number();
        if (h.shortcut_count > 0) {
            // An entry takes at least two zero bytes and its flag.
            if (h.shortcut_count > source.left() / 6)
                return PackageError::too_long;
            for (int32_t l = 0; l < h.shortcut_count && r.error == PackageError::none; ++l) {
                std::string link = r.zero_terminated();
                std::string target = r.zero_terminated();
                const int32_t is_link = r.whole_number();
                // Tested before the names, so that a cut entry is reported as cut and not as a bad
                // name.
                if (r.error != PackageError::none)
                    break;
                if (!is_safe_relative_path(link) || !is_safe_relative_path(target) || (is_link != 0 && link.empty()))
                    return PackageError::bad_name;
                // Added together and only after all checks, which keeps the three lists the same
                // length.
                h.shortcut_links.push_back(std::move(link));
                h.shortcut_targets.push_back(std::move(target));
                h.shortcut_is_link.push_back(is_link);
            }
        }
    }
    h.default_folder = trim_spaces(r.text());
    h.under_program_files = r.number();
    h.uninstall_support = r.number();
    h.start_menu_shortcuts = r.number();
    h.desktop_shortcut = r.number();
    h.offer_run_after_exit = r.number();
    if (r.error != PackageError::none)
        return r.error;
    if (!is_safe_product_name(h.product_name))
        return PackageError::bad_name;
    // A later pass can seek here and start a new PayloadReader without parsing the header again.
    h.payload_offset = source.tell();
    return PackageError::none;
}

namespace {

// Payload counts: a package cut where a count should start lost its records, so a
// missing count is as damaged as a cut one; an empty list is written as a count of 0.
PackageError read_count(ByteSource& s, int32_t& out, std::int64_t smallest_item)
{
    out = 0;
    unsigned char b[4];
    if (!s.read(b, 4))
        return PackageError::truncated;
    // A negative count is taken as an empty list, whereas a negative signed length is refused. The
    // limit that follows bounds the caller's loop: with 40 bytes left and items of at least 16, a
    // count above 2 is refused.
    out = little_endian(b);
    if (out < 0)
        out = 0;
    if (out > s.left() / smallest_item)
        return PackageError::too_long;
    return PackageError::none;
}

PackageError read_int(ByteSource& s, int32_t& out)
{
    unsigned char b[4];
    if (!s.read(b, 4))
        return PackageError::truncated;
    out = little_endian(b);
    return PackageError::none;
}

PackageError read_length(ByteSource& s, std::int64_t& out, bool unsigned_length)
{
    unsigned char b[4];
    if (!s.read(b, 4))
        return PackageError::truncated;
    const int32_t v = little_endian(b);
    // FF FF FF FF is 4294967295 when unsigned and -1 when signed; the signed form is always
    // refused below.
    out = unsigned_length ? static_cast<std::int64_t>(static_cast<uint32_t>(v)) : v;
    if (out < 0 || out > s.left())
        return PackageError::too_long;
    return PackageError::none;
}

PackageError read_text(ByteSource& s, std::int64_t length, std::string& out)
{
    // Callers pass a length that read_length has accepted, so this allocation is no larger than
    // the bytes that were left.
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (length > 0 && !s.read(bytes.data(), bytes.size()))
        return PackageError::truncated;
    out = text_of(bytes);
    return PackageError::none;
}

} // namespace

PackageError PayloadReader::skip_data()
{
    // copy_data lowers data_left_ as it goes, so after a partial copy only the remainder is
    // skipped, and after a full one nothing is.
    if (data_left_ > 0) {
        if (!source_.seek(source_.tell() + data_left_))
            return PackageError::truncated;
        data_left_ = 0;
    }
    return PackageError::none;
}

PackageError PayloadReader::begin_files(int32_t& file_count)
{
    // kind, two lengths and the data length.
    PackageError e = read_count(source_, file_count, 16);
    // On too_long the claimed count is still stored, so file_count may be used only when the
    // result is none.
    files_left_ = file_count;
    return e;
}

PackageError PayloadReader::next_file(FileRecord& r)
{
    r = FileRecord{};
    if (PackageError e = skip_data(); e != PackageError::none)
        return e;
    if (files_left_ <= 0)
        return PackageError::truncated;
    // Counted off before the fields are read. A failure below leaves the source inside the record,
    // so reading must not go on after an error.
    --files_left_;
    std::int64_t n = 0;
    PackageError e = read_int(source_, r.kind);
    if (e == PackageError::none)
        e = read_length(source_, n, false);
    if (e == PackageError::none)
        e = read_text(source_, n, r.name);
    if (e == PackageError::none && !is_safe_name(r.name))
        e = PackageError::bad_name;
    if (e == PackageError::none)
        e = read_length(source_, n, false);
    if (e == PackageError::none)
        e = read_text(source_, n, r.registration_info);
    if (e == PackageError::none)
        e = read_int(source_, r.data_length);
    if (e == PackageError::none && r.data_length > source_.left())
        e = PackageError::too_long;
    // A negative length passes the check above and means that no data bytes follow this record.
    if (e == PackageError::none)
        data_left_ = r.data_length > 0 ? r.data_length : 0;
    return e;
}

PackageError PayloadReader::begin_tree(int32_t& tree_count)
{
    if (PackageError e = skip_data(); e != PackageError::none)
        return e;
    // The tree starts only after the last file record; starting early would take a file record for
    // the tree count.
    if (files_left_ > 0)
        return PackageError::truncated;
    // parent, kind and the name's length.
    PackageError e = read_count(source_, tree_count, 12);
    entries_left_ = tree_count;
    names_.clear();
    parents_.clear();
    is_folder_.clear();
    return e;
}

PackageError PayloadReader::next_tree_entry(TreeEntry& t)
{
    t = TreeEntry{};
    if (PackageError e = skip_data(); e != PackageError::none)
        return e;
    if (entries_left_ <= 0)
        return PackageError::truncated;
    --entries_left_;
    std::int64_t n = 0;
    PackageError e = read_int(source_, t.parent);
    if (e == PackageError::none)
        e = read_int(source_, t.is_file);
    if (e == PackageError::none)
        e = read_length(source_, n, true);
    if (e == PackageError::none)
        e = read_text(source_, n, t.name);
    if (e == PackageError::none && !is_safe_name(t.name))
        e = PackageError::bad_name;
    // Entries are numbered from 1 and this one is not in the lists yet, so a first entry with
    // parent 1 fails because 1 > 0. The range tests also guard the is_folder_ index. Since a
    // parent is always an earlier entry, following parents ends at 0 and cannot loop.
    if (e == PackageError::none && t.parent != 0
        && (t.parent < 0 || t.parent > static_cast<int32_t>(names_.size()) || !is_folder_[t.parent - 1]))
        e = PackageError::bad_parent;
    // A folder has no content length field; reading one would swallow the start of the next entry.
    if (e == PackageError::none && t.is_file != 0) {
        e = read_length(source_, t.content_length, true);
        if (e == PackageError::none)
            data_left_ = t.content_length;
    }
    if (e == PackageError::none) {
        // Files are added too, because parent numbers count every entry and not just folders.
        names_.push_back(t.name);
        parents_.push_back(t.parent);
        is_folder_.push_back(t.is_file == 0);
    }
    return e;
}

PackageError check_package(ByteSource& source, PackageHeader& header)
{
    if (PackageError e = read_package_header(source, header); e != PackageError::none)
        return e;
    PayloadReader reader(source);
    int32_t count = 0;
    if (PackageError e = reader.begin_files(count); e != PackageError::none)
        return e;
    FileRecord record;
    // Each call skips the data of the record before it; the last file's data is skipped by
    // begin_tree.
    for (int32_t j = 0; j < count; ++j)
        if (PackageError e = reader.next_file(record); e != PackageError::none)
            return e;
    if (PackageError e = reader.begin_tree(count); e != PackageError::none)
        return e;
    TreeEntry entry;
    for (int32_t k = 0; k < count; ++k)
        if (PackageError e = reader.next_tree_entry(entry); e != PackageError::none)
            return e;
    // Moves past the last entry's content, so the source ends behind the payload and must be moved
    // back before the records are read again.
    return reader.skip_data();
}

} // namespace kv::installer
