#include "data/fetch.h"

#include "data/counting.h"
#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/refusal.h"
#include "platform/ado/sql_text.h"
#include "platform/edb/table_file.h"
#include "platform/text/shell_services.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::data {

std::vector<SourceConnection> g_source_connections;

namespace {

int32_t class_of(int32_t kind)
{
    switch (kind) {
    case SRC_MYSQL: return CONN_MYSQL;
    case SRC_EDB: return CONN_EDB;
    case SRC_TEXT: return CONN_TEXT;
    case SRC_SQLITE: return CONN_SQLITE;
    default: return CONN_ADO;
    }
}

// The column a stored field position names: text and Excel positions count from 1,
// every other kind's from 0.
int64_t column_of_position(int32_t kind, int32_t position)
{
    return (kind == SRC_TEXT || kind == SRC_EXCEL) ? int64_t(position) - 1 : int64_t(position);
}

struct Binding {
    std::string source;
    int32_t position = 0;
};

Binding binding_of(int32_t object_index, bool quantity)
{
    if (quantity)
        return {g_print_settings.quantity.source_name, g_print_settings.quantity.field_position};
    if (!g_objects.valid_index(object_index))
        return {};
    const ShapeRecord& s = g_objects[object_index].shape;
    switch (s.kind) {
    case OBJ_TEXT: return {s.text.binding.source_name, s.text.binding.field_position};
    case OBJ_PARAGRAPH: return {s.paragraph.binding.source_name, s.paragraph.binding.field_position};
    case OBJ_BARCODE: return {s.barcode.binding.source_name, s.barcode.binding.field_position};
    case OBJ_2D_BARCODE: return {s.barcode_2d.binding.source_name, s.barcode_2d.binding.field_position};
    case OBJ_PICTURE: return {s.picture.source_name, s.picture.field_position};
    default: return {};
    }
}

std::vector<std::string> split_at(const std::string& text, const std::string& joiner)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at; (at = text.find(joiner, start)) != std::string::npos; start = at + joiner.size())
        out.push_back(text.substr(start, at - start));
    out.push_back(text.substr(start));
    return out;
}

// The query of a kind that goes through DbConnection. The table name comes from
// the label file, so it is quoted as the record set quotes a table it opens.
std::string default_query(const DataSourceProps& src, kv::ado::Dialect dialect)
{
    return "select * from " + kv::ado::quote_table_name(source_table_name(src), dialect);
}

// The rows of a text file kept at most: a run of any length holds this many (or a
// megabyte of their text), and steps back within them without reading again.
constexpr std::size_t kWindowRows = 4096;
constexpr std::size_t kWindowBytes = std::size_t(1) << 20;

// A page of a table read through a query: the rows one query reads at most, and
// the text they may hold. The query runs to its page's end at once, so no read
// stays open on the source while the labels print (a SQLite reader would keep
// writers out for the whole run). A driver may hold its whole page before handing
// it over, so a page asks for as many rows as the text budget takes at the size of
// the largest row of the page before: the first asks for a few, and later ones
// grow (by a bounded step) while the rows stay small, and grow again after large
// ones. A server reads again every row a page's OFFSET skips, large values too,
// so a server whose client streams is read in one statement for the run instead.
constexpr int64_t kPageRows = 16384;
constexpr int64_t kFirstPageRows = 4;
constexpr int64_t kPageGrowth = 4;
constexpr std::size_t kPageBytes = std::size_t(16) << 20;
// A page a driver holds for the run to read on from (Reach::driver_pages): only the
// driver keeps its rows, so it may take more than a window, and a run of large rows
// asks for fewer pages, each reading again the rows before it.
constexpr std::size_t kDriverPageBytes = std::size_t(64) << 20;

// How a stream reaches a row ahead of or behind the rows it holds.
enum class Reach {
    from_start,  // reads on from its first row; a row behind is read from the start again
    pages,       // a page of rows from any row, by LIMIT and OFFSET
    stream,      // one statement for the run from the row first asked for (by OFFSET),
                 // read on as the run asks; a row behind starts it again there
    driver_pages,  // pages by LIMIT and OFFSET, each read on from the driver that holds
                   // it as the run asks, then the next; a row behind starts again there
};

} // namespace

// The rows of one source as a run asks for them: a text file a line at a time, a
// table through a query, from its first row or a page at a time from the row
// asked for. Only a window of rows is held, never the whole table.
struct RowStream {
    TextFileTable table;               // a text file
    kv::ado::DbConnection connection;  // any other source
    std::string query;                 // the source's rows from its first
    Reach reach = Reach::from_start;
    bool text = false;                 // values in their plain text form, as a text file gives them
    int width = 0;                     // fields kept of each row; 0 all
    std::unique_ptr<kv::ado::RowCursor> rows;
    std::vector<kv::ado::Value> row;
    bool ended = false;   // the source has no row after the window
    int64_t page_rows = kFirstPageRows;  // rows the next page asks for
    int64_t page_first = 1;              // driver pages: the open page's first line,
    int64_t page_read = 0;               // the rows read of it,
    std::size_t page_largest = 0;        // and the text bytes of its largest row
    bool broken = false;  // a read failed: the source is unreadable for the rest of the run
    bool row_refused = false;  // the source gave rows and its reader refused one: past a bound, or unreadable
    std::string why;      // the reader's reason for a page that did not read
    std::string file;     // the file the source reads, named where the reason does not
    DataSourceProps source;  // to open the source again for a new stream
    bool statement = false;  // the rows of a statement of the user's, bounded together
    std::size_t statement_bytes = 0;  // of the rows of such a statement read so far
    int64_t counted_to = 0;           // the last of them counted
    ~RowStream()
    {
        rows.reset();  // before the connection it reads
        if (text)
            table.close();
        else if (connection.is_open())
            connection.close();
    }
};

namespace {

void set_field_count(SourceConnection& e, const kv::ado::RowCursor& rows)
{
    const int32_t columns = int32_t(rows.columns().size());
    const int width = e.stream->width;
    e.field_count = width > 0 && width <= columns ? width : columns;
}

// Appends the cursor's current row to the window; false when it would not fit.
bool add_row(SourceConnection& e, const kv::ado::RowCursor& rows)
{
    RowStream& t = *e.stream;
    e.rows.add_row();
    const std::vector<kv::ado::Column>& columns = rows.columns();
    const std::size_t n = t.width > 0 ? std::min(std::size_t(t.width), t.row.size()) : t.row.size();
    for (std::size_t f = 0; f < n; ++f) {
        const std::string value = t.text ? kv::ado::value_as_variant_text(t.row[f])
                                         : kv::ado::value_as_field_text(t.row[f], columns[f].type);
        if (!e.rows.add_field(value))
            return false;
    }
    return true;
}

// The reader's reason, naming the file, why the open source gave no more rows.
std::string stream_cause(const SourceConnection& e)
{
    if (!e.stream)
        return {};
    const RowStream& t = *e.stream;
    std::string why = t.rows ? t.rows->error() : std::string();
    if (why.empty())
        why = t.why;
    if (why.empty())
        why = t.text ? t.table.last_error() : t.connection.last_error();
    return naming_source_file(why, t.file);
}

// The source kind's failure with the reader's reason on a line of its own.
std::string with_cause(int32_t kind, const std::string& cause)
{
    return fetch_failure_message(kind) + (cause.empty() ? "" : "\r\n" + cause);
}

// Why the source gave no more rows: a row refused is said by its reader's reason,
// which names the source and the record; the kind's failure to connect is for a
// source that did not open.
std::string read_failure(int32_t kind, const SourceConnection& e, const std::string& cause)
{
    if (e.stream && e.stream->row_refused && !cause.empty())
        return cause;
    return with_cause(kind, cause);
}

// From the first row: the open rows again when they can start over, else a new
// reading of the source.
bool start_rows(SourceConnection& e)
{
    RowStream& t = *e.stream;
    if (!t.rows || !t.rows->rewind()) {
        t.rows.reset();
        // A statement's rows go by one at a time, counted against the result bound.
        t.rows = t.text         ? t.table.open_rows()
                 : t.statement ? t.connection.open_stream(t.query)
                               : t.connection.open_cursor(t.query);
    }
    e.rows.clear();
    e.first_line = 1;
    t.ended = false;
    t.statement_bytes = 0;
    t.counted_to = 0;
    if (!t.rows)
        return false;
    set_field_count(e, *t.rows);
    return true;
}

// The window keeps its later half when it is full.
void drop_older_rows(SourceConnection& e)
{
    const std::size_t n = e.rows.size();
    const std::size_t keep = n / 2;
    RowTexts kept;
    for (std::size_t r = n - keep; r < n; ++r) {
        kept.add_row();
        for (std::size_t f = 0; f < e.rows.width(r); ++f)
            kept.add_field(e.rows.field(r, f));
    }
    e.rows = std::move(kept);
    e.first_line += int64_t(n - keep);
}

// A statement of the user's is no table the source keeps: its result has the bound
// of a result read whole, counted as its rows go by (row `line` in `t.row`, each
// line once). False with the reason past the bound.
bool count_statement_row(RowStream& t, int64_t line)
{
    if (!t.statement || line <= t.counted_to)
        return true;
    t.counted_to = line;
    if ((t.statement_bytes += kv::ado::record_bytes(t.row)) <= kv::ado::kMaxResultBytes)
        return true;
    t.why = kv::ado::statement_result_too_large(t.query, t.file.empty() ? t.connection.source_name() : t.file);
    return false;
}

// The statement of a stream from line `line` (from 1): a table's rows from there,
// a statement of the user's as written, from its first.
std::string stream_query(const RowStream& t, int64_t line)
{
    if (t.statement || line <= 1)
        return t.query;
    return t.query + " limit 18446744073709551615 offset " + std::to_string(line - 1);
}

// A new stream from line `line`, on a connection of its own: the one before may be
// cut by leaving its stream early.
bool start_stream(SourceConnection& e, int64_t line)
{
    RowStream& t = *e.stream;
    const bool again = t.rows != nullptr;
    t.rows.reset();
    e.rows.clear();
    t.ended = false;
    t.statement_bytes = 0;
    t.counted_to = 0;
    if (t.statement)
        line = 1;
    e.first_line = line;
    if (again) {
        t.connection.close();
        t.connection = kv::ado::DbConnection();
        if (!open_source_connection(t.source, t.connection)) {
            t.why = t.connection.last_error();
            return false;
        }
    }
    t.rows = t.connection.open_stream(stream_query(t, line));
    if (!t.rows) {
        t.why = t.connection.last_error();
        return false;
    }
    t.rows->number_records_from(line);
    set_field_count(e, *t.rows);
    return true;
}

// The rows the page after one of `asked` rows whose largest took `largest` bytes asks
// for: as many of that size as `budget` holds, at most a few times the page's.
int64_t next_page_rows(int64_t asked, std::size_t largest, std::size_t budget)
{
    const int64_t fit = largest > 0 ? int64_t(budget / largest) : kPageRows;
    return std::clamp<int64_t>(std::min(fit, asked * kPageGrowth), 1, kPageRows);
}

// The driver's page from line `line`, read on as the run asks.
bool open_driver_page(SourceConnection& e, int64_t line)
{
    RowStream& t = *e.stream;
    t.rows.reset();
    t.rows = t.connection.open_stream(t.query + " limit " + std::to_string(t.page_rows) + " offset " +
                                      std::to_string(line - 1));
    if (!t.rows) {
        t.why = t.connection.last_error();
        return false;
    }
    t.rows->number_records_from(line);
    set_field_count(e, *t.rows);
    t.page_first = line;
    t.page_read = 0;
    t.page_largest = 0;
    return true;
}

// Reads on from the window's end until line `line` (from 1) is in the window or the
// source ends; a line behind the window is read from the source's start (from the
// line itself for a stream). False when the source cannot be read.
bool read_on_to(SourceConnection& e, int64_t line)
{
    RowStream& t = *e.stream;
    if (line < e.first_line) {
        bool again = false;
        if (t.reach == Reach::driver_pages) {
            e.rows.clear();
            e.first_line = line;
            t.ended = false;
            again = open_driver_page(e, line);
        } else {
            again = t.reach == Reach::stream ? start_stream(e, line) : start_rows(e);
        }
        if (!again)
            return false;
    }
    while (!t.ended && line >= e.first_line + int64_t(e.rows.size())) {
        if (e.rows.size() >= kWindowRows || e.rows.text_bytes() >= kWindowBytes)
            drop_older_rows(e);
        if (!t.rows->next(t.row)) {
            // A driver's page read to its end goes on in the next.
            if (t.reach == Reach::driver_pages && t.rows->error().empty() && t.page_read == t.page_rows) {
                t.page_rows = next_page_rows(t.page_rows, t.page_largest, kDriverPageBytes);
                if (!open_driver_page(e, t.page_first + t.page_read))
                    return false;
                continue;
            }
            t.ended = true;
            t.row_refused = !t.rows->error().empty();
            return !t.row_refused;
        }
        if (t.reach == Reach::driver_pages) {
            ++t.page_read;
            t.page_largest = std::max(t.page_largest, kv::ado::record_bytes(t.row));
        }
        if (!count_statement_row(t, e.first_line + int64_t(e.rows.size()))) {
            t.row_refused = true;
            t.rows.reset();
            return false;
        }
        if (!add_row(e, *t.rows))
            return false;
    }
    return true;
}

// The page of rows from line `start` (from 1): after the window when it goes on
// from the window's end and both fit a page, else in its place. False when the
// source cannot be read; `refused` then tells whether its query did not run.
bool read_page(SourceConnection& e, int64_t start, bool* refused = nullptr)
{
    RowStream& t = *e.stream;
    int64_t asked = t.page_rows;
    const bool goes_on = e.rows.size() > 0 && start == e.first_line + int64_t(e.rows.size()) &&
                         int64_t(e.rows.size()) + asked <= kPageRows && e.rows.text_bytes() < kPageBytes;
    if (!goes_on) {
        e.rows.clear();
        e.first_line = start;
    }
    t.ended = false;
    const std::size_t held_rows = e.rows.size(), held_bytes = e.rows.text_bytes();
    auto open_page = [&] {
        return t.connection.open_stream(t.query + " limit " + std::to_string(asked) + " offset " +
                                        std::to_string(start - 1));
    };
    std::unique_ptr<kv::ado::RowCursor> rows = open_page();
    // Rows far larger than those before them can take a page past the bound of a
    // result read whole: the page is asked for again a row at a time, and grows anew.
    if (!rows && asked > 1 && t.connection.result_past_bound()) {
        asked = 1;
        rows = open_page();
    }
    if (refused)
        *refused = !rows;
    if (!rows) {
        t.why = t.connection.last_error();
        return false;
    }
    rows->number_records_from(start);
    set_field_count(e, *rows);
    bool read = true;
    std::size_t largest = 0;  // text bytes of the page's largest row, for the next page's size
    while (int64_t(e.rows.size() - held_rows) < asked && e.rows.text_bytes() - held_bytes < kPageBytes) {
        const std::size_t before = e.rows.text_bytes();
        if (!rows->next(t.row)) {
            t.ended = true;  // a page shorter than asked: the source ends in it
            t.why = rows->error();
            read = t.why.empty();
            t.row_refused = !read;
            break;
        }
        if (!count_statement_row(t, start + int64_t(e.rows.size() - held_rows))) {
            t.row_refused = true;
            return false;
        }
        if (!add_row(e, *rows))
            return false;
        largest = std::max(largest, e.rows.text_bytes() - before);
    }
    t.page_rows = next_page_rows(asked, largest, kPageBytes);
    return read;
}

// Pages until line `line` is in the window or the source has no such row: the
// page after the window when the line lies in it, else the page from the line (or
// from half a page before it, when it lies behind, so the steps back after it are
// served from the window).
bool read_pages_to(SourceConnection& e, int64_t line)
{
    RowStream& t = *e.stream;
    for (;;) {
        const int64_t window_end = e.first_line + int64_t(e.rows.size());
        if (line >= e.first_line && line < window_end)
            return true;
        int64_t start = line;
        if (line >= window_end && line < window_end + t.page_rows) {
            if (t.ended)
                return true;  // past the source's last row
            start = window_end;
        } else if (line < e.first_line) {
            start = std::max<int64_t>(1, line - t.page_rows / 2);
        }
        if (!read_page(e, start))
            return false;
        if (start == line && e.rows.size() == 0)
            return true;  // past the source's last row
    }
}

// Brings line `line` (from 1) of the source into the window, when the source has
// it. False when the source cannot be read, now or earlier in the run.
bool reach_line(SourceConnection& e, int64_t line)
{
    RowStream& t = *e.stream;
    if (t.broken)
        return false;
    if (!(t.reach == Reach::pages ? read_pages_to(e, line) : read_on_to(e, line)))
        t.broken = true;
    return !t.broken;
}

// How rows past the first are reached for a query of the source: one stream for the
// run where the engine's client streams, a page from any row where the engine takes
// LIMIT and OFFSET, else by reading on from the first. A statement of the user's is
// run as it stands.
Reach reach_of(const RecordRange& range, const kv::ado::DbConnection& connection)
{
    if (connection.streams())
        return Reach::stream;
    const kv::ado::Dialect dialect = connection.dialect();
    if (dialect != kv::ado::Dialect::sqlite && dialect != kv::ado::Dialect::mysql)
        return Reach::from_start;
    // A driver that may hold a whole result is read a page at a time, each page read
    // on from the driver; a statement of the user's too, in its own order, where a
    // page clause may follow it.
    if (connection.may_hold_results())
        return range.form != RANGE_SQL || kv::ado::takes_a_page_clause(range.statement) ? Reach::driver_pages
                                                                                        : Reach::from_start;
    return range.form == RANGE_SQL ? Reach::from_start : Reach::pages;
}

// Opens the source for the run. A text file and a table read through a query
// stream their rows as they are asked for, from line `line` on where the source
// can start there; an EDB file is read whole. False when the source cannot be read.
// `cause` gets the reader's reason, naming the file, when the source does not open.
bool open_entry(const DataSourceProps& src, const RecordRange& range, int64_t line, SourceConnection& e,
                std::string& cause)
{
    e.rows.clear();
    e.first_line = 1;
    e.stream.reset();
    cause.clear();
    if (src.kind == SRC_EDB) {
        kv::edb::Table t;
        cause = read_edb_source(local_source_path(src.edb.path), t);
        if (!cause.empty())
            return false;
        e.field_count = int32_t(t.fields.size());
        for (const std::vector<std::string>& row : t.records) {
            e.rows.add_row();
            for (const std::string& field : row)
                if (!e.rows.add_field(field))
                    return false;
        }
        return true;
    }
    auto t = std::make_shared<RowStream>();
    if (src.kind == SRC_TEXT) {
        t->text = true;
        if (!t->table.open_with_format(local_source_path(src.text.path), text_format_of(src.text, false), 1)) {
            cause = t->table.last_error();
            return false;
        }
        e.stream = t;
        if (!start_rows(e)) {
            cause = stream_cause(e);
            e.stream.reset();
            return false;
        }
        return true;
    }
    // The dBase reader takes a folder for its database: a table file that is gone, or
    // a folder of its name, is said as such rather than as a table it did not find.
    if (src.kind == SRC_DBF && !(cause = missing_source_file(src)).empty())
        return false;
    if (!open_source_connection(src, t->connection)) {
        cause = t->connection.last_error();
        return false;
    }
    t->file = source_file(src);
    t->query = range.form == RANGE_SQL ? range.statement : default_query(src, t->connection.dialect());
    t->reach = reach_of(range, t->connection);
    t->statement = range.form == RANGE_SQL;
    t->source = src;
    // Excel and Access read as many fields as the source window listed; the
    // others as many as the result has.
    if (src.kind == SRC_EXCEL)
        t->width = int(split_at(src.excel.field_list, "korvell2008").size());
    else if (src.kind == SRC_ACCESS)
        t->width = int(src.access.fields.size());
    e.stream = t;
    bool refused = true;
    if (t->reach == Reach::driver_pages)
        e.first_line = t->statement ? 1 : line;
    bool opened = t->reach == Reach::pages          ? read_page(e, line, &refused)
                  : t->reach == Reach::stream       ? start_stream(e, line)
                  : t->reach == Reach::driver_pages ? open_driver_page(e, e.first_line)
                                                    : start_rows(e);
    // A statement the driver would not take with a page clause runs as written.
    if (!opened && refused && t->statement && t->reach == Reach::driver_pages) {
        t->reach = Reach::from_start;
        opened = start_rows(e);
    }
    if (!opened) {
        // Rows that did not fit the result bound are rows the source has: their
        // refusal ends the run as a read that failed does.
        if (!refused || t->connection.result_past_bound()) {
            t->row_refused = t->row_refused || t->connection.result_past_bound();
            cause = stream_cause(e);
            return false;
        }
        // A query that fails on an open source reads as a source without rows,
        // except for dBase, whose table is the file itself.
        if (src.kind == SRC_DBF)
            cause = naming_source_file(t->connection.last_error(), t->file);
        e.stream.reset();
        e.field_count = 0;
        return src.kind != SRC_DBF;
    }
    return true;
}

// Why a binding names no field an Excel source reads: the position past the fields
// it lists, or no field listed at all, naming the workbook.
std::string field_past_list(const DataSourceProps& src, int64_t index, int32_t fields)
{
    const std::string cause =
        src.excel.field_list.empty()
            ? text::ui_text("数据源没有列出字段，请在数据源窗口中重新选择字段")
            : text::ui_text("标签用到数据源的第 ") + std::to_string(index + 1) + text::ui_text(" 个字段，数据源只列出 ") +
                  std::to_string(fields) + text::ui_text(" 个字段");
    const std::string file = source_file(src);
    return file.empty() ? cause : cause + text::ui_text("：") + file;
}

FetchResult failed(SourceConnection* e, const std::string& message, const std::string& cause = {})
{
    if (e)
        e->failure = cause;
    if (!e || !e->failure_reported) {
        if (e)
            e->failure_reported = true;
        shell_show_error(message);
    }
    return {FetchStatus::failed, {}};
}

} // namespace

void RowTexts::clear()
{
    text_.clear();
    ends_.clear();
    row_starts_.clear();
}

bool RowTexts::add_field(std::string_view text)
{
    if (text.size() > UINT32_MAX - text_.size() || ends_.size() >= UINT32_MAX)
        return false;
    text_.append(text);
    ends_.push_back(uint32_t(text_.size()));
    return true;
}

std::size_t RowTexts::width(std::size_t row) const
{
    const std::size_t end = row + 1 < row_starts_.size() ? row_starts_[row + 1] : ends_.size();
    return end - row_starts_[row];
}

std::string_view RowTexts::field(std::size_t row, std::size_t f) const
{
    const std::size_t at = row_starts_[row] + f;
    const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
    return std::string_view(text_).substr(begin, ends_[at] - begin);
}

std::string fetch_failure_message(int32_t kind)
{
    switch (kind) {
    case SRC_TEXT: return text::ui_text("连接TXT文件失败！");
    case SRC_EXCEL: return text::ui_text("连接EXCEL数据表失败！");
    case SRC_ACCESS: return text::ui_text("连接Access数据库失败！");
    case SRC_MYSQL: return text::ui_text("连接MYSQL服务器失败！");
    case SRC_SQLSERVER: return text::ui_text("连接SQLServer服务器失败！");
    case SRC_EDB: return text::ui_text("连接EDB数据库(*.edb)失败！");
    case SRC_DBF: return text::ui_text("连接DBF数据库(*.dbf)失败！请联系我们获取技术支持！");
    case SRC_ORACLE: return text::ui_text("连接Oracle服务器失败！");
    case SRC_SQLITE: return text::ui_text("连接Sqlite数据库失败！");
    case SRC_DB2: return text::ui_text("连接DB2服务器失败！");
    default: return text::ui_text("连接数据库失败！");
    }
}

int32_t count_source_objects()
{
    int32_t n = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i)
        if (g_objects[i].shape.kind == OBJ_DATA_SOURCE)
            ++n;
    return n;
}

void prepare_print_run()
{
    g_source_connections.clear();
    g_source_connections.reserve(size_t(count_source_objects()));
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (g_objects[i].shape.kind != OBJ_DATA_SOURCE)
            continue;
        SourceConnection e;
        e.name = g_objects[i].name;
        e.conn_class = class_of(g_objects[i].shape.data_source.kind);
        g_source_connections.push_back(std::move(e));
    }
}

int32_t find_source_connection(const std::string& name)
{
    for (size_t k = 0; k < g_source_connections.size(); ++k)
        if (g_source_connections[k].name == name)
            return int32_t(k + 1);
    return 0;
}

FetchResult fetch_field_value(int32_t object_index, int32_t record, bool use_quantity_binding)
{
    const Binding b = binding_of(object_index, use_quantity_binding);
    const int32_t s = find_source_object(b.source);
    if (s < 1)
        return failed(nullptr,
                      text::ui_text("没有正确连接数据库！") + "\r\n" + text::ui_text("请选择数据源并指定连接字段名！"));
    const DataSourceProps& src = g_objects[s].shape.data_source;
    const int32_t k = find_source_connection(b.source);
    if (k == 0)
        return failed(nullptr, fetch_failure_message(src.kind));  // the cache predates this object
    return fetch_from_entry(g_source_connections[size_t(k - 1)], src, record, b.position);
}

FetchResult fetch_from_entry(SourceConnection& e, const DataSourceProps& src, int32_t record, int32_t position)
{
    e.record = record;
    if (src.kind < SRC_TEXT || src.kind > SRC_CUSTOM)
        return {FetchStatus::empty, {}};
    // Excel counts its positions from 1: position 0 names no field.
    if (src.kind == SRC_EXCEL && position == 0)
        return failed(&e, fetch_failure_message(src.kind));
    if (record < 1 || record > src.record_count)
        return {FetchStatus::empty, {}};
    const RecordRange range = parse_record_range(source_range_text(src));
    int64_t offset = 0;
    if (range.form == RANGE_SPAN && range.valid && range.first >= 1)
        offset = int64_t(std::floor(range.first)) - 1;
    const int64_t line = int64_t(record) + offset;
    if (line < 1)
        return {FetchStatus::empty, {}};
    if (!e.opened) {
        std::string cause;
        if (!open_entry(src, range, line, e, cause))
            return failed(&e, read_failure(src.kind, e, cause), cause);
        e.opened = true;
    }
    if (e.stream && !reach_line(e, line)) {
        const std::string cause = stream_cause(e);
        return failed(&e, read_failure(src.kind, e, cause), cause);
    }
    if (line < e.first_line || line >= e.first_line + int64_t(e.rows.size()))
        return {FetchStatus::empty, {}};
    const size_t row = size_t(line - e.first_line);
    const int64_t index = column_of_position(src.kind, position);
    // A table's fields are the same on every row: a position past them names a
    // column the source no longer has. A text line may simply be short.
    if (src.kind != SRC_TEXT && (index < 0 || index >= e.field_count)) {
        const std::string cause = src.kind == SRC_EXCEL ? field_past_list(src, index, e.field_count) : std::string();
        return failed(&e, cause.empty() ? fetch_failure_message(src.kind) : with_cause(src.kind, cause), cause);
    }
    if (index < 0 || index >= int64_t(e.rows.width(row)))
        return {FetchStatus::empty, {}};
    const std::string_view value = e.rows.field(row, size_t(index));
    if (value.empty())
        return {FetchStatus::empty, {}};
    return {FetchStatus::ok, std::string(value)};
}

FetchResult current_record_value(const std::string& source_name, int32_t position)
{
    const int32_t s = find_source_object(source_name);
    if (s < 1)
        return {FetchStatus::failed, {}};
    const DataSourceProps& src = g_objects[s].shape.data_source;
    const std::vector<std::string>& values = src.first_record;
    // A record read from a file holds one empty entry until its values come.
    if (values.empty() || (values.size() == 1 && values[0].empty()))
        return {FetchStatus::failed, {}};
    const int64_t index = column_of_position(src.kind, position);
    if (index < 0 || index >= int64_t(values.size()) || values[size_t(index)].empty())
        return {FetchStatus::empty, {}};
    return {FetchStatus::ok, values[size_t(index)]};
}

void close_source_connections()
{
    // Each entry closes the source it streams from with it.
    g_source_connections.clear();
}

} // namespace kv::data
