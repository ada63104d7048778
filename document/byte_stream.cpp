#include "document/byte_stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/text/encoding.h"

namespace kv {
namespace {

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
    if (is_ascii(gbk))
        return std::string(gbk);
    return cached_to_utf8(gbk);
}

std::string utf8_to_file_text(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    return cached_to_file_text(utf8);
}

void ByteWriter::put_int(int32_t value)
{
    auto u = static_cast<std::uint32_t>(value);
    if constexpr (std::endian::native == std::endian::big)
        u = ((u & 0xFFu) << 24) | ((u & 0xFF00u) << 8) | ((u >> 8) & 0xFF00u) | (u >> 24);
    const size_t at = bytes_.size();
    bytes_.resize(at + 4);
    std::memcpy(bytes_.data() + at, &u, 4);
}

void ByteWriter::put_float(float value)
{
    std::uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    put_int(static_cast<int32_t>(u));
}

void ByteWriter::put_text(std::string_view utf8)
{
    const std::string_view stored = is_ascii(utf8) ? utf8 : std::string_view(cached_to_file_text(utf8));
    put_int(static_cast<int32_t>(stored.size()));
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());
}

void ByteWriter::put_bytes(const Bytes& bytes)
{
    put_int(static_cast<int32_t>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::put_raw(std::string_view raw)
{
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
}

ByteReader::ByteReader(const std::uint8_t* data, size_t size, int64_t cursor)
    : data_(data), size_(size), cursor_(cursor < 1 ? 1 : cursor)
{
}

size_t ByteReader::remaining() const
{
    auto start = static_cast<uint64_t>(cursor_ - 1);
    return start >= size_ ? 0 : size_ - static_cast<size_t>(start);
}

int32_t ByteReader::read_int_at_end()
{
    std::uint32_t u = 0;
    size_t avail = std::min<size_t>(remaining(), 4);
    for (size_t i = 0; i < avail; ++i)
        u |= static_cast<std::uint32_t>(data_[static_cast<size_t>(cursor_ - 1) + i]) << (8 * i);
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
    std::uint8_t value = remaining() > 0 ? data_[cursor_ - 1] : 0;
    skip(1);
    return value;
}

std::string_view ByteReader::take_counted()
{
    int32_t n = read_int();
    if (n <= 0)
        return {};
    size_t avail = std::min<size_t>(remaining(), static_cast<size_t>(n));
    std::string_view stored(avail > 0 ? reinterpret_cast<const char*>(data_ + (cursor_ - 1)) : "", avail);
    skip(n);
    return stored;
}

std::string ByteReader::read_text()
{
    std::string text;
    read_text_into(text);
    return text;
}

void ByteReader::read_text_into(std::string& text)
{
    std::string_view stored = take_counted();
    size_t zero = stored.find('\0');
    if (zero != std::string_view::npos)
        stored = stored.substr(0, zero);
    if (is_ascii(stored))
        text.assign(stored);
    else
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
    std::string_view stored = take_counted();
    bytes.assign(stored.begin(), stored.end());
}

int32_t ByteReader::read_count(int32_t min_item_bytes)
{
    int32_t n = read_int();
    if (n <= 0)
        return 0;
    size_t cap = remaining() / static_cast<size_t>(std::max(min_item_bytes, 1));
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(n), cap));
}

} // namespace kv
