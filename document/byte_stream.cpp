#include "document/byte_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/text/encoding.h"

namespace kv {
namespace {

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string file_text_to_utf8(std::string_view gbk)
{
    if (is_ascii(gbk))
        return std::string(gbk);
    return text::code_page_to_utf8(gbk);
}

std::string utf8_to_file_text(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    return text::utf8_to_code_page(utf8);
}

void ByteWriter::put_int(int32_t value)
{
    auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void ByteWriter::put_float(float value)
{
    std::uint32_t u;
    std::memcpy(&u, &value, sizeof u);
    put_int(static_cast<int32_t>(u));
}

void ByteWriter::put_text(std::string_view utf8)
{
    std::string stored = utf8_to_file_text(utf8);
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

int32_t ByteReader::read_int()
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
    std::string_view stored = take_counted();
    size_t zero = stored.find('\0');
    if (zero != std::string_view::npos)
        stored = stored.substr(0, zero);
    return file_text_to_utf8(stored);
}

Bytes ByteReader::read_bytes()
{
    std::string_view stored = take_counted();
    return Bytes(stored.begin(), stored.end());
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
