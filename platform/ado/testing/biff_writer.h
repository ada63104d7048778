#pragma once
// Writes Excel 97-2003 workbooks record by record, for tests and benchmarks that need
// records no spreadsheet program writes: a record stream of BIFF8 put as the
// "Workbook" stream of a compound file of 4096-byte sectors.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ado::testing {

inline std::string le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Record types the tests write.
enum : uint16_t {
    kBiffBof = 0x0809, kBiffEof = 0x000A, kBiffContinue = 0x003C, kBiffBoundSheet = 0x0085, kBiffSst = 0x00FC,
    kBiffLabel = 0x0204, kBiffLabelSst = 0x00FD,
};

// One record: its type, its length and `body`.
inline std::string biff_record(uint16_t type, std::string_view body)
{
    return le16(type) + le16(uint32_t(body.size())) + std::string(body);
}

// A LABEL cell: row, column, format 0, then `string` as BIFF8 writes it (count,
// option byte, characters), which may be cut for CONTINUE records to go on with.
inline std::string biff_label(uint16_t row, uint16_t col, std::string_view string)
{
    return biff_record(kBiffLabel, le16(row) + le16(col) + le16(0) + std::string(string));
}

// A cell of the table of strings: row, column, format 0, the string's index.
inline std::string biff_label_sst(uint16_t row, uint16_t col, uint32_t index)
{
    return biff_record(kBiffLabelSst, le16(row) + le16(col) + le16(0) + le32(index));
}

// The head of a BIFF8 string: its count of characters and option byte.
inline std::string biff_string_head(uint32_t count, uint8_t flags)
{
    return le16(count) + std::string(1, char(flags));
}

// A string of single-byte characters, whole.
inline std::string biff_string(std::string_view latin1) { return biff_string_head(uint32_t(latin1.size()), 0) + std::string(latin1); }

// A table of `count` strings, `string_of(i)` the i-th as BIFF8 writes it (see
// biff_string), each whole in the SST record or in one of the CONTINUE records
// after it, as Excel cuts a table of short strings.
template <class StringOf>
std::string biff_sst(uint32_t count, StringOf string_of)
{
    constexpr size_t kMostBody = 8224;
    std::string out, body = le32(count) + le32(count);
    uint16_t type = kBiffSst;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string s = string_of(i);
        if (body.size() + s.size() > kMostBody) {
            out += biff_record(type, body);
            type = kBiffContinue;
            body.clear();
        }
        body += s;
    }
    return out + biff_record(type, body);
}

struct BiffSheet {
    std::string name;
    std::string records;  // between the sheet's BOF and EOF
};

// The workbook stream: the globals' BOF, `globals`, a BOUNDSHEET for each sheet, EOF,
// then each sheet's BOF, records and EOF.
inline std::string biff_workbook(std::string_view globals, const std::vector<BiffSheet>& sheets)
{
    const auto bof = [](uint16_t kind) {
        return biff_record(kBiffBof, le16(0x0600) + le16(kind) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6));
    };
    std::string head = bof(0x0005) + std::string(globals);
    size_t bound_sheets = 0;
    for (const BiffSheet& s : sheets)
        bound_sheets += 4 + 8 + s.name.size();
    size_t at = head.size() + bound_sheets + 4;
    std::string tail;
    for (const BiffSheet& s : sheets) {
        head += biff_record(kBiffBoundSheet, le32(uint32_t(at)) + std::string(2, '\0') +
                                                 std::string(1, char(s.name.size())) + std::string(1, '\0') + s.name);
        const std::string sheet = bof(0x0010) + s.records + biff_record(kBiffEof, "");
        tail += sheet;
        at += sheet.size();
    }
    return head + biff_record(kBiffEof, "") + tail;
}

// The compound file that holds `stream` as its "Workbook" stream: the header, the
// allocation table, one directory sector, then the stream (at least 4096 bytes, so that
// it lies in sectors of its own rather than in the mini stream). Up to some 450 MB.
inline std::string compound_file(std::string stream)
{
    constexpr size_t kSector = 4096;
    if (stream.size() < kSector)
        stream.resize(kSector, '\0');
    const size_t data = (stream.size() + kSector - 1) / kSector;
    size_t fat = 1;
    while (fat * (kSector / 4) < fat + 1 + data)
        ++fat;
    if (fat > 109)
        return {};
    std::string out(kSector, '\0');
    static const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    out.replace(0, 8, magic, 8);
    out.replace(0x18, 8, le16(0x003E) + le16(0x0004) + le16(0xFFFE) + le16(12));
    out.replace(0x20, 2, le16(6));
    out.replace(0x28, 4, le32(1));
    out.replace(0x2C, 4, le32(uint32_t(fat)));
    out.replace(0x30, 4, le32(uint32_t(fat)));
    out.replace(0x38, 4, le32(4096));
    out.replace(0x3C, 12, le32(0xFFFFFFFE) + le32(0) + le32(0xFFFFFFFE));
    out.replace(0x48, 4, le32(0));
    for (size_t i = 0; i < 109; ++i)
        out.replace(0x4C + 4 * i, 4, le32(i < fat ? uint32_t(i) : 0xFFFFFFFF));
    std::string table;
    table.reserve(fat * kSector);
    for (size_t i = 0; i < fat; ++i)
        table += le32(0xFFFFFFFD);
    table += le32(0xFFFFFFFE);  // the directory
    for (size_t i = 0; i < data; ++i)
        table += le32(i + 1 < data ? uint32_t(fat + 2 + i) : 0xFFFFFFFE);
    table.resize(fat * kSector, '\xFF');
    out += table;
    const auto entry = [](std::u16string_view name, uint8_t type, uint32_t child, uint32_t start, uint64_t size) {
        std::string e(128, '\0');
        for (size_t i = 0; i < name.size(); ++i)
            e.replace(2 * i, 2, le16(name[i]));
        e.replace(0x40, 2, le16(type == 0 ? 0 : uint32_t(2 * (name.size() + 1))));
        e[0x42] = char(type);
        e[0x43] = 1;  // black
        e.replace(0x44, 12, le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le32(child));
        e.replace(0x74, 12, le32(start) + le32(uint32_t(size)) + le32(uint32_t(size >> 32)));
        return e;
    };
    std::string directory = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0) +
                            entry(u"Workbook", 2, 0xFFFFFFFF, uint32_t(fat + 1), stream.size());
    while (directory.size() < kSector)
        directory += entry(u"", 0, 0xFFFFFFFF, 0, 0);
    out += directory;
    stream.resize(data * kSector, '\0');
    out += stream;
    return out;
}

// Writes the compound file of `stream` to `path`; false when it could not.
inline bool write_xls(const std::string& path, std::string stream)
{
    const std::string bytes = compound_file(std::move(stream));
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return !bytes.empty() && bool(f);
}

} // namespace kv::ado::testing
