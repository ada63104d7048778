#pragma once
// Data-source definitions: record ranges, source paths, the connection strings of
// the dBase, Oracle and DB2 kinds, and how a source of each kind is opened.
// Every value that comes from a label file is escaped into a connection string
// (kv::ado::escape_connection_value), so plain values give the strings exactly
// as the kinds define them and no value can add a key of its own.

#include "document/records.h"
#include "platform/ado/db_connection.h"
#include "platform/ado/text_table.h"

#include <cstdint>
#include <string>

namespace kv::data {

enum RangeForm : int32_t {
    RANGE_ALL = 0,
    RANGE_SPAN = 1,
    RANGE_SQL = 2,
};

struct RecordRange {
    int32_t form = RANGE_ALL;
    double first = 0;
    double last = 0;
    int64_t count = 0;  // RANGE_SPAN: last - first + 1, truncated toward zero
    std::string statement;
    bool valid = true;  // false for a span that is not two numbers joined by "-"
};

// "" all records; "a-b" records a to b; "sql|" + statement. A span that is not
// two numbers is kept as RANGE_SPAN with valid false and a count of 0.
RecordRange parse_record_range(const std::string& range);

// A path that holds ":" (a drive path) or starts with "/" is used as it is;
// any other is taken from the folder of the open label (g_label_path).
std::string resolve_source_path(const std::string& path);
// resolve_source_path with "\" made "/", the form the file system is asked with.
std::string local_source_path(const std::string& path);

std::string build_dbf_connection_string(const std::string& path, int32_t driver);
std::string build_oracle_connection_string(const OracleSourceSettings& settings);
std::string build_db2_connection_string(const Db2SourceSettings& settings);
bool is_db2_connection_string(const std::string& connection_string);

// The stored record range of a source of any kind ("" for none).
const std::string& source_range_text(const DataSourceProps& source);

// The table the queries of a source read, unquoted: the sheet, the chosen Access
// table, the file name of a dBase file, or the settings' table.
std::string source_table_name(const DataSourceProps& source);

// Opens a source of any kind that goes through DbConnection (every kind but
// SRC_TEXT, SRC_EDB and SRC_NONE), as the kind defines it; false otherwise.
bool open_source_connection(const DataSourceProps& source, kv::ado::DbConnection& connection);

// The text settings of a text source: separator kind and text as cut by the
// text source window, with or without a header line.
kv::ado::TextFormat text_format_of(const TextSourceSettings& settings, bool header_line);

// Whole records as one field each, for the readers that cut them later by the
// separator (the window's preview, the count): a line whose field quoted for
// that separator is still open runs on with the next lines, as the cut reads it.
kv::ado::TextFormat text_record_format(int separator_kind, const std::string& separator);

} // namespace kv::data
