#include "data/quantity.h"

#include "data/counting.h"
#include "data/fetch.h"
#include "data/links.h"
#include "data/sources.h"
#include "data/text_file_table.h"
#include "document/globals.h"
#include "document/hooks.h"
#include "platform/ado/db_recordset.h"
#include "platform/ado/result.h"
#include "platform/ado/statement_limits.h"
#include "platform/edb/table_file.h"
#include "platform/text/ui_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::data {

namespace {

int64_t truncated(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
        return 0;
    return static_cast<int64_t>(std::trunc(v));
}

// START and END as written, M = START - 1 and K = END - START + 1.
struct Span {
    std::string end;
    std::string m;
    std::string k;
    std::string start;
};

Span span_of(const std::string& range)
{
    Span s;
    const size_t dash = range.find('-');
    s.start = range.substr(0, dash);
    s.end = dash == std::string::npos ? std::string() : range.substr(dash + 1);
    double a = 0, b = 0;
    kv::ado::parse_number(s.start, a);
    kv::ado::parse_number(s.end, b);
    s.m = std::to_string(truncated(a) - 1);
    s.k = std::to_string(truncated(b) - truncated(a) + 1);
    return s;
}

std::string top_n(const std::string& f, const std::string& t, const std::string& n)
{
    return "select top " + n + " [" + f + "] from [" + t + "]";
}

} // namespace

std::vector<std::string> quantity_sum_queries(const DataSourceProps& src, const std::string& f)
{
    const std::string& range = source_range_text(src);
    const RecordRange r = parse_record_range(range);
    const std::string t = source_table_name(src);
    const std::string q = r.statement;
    const Span s = span_of(range);
    const bool all = r.form == RANGE_ALL, sql = r.form == RANGE_SQL;
    switch (src.kind) {
    case SRC_EXCEL:
    case SRC_DBF:
        if (all)
            return {"select SUM([" + f + "]) from [" + t + "]"};
        if (sql)
            return {"select SUM([" + f + "]) from (" + q + ")"};
        return {"select SUM([" + f + "]) from (" + top_n(f, t, s.end) + ")",
                "select SUM([" + f + "]) from (" + top_n(f, t, s.m) + ")"};
    case SRC_ACCESS:
        if (all)
            return {"select SUM([" + f + "]) from [" + t + "]"};
        if (sql)
            return {"select SUM([" + f + "]) from (" + q + ") TARVE"};
        return {"select SUM([" + f + "]) from (" + top_n(f, t, s.end) + ") TARVE",
                "select SUM([" + f + "]) from (" + top_n(f, t, s.m) + ") TARVE"};
    case SRC_SQLSERVER:
        if (all)
            return {"select SUM([" + f + "]) from [" + t + "]"};
        if (sql)
            return {"select SUM([" + f + "])  AS tarve from (" + q + ") DERIVEDTBL"};
        return {"select SUM([" + f + "]) AS tarve from (" + top_n(f, t, s.end) + ") DERIVEDTBL",
                "select SUM([" + f + "]) AS tarve from (" + top_n(f, t, s.m) + ") DERIVEDTBL"};
    case SRC_CUSTOM:
        if (all)
            return {"select SUM([" + f + "]) from [" + t + "]"};
        if (sql)
            return {"select SUM(" + f + ") from (" + q + ") TARVE"};
        return {"select SUM([" + f + "]) from (" + top_n(f, t, s.end) + ") TARVE",
                "select SUM([" + f + "]) from (" + top_n(f, t, s.m) + ") TARVE"};
    case SRC_DB2:
        if (all)
            return {"select SUM(" + f + ") from " + t};
        if (sql)
            return {"select SUM(" + f + ") from (" + q + ") TARVE"};
        return {"select SUM(" + f + ") from (select " + f + " from " + t + " fetch first " + s.end + "rows only) TARVE",
                "select SUM(" + f + ") from (select " + f + " from " + t + " fetch first " + s.m + "rows only) TARVE"};
    case SRC_ORACLE:
        if (all)
            return {"select SUM(" + f + ") from " + t};
        if (sql)
            return {"select SUM(" + f + ") from (" + q + ") TARVE"};
        return {"select SUM(" + f + ") from (select " + f + " from " + t + " where ROWNUM<= " + s.end + ") TARVE",
                "select SUM(" + f + ") from (select " + f + " from " + t + " where ROWNUM< " + s.start + ") TARVE"};
    case SRC_MYSQL:
        if (all)
            return {"select SUM(" + f + ") from " + t};
        if (sql)
            return {"select SUM(" + f + ") from (" + q + ") " + t};
        return {"select SUM(" + f + ") from (select " + f + " from " + t + " limit " + s.m + "," + s.k + ") " + t};
    case SRC_SQLITE:
        if (all)
            return {"select SUM(" + f + ") from " + t};
        if (sql)
            return {"select SUM(" + f + ") from (" + q + ")"};
        return {"select SUM(" + f + ") from (select " + f + " from " + t + " limit " + s.m + "," + s.k + ")"};
    default:
        return {};
    }
}

int32_t sum_source_quantity(const DataSourceProps& src, const std::string& field, std::string* cause)
{
    std::string unused;
    std::string& why = cause ? *cause : unused;
    why = missing_source_file(src);
    if (!why.empty())
        return 0;
    const RecordRange r = parse_record_range(source_range_text(src));
    if (src.kind == SRC_TEXT) {
        // The file is read without a header line: the field 字段3 is the column F3,
        // whichever UI language named it.
        // The column is the number in the name; a name without one is found in the list.
        int32_t place = text_field_column(field);
        if (place == 0)
            place = find_source_field(src, field);
        if (place == 0)
            return 0;
        const std::string column = "F" + std::to_string(place);
        TextFileTable t;
        std::string separator = src.text.separator;
        // Fixed widths are listed where a separator would stand: the lines are cut by
        // them, as the fetch and the window cut them, not at the list's text.
        if (src.text.separator_kind == SEP_FIXED_WIDTH)
            t.open_with_format(local_source_path(src.text.path), text_format_of(src.text, false), 1);
        else
            t.open_with_jet(local_source_path(src.text.path), 1, &separator, 0);
        std::string statement;
        if (r.form == RANGE_SQL)
            statement = r.statement;
        else if (r.form == RANGE_SPAN)
            statement = top_n(column, t.file_name(), span_of(src.text.range).end);
        int64_t sum = t.sum_field(column, statement);
        if (r.form == RANGE_SPAN)
            sum -= t.sum_field(column, top_n(column, t.file_name(), span_of(src.text.range).m));
        t.close();
        return low_32(sum);
    }
    if (src.kind == SRC_EDB) {
        if (r.form == RANGE_SQL)
            return 0;
        kv::edb::Table t;
        why = read_edb_source(local_source_path(src.edb.path), t);
        if (!why.empty())
            return 0;
        const int f = t.field_index(field);
        if (f < 0)
            return 0;
        double sum = 0;
        for (size_t n = 1; n <= t.records.size(); ++n) {
            if (r.form == RANGE_SPAN && !(double(n) - r.first >= -1e-7 && double(n) - r.last <= 1e-7))
                continue;
            double v = 0;
            if (kv::ado::parse_number(t.records[n - 1][size_t(f)], v))
                sum += v;
        }
        return low_32(truncated(sum));
    }
    const auto queries = quantity_sum_queries(src, field);
    if (queries.empty())
        return 0;
    kv::ado::DbConnection c;
    if (!open_source_connection(src, c)) {
        why = text::ui_text("数据源无法打开：") + c.last_error();
        return 0;
    }
    double sums[2] = {0, 0};
    for (size_t i = 0; i < queries.size() && i < 2; ++i) {
        kv::ado::DbRecordSet rs;
        rs.set_connection(c);
        if (rs.open(queries[i]) && !rs.at_end()) {
            sums[i] = rs.field_double(0);
        } else if (kv::ado::last_statement_end() != kv::ado::StatementEnd::ran) {
            // A sum that ran out of time or was stopped says so; another failure is the field's.
            std::string detail = rs.last_error();
            if (detail.empty())
                detail = c.last_error();
            why = (r.form == RANGE_SQL ? text::ui_text("查询语句被拒绝：") : text::ui_text("数据表无法读取：")) +
                  naming_source_file(detail, source_file(src));
            rs.close();
            c.close();
            return 0;
        }
        rs.close();
    }
    c.close();
    return low_32(truncated(sums[0] - sums[1]));
}

namespace {

std::string& last_quantity_failure()
{
    static std::string failure;
    return failure;
}

// A value's leading whole number when positive, else 0. A number too large for 64
// bits is the largest: it asks for more labels than a run counts, never for none.
int64_t whole_copies(std::string_view text)
{
    const std::string value(text);
    char* end = nullptr;
    const long long v = std::strtoll(value.c_str(), &end, 10);
    return end == value.c_str() || v <= 0 ? 0 : v;
}

} // namespace

int32_t copies_in_value(std::string_view text)
{
    const int64_t v = whole_copies(text);
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

int64_t sum_record_copies(const DataSourceProps& src, int32_t position, std::string& cause)
{
    cause = missing_source_file(src);
    if (!cause.empty())
        return 0;
    // An entry of its own: the run's cache is neither used nor touched, and a source
    // that fails is said by the caller, once.
    SourceConnection e;
    e.failure_reported = true;
    int64_t total = 0;
    for (int32_t record = 1; record <= src.record_count; ++record) {
        const FetchResult v = fetch_from_entry(e, src, record, position);
        if (v.status == FetchStatus::failed) {
            cause = e.failure;
            return 0;
        }
        // Counted whole: a record's value past 32 bits puts the total past them too.
        if (v.status == FetchStatus::ok)
            total += std::min<int64_t>(whole_copies(v.text), int64_t(INT32_MAX) + 1);
        // Past what a run counts: no use reading on.
        if (total > INT32_MAX)
            break;
    }
    return total;
}

int32_t total_print_quantity()
{
    last_quantity_failure().clear();
    PrintQuantity& q = g_print_settings.quantity;
    const int32_t s = find_source_object(q.source_name);
    if (s < 1) {
        q.from_field = 0;
        q.copies = 1;
        return -1;
    }
    // The total is what the run prints: each record's copies read from its field as
    // the run reads them, so a value that prints no label (0, -1, none, a word) adds
    // nothing and 2.5 adds 2.
    std::string cause;
    const int64_t total = sum_record_copies(g_objects[s].shape.data_source, q.field_position, cause);
    if (total < 1 && !cause.empty()) {
        last_quantity_failure() = text::ui_text("数据源“") + g_objects[s].name + text::ui_text("”：") + cause;
    }
    return total < 1 || total > INT32_MAX ? -2 : static_cast<int32_t>(total);
}

std::string quantity_source_failure() { return last_quantity_failure(); }

} // namespace kv::data
