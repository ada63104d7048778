#pragma once
// TextFileTable: a text or CSV data file opened as a one-table database. The
// settings it is read with (header line, separator, code page) stay in memory
// with its connection: no Schema.ini is written or deleted and no system setting
// changes, so a Schema.ini the user keeps beside the file is never touched.
//
// As the text readers of the system expect, the default separator, the
// character with code 16, keeps every line whole as one field, and a line is
// never cut in length.

#include "platform/ado/db_connection.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/text_table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kv::data {

// The separator that keeps each line whole.
inline const std::string kLineSeparator = std::string(1, '\x10');

class TextFileTable {
public:
    TextFileTable();
    ~TextFileTable();
    TextFileTable(const TextFileTable&) = default;
    TextFileTable& operator=(const TextFileTable&) = default;

    void destroy();
    TextFileTable copy() const { return *this; }

    // open_mode 1 opens the connection only, for open_rows; the record set stays
    // closed. A separator left out or empty becomes kLineSeparator, and the
    // caller's text receives it.
    bool open_with_text_driver(const std::string& path, int open_mode = 0, std::string* separator = nullptr,
                               bool header_row = false);
    // The same through the Jet text form; header_row 1 for a header line.
    // Without one the columns are F1, F2, ...
    bool open_with_jet(const std::string& path, int open_mode = 0, std::string* separator = nullptr,
                       int header_row = 0);
    // Any cutting of lines into fields (see TextFormat), for the readers that
    // want the fields of a text source as columns.
    bool open_with_format(const std::string& path, const kv::ado::TextFormat& format, int open_mode = 0);

    // Every row of the file, one at a time (open the connection with open_mode 1);
    // nullptr when it cannot be read, the reason in last_error().
    std::unique_ptr<kv::ado::RowCursor> open_rows();
    void close();
    int64_t count_records();
    int field_count() const;
    // Line n from 1: the first field of that row. Moves next for n = current + 1
    // (n > 1), previous for n = current - 1, else from the first row.
    std::string read_line(int64_t n);
    bool is_open() const;
    std::string field_text(int position) const;
    bool move_next();
    bool move_first();
    bool at_end() const;
    // SUM of the field over the file, or over the statement when it is not empty,
    // truncated; 0 for no rows or a failed query.
    int64_t sum_field(const std::string& field, const std::string& sql);

    const std::string& file_name() const;
    const std::string& folder() const;
    const std::string& code_page() const;
    int64_t current_line() const;
    kv::ado::DbConnection& connection();
    kv::ado::DbRecordSet& record_set();
    std::string last_error() const;

private:
    struct State;
    bool open_common(const std::string& path, const std::string& connection_string, kv::ado::TextFormat format,
                     int open_mode, bool reset_line);
    std::shared_ptr<State> state_;
};

} // namespace kv::data
