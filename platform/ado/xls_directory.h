#pragma once
// A check of an .xls file's compound-file directory before freexl reads it.

#include <string>

namespace kv::ado {

// False when a directory entry of the compound file at the path gives its name a
// length past the 64 bytes the entry holds (freexl 1.0.6 converts that many bytes
// from a buffer of its own, reading past it), when the directory's chain of
// sectors is broken, or when its sector size is none a compound file has; and when
// the workbook stream's chain of sectors loops, ends early or holds other than its
// size (freexl then reads part of the sheet as if it were all). True for a file
// that is no compound file, which freexl refuses itself.
bool xls_directory_names_fit(const std::string& path);

} // namespace kv::ado
