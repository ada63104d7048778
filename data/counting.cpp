#include "data/counting.h"

#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "document/page_header_objects.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/refusal.h"
#include "platform/ado/result.h"
#include "platform/ado/sql_text.h"
#include "platform/edb/table_file.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kv::data {

namespace {

// The whole-table count query of a kind that goes through DbConnection. The
// table name comes from the label file, so it is quoted as a fetch quotes it.
std::string table_count_query(const DataSourceProps& src, kv::ado::Dialect dialect)
{
    return "select count(*) from " + kv::ado::quote_table_name(source_table_name(src), dialect);
}

// Engines that want a name for a derived table get "TARVE".
std::string statement_count_query(const DataSourceProps& src, const std::string& statement)
{
    switch (src.kind) {
    case SRC_EXCEL:
    case SRC_ACCESS:
    case SRC_DBF:
    case SRC_SQLITE:
        return "select count(*) from (" + statement + ")";
    default:
        return "select count(*) from (" + statement + ") TARVE";
    }
}

// The causes of the last label-wide count, one line per source that gave no records.
std::vector<std::string>& last_failures()
{
    static std::vector<std::string> failures;
    return failures;
}

bool shows_a_field(const ShapeRecord& s)
{
    switch (s.kind) {
    case OBJ_PARAGRAPH: return s.paragraph.content_mode == CONTENT_FIELD;
    case OBJ_PICTURE: return s.picture.source == PIC_FIELD;
    case OBJ_BARCODE: return s.barcode.content_mode == CONTENT_FIELD;
    case OBJ_2D_BARCODE: return s.barcode_2d.content_mode == CONTENT_FIELD;
    case OBJ_TEXT: return s.text.content_mode == CONTENT_FIELD;
    default: return false;
    }
}

} // namespace

std::string source_file(const DataSourceProps& src)
{
    switch (src.kind) {
    case SRC_TEXT: return local_source_path(src.text.path);
    case SRC_EDB: return local_source_path(src.edb.path);
    case SRC_EXCEL: return local_source_path(src.excel.path);
    case SRC_ACCESS: return local_source_path(src.access.path);
    case SRC_SQLITE: return local_source_path(src.sqlite.path);
    case SRC_DBF: return local_source_path(src.dbf.path);
    default: return {};
    }
}

std::string read_edb_source(const std::string& file, kv::edb::Table& table)
{
    static_assert(kv::edb::kMaxValueLength == kv::ado::kMaxValueBytes, "one value bound for every source");
    static_assert(kv::edb::kMaxRecordLength == kv::ado::kMaxRecordBytes, "one record bound for every source");
    std::string field;
    switch (kv::edb::read_table(file, table, &field)) {
    case kv::edb::Error::none: return {};
    case kv::edb::Error::value_too_long: return kv::ado::value_too_long("EDB", field, file);
    case kv::edb::Error::record_too_long: return kv::ado::record_too_long("EDB", std::stoll(field), file);
    default: return text::ui_text("文件已损坏或无法读取：") + kv::text::quoted_path(file);
    }
}

std::string naming_source_file(std::string refusal, const std::string& file)
{
    if (file.empty() || refusal.find(file) != std::string::npos)
        return refusal;
    return refusal.empty() ? file : refusal + text::ui_text("：") + file;
}

int32_t find_source_object(const std::string& name)
{
    if (name.empty())
        return -1;
    for (int32_t i = 1; i <= g_objects.size(); ++i)
        if (g_objects[i].shape.kind == OBJ_DATA_SOURCE && g_objects[i].shape.data_source.kind != SRC_NONE &&
            g_objects[i].name == name)
            return i;
    return -1;
}

std::string missing_source_file(const DataSourceProps& src)
{
    const std::string file = source_file(src);
    std::error_code ec;
    if (file.empty() || std::filesystem::is_regular_file(file, ec))
        return {};
    return text::ui_text("文件不存在：") + kv::text::quoted_path(file);
}

int32_t count_text_file_lines(const std::string& resolved_path, std::string* cause, int separator_kind,
                              const std::string& separator)
{
    // The connection alone: the count reads the file a line at a time, where an
    // open record set would hold all of it.
    TextFileTable t;
    const bool opened = t.open_with_format(resolved_path, text_record_format(separator_kind, separator), 1);
    const int64_t n = opened ? t.count_records() : 0;
    if (cause)
        *cause = n > 0 ? std::string() : t.last_error();
    t.close();
    return n > 0 ? low_32(n) : 0;
}

namespace {

// A span that holds none of the source's `total` records: its text, the count and
// the file or table it was to come from.
std::string empty_span_refusal(const DataSourceProps& src, int64_t total)
{
    std::vector<std::string> pieces{"记录范围“", source_range_text(src), "”中没有记录，数据源只有 ",
                                    std::to_string(total)};
    if (const std::string file = source_file(src); !file.empty())
        pieces.insert(pieces.end(), {" 条记录：", file});
    else
        pieces.insert(pieces.end(), {" 条记录：数据表“", source_table_name(src), "”"});
    return kv::ado::refusal(pieces);
}

// The whole table, or the "sql|" statement of `range`, counted by the kind's engine.
int32_t count_table_records(const DataSourceProps& src, const RecordRange& range, std::string& why)
{
    const std::string file = source_file(src);
    why = missing_source_file(src);
    if (!why.empty())
        return 0;
    if (src.kind == SRC_TEXT) {
        if (range.form != RANGE_ALL) {
            why = text::ui_text("此数据源不能执行查询语句");
            return 0;
        }
        // A file that cannot be read says why (too large, no text) rather than that it is empty.
        const int32_t n = count_text_file_lines(file, &why, src.text.separator_kind, src.text.separator);
        if (n == 0 && why.empty())
            why = text::ui_text("文件中没有记录：") + kv::text::quoted_path(file);
        return n;
    }
    if (src.kind == SRC_EDB) {
        if (range.form != RANGE_ALL) {
            why = text::ui_text("此数据源不能执行查询语句");
            return 0;
        }
        kv::edb::Table t;
        why = read_edb_source(file, t);
        if (!why.empty())
            return 0;
        if (t.records.empty())
            why = text::ui_text("文件中没有记录：") + kv::text::quoted_path(file);
        return low_32(int64_t(t.records.size()));
    }
    kv::ado::DbConnection c;
    if (!open_source_connection(src, c)) {
        why = text::ui_text("数据源无法打开：") + c.last_error();
        return 0;
    }
    kv::ado::DbRecordSet rs;
    rs.set_connection(c);
    const std::string query =
        range.form == RANGE_SQL ? statement_count_query(src, range.statement) : table_count_query(src, c.dialect());
    int32_t n = 0;
    if (rs.open(query) && !rs.at_end()) {
        n = low_32(rs.field_long(0));
        if (n <= 0)
            why = text::ui_text("数据源中没有记录");
    } else {
        std::string detail = rs.last_error();
        if (detail.empty())
            detail = c.last_error();
        why = (range.form == RANGE_SQL ? text::ui_text("查询语句被拒绝：") : text::ui_text("数据表无法读取：")) +
              naming_source_file(detail, file);
    }
    rs.close();
    c.close();
    return std::max(n, 0);
}

} // namespace

int32_t count_source_records(const DataSourceProps& src, std::string* cause)
{
    std::string unused;
    std::string& why = cause ? *cause : unused;
    why.clear();
    if (src.kind < SRC_TEXT || src.kind > SRC_CUSTOM)
        return 0;
    const RecordRange range = parse_record_range(source_range_text(src));
    if (range.form != RANGE_SPAN)
        return count_table_records(src, range, why);
    if (!range.valid) {
        why = kv::ado::refusal({"记录范围无效：", source_range_text(src)});
        return 0;
    }
    // A span is cut to the records the source holds now: a file or table may have
    // shrunk since the label was saved. Its first record is the one a fetch starts at.
    const int64_t total = count_table_records(src, RecordRange{}, why);
    if (total == 0 && !why.empty())
        return 0;
    const double first = std::floor(std::max(range.first, 1.0));
    const int64_t n = first > double(total) ? 0 : std::min(range.count, total - (int64_t(first) - 1));
    if (n <= 0) {
        why = empty_span_refusal(src, total);
        return 0;
    }
    return low_32(n);
}

std::string source_count_failures()
{
    std::string text;
    for (const std::string& line : last_failures())
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

bool count_bound_objects(int32_t& count, bool want_count, int32_t header_objects_start)
{
    const PageHeaderObjects header(g_print_settings, header_objects_start);
    int32_t total = 0;
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (header.label_ends_at(i))
            break;
        if (header.is_header_picture(g_objects[i]))
            continue;
        if (shows_a_field(g_objects[i].shape))
            ++total;
    }
    if (g_print_settings.quantity.from_field == 1)
        ++total;
    if (total == 0)
        return false;
    if (want_count)
        count = total;
    return true;
}

void count_all_source_records(int32_t header_objects_start)
{
    last_failures().clear();
    int32_t unused = 0;
    if (!count_bound_objects(unused, false, header_objects_start))
        return;
    // Each source keeps its own count; the label quantity is simply the count of the
    // source handled last. The run's record count is worked out from the sources'
    // counts by the print entry (the largest of them).
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        if (g_objects[i].shape.kind != OBJ_DATA_SOURCE)
            continue;
        DataSourceProps& src = g_objects[i].shape.data_source;
        std::string cause;
        src.record_count = count_source_records(src, &cause);
        if (src.record_count == 0 && !cause.empty())
            last_failures().push_back(text::ui_text("数据源“") + g_objects[i].name + text::ui_text("”：") + cause);
        g_print_settings.label_quantity = src.record_count;
    }
}

} // namespace kv::data
