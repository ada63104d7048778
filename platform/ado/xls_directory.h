#pragma once
// The compound-file walk of an .xls workbook: where the pieces of its workbook
// stream lie in the file, every chain checked before any of it is read.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::ado {

// The workbook stream ("Workbook", else "Book"): the file offset of each of its
// pieces in order, each 1 << shift bytes (sectors, or the mini stream's 64-byte
// sectors for a small stream), and its size.
struct XlsStream {
    std::vector<uint64_t> pieces;
    unsigned shift = 9;
    uint64_t size = 0;
};

enum class XlsDirectory {
    found,        // `stream` is set
    not_compound, // no compound file
    damaged,      // a chain loops, leaves the file or holds other than its size; a name past its entry
    no_workbook,  // a compound file without a workbook stream
};

// Walks the compound file open at `fd`, of `file_size` bytes. What it holds while
// it walks grows with the file's sectors, four bytes each, never with what the
// file claims.
XlsDirectory find_xls_workbook_stream(int fd, uint64_t file_size, XlsStream& stream);

// False when the file at the path is a compound file whose walk finds damage.
bool xls_directory_names_fit(const std::string& path);

} // namespace kv::ado
