#include "data/fetch.h"

#include "data/counting.h"
#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/sql_text.h"
#include "platform/edb/table_file.h"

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

std::string translated(const std::string& text)
{
    return document_hooks().translate_ui_text(text);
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

// Every row of the cursor as texts, the first `width` fields of each (all of them
// when width is 0 or more than the result has), in the text form `as_text` gives.
// False when the rows failed or would not fit in memory.
template <class AsText>
bool read_rows(kv::ado::RowCursor& rows, int width, RowTexts& out, AsText as_text)
{
    const std::size_t columns = rows.columns().size();
    const std::size_t n = width > 0 && std::size_t(width) <= columns ? std::size_t(width) : columns;
    std::vector<kv::ado::Value> row;
    while (rows.next(row)) {
        out.add_row();
        for (std::size_t f = 0; f < n && f < row.size(); ++f)
            if (!out.add_field(as_text(row[f], rows.columns()[f].type)))
                return false;
    }
    return rows.error().empty();
}

// The query of a kind that goes through DbConnection. The table name comes from
// the label file, so it is quoted as the record set quotes a table it opens.
std::string default_query(const DataSourceProps& src, kv::ado::Dialect dialect)
{
    return "select * from " + kv::ado::quote_table_name(source_table_name(src), dialect);
}

// The rows of a text file kept at most: a run of any length holds this many
// (or a megabyte of their text), and steps back within them without reading again.
constexpr std::size_t kTextWindowRows = 4096;
constexpr std::size_t kTextWindowBytes = std::size_t(1) << 20;

} // namespace

struct TextRowStream {
    TextFileTable table;
    std::unique_ptr<kv::ado::RowCursor> rows;
    std::vector<kv::ado::Value> row;
    bool ended = false;   // the cursor gave its last row
    bool broken = false;  // a read failed: the source is unreadable for the rest of the run
    ~TextRowStream()
    {
        rows.reset();  // before the connection it reads
        table.close();
    }
};

namespace {

// From the first row: the open rows again when they can start over, else a new
// reading of the file.
bool open_text_rows(SourceConnection& e)
{
    TextRowStream& t = *e.text;
    if (!t.rows || !t.rows->rewind())
        t.rows = t.table.open_rows();
    e.rows.clear();
    e.first_line = 1;
    t.ended = false;
    if (!t.rows)
        return false;
    e.field_count = int32_t(t.rows->columns().size());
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

// Brings line `line` (from 1) of the text file into the window, when the file has
// it. False when the file cannot be read.
bool reach_text_line(SourceConnection& e, int64_t line)
{
    TextRowStream& t = *e.text;
    if (t.broken)
        return false;
    if (line < e.first_line && !open_text_rows(e)) {
        t.broken = true;
        return false;
    }
    while (!t.ended && line >= e.first_line + int64_t(e.rows.size())) {
        if (e.rows.size() >= kTextWindowRows || e.rows.text_bytes() >= kTextWindowBytes)
            drop_older_rows(e);
        if (!t.rows->next(t.row)) {
            t.ended = true;
            t.broken = !t.rows->error().empty();
            break;
        }
        e.rows.add_row();
        for (const kv::ado::Value& v : t.row)
            if (!e.rows.add_field(kv::ado::value_as_variant_text(v)))
                t.broken = true;
        if (t.broken)
            break;
    }
    return !t.broken;
}

// Opens the source and reads every row of it (from its first line; the
// record range picks from these); a text file is only opened, its rows come
// as they are asked for. False when the source cannot be read.
// `cause` gets the reader's reason, naming the file, when the source does not open.
bool open_entry(const DataSourceProps& src, const RecordRange& range, SourceConnection& e, std::string& cause)
{
    e.rows.clear();
    e.first_line = 1;
    e.text.reset();
    cause.clear();
    if (src.kind == SRC_TEXT) {
        e.text = std::make_shared<TextRowStream>();
        if (!e.text->table.open_with_format(local_source_path(src.text.path), text_format_of(src.text, false), 1) ||
            !open_text_rows(e)) {
            cause = e.text->table.last_error();
            e.text.reset();
            return false;
        }
        return true;
    }
    if (src.kind == SRC_EDB) {
        kv::edb::Table t;
        if (kv::edb::read_table(local_source_path(src.edb.path), t) != kv::edb::Error::none) {
            cause = translated("文件已损坏或无法读取：") + local_source_path(src.edb.path);
            return false;
        }
        e.field_count = int32_t(t.fields.size());
        for (const std::vector<std::string>& row : t.records) {
            e.rows.add_row();
            for (const std::string& field : row)
                if (!e.rows.add_field(field))
                    return false;
        }
        return true;
    }
    kv::ado::DbConnection c;
    if (!open_source_connection(src, c)) {
        cause = c.last_error();
        return false;
    }
    const std::string query = range.form == RANGE_SQL ? range.statement : default_query(src, c.dialect());
    std::unique_ptr<kv::ado::RowCursor> rows = c.open_cursor(query);
    if (!rows) {
        // A query that fails on an open source reads as a source without rows,
        // except for dBase, whose table is the file itself.
        if (src.kind == SRC_DBF)
            cause = c.last_error();
        c.close();
        return src.kind != SRC_DBF;
    }
    // Excel and Access read as many fields as the source window listed; the
    // others as many as the result has.
    int width = 0;
    if (src.kind == SRC_EXCEL)
        width = int(split_at(src.excel.field_list, "korvell2008").size());
    else if (src.kind == SRC_ACCESS)
        width = int(src.access.fields.size());
    const int columns = int(rows->columns().size());
    // The rows are read in one go: the source is held no longer than that.
    const bool read = read_rows(*rows, width, e.rows, [](const kv::ado::Value& v, int32_t type) {
        return kv::ado::value_as_field_text(v, type);
    });
    e.field_count = width > 0 && width <= columns ? width : columns;
    rows.reset();
    c.close();
    return read;
}

FetchResult failed(const DataSourceProps* src, SourceConnection* e, const std::string& message)
{
    if (!e || !e->failure_reported) {
        if (e)
            e->failure_reported = true;
        document_hooks().show_error(message);
    }
    (void)src;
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
    case SRC_TEXT: return translated("连接TXT文件失败！");
    case SRC_EXCEL: return translated("连接EXCEL数据表失败！");
    case SRC_ACCESS: return translated("连接Access数据库失败！");
    case SRC_MYSQL: return translated("连接MYSQL服务器失败！");
    case SRC_SQLSERVER: return translated("连接SQLServer服务器失败！");
    case SRC_EDB: return translated("连接EDB数据库(*.edb)失败！");
    case SRC_DBF: return translated("连接DBF数据库(*.dbf)失败！请联系我们获取技术支持！");
    case SRC_ORACLE: return translated("连接Oracle服务器失败！");
    case SRC_SQLITE: return translated("连接Sqlite数据库失败！");
    case SRC_DB2: return translated("连接DB2服务器失败！");
    default: return translated("连接数据库失败！");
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

int32_t count_objects_using_source(const std::string& name)
{
    int32_t n = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        const ShapeRecord& s = g_objects[i].shape;
        const FieldBinding* b = nullptr;
        switch (s.kind) {
        case OBJ_TEXT: b = s.text.content_mode == CONTENT_FIELD ? &s.text.binding : nullptr; break;
        case OBJ_PARAGRAPH: b = s.paragraph.content_mode == CONTENT_FIELD ? &s.paragraph.binding : nullptr; break;
        case OBJ_BARCODE: b = s.barcode.content_mode == CONTENT_FIELD ? &s.barcode.binding : nullptr; break;
        case OBJ_2D_BARCODE:
            b = s.barcode_2d.content_mode == CONTENT_FIELD ? &s.barcode_2d.binding : nullptr;
            break;
        case OBJ_PICTURE:
            if (s.picture.source == PIC_FIELD && s.picture.source_name == name)
                ++n;
            break;
        default: break;
        }
        if (b && b->source_name == name)
            ++n;
    }
    if (g_print_settings.quantity.from_field == 1)
        ++n;
    return n;
}

FetchResult fetch_field_value(int32_t object_index, int32_t record, bool use_quantity_binding)
{
    const Binding b = binding_of(object_index, use_quantity_binding);
    const int32_t s = find_source_object(b.source);
    if (s < 1)
        return failed(nullptr, nullptr,
                      translated("没有正确连接数据库！") + "\r\n" + translated("请选择数据源并指定连接字段名！"));
    const DataSourceProps& src = g_objects[s].shape.data_source;
    const int32_t k = find_source_connection(b.source);
    if (k == 0)
        return failed(&src, nullptr, fetch_failure_message(src.kind));  // the cache predates this object
    SourceConnection& e = g_source_connections[size_t(k - 1)];
    e.record = record;
    if (src.kind < SRC_TEXT || src.kind > SRC_CUSTOM)
        return {FetchStatus::empty, {}};
    // Excel counts its positions from 1: position 0 names no field.
    if (src.kind == SRC_EXCEL && b.position == 0)
        return failed(&src, &e, fetch_failure_message(src.kind));
    if (record < 1 || record > src.record_count)
        return {FetchStatus::empty, {}};
    const RecordRange range = parse_record_range(source_range_text(src));
    if (!e.opened) {
        std::string cause;
        if (!open_entry(src, range, e, cause))
            return failed(&src, &e, fetch_failure_message(src.kind) + (cause.empty() ? "" : "\r\n" + cause));
        e.opened = true;
    }
    int64_t offset = 0;
    if (range.form == RANGE_SPAN && range.valid && range.first >= 1)
        offset = int64_t(std::floor(range.first)) - 1;
    const int64_t line = int64_t(record) + offset;
    if (line < 1)
        return {FetchStatus::empty, {}};
    if (e.text && !reach_text_line(e, line)) {
        const std::string cause = e.text->rows ? e.text->rows->error() : e.text->table.last_error();
        return failed(&src, &e, fetch_failure_message(src.kind) + (cause.empty() ? "" : "\r\n" + cause));
    }
    if (line < e.first_line || line >= e.first_line + int64_t(e.rows.size()))
        return {FetchStatus::empty, {}};
    const size_t row = size_t(line - e.first_line);
    const int64_t index = column_of_position(src.kind, b.position);
    // A table's fields are the same on every row: a position past them names a
    // column the source no longer has. A text line may simply be short.
    if (src.kind != SRC_TEXT && (index < 0 || index >= e.field_count))
        return failed(&src, &e, fetch_failure_message(src.kind));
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
    // Entries read their source whole when they open and keep no handle, except
    // text files, which close with their entry.
    g_source_connections.clear();
}

} // namespace kv::data
