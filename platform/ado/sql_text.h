#pragma once
// SQL as the data access layer writes it (square-bracket identifiers, "select top
// n") checked and rewritten for the engine that runs it.

#include <string>
#include <string_view>
#include <vector>

namespace kv::ado {

enum class Dialect {
    jet,         // Access, Excel and text sources: [x], TOP n
    sql_server,  // [x], TOP n
    sqlite,      // "x", LIMIT n
    mysql,       // `x`, LIMIT n
    db2,         // "x", FETCH FIRST n ROWS ONLY
    oracle,      // "x", FETCH FIRST n ROWS ONLY
    generic,     // the driver's own quote character; TOP left alone
};

// The dialect an ODBC driver reports through its DBMS name.
Dialect dialect_of_dbms_name(std::string_view dbms_name);

struct SqlToken {
    enum Kind { word, number, string, identifier, symbol, space, comment };
    Kind kind = symbol;
    std::string raw;    // as written
    std::string value;  // identifier without its quotes, string without its quotes
    char quote = 0;     // '[', '"', '`' or '\'' for quoted tokens
};

// Splits a statement into tokens. backslash_escapes: a "\" inside a quoted
// string escapes the next character (MySQL). An unterminated quote makes the
// last token take the rest and sets `unterminated`.
std::vector<SqlToken> tokenize_sql(std::string_view sql, bool backslash_escapes, bool* unterminated = nullptr);

// A statement that outside text (a label file's "sql|" range) hands over must be
// one SELECT (a WITH in front is allowed) that writes nothing: no second statement, no comment that could
// hide one, no INTO and no statement keyword of another kind anywhere outside
// quotes. False with a message otherwise.
bool is_single_select(std::string_view sql, std::string& message);

// Whether " limit n offset m" may follow the statement to read its rows a page at a
// time in its own order: no limit, offset, fetch, top, locking or INTO clause of its
// own at its outer level, no comment, nothing after it.
bool takes_a_page_clause(std::string_view sql);

// Rewrites the statement for the dialect: "[x]" identifiers in the dialect's
// quotes (identifier_quote for the generic dialect; none leaves brackets),
// "top n" into LIMIT or FETCH FIRST, FETCH FIRST into LIMIT, and a count glued
// to "rows" ("first 10rows") separated.
std::string rewrite_sql(std::string_view sql, Dialect dialect, char identifier_quote = '"');

// [name] with "]" doubled: an identifier in the layer's own dialect, safe for any
// text. A name that comes from outside (a table or field name in a label file)
// always goes through this before it reaches SQL.
std::string quote_identifier(std::string_view name);

// A table name in the layer's own dialect: on DB2 and Oracle, whose tables
// are listed as schema + "." + name, each part is quoted on its own; elsewhere
// the whole name is one identifier ("stock.dbf", "data.csv").
std::string quote_table_name(std::string_view name, Dialect dialect);

// An identifier as the dialect writes it: quote_identifier rewritten.
std::string quote_identifier_for(std::string_view name, Dialect dialect, char identifier_quote = '"');

} // namespace kv::ado
