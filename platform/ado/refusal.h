#pragma once
// Why a data file cannot be read, in the UI's language, naming the file. Every reader
// of this layer puts its refusals together here. The fixed texts are written in
// Chinese, the UI's own language, and pass through the program's translation service
// (platform/text/ui_text.h); until the application installs it they stay as written.
//
// The reader program (access_child.h) has no translation of its own: there a refusal
// is kept in its pieces, sent so to korvell and put together there.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kv::ado {

// Fixed texts at the even places, each translated; between them, at the odd places,
// what comes from the file or the system as it stands (a sheet's name, a number, a
// library's own words, the file). The file comes last, after a fixed text that ends
// in "：":  refusal({"Excel 工作簿已损坏：", path}).
std::string refusal(std::initializer_list<std::string_view> pieces);
std::string refusal(const std::vector<std::string>& pieces);

// A value longer than kMaxValueBytes, refused before it is copied: the kind of
// source ("SQLite", "Excel", ...), the field (a column's name, a cell), and the
// file or database when there is one.
// A server's table is named too (`table`), the server standing for the file.
std::string value_too_long(std::string_view source, std::string_view field, std::string_view file,
                           std::string_view table = {});
// A value longer than kMaxValueBytes named by its record, for a source whose fields
// have no names of their own: the record's number (from 1, 0 when the reader
// cannot tell) and the file.
std::string record_value_too_long(std::string_view source, int64_t record, std::string_view file);
// A record whose values together pass kMaxRecordBytes: the record's number (from 1,
// 0 when the reader cannot tell) and the file or server, with a server's table.
std::string record_too_long(std::string_view source, int64_t record, std::string_view file,
                            std::string_view table = {});

// A statement of the user's whose rows together pass kMaxResultBytes: the statement
// and the server or file it ran on.
std::string statement_result_too_large(std::string_view statement, std::string_view source);

// In the reader program: refusals are written in their pieces, for korvell.
void keep_refusals_in_pieces(bool on);
// A refusal the reader program sent, in this process's language: put together from
// its pieces, or the text as it came when it is no refusal in pieces.
std::string refusal_from_reader(const std::string& text);

} // namespace kv::ado
