/*
 * Holds the result of one query in memory and lets a caller step through, filter and search its
 * rows and read cells as text or numbers. Opening runs the statement through the bound connection
 * and moves the rows into the shared State; after that no call for moving or reading goes back to
 * the source. The cursor is an index into a view, a list of row numbers that a filter rebuilds
 * while the rows stay untouched. Finding and filtering parse their criteria with the same small
 * parser and compare cells with the same function. A connection must be set before opening, and an
 * open set must be closed before it is opened again.
 */
#include "platform/ado/db_recordset.h"

#include "platform/ado/connection_string.h"
#include "platform/ado/sql_text.h"
#include "platform/text/encoding.h"

#include <cmath>
#include <limits>

namespace kv::ado {

// ---------------------------------------------------------------- conversions

namespace {

bool is_ado_string_type(int32_t t) { return t == AD_BSTR || t == AD_WCHAR || t == AD_VARCHAR || t == AD_VARWCHAR; }

// The source's own digits, where kept, win over the parsed integer.
std::string integer_text(const Value& v) { return v.text.empty() ? std::to_string(v.integer) : v.text; }

std::string real_text(double d, int digits)
{
    // An empty answer from integral_text marks a value it does not print as whole; that one goes
    // to format_g with the caller's digit count.
    std::string whole = integral_text(d);
    return whole.empty() ? format_g(d, digits) : whole;
}

std::string single_text(double d, int digits)
{
    // Narrowing first drops the digits a double carries beyond single precision. 16777216 is 2^24,
    // up to which a float holds every whole number; NaN and infinity fail that test and reach
    // format_g.
    const float f = float(d);
    // Whole single values that the type holds exactly print every digit.
    if (std::fabs(f) <= 16777216.0f && f == std::trunc(f))
        return integral_text(double(f));
    return format_g(double(f), digits);
}

// Bytes that are not valid UTF-8 read as "", just like a null cell.
std::string bytes_text(const std::string& b) { return kv::text::is_valid_utf8(b) ? b : std::string(); }

} // namespace

// The form used for string columns and for comparing cells with criteria: reals with 15 digits,
// singles with 7, booleans as English words. value_as_field_text rounds shorter, so the two can
// differ for the same cell.
std::string value_as_variant_text(const Value& v)
{
    switch (v.kind) {
    case ValueKind::empty:
    case ValueKind::null:
        return {};
    case ValueKind::integer:
        return integer_text(v);
    case ValueKind::real:
        return real_text(v.real, 15);
    case ValueKind::single:
        return single_text(v.real, 7);
    case ValueKind::decimal:
    case ValueKind::text:
    case ValueKind::date:
        return v.text;
    case ValueKind::boolean:
        return v.integer ? "True" : "False";
    case ValueKind::bytes:
        return bytes_text(v.text);
    }
    return {};
}

// The order of the checks decides the form: a text cell is returned as it stands, then the column
// type may override the cell's kind, and only then does the kind choose. Reals get 13 digits here
// and singles 6.
std::string value_as_field_text(const Value& v, int32_t column_type)
{
    if (v.kind == ValueKind::text)
        return v.text;
    // In a string column a boolean therefore reads "True", not "真", and a real keeps 15 digits.
    if (is_ado_string_type(column_type))
        return value_as_variant_text(v);
    if (v.is_null_or_empty())
        return {};
    // The column type outranks the cell's kind: an integer 16777217 in a single column is rounded
    // to the nearest float and reads "16777216".
    if (column_type == AD_SINGLE && (v.kind == ValueKind::integer || v.kind == ValueKind::real ||
                                     v.kind == ValueKind::single))
        return single_text(v.kind == ValueKind::integer ? double(v.integer) : v.real, 6);
    switch (v.kind) {
    case ValueKind::integer:
        return integer_text(v);
    case ValueKind::real:
        return real_text(v.real, 13);
    case ValueKind::single:
        return single_text(v.real, 6);
    case ValueKind::decimal:
        return v.text;  // DECIMAL keeps every digit the source wrote
    case ValueKind::boolean:
        return v.integer ? "真" : "假";
    default:
        return value_as_variant_text(v);
    }
}

// Nulls, dates, bytes and text that does not parse all give 0, so the result alone cannot tell a
// stored zero from a missing number. True counts as 1, not -1.
double value_as_double(const Value& v)
{
    double d = 0;
    switch (v.kind) {
    case ValueKind::integer:
        return double(v.integer);
    case ValueKind::real:
    case ValueKind::single:
        return v.real;
    case ValueKind::boolean:
        return v.integer ? 1.0 : 0.0;
    case ValueKind::decimal:
    case ValueKind::text:
        return parse_number(v.text, d) ? d : 0.0;
    default:
        return 0.0;
    }
}

// Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
int64_t value_as_long(const Value& v)
{
    int64_t i = 0;
    double d = 0;
    switch (v.kind) {
    case ValueKind::integer:
    case ValueKind::boolean:
        return v.integer;
    case ValueKind::real:
    case ValueKind::single:
        d = std::trunc(v.real);
        break;
    case ValueKind::decimal:
    case ValueKind::text:
        // Trying the integer first keeps digits that a double would lose: "9007199254740993" would
        // come back from the double path ending in 2.
        if (parse_int64(v.text, i))
            return i;
        if (!parse_number(v.text, d))
            return 0;
        d = std::trunc(d);
        break;
    default:
        return 0;
    }
    // Casting a double outside the int64 range is undefined, so the limit sits a little below 2^63
    // (about 9.22e18). Values beyond it, infinities and NaN become 0.
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        return 0;
    return int64_t(d);
}

// ---------------------------------------------------------------- criteria

namespace {

struct Criterion {
    std::string field;
    std::string op;  // "=", "<>", "<", ">", "<=", ">=", "like"
    std::string value;
    // Set only for an unquoted value that parses as a number; it allows matches() to compare by
    // size instead of by text.
    bool numeric = false;
};

// Reads one "field operator value" term. For price >= -5 the field is price, the symbols join to
// ">=", and the rest joins to "-5", which is numeric. On failure c may be partly filled, so
// callers must drop it.
bool parse_criterion(std::string_view text, Criterion& c)
{
    auto tokens = tokenize_sql(text, false);
    std::vector<SqlToken> sig;
    for (auto& t : tokens)
        if (t.kind != SqlToken::space)
            sig.push_back(t);
    if (sig.size() < 3)
        return false;
    size_t i = 0;
    if (sig[i].kind != SqlToken::word && sig[i].kind != SqlToken::identifier)
        return false;
    c.field = sig[i].value;
    ++i;
    // Operators come as one or two symbol tokens.
    if (sig[i].kind == SqlToken::word && equals_ignore_case(sig[i].raw, "like")) {
        c.op = "like";
        ++i;
    } else if (sig[i].kind == SqlToken::symbol) {
        c.op = sig[i].raw;
        ++i;
        // Only "=" or ">" may extend the operator, so the minus in "a=-5" is left for the value.
        // Wrong pairs such as "=>" are refused by the check below.
        if (i < sig.size() && sig[i].kind == SqlToken::symbol && (sig[i].raw == "=" || sig[i].raw == ">"))
            c.op += sig[i++].raw;
    } else {
        return false;
    }
    if (c.op != "=" && c.op != "<>" && c.op != "<" && c.op != ">" && c.op != "<=" && c.op != ">=" && c.op != "like")
        return false;
    // Three tokens can be used up without a value, as in "a <>" when the operator comes as two
    // symbols.
    if (i >= sig.size())
        return false;
    // The value: a quoted text, #date#, or a number (with a sign).
    std::string value;
    // A quoted value leaves numeric false, so '10' is compared as text.
    if (sig[i].kind == SqlToken::string) {
        value = sig[i].value;
        ++i;
    } else if (sig[i].kind == SqlToken::word && sig[i].raw.size() >= 2 && sig[i].raw.front() == '#' &&
               sig[i].raw.back() == '#') {
        value = sig[i].raw.substr(1, sig[i].raw.size() - 2);
        ++i;
    } else {
        // A sign and its digits may be separate tokens, hence the joining. A bare word that is no
        // number stays a text value.
        for (; i < sig.size(); ++i)
            value += sig[i].raw;
        double d;
        c.numeric = parse_number(value, d);
    }
    // Catches anything left after a closing quote or a #date#.
    if (i != sig.size())
        return false;
    c.value = value;
    return true;
}

// Matches the whole text without recursion. star remembers the last wildcard and mark where its
// run ends; on a mismatch the run takes one more byte and the pattern resumes after the wildcard.
// With "abcbd" and "a*bd", the first b fits but c is not d, so the run grows to "bc" and "bd" then
// matches.
bool like(std::string_view text, std::string_view pattern)
{
    // '*' and '%' any run, '_' and '?' one byte; ASCII letters without case.
    size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
    auto low = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%')) {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && (pattern[p] == '_' || pattern[p] == '?' || low(pattern[p]) == low(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    // Wildcards left over can stand for nothing, so "ab" fits "ab*".
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '%'))
        ++p;
    return p == pattern.size();
}

bool matches(const Value& v, const Criterion& c)
{
    // Comes before the null check, so a null cell is matched as "" and the pattern "*" accepts it.
    if (c.op == "like")
        return like(value_as_variant_text(v), c.value);
    int cmp;
    double a = 0, b = 0;
    const bool cell_numeric = v.kind == ValueKind::integer || v.kind == ValueKind::real ||
                              v.kind == ValueKind::single || v.kind == ValueKind::decimal ||
                              v.kind == ValueKind::boolean;
    // A null satisfies no other operator, not even "<>".
    if (v.is_null_or_empty())
        return false;
    // Both sides must be numbers. A text cell "10" is greater than an unquoted 9, but less than a
    // quoted '9', because then the characters are compared.
    if (c.numeric && (cell_numeric || parse_number(v.text, a))) {
        a = value_as_double(v);
        parse_number(c.value, b);
        cmp = a < b ? -1 : a > b ? 1 : 0;
    } else {
        // Lower-casing both sides lets the criterion flag = true find a boolean cell, whose text
        // is "True".
        const std::string x = to_lower_ascii(value_as_variant_text(v)), y = to_lower_ascii(c.value);
        cmp = x < y ? -1 : x > y ? 1 : 0;
    }
    if (c.op == "=")
        return cmp == 0;
    if (c.op == "<>")
        return cmp != 0;
    if (c.op == "<")
        return cmp < 0;
    if (c.op == ">")
        return cmp > 0;
    if (c.op == "<=")
        return cmp <= 0;
    return cmp >= 0;
}

// Splits at AND outside quotes.
std::vector<std::string> split_and(std::string_view text)
{
    std::vector<std::string> parts;
    std::string cur;
    // Raw token texts are glued back together, quotes included, because parse_criterion tokenizes
    // each part again.
    for (const auto& t : tokenize_sql(text, false)) {
        if (t.kind == SqlToken::word && equals_ignore_case(t.raw, "and")) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += t.raw;
        }
    }
    // The last part is added even when empty, so a filter ending in "and" is refused by
    // parse_criterion.
    parts.push_back(cur);
    return parts;
}

} // namespace

// ---------------------------------------------------------------- record set

struct DbRecordSet::State {
    DbConnection connection;
    // Set by set_connection; open and list_tables refuse to work without it.
    bool bound = false;
    bool open = false;
    ResultTable table;
    std::vector<size_t> view;  // rows shown (all, or those the filter keeps)
    int64_t pos = 0;           // index into view; -1 before the first, view.size() after the last
    std::string error;
    // Kept with direction by find so that find_from can repeat the search; close clears neither.
    std::string criteria;
    int direction = 1;
};

DbRecordSet::DbRecordSet() : state_(std::make_shared<State>()) {}
DbRecordSet::~DbRecordSet() = default;

// Swaps in a fresh State, which also forgets the connection; any other holder of the old State
// keeps its rows.
void DbRecordSet::destroy() { state_ = std::make_shared<State>(); }

// Stores the reason and returns false, so callers can fail in one statement. It can be const
// because only the State behind the pointer changes.
bool DbRecordSet::fail(const std::string& message) const
{
    state_->error = message;
    return false;
}

std::string DbRecordSet::last_error() const { return state_->error; }

// Rows already open are held in the table and stay readable; the new connection serves the next
// open or list_tables.
bool DbRecordSet::set_connection(const DbConnection& connection)
{
    state_->connection = connection;
    state_->bound = true;
    return true;
}

DbConnection DbRecordSet::connection() const { return state_->connection; }

bool DbRecordSet::open(const std::string& source, int source_kind)
{
    State& s = *state_;
    if (s.open)
        return fail("the record set is already open");
    if (!s.bound)
        return fail("the record set has no connection");
    // Every kind but kSourceText takes source as a table name, quoted for the connection's
    // dialect.
    const std::string sql =
        source_kind != kSourceText ? "select * from " + quote_table_name(source, s.connection.dialect()) : source;
    // The result goes into a local table, so a failed statement leaves the set closed and
    // unchanged apart from its error.
    ResultTable table;
    if (!s.connection.run_query(sql, table))
        return fail(s.connection.last_error());
    s.table = std::move(table);
    s.view.resize(s.table.rows.size());
    // The unfiltered view maps each position to the row of the same number.
    for (size_t i = 0; i < s.view.size(); ++i)
        s.view[i] = i;
    // With no rows, position 0 equals the view's size, so at_end() is true at once.
    s.pos = 0;
    s.open = true;
    s.error.clear();
    return true;
}

bool DbRecordSet::close()
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    s.open = false;
    s.table = ResultTable{};
    s.view.clear();
    s.pos = 0;
    s.error.clear();
    return true;
}

// The single lookup behind every field access. Names ignore ASCII case and the first of duplicate
// columns wins; positions count from 0. A closed set gives -1 for any field.
int DbRecordSet::column_index(const FieldRef& field) const
{
    const State& s = *state_;
    if (!s.open)
        return -1;
    if (field.by_name) {
        for (size_t c = 0; c < s.table.columns.size(); ++c)
            if (equals_ignore_case(s.table.columns[c].name, field.name) || s.table.columns[c].name == field.name)
                return int(c);
        return -1;
    }
    return field.position >= 0 && size_t(field.position) < s.table.columns.size() ? field.position : -1;
}

// Goes from pos through view to the row: if a filter keeps rows 2 and 5, pos 1 reads row 5.
// Returns nullptr for an unknown field or when the cursor is off the rows. The pointer leads into
// the table, so it must not be used after close().
const Value* DbRecordSet::cell(const FieldRef& field, const Column** column) const
{
    const State& s = *state_;
    const int c = column_index(field);
    if (c < 0 || s.pos < 0 || size_t(s.pos) >= s.view.size())
        return nullptr;
    if (column)
        *column = &s.table.columns[size_t(c)];
    return &s.table.rows[s.view[size_t(s.pos)]][size_t(c)];
}

std::string DbRecordSet::field_text(const FieldRef& field) const
{
    const Column* col = nullptr;
    const Value* v = cell(field, &col);
    // col is set whenever v is not null, so reading its type is sound.
    return v ? value_as_field_text(*v, col->type) : std::string();
}

std::string DbRecordSet::field_variant_text(const FieldRef& field) const
{
    const Value* v = cell(field);
    return v ? value_as_variant_text(*v) : std::string();
}

double DbRecordSet::field_double(const FieldRef& field) const
{
    const Value* v = cell(field);
    return v ? value_as_double(*v) : 0.0;
}

float DbRecordSet::field_float(const FieldRef& field) const
{
    const Value* v = cell(field);
    if (!v)
        return 0.0f;
    // A whole number goes to single precision straight from its integer.
    if (v->kind == ValueKind::integer)
        return float(v->integer);
    return float(value_as_double(*v));
}

int64_t DbRecordSet::field_long(const FieldRef& field) const
{
    const Value* v = cell(field);
    return v ? value_as_long(*v) : 0;
}

bool DbRecordSet::move_first()
{
    if (!state_->open)
        return fail("the record set is not open");
    state_->pos = 0;
    return true;
}

// The step from the last row to the place after it succeeds; only the next one fails. With 3 rows,
// pos may go from 2 to 3 but no further.
bool DbRecordSet::move_next()
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    if (s.pos >= int64_t(s.view.size()))
        return fail("the record set stands after its last row");
    ++s.pos;
    return true;
}

// Stepping from the first row to the place before it succeeds, a further step fails, and an empty
// view fails straight away.
bool DbRecordSet::move_previous()
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    if (s.pos < 0 || s.view.empty())
        return fail("the record set stands before its first row");
    --s.pos;
    return true;
}

// start 1 counts from the first row, 2 from the last, anything else from the current one. The
// target is held between -1 and the row count, and the call still returns true: with 10 rows,
// move(-2, 2) lands on index 7 and move(5, 2) on 10, after the last.
bool DbRecordSet::move(int64_t rows, int start)
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    const int64_t n = int64_t(s.view.size());
    int64_t base = start == 1 ? 0 : start == 2 ? n - 1 : s.pos;
    int64_t target = base + rows;
    if (target < 0)
        target = -1;
    if (target > n)
        target = n;
    s.pos = target;
    return true;
}

std::string DbRecordSet::field_name(int position) const
{
    const int c = column_index(position);
    return c < 0 ? std::string() : state_->table.columns[size_t(c)].name;
}

int DbRecordSet::field_type(const FieldRef& field) const
{
    const int c = column_index(field);
    return c < 0 ? 0 : state_->table.columns[size_t(c)].type;
}

// Also true for every field while the set is closed.
bool DbRecordSet::lacks_field(const FieldRef& field) const { return column_index(field) < 0; }

// Scans the view from the cursor in the stored direction; skip 0 includes the current row and skip
// 1 leaves it out. Unreadable criteria or an unknown field leave the cursor where it was.
bool DbRecordSet::search(int skip)
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    Criterion c;
    if (!parse_criterion(s.criteria, c))
        return fail("the search criteria cannot be read: " + s.criteria);
    const int col = column_index(FieldRef(c.field));
    if (col < 0)
        return fail("no field named " + c.field);
    const int64_t n = int64_t(s.view.size());
    if (s.direction != 1 && s.direction != -1)
        return false;
    int64_t i = s.pos + (s.direction == 1 ? skip : -skip);
    // From before the first row a forward search starts at row 0; likewise, a backward one from
    // after the last starts at the last row.
    if (s.direction == 1 && i < 0)
        i = 0;
    if (s.direction == -1 && i >= n)
        i = n - 1;
    for (; i >= 0 && i < n; i += s.direction)
        if (matches(s.table.rows[s.view[size_t(i)]][size_t(col)], c)) {
            s.pos = i;
            return true;
        }
    // No match leaves the cursor off the rows on the side the search ran to and sets no error
    // text, so the position must be moved before reading again.
    s.pos = s.direction == 1 ? n : -1;
    return false;
}

// Includes the current row, so calling it again on a match stays there; find_from moves on to the
// next one.
bool DbRecordSet::find(const std::string& criteria, int direction)
{
    state_->criteria = criteria;
    state_->direction = direction;
    return search(0);
}

bool DbRecordSet::find_from() { return search(1); }

// Tests every row of the table, not the current view, so a new filter replaces the old one and a
// blank one shows all rows again. The view is built aside and swapped in last; a filter that
// cannot be read leaves rows and cursor alone.
bool DbRecordSet::set_filter(const std::string& filter)
{
    State& s = *state_;
    if (!s.open)
        return fail("the record set is not open");
    std::vector<size_t> view;
    const bool all = filter.find_first_not_of(" \t") == std::string::npos;
    std::vector<std::pair<int, Criterion>> terms;
    if (!all)
        for (const auto& part : split_and(filter)) {
            Criterion c;
            if (!parse_criterion(part, c))
                return fail("the filter cannot be read: " + filter);
            const int col = column_index(FieldRef(c.field));
            if (col < 0)
                return fail("no field named " + c.field);
            terms.emplace_back(col, c);
        }
    for (size_t r = 0; r < s.table.rows.size(); ++r) {
        bool keep = true;
        // All terms must hold; with no terms every row is kept.
        for (const auto& [col, c] : terms)
            keep = keep && matches(s.table.rows[r][size_t(col)], c);
        if (keep)
            view.push_back(r);
    }
    s.view = std::move(view);
    s.pos = 0;
    return true;
}

bool DbRecordSet::state() const { return state_->open; }
int DbRecordSet::status() const { return 0; }
// Counts the rows the filter keeps, not all rows read.
int64_t DbRecordSet::record_count() const { return state_->open ? int64_t(state_->view.size()) : 0; }
int DbRecordSet::field_count() const { return state_->open ? int(state_->table.columns.size()) : 0; }

// A closed or empty set counts as being at its end, so a loop that runs until at_end() stops at
// once.
bool DbRecordSet::at_end() const
{
    const State& s = *state_;
    return !s.open || s.view.empty() || s.pos >= int64_t(s.view.size());
}

// Follows ADO's AbsolutePosition: rows count from 1, and negative codes mark closed (-1), before
// the first row or empty (-2) and after the last (-3). An empty set gives -2 although at_end() is
// true.
int64_t DbRecordSet::position() const
{
    const State& s = *state_;
    if (!s.open)
        return -1;
    if (s.view.empty() || s.pos < 0)
        return -2;
    if (s.pos >= int64_t(s.view.size()))
        return -3;
    return s.pos + 1;
}

// Needs a connection but no open set. Unlike DbConnection::list_tables it appends without emptying
// the list and takes every schema row; the result is the list's whole length, including names
// already there.
int DbRecordSet::list_tables(std::vector<std::string>& names)
{
    State& s = *state_;
    std::vector<TableEntry> rows;
    if (!s.bound || !s.connection.schema_tables(rows))
        return int(names.size());
    for (const auto& r : rows)
        names.push_back(r.name);
    return int(names.size());
}

} // namespace kv::ado
