/*
 * Opens one text file as a table of a connection on its folder and answers line reads, counts and
 * sums by queries. The public opens split the path, build a TextFormat and call open_common, which
 * opens the connection, ties the format to the file name and, unless open_mode is 1, opens the
 * record set. Line reads move that record set and keep current_line beside it; counts and sums use
 * record sets of their own and leave it where it is. The settings and position sit in one State
 * behind a shared_ptr, so copies of a table share them.
 */
#include "data/text_file_table.h"

#include "document/paths.h"
#include "platform/ado/sql_text.h"

#include <cmath>

namespace kv::data {

using namespace kv::ado;

struct TextFileTable::State {
    DbConnection connection;
    DbRecordSet record_set;
    std::string file_name;
    std::string folder;
    std::string code_page;
    int64_t current_line = 0;
    std::string error;
};

TextFileTable::TextFileTable() : state_(std::make_shared<State>()) {}
TextFileTable::~TextFileTable() = default;

// The connection is destroyed for every copy that shares this State. This object alone then gets a
// fresh State; the copies go on pointing at the old one.
void TextFileTable::destroy()
{
    state_->connection.destroy();
    state_ = std::make_shared<State>();
}

namespace {

std::string settle_separator(std::string* separator)
{
    if (!separator)
        return kLineSeparator;
    if (separator->empty())
        *separator = kLineSeparator;
    return *separator;
}

// The charset stays unset here, which open_common takes as the sign to use the detected code page.
TextFormat line_format(const std::string& separator, bool header)
{
    TextFormat f;
    f.header = header;
    if (separator == kLineSeparator) {
        f.split = TextFormat::Split::none;
    } else {
        f.split = TextFormat::Split::delimited;
        f.delimiter = separator;
    }
    return f;
}

// Read a line at a time: the file is never held whole.
std::string code_page_of_file(const std::string& path)
{
    // A file that cannot be read yields 936 without an error from here; the caller learns of the
    // failure when the connection or the query fails.
    TextLineReader lines;
    std::string message;
    return lines.open(path, "", message) == TextError::none ? lines.code_page() : std::string("936");
}

} // namespace

// The caller sets file_name in the State first: both the format and the query below are keyed by
// it.
bool TextFileTable::open_common(const std::string& path, const std::string& connection_string, TextFormat format,
                                int open_mode, bool reset_line)
{
    State& s = *state_;
    s.code_page = code_page_of_file(path);
    // A format that names its own charset keeps it, while code_page still tells what was detected.
    if (format.charset.empty())
        format.charset = s.code_page;
    if (reset_line)
        s.current_line = 0;
    if (!s.connection.open(connection_string)) {
        s.error = s.connection.last_error();
        return false;
    }
    // This stands between opening the connection and the query because the query reads the file by
    // the format tied to this name.
    s.connection.set_text_format(s.file_name, format);
    s.record_set.set_connection(s.connection);
    if (open_mode == 1)
        return true;
    if (!s.record_set.open("select * from " + quote_identifier(s.file_name))) {
        s.error = s.record_set.last_error();
        return false;
    }
    return true;
}

bool TextFileTable::open_with_text_driver(const std::string& path, int open_mode, std::string* separator,
                                          bool header_row)
{
    State& s = *state_;
    s.file_name = file_name_of_path(path, 1);
    s.folder = folder_of_path(path, false);
    TextFormat f = line_format(settle_separator(separator), header_row);
    f.column_names = {"Drennik"};
    return open_common(path, text_driver_connection_string(s.folder), f, open_mode, true);
}

bool TextFileTable::open_with_jet(const std::string& path, int open_mode, std::string* separator, int header_row)
{
    State& s = *state_;
    s.file_name = file_name_of_path(path, 1);
    s.folder = folder_of_path(path, false);
    const TextFormat f = line_format(settle_separator(separator), header_row == 1);
    return open_common(path, jet_text_connection_string(s.folder, header_row == 1, code_page_of_file(path)), f,
                       open_mode, false);
}

bool TextFileTable::open_with_format(const std::string& path, const TextFormat& format, int open_mode)
{
    State& s = *state_;
    s.file_name = file_name_of_path(path, 1);
    s.folder = folder_of_path(path, false);
    return open_common(path, text_driver_connection_string(s.folder), format, open_mode, true);
}

std::unique_ptr<kv::ado::RowCursor> TextFileTable::open_rows()
{
    State& s = *state_;
    auto rows = s.connection.open_cursor("select * from " + quote_identifier(s.file_name));
    if (!rows)
        s.error = s.connection.last_error();
    return rows;
}

// The record set is closed before the connection it reads from. The names, the code page and the
// line position stay in the State.
void TextFileTable::close()
{
    State& s = *state_;
    if (s.record_set.state())
        s.record_set.close();
    s.connection.close();
}

// A result of 0 means an empty table or a failed query; the failure also leaves its reason in the
// error text.
int64_t TextFileTable::count_records()
{
    State& s = *state_;
    DbRecordSet rs;
    rs.set_connection(s.connection);
    if (!rs.open("select count(*) from " + quote_identifier(s.file_name))) {
        s.error = rs.last_error();
        return 0;
    }
    const int64_t n = rs.field_long(0);
    rs.close();
    return n;
}

int TextFileTable::field_count() const { return state_->record_set.field_count(); }

std::string TextFileTable::read_line(int64_t n)
{
    State& s = *state_;
    if (!s.record_set.state())
        return {};
    if (n == s.current_line + 1 && n > 1)
        s.record_set.move_next();
    else if (n == s.current_line - 1)
        s.record_set.move_previous();
    else
        s.record_set.move(n - 1);
    s.current_line = n;
    // The byte-order mark was taken off when the file was decoded: no byte of
    // line 1 is dropped here.
    return s.record_set.field_variant_text(0);
}

bool TextFileTable::is_open() const { return state_->connection.is_open(); }

std::string TextFileTable::field_text(int position) const { return state_->record_set.field_variant_text(position); }

bool TextFileTable::move_next() { return state_->record_set.move_next(); }
bool TextFileTable::move_first() { return state_->record_set.move_first(); }
bool TextFileTable::at_end() const { return state_->record_set.at_end(); }

// The field name is quoted, but the statement is placed in the parentheses as it is, so it has to
// be one complete select.
int64_t TextFileTable::sum_field(const std::string& field, const std::string& sql)
{
    State& s = *state_;
    const std::string q = sql.empty()
                              ? "select SUM(" + quote_identifier(field) + ") from " + quote_identifier(s.file_name)
                              : "select SUM(" + quote_identifier(field) + ") from (" + sql + ")";
    DbRecordSet rs;
    rs.set_connection(s.connection);
    if (!rs.open(q)) {
        s.error = rs.last_error();
        return 0;
    }
    const double v = rs.field_double(0);
    rs.close();
    // Casting a double outside the int64_t range is undefined, so a sum of 9.2e18 or more in size,
    // or one that is not finite, becomes 0. A sum of 6.5 gives 6.
    return std::isfinite(v) && std::fabs(v) < 9.2e18 ? int64_t(std::trunc(v)) : 0;
}

const std::string& TextFileTable::file_name() const { return state_->file_name; }
const std::string& TextFileTable::folder() const { return state_->folder; }
const std::string& TextFileTable::code_page() const { return state_->code_page; }
int64_t TextFileTable::current_line() const { return state_->current_line; }
DbConnection& TextFileTable::connection() { return state_->connection; }
DbRecordSet& TextFileTable::record_set() { return state_->record_set; }
std::string TextFileTable::last_error() const
{
    return state_->error.empty() ? state_->connection.last_error() : state_->error;
}

} // namespace kv::data
