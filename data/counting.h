#pragma once
// How many records each data source of the open label yields, and which of
// the label's objects take their content from a source.

#include "document/records.h"
#include "platform/edb/table_file.h"

#include <cstdint>
#include <string>

namespace kv::data {

// A count kept as the 32-bit record number the print loop takes: its low 32 bits.
inline int32_t low_32(int64_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(n)));
}

// The 1-based index in g_objects of the first data-source object of exactly
// that name that has a source kind, -1 when there is none. Objects of other
// kinds never match, whatever their name.
int32_t find_source_object(const std::string& name);

// The lines of a text file (every line one record), 0 when it cannot be read; then
// `cause` (when given) says why, naming the file. With the source's separator a
// field quoted across line ends is one record (text_record_format).
int32_t count_text_file_lines(const std::string& resolved_path, std::string* cause = nullptr, int separator_kind = -1,
                              const std::string& separator = {});

// The records of the source's range: the whole table or a "sql|" statement is
// counted by the engine; a span is cut to the records the table holds, counted so.
// 0 for a source that does not open, a failing query, SRC_NONE, a statement on a
// text or EDB source (those take no statement), or a span that holds none of the
// records. When it gives 0, `cause` (when given) says why in the UI language: the
// file is missing or empty, the source does not open, the table or statement is
// refused, or the span names no record the source has (its text and the count).
int32_t count_source_records(const DataSourceProps& source, std::string* cause = nullptr);

// The file a file source reads, empty for a server or connection-string source.
std::string source_file(const DataSourceProps& source);

// Reads an EDB table file whole: "" when it reads, else why not in the UI language,
// naming the file (and the field of a value too long for a label).
std::string read_edb_source(const std::string& file, kv::edb::Table& table);

// A statement over a file read into memory knows no file of its own: its refusal (it
// ran out of time, was stopped, or its sheet has no field) gets the source's file when
// it names none.
std::string naming_source_file(std::string refusal, const std::string& file);

// Why a file source cannot be read before it is opened, in the UI language: "文件不存在：
// path" when the file it names is not there; empty for a file that is, or a source of
// no file.
std::string missing_source_file(const DataSourceProps& source);

// True when an object shows a source field (or the print settings take their
// copies from a quantity field); the number of such bindings goes to `count`
// only when asked. Objects from `header_objects_start` on (a merged header
// file) and a one-object page header are not looked at.
bool count_bound_objects(int32_t& count, bool want_count, int32_t header_objects_start = 0);

// Stores every data-source object's record count, and the count of the last
// data-source object as the label quantity of g_print_settings. Opens nothing
// when nothing is bound.
void count_all_source_records(int32_t header_objects_start = 0);

// One line for each source of the last count_all_source_records that gave no
// records: "数据源“name”：cause", translated; empty when each had records.
std::string source_count_failures();

} // namespace kv::data
