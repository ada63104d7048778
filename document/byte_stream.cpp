#include "document/byte_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/text/encoding.h"

namespace kv {
namespace {

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The two-byte GBK characters with their UTF-8 forms, taken once from the converter
// itself, row by row, and kept only where converting back gives the same two bytes.
// Texts of ASCII and such characters (nearly every label text) then convert by
// lookup; anything else (the euro sign's forms, four-byte characters, stray bytes)
// still goes through the converter.
class GbkTable {
public:
    GbkTable() : to_utf8_(ROWS * COLUMNS), to_gbk_(0x10000, 0)
    {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            take_row(lead);
    }

    // Writes the UTF-8 form of the text at out (room for size + size / 2 bytes) and
    // returns its length, or npos when the text holds a byte the table does not cover.
    size_t to_utf8(std::string_view gbk, char* out) const
    {
        const auto* in = reinterpret_cast<const unsigned char*>(gbk.data());
        const size_t n = gbk.size();
        char* o = out;
        for (size_t i = 0; i < n;) {
            const unsigned char b = in[i];
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
                ++i;
                continue;
            }
            if (b < 0x81 || b > 0xFE || i + 1 >= n || in[i + 1] < 0x40 || in[i + 1] == 0xFF)
                return std::string_view::npos;
            const Utf8& u = to_utf8_[(b - 0x81) * COLUMNS + (in[i + 1] - 0x40)];
            if (u.length == 0)
                return std::string_view::npos;
            std::memcpy(o, u.bytes, 3);  // out has room: 3 bytes for 2 read
            o += u.length;
            i += 2;
        }
        return static_cast<size_t>(o - out);
    }

    // Writes the GBK form of the text at out (room for size bytes) and returns its
    // length, or npos when the text holds a character the table does not cover.
    // Without Write only the length.
    template <bool Write = true> size_t to_gbk(std::string_view utf8, std::uint8_t* out) const
    {
        const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
        const size_t n = utf8.size();
        size_t o = 0;
        for (size_t i = 0; i < n;) {
            const unsigned char b = in[i];
            if (b < 0x80) {
                if constexpr (Write)
                    out[o] = b;
                ++o;
                ++i;
                continue;
            }
            std::uint32_t cp;
            if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (in[i + 1] & 0xC0) == 0x80) {
                cp = (b & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu);
                i += 2;
            } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && (in[i + 1] & 0xC0) == 0x80 &&
                       (in[i + 2] & 0xC0) == 0x80) {
                cp = (b & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
                if (cp < 0x800)
                    return std::string_view::npos;
                i += 3;
            } else {
                return std::string_view::npos;
            }
            const std::uint16_t pair = to_gbk_[cp];
            if (pair == 0)
                return std::string_view::npos;
            if constexpr (Write) {
                out[o] = static_cast<std::uint8_t>(pair >> 8);
                out[o + 1] = static_cast<std::uint8_t>(pair & 0xFF);
            }
            o += 2;
        }
        return o;
    }

private:
    static constexpr unsigned ROWS = 0xFE - 0x81 + 1;
    static constexpr unsigned COLUMNS = 0xFF - 0x40;  // trail bytes 0x40 to 0xFE

    struct Utf8 {
        char bytes[3] = {};
        std::uint8_t length = 0;  // 0: not in the table
    };

    void take_row(unsigned lead)
    {
        std::string pairs;
        std::vector<unsigned> trails;
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            // The two-byte euro sign reads with its selector after it.
            if (trail == 0x7F || (lead == 0xA2 && trail == 0xE3))
                continue;
            pairs.push_back(static_cast<char>(lead));
            pairs.push_back(static_cast<char>(trail));
            trails.push_back(trail);
        }
        const std::string utf8 = text::code_page_to_utf8(pairs);
        // One character of two or three UTF-8 bytes for each pair, or the row stays out.
        std::vector<std::string_view> forms;
        for (size_t at = 0; at < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[at]);
            const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : 0;
            if (length == 0 || at + length > utf8.size())
                return;
            forms.push_back(std::string_view(utf8).substr(at, length));
            at += length;
        }
        if (forms.size() != trails.size())
            return;
        for (size_t k = 0; k < forms.size(); ++k) {
            const std::string_view form = forms[k];
            const std::string back = text::utf8_to_code_page(form);
            if (back.size() != 2 || static_cast<unsigned char>(back[0]) != lead ||
                static_cast<unsigned char>(back[1]) != trails[k])
                continue;
            Utf8& u = to_utf8_[(lead - 0x81) * COLUMNS + (trails[k] - 0x40)];
            std::memcpy(u.bytes, form.data(), form.size());
            u.length = static_cast<std::uint8_t>(form.size());
            const auto b0 = static_cast<unsigned char>(form[0]);
            const std::uint32_t cp = form.size() == 2
                                         ? (b0 & 0x1Fu) << 6 | (static_cast<unsigned char>(form[1]) & 0x3Fu)
                                         : (b0 & 0x0Fu) << 12 | (static_cast<unsigned char>(form[1]) & 0x3Fu) << 6 |
                                               (static_cast<unsigned char>(form[2]) & 0x3Fu);
            to_gbk_[cp] = static_cast<std::uint16_t>(lead << 8 | trails[k]);
        }
    }

    std::vector<Utf8> to_utf8_;
    std::vector<std::uint16_t> to_gbk_;  // by code point: lead << 8 | trail, 0 = none
};

const GbkTable& gbk_table()
{
    static const GbkTable table;
    return table;
}

// A text converted by the table into out; false when the converter must do it.
bool table_to_utf8(std::string_view gbk, std::string& out)
{
    out.resize(gbk.size() + gbk.size() / 2);
    const size_t n = gbk_table().to_utf8(gbk, out.data());
    if (n == std::string_view::npos)
        return false;
    out.resize(n);
    return true;
}

// The last few conversions of texts that are not plain ASCII: a label repeats the
// same few (font faces, object names), and each conversion opens a converter.
class ConversionCache {
public:
    template <class Convert> const std::string& get(std::string_view from, Convert convert)
    {
        for (const Slot& slot : slots_)
            if (slot.used && slot.from == from)
                return slot.to;
        Slot& slot = slots_[next_];
        next_ = (next_ + 1) % slots_.size();
        slot.from.assign(from);
        slot.to = convert(from);
        slot.used = true;
        return slot.to;
    }

private:
    struct Slot {
        bool used = false;
        std::string from;
        std::string to;
    };
    std::array<Slot, 8> slots_;
    size_t next_ = 0;
};

const std::string& cached_to_utf8(std::string_view gbk)
{
    thread_local ConversionCache cache;
    return cache.get(gbk, [](std::string_view t) { return text::code_page_to_utf8(t); });
}

const std::string& cached_to_file_text(std::string_view utf8)
{
    thread_local ConversionCache cache;
    return cache.get(utf8, [](std::string_view t) { return text::utf8_to_code_page(t); });
}

} // namespace

std::string file_text_to_utf8(std::string_view gbk)
{
    std::string text;
    if (is_ascii(gbk))
        text.assign(gbk);
    else if (!table_to_utf8(gbk, text))
        text = cached_to_utf8(gbk);
    return text;
}

std::string utf8_to_file_text(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    std::string stored(utf8.size(), '\0');
    const size_t n = gbk_table().to_gbk(utf8, reinterpret_cast<std::uint8_t*>(stored.data()));
    if (n == std::string_view::npos)
        return cached_to_file_text(utf8);
    stored.resize(n);
    return stored;
}

size_t file_text_size(std::string_view utf8)
{
    if (is_ascii(utf8))
        return utf8.size();
    const size_t n = gbk_table().to_gbk<false>(utf8, nullptr);
    return n != std::string_view::npos ? n : cached_to_file_text(utf8).size();
}

void ByteWriter::put_text(std::string_view utf8)
{
    if (counting_) {
        used_ += 4 + file_text_size(utf8);
        return;
    }
    if (is_ascii(utf8)) {
        put_stored(utf8);
        return;
    }
    // The GBK form is never longer than the UTF-8 one: convert in place, then set the count.
    const size_t start = used_;
    put_int(0);
    std::uint8_t* at = grow(utf8.size());
    const size_t n = gbk_table().to_gbk(utf8, at);
    if (n != std::string_view::npos) {
        used_ = start + 4 + n;
        const auto count = static_cast<std::uint32_t>(n);
        const std::uint8_t le[4] = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                    static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
        std::memcpy(bytes_.data() + start, le, 4);
        return;
    }
    used_ = start;
    put_stored(cached_to_file_text(utf8));
}

void ByteWriter::put_bytes(const Bytes& bytes)
{
    put_stored(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void ByteWriter::put_raw(std::string_view raw)
{
    if (counting_)
        used_ += raw.size();
    else if (!raw.empty())
        std::memcpy(grow(raw.size()), raw.data(), raw.size());
}

ByteReader::ByteReader(const std::uint8_t* data, size_t size, int64_t cursor)
    : data_(data), window_size_(size), size_(size), cursor_(cursor < 1 ? 1 : cursor)
{
}

ByteReader::ByteReader(ByteSource& source, size_t size, int64_t cursor)
    : data_(nullptr), window_size_(0), size_(size), source_(&source), cursor_(cursor < 1 ? 1 : cursor)
{
}

size_t ByteReader::remaining() const
{
    auto start = static_cast<uint64_t>(cursor_ - 1);
    return start >= size_ ? 0 : size_ - static_cast<size_t>(start);
}

const std::uint8_t* ByteReader::window(uint64_t start, size_t n)
{
    if (start >= window_start_ && start - window_start_ + n <= window_size_)
        return data_ + (start - window_start_);
    if (source_ == nullptr)
        return nullptr;
    const std::span<const std::uint8_t> got = source_->bytes_at(start, n);
    data_ = got.data();
    window_start_ = start;
    // The source's image may go on past this reader's (the trailer after the body).
    window_size_ = std::min<size_t>(got.size(), start < size_ ? size_ - static_cast<size_t>(start) : 0);
    return window_size_ >= n ? data_ : nullptr;
}

int32_t ByteReader::read_int_at_end()
{
    std::uint32_t u = 0;
    size_t avail = std::min<size_t>(remaining(), 4);
    const std::uint8_t* at = avail > 0 ? window(static_cast<uint64_t>(cursor_ - 1), avail) : nullptr;
    if (at == nullptr)
        avail = 0;
    if (avail < 4)
        overran_ = true;
    for (size_t i = 0; i < avail; ++i)
        u |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    skip(4);
    return static_cast<int32_t>(u);
}

float ByteReader::read_float()
{
    auto u = static_cast<std::uint32_t>(read_int());
    float value;
    std::memcpy(&value, &u, sizeof value);
    return value;
}

std::uint8_t ByteReader::read_byte()
{
    const std::uint8_t* at = remaining() > 0 ? window(static_cast<uint64_t>(cursor_ - 1), 1) : nullptr;
    const std::uint8_t value = at != nullptr ? *at : 0;
    if (at == nullptr)
        overran_ = true;
    skip(1);
    return value;
}

int32_t ByteReader::take_count()
{
    const int32_t n = read_int();
    if (n < 0 || (n > 0 && static_cast<size_t>(n) > remaining()))
        overran_ = true;
    return n;
}

std::string_view ByteReader::take_counted(size_t most)
{
    const int32_t n = take_count();
    if (n <= 0)
        return {};
    // Checked before the bytes are fetched: a window never grows past what a reader
    // takes, and a length past the end of the image fetches nothing.
    const auto size = static_cast<size_t>(n);
    if (size > most || size > remaining()) {
        overran_ = true;
        skip(n);
        return {};
    }
    const std::uint8_t* at = window(static_cast<uint64_t>(cursor_ - 1), size);
    skip(n);
    if (at == nullptr) {
        overran_ = true;
        return {};
    }
    return std::string_view(reinterpret_cast<const char*>(at), size);
}

std::string ByteReader::read_text()
{
    std::string text;
    read_text_into(text);
    return text;
}

void ByteReader::read_text_into(std::string& text, size_t most)
{
    std::string_view stored = take_counted(most);
    size_t zero = stored.find('\0');
    if (zero != std::string_view::npos)
        stored = stored.substr(0, zero);
    if (is_ascii(stored))
        text.assign(stored);
    else if (!table_to_utf8(stored, text))
        text = cached_to_utf8(stored);
}

Bytes ByteReader::read_bytes()
{
    Bytes bytes;
    read_bytes_into(bytes);
    return bytes;
}

void ByteReader::read_bytes_into(Bytes& bytes)
{
    if (source_ == nullptr) {
        std::string_view stored = take_counted();
        bytes.assign(stored.begin(), stored.end());
        return;
    }
    // From a source, a picture goes straight into its record: the window never
    // holds a second copy of it. A length past the end of the image is refused
    // before anything is made for it.
    bytes.clear();
    const int32_t n = take_count();
    if (n <= 0)
        return;
    const auto size = static_cast<size_t>(n);
    if (size <= remaining()) {
        bytes.resize(size);
        const size_t copied = source_->copy_at(static_cast<uint64_t>(cursor_ - 1), bytes.data(), size);
        if (copied < size) {
            overran_ = true;
            bytes.clear();
        }
    }
    skip(n);
}

int32_t ByteReader::read_count(int32_t min_item_bytes)
{
    int32_t n = read_int();
    if (n <= 0) {
        if (n < 0)
            overran_ = true;
        return 0;
    }
    // More items than the rest of the image could hold: none are made.
    const size_t cap = remaining() / static_cast<size_t>(std::max(min_item_bytes, 1));
    if (static_cast<size_t>(n) > cap) {
        overran_ = true;
        return 0;
    }
    return n;
}

} // namespace kv
