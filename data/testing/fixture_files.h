#pragma once
// The data layer's 25-row fixture table and the writers of its copies (text in
// every encoding, SQLite, .xlsx by libxlsxwriter, .xls by python3-xlwt, dBase by
// shapelib), for the
// tests of every reader that must give the same rows.

#include <filesystem>
#include <string>
#include <vector>

namespace kv::data::fixture {

using Row = std::vector<std::string>;

extern const Row kNames;
std::vector<Row> fixture_rows();

enum class Encoding { utf8_bom, utf8, utf16le, utf16be, gbk };
std::string encode(const std::string& utf8, Encoding e);
// The names line and the rows, cut by the separator, CR LF after each line.
std::string delimited_text(const std::string& sep);

// Table "fixture" in a SQLite file; sheet "fixture" in the workbooks.
bool write_sqlite(const std::string& path);
bool write_xlsx(const std::string& path);
bool run_program(const std::vector<std::string>& args);
bool write_xls(const std::filesystem::path& dir, const std::string& path);

// dBase text fields hold 254 bytes at most: the long field is cut there.
inline constexpr size_t kDbaseTextMax = 254;
bool write_dbase(const std::string& path);

} // namespace kv::data::fixture
