#pragma once
// The label file's value encodings: int32, float32, bool (an int32), byte, text
// (int32 count + GBK bytes), bytes (int32 count + raw bytes), all little-endian.
// The reader is bounded: a value past the end of the image reads as zero or empty
// (a text, picture or list whose length runs past it, too, before any of it is made)
// and reading goes on; a negative count never moves the cursor back. It notes
// that it met such a value (overran), for the callers that refuse a damaged image.
// An image need not stand whole in memory: a reader over a ByteSource holds a
// window of it and refills that from the source as it reads on.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "document/records.h"

namespace kv {

class ByteWriter {
public:
    // A writer that keeps no bytes, only counts them: size() is what the same puts
    // write, so that an image can be built in one block of its own size.
    struct Counting {};
    ByteWriter() = default;
    explicit ByteWriter(Counting) : counting_(true) {}
    size_t size() const { return used_; }

    void put_int(int32_t value)
    {
        if (counting_) {
            used_ += 4;
            return;
        }
        auto u = static_cast<std::uint32_t>(value);
        if constexpr (std::endian::native == std::endian::big)
            u = ((u & 0xFFu) << 24) | ((u & 0xFF00u) << 8) | ((u >> 8) & 0xFF00u) | (u >> 24);
        std::memcpy(grow(4), &u, 4);
    }
    void put_float(float value) { put_int(std::bit_cast<int32_t>(value)); }
    void put_bool(bool value) { put_int(value ? 1 : 0); }
    void put_byte(std::uint8_t value)
    {
        if (counting_)
            ++used_;
        else
            *grow(1) = value;
    }
    // A UTF-8 text, stored as its GBK bytes.
    void put_text(std::string_view utf8);
    void put_bytes(const Bytes& bytes);
    // Bytes with no count (the file magic).
    void put_raw(std::string_view raw);
    void reserve(size_t size)
    {
        if (bytes_.size() < size)
            bytes_.resize(size);
    }

    // Starts again at no bytes; the buffer is kept for the next image.
    void clear() { used_ = 0; }
    const Bytes& bytes() const
    {
        bytes_.resize(used_);
        return bytes_;
    }
    Bytes take()
    {
        bytes_.resize(used_);
        used_ = 0;
        return std::move(bytes_);
    }

private:
    // Room for n more bytes, written in place; the buffer runs ahead of the bytes
    // written so that a value is one copy, not a resize.
    std::uint8_t* grow(size_t n)
    {
        if (bytes_.size() - used_ < n)
            bytes_.resize(std::max({2 * bytes_.size(), used_ + n, size_t{256}}));
        std::uint8_t* at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    void put_stored(std::string_view stored)
    {
        put_int(static_cast<int32_t>(stored.size()));
        if (counting_)
            used_ += stored.size();
        else if (!stored.empty())
            std::memcpy(grow(stored.size()), stored.data(), stored.size());
    }

    mutable Bytes bytes_;  // bytes_.size() >= used_
    size_t used_ = 0;
    bool counting_ = false;
};

// An image read in pieces (a file). Offsets are 0-based. One reader at a time
// reads through a source: a refill moves the bytes a reader's window shows.
class ByteSource {
public:
    // The bytes from offset on, at least wanted of them unless the image ends first
    // or cannot be read; they stay valid until the next call.
    virtual std::span<const std::uint8_t> bytes_at(uint64_t offset, size_t wanted) = 0;
    // Copies up to size bytes from offset into out; returns how many it copied.
    virtual size_t copy_at(uint64_t offset, std::uint8_t* out, size_t size) = 0;

protected:
    ~ByteSource() = default;
};

class ByteReader {
public:
    // cursor is 1-based, as the document's read cursor.
    ByteReader(const std::uint8_t* data, size_t size, int64_t cursor = 1);
    explicit ByteReader(const Bytes& bytes, int64_t cursor = 1)
        : ByteReader(bytes.data(), bytes.size(), cursor) {}
    // The first size bytes of source's image. A source that gives fewer bytes than
    // asked for (a read error, a file cut meanwhile) reads as an image that ends there.
    ByteReader(ByteSource& source, size_t size, int64_t cursor = 1);

    int32_t read_int()
    {
        const auto start = static_cast<uint64_t>(cursor_ - 1);
        if (std::endian::native == std::endian::little && start >= window_start_
            && start - window_start_ + 4 <= window_size_) {
            int32_t value;
            std::memcpy(&value, data_ + (start - window_start_), 4);
            cursor_ += 4;
            return value;
        }
        return read_int_at_end();
    }
    float read_float();
    bool read_bool() { return read_int() != 0; }
    std::uint8_t read_byte();
    // A text as UTF-8; the stored bytes end early at a zero byte.
    std::string read_text();
    // The same into text, reusing its storage. A text of more than most stored bytes
    // is skipped unread (text empty) and counts as an overrun.
    void read_text_into(std::string& text, size_t most = SIZE_MAX);
    Bytes read_bytes();
    void read_bytes_into(Bytes& bytes);
    // A list count: negative counts, and counts of more items of at least
    // min_item_bytes each than the rest of the image could hold, read as 0.
    int32_t read_count(int32_t min_item_bytes);
    // True once a read went past the end of the image, or met a count or length
    // that no image could hold there: negative, more than the rest of the image, or
    // a text longer than its reader takes.
    // No writer of ours makes either; what follows such a field is misread.
    bool overran() const { return overran_; }

    int64_t cursor() const { return cursor_; }
    void set_cursor(int64_t cursor) { cursor_ = cursor < 1 ? 1 : cursor; }
    // Bytes from the cursor to the end of the image.
    size_t remaining() const;
    size_t size() const { return size_; }

private:
    // read_int where fewer than 4 bytes remain, the window ends first (or on a
    // big-endian host).
    int32_t read_int_at_end();
    // Advances by n bytes (n >= 0).
    void skip(int64_t n) { cursor_ += n; }
    // The n bytes from 0-based offset start (all within the image), refilling the
    // window when it does not hold them; nullptr when the source cannot give them.
    const std::uint8_t* window(uint64_t start, size_t n);
    // Reads the count of a text or byte array; a negative one, or one of more bytes
    // than the rest of the image holds, is an overrun.
    int32_t take_count();
    // Reads the stored bytes of a text or byte array and advances past them; more
    // than most of them, or more than the image holds, are skipped unread (an overrun).
    std::string_view take_counted(size_t most = SIZE_MAX);

    const std::uint8_t* data_;  // the window: the image's bytes from window_start_ on
    size_t window_size_;
    uint64_t window_start_ = 0;
    size_t size_;  // the image's
    ByteSource* source_ = nullptr;  // refills the window; none for an image in memory
    int64_t cursor_;
    bool overran_ = false;
};

// Texts of the label file: GBK (through GB18030) <-> UTF-8, with a fast path for
// plain ASCII.
std::string file_text_to_utf8(std::string_view gbk);
std::string utf8_to_file_text(std::string_view utf8);
// utf8_to_file_text(utf8).size(), mostly without making the text.
size_t file_text_size(std::string_view utf8);

} // namespace kv
