#pragma once
// QR Code Model 2 encoder (versions 1-40): numeric, alphanumeric and byte
// segments. Byte pairs are never written in Kanji mode: the program's text is
// GBK or UTF-8, which a Shift JIS Kanji segment would misread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

namespace qr {

// The symbol of the text as run-length rows; empty on any failure (arguments out
// of range, empty text, data that does not fit). level 0-3 (L, M, Q, H); version 0
// automatic or 1-40; grow lets a larger version than requested be used; mask -1
// automatic or 0-7.
std::string encode_rows(int level, int version, bool grow, int mask, std::string_view text);

enum class SegmentClass : uint8_t { Numeric = 0, Alphanumeric = 1, Byte = 2 };

struct Segment {
    SegmentClass cls;
    int length; // bytes of the text
};

struct Symbol {
    int version = 0;
    int size = 0;
    int mask = 0;
    std::vector<uint8_t> modules; // size x size, row after row, 1 dark
};

// Version group of a version: 0 for 1-9, 1 for 10-26, 2 for 27-40.
int version_group(int version);
// Bits a segment of n characters takes: mode, count and payload.
int segment_bits(SegmentClass cls, int n, int group);
// The text divided into segments with the count widths of a version group.
std::vector<Segment> segment_text(std::string_view text, int group);
// Data codewords of a version and level.
int data_codewords(int version, int level);

// The whole encoding as modules.
std::optional<Symbol> encode_symbol(int level, int version, bool grow, int mask, std::string_view text);
// The symbol as run-length rows.
std::string symbol_rows(const Symbol& symbol);
// Score of a finished module matrix by the four penalty rules.
int penalty_score(const std::vector<uint8_t>& modules, int size);

} // namespace qr
} // namespace kv::matrix
