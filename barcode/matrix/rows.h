#pragma once
// Run-length rows: the text every 2-D encoder returns. Rows run top to bottom,
// each ends with '#'; runs within a row are separated by ','; a dark run is its
// length, a light run '-' and its length. MaxiCode instead writes 30 cell
// values "0"/"1" per row.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

using RowsArray = std::vector<std::string>;

// Appends modules of one row after another to a run-length text. Each row
// starts a fresh run. The text is written into spare room of the string;
// finish() (or the destructor) trims it to what was written.
class RunLengthWriter {
public:
    explicit RunLengthWriter(std::string& out) : out_(out), len_(out.size()) {}
    ~RunLengthWriter() { finish(); }
    RunLengthWriter(const RunLengthWriter&) = delete;
    RunLengthWriter& operator=(const RunLengthWriter&) = delete;

    void module(bool dark)
    {
        if (length_ > 0 && dark == dark_) {
            ++length_;
            return;
        }
        if (length_ > 0) write(',');
        dark_ = dark;
        length_ = 1;
    }
    void run(bool dark, int length)
    {
        if (length <= 0) return;
        if (length_ > 0 && dark != dark_) write(',');
        dark_ = dark;
        length_ += length;
    }
    // Closes the current row with '#'; an empty row writes nothing but '#'.
    void end_row()
    {
        if (length_ > 0) {
            write('#');
        } else {
            room();
            out_[len_++] = '#';
        }
    }
    void finish() { out_.resize(len_); }

private:
    void room()
    {
        if (len_ + 16 > out_.size()) out_.resize(out_.size() * 2 + 64);
    }
    void write(char end)
    {
        room();
        char* p = out_.data() + len_;
        if (!dark_) *p++ = '-';
        const unsigned v = static_cast<unsigned>(length_);
        if (v < 10) {
            *p++ = static_cast<char>('0' + v);
        } else if (v < 100) {
            *p++ = static_cast<char>('0' + v / 10);
            *p++ = static_cast<char>('0' + v % 10);
        } else {
            char buf[12];
            char* q = buf + sizeof buf;
            unsigned r = v;
            do {
                *--q = static_cast<char>('0' + r % 10);
                r /= 10;
            } while (r);
            while (q != buf + sizeof buf) *p++ = *q++;
        }
        *p++ = end;
        len_ = static_cast<size_t>(p - out_.data());
        length_ = 0;
    }
    std::string& out_;
    size_t len_;
    int length_ = 0;
    bool dark_ = false;
};

// Splits a result text at '#': a final '#' gives no empty element, an empty
// text gives an empty array.
RowsArray split_rows(std::string_view text);

// Width in modules of one row: the sum of the absolute run lengths.
// Items that are not whole numbers count 0.
int row_module_count(std::string_view row);

// The rows expanded to a size x size matrix of 1 (dark) and 0 (light), row
// after row; short rows leave zeros, modules beyond size x size are dropped.
std::vector<uint8_t> rows_to_matrix(const RowsArray& rows, int size);

} // namespace kv::matrix
