/*
 * Breaks SQL text into tokens and bases both the checks and the rewriting on that list, so quoted
 * text is never mistaken for a keyword. The two checks only give a verdict and leave the text as
 * it is; the rewrite changes the text but judges nothing, so a caller that needs both must call
 * both. Names are first quoted in square brackets, and rewrite_sql later turns those brackets into
 * the quotes of the target dialect. Nothing is kept between calls.
 */
#include "platform/ado/sql_text.h"

#include "platform/ado/connection_string.h"

#include <array>

namespace kv::ado {

namespace {

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative and fail the
// last test. Those bytes count as word characters, so a UTF-8 name stays one token.
bool is_word_char(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '#' || c == '@' || c >= 0x80;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sql_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Matches bare words only: [select] or 'select' has another kind and never counts as the keyword.
bool word_is(const SqlToken& t, std::string_view w)
{
    return t.kind == SqlToken::word && equals_ignore_case(t.raw, w);
}

// Index of the next token that is neither space nor comment, or tokens.size().
size_t next_significant(const std::vector<SqlToken>& tokens, size_t from)
{
    while (from < tokens.size() && (tokens[from].kind == SqlToken::space || tokens[from].kind == SqlToken::comment))
        ++from;
    return from;
}

// Statement keywords that have no place inside a SELECT that only reads.
constexpr std::array<std::string_view, 52> kRefusedWords = {
    "into",      "insert",   "update",      "delete",     "drop",       "alter",     "create",   "exec",
    "execute",   "merge",    "truncate",    "grant",      "revoke",     "deny",      "attach",   "detach",
    "pragma",    "vacuum",   "reindex",     "call",       "declare",    "set",       "use",      "begin",
    "commit",    "rollback", "savepoint",   "release",    "lock",       "unlock",    "handler",  "load",
    "shutdown",  "kill",     "backup",      "restore",    "dbcc",       "bulk",      "waitfor",  "openrowset",
    "opendatasource", "openquery", "prepare", "deallocate", "rename",   "flush",     "purge",    "optimize",
    "analyze",   "install",  "uninstall",   "copy",
};

// Compares whole words, so "updated" passes while "UPDATE" is refused. Entries in the list must be
// lower case, because the word is lowered before the comparison.
bool refused_word(std::string_view word)
{
    const std::string lower = to_lower_ascii(word);
    // The prefixes cover SQL Server's system procedures by family. A dot is a token of its own, so
    // the last part of a dotted name is still tested from its start.
    if (lower.rfind("xp_", 0) == 0 || lower.rfind("sp_", 0) == 0)
        return true;
    for (auto w : kRefusedWords)
        if (lower == w)
            return true;
    return false;
}

// Judges one reading of the statement; message is set only when the result is false. The
// unterminated test comes first because an open quote swallows the rest of the text, and the scan
// would then see no keywords in it.
bool check_tokens(const std::vector<SqlToken>& tokens, bool unterminated, std::string& message)
{
    if (unterminated) {
        message = "the statement has a quote that is never closed";
        return false;
    }
    // Leading parentheses are skipped so that "(select a from t) union (select b from u)" is
    // accepted.
    size_t first = next_significant(tokens, 0);
    while (first < tokens.size() && tokens[first].kind == SqlToken::symbol && tokens[first].raw == "(")
        first = next_significant(tokens, first + 1);
    // A WITH in front names sub-selects; the scan below still refuses any word
    // that would make the statement write.
    if (first >= tokens.size() || !(word_is(tokens[first], "select") || word_is(tokens[first], "with"))) {
        message = "only a SELECT statement is accepted";
        return false;
    }
    // Starts again at token 0, since the search for the first word stepped over comments that must
    // still be refused.
    for (size_t i = 0; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        if (t.kind == SqlToken::comment) {
            message = "comments are not accepted in a statement";
            return false;
        }
        if (t.kind == SqlToken::symbol && t.raw == ";") {
            // After a semicolon only spaces and more semicolons may follow: "select 1 ; ;" passes,
            // "select 1; select 2" does not.
            for (size_t j = i + 1; j < tokens.size(); ++j)
                if (tokens[j].kind != SqlToken::space && !(tokens[j].kind == SqlToken::symbol && tokens[j].raw == ";")) {
                    message = "only a single statement is accepted";
                    return false;
                }
            break;
        }
        if (t.kind == SqlToken::word && refused_word(t.raw)) {
            message = "a SELECT that reads only is accepted; \"" + t.raw + "\" is not";
            return false;
        }
    }
    return true;
}

// Doubles the closing character inside the name so that it cannot end the identifier early: a]b
// becomes [a]]b]. The opening character needs no doubling, as "[" has no meaning inside brackets.
std::string quote_with(std::string_view name, char open, char close)
{
    std::string out(1, open);
    for (char c : name) {
        out.push_back(c);
        if (c == close)
            out.push_back(close);
    }
    out.push_back(close);
    return out;
}

std::string quoted_for(std::string_view name, Dialect dialect, char identifier_quote)
{
    switch (dialect) {
    case Dialect::jet:
    case Dialect::sql_server:
        return quote_with(name, '[', ']');
    case Dialect::mysql:
        return quote_with(name, '`', '`');
    case Dialect::sqlite:
    case Dialect::db2:
    case Dialect::oracle:
        return quote_with(name, '"', '"');
    case Dialect::generic:
        // A blank or zero quote character means the driver has none to offer, so the brackets
        // stay.
        if (identifier_quote == ' ' || identifier_quote == 0)
            return quote_with(name, '[', ']');
        return quote_with(name, identifier_quote, identifier_quote == '[' ? ']' : identifier_quote);
    }
    return quote_with(name, '[', ']');
}

// The generic dialect counts as having TOP, which makes rewrite_sql leave its counts where they
// stand. DB2 and Oracle are in neither group and get FETCH FIRST.
bool has_top(Dialect d) { return d == Dialect::jet || d == Dialect::sql_server || d == Dialect::generic; }
bool has_limit(Dialect d) { return d == Dialect::sqlite || d == Dialect::mysql; }

} // namespace

// Looks for a part of the name, ignoring case, so "Microsoft SQL Server" gives sql_server. A name
// that matches nothing becomes generic.
Dialect dialect_of_dbms_name(std::string_view dbms_name)
{
    if (contains_ignore_case(dbms_name, "sqlite"))
        return Dialect::sqlite;
    if (contains_ignore_case(dbms_name, "mysql") || contains_ignore_case(dbms_name, "mariadb"))
        return Dialect::mysql;
    if (contains_ignore_case(dbms_name, "sql server"))
        return Dialect::sql_server;
    if (contains_ignore_case(dbms_name, "db2"))
        return Dialect::db2;
    if (contains_ignore_case(dbms_name, "oracle"))
        return Dialect::oracle;
    if (contains_ignore_case(dbms_name, "access"))
        return Dialect::jet;
    return Dialect::generic;
}

// Every pass consumes at least one character and stores exactly what it consumed in raw. Joining
// the raw texts therefore gives back the input, which rewrite_sql relies on for the parts it does
// not change.
std::vector<SqlToken> tokenize_sql(std::string_view s, bool backslash_escapes, bool* unterminated)
{
    std::vector<SqlToken> out;
    if (unterminated)
        *unterminated = false;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        SqlToken t;
        const size_t start = i;
        const char c = s[i];
        if (is_sql_space(c)) {
            while (i < n && is_sql_space(s[i]))
                ++i;
            t.kind = SqlToken::space;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            // The newline stays outside the comment and becomes a space token, so it still
            // separates the words around it.
            while (i < n && s[i] != '\n')
                ++i;
            t.kind = SqlToken::comment;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            // A block comment without an end takes the rest of the text. It does not set
            // unterminated, which is about quotes only.
            size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            t.kind = SqlToken::comment;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            t.kind = c == '\'' ? SqlToken::string : SqlToken::identifier;
            t.quote = c;
            ++i;
            bool closed = false;
            while (i < n) {
                // Only ' and " quotes know the backslash escape; in brackets and backticks it is
                // an ordinary character. With the escape on, 'a\'b' is one string with the value
                // a'b; with it off, the string ends after the backslash.
                if (backslash_escapes && c != '[' && c != '`' && s[i] == '\\' && i + 1 < n) {
                    t.value.push_back(s[i + 1]);
                    i += 2;
                    continue;
                }
                if (s[i] == close) {
                    // A doubled closing quote stands for one such character: 'it''s' has the value
                    // it's.
                    if (i + 1 < n && s[i + 1] == close) {
                        t.value.push_back(close);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.value.push_back(s[i++]);
            }
            if (!closed && unterminated)
                *unterminated = true;
        } else if (is_digit(c)) {
            // Digits are tested before words, so "10rows" splits into the number 10 and the word
            // rows, while "t10" stays one word.
            while (i < n && is_digit(s[i]))
                ++i;
            // The point belongs to the number only when a digit follows: "1.5" is one token, "1."
            // is a number and a symbol.
            if (i + 1 < n && s[i] == '.' && is_digit(s[i + 1])) {
                ++i;
                while (i < n && is_digit(s[i]))
                    ++i;
            }
            t.kind = SqlToken::number;
        } else if (is_word_char(static_cast<unsigned char>(c))) {
            while (i < n && is_word_char(static_cast<unsigned char>(s[i])))
                ++i;
            t.kind = SqlToken::word;
        } else {
            // Symbols are single characters, so "<=" gives two tokens.
            ++i;
            t.kind = SqlToken::symbol;
        }
        t.raw = std::string(s.substr(start, i - start));
        if (t.kind == SqlToken::word || t.kind == SqlToken::number || t.kind == SqlToken::symbol)
            t.value = t.raw;
        out.push_back(std::move(t));
    }
    return out;
}

// Both readings must pass, which also refuses some harmless text: in "select * from t where p =
// 'C:\'" the string closes under the first reading, but under the second the backslash escapes the
// last quote and the string never ends.
bool is_single_select(std::string_view sql, std::string& message)
{
    // Checked under both readings of "\" in quotes, so that no engine can see a
    // quote end where the check saw none.
    for (bool backslash : {false, true}) {
        bool unterminated = false;
        auto tokens = tokenize_sql(sql, backslash, &unterminated);
        if (!check_tokens(tokens, unterminated, message))
            return false;
    }
    message.clear();
    return true;
}

// Answers no when in doubt, and like is_single_select it needs both readings of the backslash to
// agree. Words inside parentheses do not count: "select * from (select top 5 * from t) x" can
// still take a clause at its end.
bool takes_a_page_clause(std::string_view sql)
{
    for (bool backslash : {false, true}) {
        bool unterminated = false;
        const auto tokens = tokenize_sql(sql, backslash, &unterminated);
        if (unterminated)
            return false;
        int depth = 0;
        for (const SqlToken& t : tokens) {
            if (t.kind == SqlToken::comment)
                return false;
            if (t.kind == SqlToken::symbol && (t.raw == "(" || t.raw == ")")) {
                depth += t.raw == "(" ? 1 : -1;
                continue;
            }
            // Even a trailing semicolon rules the clause out, because text added behind it would
            // no longer belong to the statement.
            if (t.kind == SqlToken::symbol && t.raw == ";")
                return false;
            if (depth == 0 && t.kind == SqlToken::word)
                for (const char* w : {"limit", "offset", "fetch", "top", "for", "lock", "into", "procedure"})
                    if (word_is(t, w))
                        return false;
        }
        if (depth != 0)
            return false;
    }
    return true;
}

std::string quote_identifier(std::string_view name) { return quote_with(name, '[', ']'); }

// The result is still in brackets and has to pass through rewrite_sql: HR.EMP becomes [HR].[EMP]
// here and "HR"."EMP" there. Elsewhere a dot is part of the name and must not split it.
std::string quote_table_name(std::string_view name, Dialect dialect)
{
    if (dialect != Dialect::db2 && dialect != Dialect::oracle)
        return quote_identifier(name);
    std::string out;
    size_t start = 0;
    while (true) {
        const size_t dot = name.find('.', start);
        out += quote_identifier(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

// Gives the final form at once. rewrite_sql requotes only names that open with "[", so it leaves
// names in double quotes or backticks alone.
std::string quote_identifier_for(std::string_view name, Dialect dialect, char identifier_quote)
{
    return quoted_for(name, dialect, identifier_quote);
}

std::string rewrite_sql(std::string_view sql, Dialect dialect, char identifier_quote)
{
    const auto tokens = tokenize_sql(sql, dialect == Dialect::mysql);
    const size_t n = tokens.size();
    // Both lists run parallel to tokens, so edits never shift an index. Text to be added behind a
    // token goes into after, where it survives if the token's own text is cleared later.
    std::vector<std::string> out(n);
    std::vector<std::string> after(n);
    for (size_t i = 0; i < n; ++i) {
        const SqlToken& t = tokens[i];
        // Quotes the unescaped value anew, so the doubling fits the new quote: [a]]b] becomes
        // `a]b` for MySQL.
        out[i] = t.kind == SqlToken::identifier && t.quote == '[' ? quoted_for(t.value, dialect, identifier_quote) : t.raw;
    }

    // "select [distinct|all] top n": the count moves to the end of that select.
    if (!has_top(dialect)) {
        for (size_t i = 0; i < n; ++i) {
            if (!word_is(tokens[i], "select"))
                continue;
            size_t k = next_significant(tokens, i + 1);
            if (k < n && (word_is(tokens[k], "distinct") || word_is(tokens[k], "all")))
                k = next_significant(tokens, k + 1);
            if (k >= n || !word_is(tokens[k], "top"))
                continue;
            const size_t num = next_significant(tokens, k + 1);
            // Only a plain number can be moved; "top (5)" stays as written, and so does "top 10
            // percent", which LIMIT cannot express.
            if (num >= n || tokens[num].kind != SqlToken::number)
                continue;
            const size_t after_num = next_significant(tokens, num + 1);
            if (after_num < n && word_is(tokens[after_num], "percent"))
                continue;
            // Clears everything from "top" up to the next significant token, spaces included:
            // "select top 10 a from t" becomes "select a from t LIMIT 10" for SQLite.
            for (size_t j = k; j < after_num && j < n; ++j)
                out[j].clear();
            // End of this select: the ")" that closes its level, a ";" or the end.
            int depth = 0;
            size_t last = i;
            for (size_t j = i + 1; j < n; ++j) {
                const SqlToken& t = tokens[j];
                if (t.kind == SqlToken::symbol && t.raw == "(")
                    ++depth;
                else if (t.kind == SqlToken::symbol && t.raw == ")") {
                    // This parenthesis was opened before the select, so the count must land inside
                    // it: "(select top 3 * from t) x" becomes "(select * from t LIMIT 3) x".
                    if (depth == 0)
                        break;
                    --depth;
                } else if (t.kind == SqlToken::symbol && t.raw == ";" && depth == 0)
                    break;
                // Trailing spaces and comments are passed over; a count placed behind a "--"
                // comment would become part of that comment.
                if (t.kind != SqlToken::space && t.kind != SqlToken::comment && !out[j].empty())
                    last = j;
            }
            const std::string& count = tokens[num].raw;
            after[last] += has_limit(dialect) ? " LIMIT " + count : " FETCH FIRST " + count + " ROWS ONLY";
        }
    }

    for (size_t i = 0; i < n; ++i) {
        // "fetch first|next n row|rows only" where the engine knows only LIMIT.
        if (has_limit(dialect) && word_is(tokens[i], "fetch")) {
            size_t a = next_significant(tokens, i + 1);
            if (a < n && (word_is(tokens[a], "first") || word_is(tokens[a], "next"))) {
                size_t b = next_significant(tokens, a + 1);
                // The fallback to n keeps the indexes in range when the statement ends in the
                // middle of the clause.
                size_t c = b < n ? next_significant(tokens, b + 1) : n;
                size_t d = c < n ? next_significant(tokens, c + 1) : n;
                if (b < n && tokens[b].kind == SqlToken::number && c < n &&
                    (word_is(tokens[c], "rows") || word_is(tokens[c], "row")) && d < n && word_is(tokens[d], "only")) {
                    // "fetch first 10 rows only" becomes "LIMIT 10", put in the place of "fetch".
                    // The emptied number token is met again later in this loop, and the test for
                    // empty text below keeps it from gaining a space.
                    out[i] = "LIMIT " + tokens[b].raw;
                    for (size_t j = i + 1; j <= d; ++j)
                        out[j].clear();
                    continue;
                }
            }
        }
        // A count glued to "rows" gets its space.
        if (tokens[i].kind == SqlToken::number && i + 1 < n &&
            (word_is(tokens[i + 1], "rows") || word_is(tokens[i + 1], "row")) && !out[i].empty())
            out[i] += ' ';
    }

    std::string result;
    result.reserve(sql.size() + 32);
    for (size_t i = 0; i < n; ++i) {
        result += out[i];
        result += after[i];
    }
    return result;
}

} // namespace kv::ado
