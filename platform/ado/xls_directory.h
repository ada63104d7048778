#pragma once
// A check of an .xls file's compound-file directory before freexl reads it.

#include <string>

namespace kv::ado {

// False when a directory entry of the compound file at the path gives its name a
// length past the 64 bytes the entry holds: freexl 1.0.6 converts that many bytes
// from a buffer of its own, reading past it. True for a file whose directory
// cannot be walked: freexl then refuses it itself.
bool xls_directory_names_fit(const std::string& path);

} // namespace kv::ado
