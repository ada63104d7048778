#pragma once
// Workbooks written with libxlsxwriter: one sheet of text cells. The file is built
// beside the target and renamed over it only once complete.

#include <string>
#include <vector>

namespace kv::xlsx {

// Row 0 is the header row; every cell is written as text in the text format "@".
bool write_text_sheet(const std::string& path, const std::string& sheet_name,
                      const std::vector<std::vector<std::string>>& rows, std::string* error = nullptr);

} // namespace kv::xlsx
