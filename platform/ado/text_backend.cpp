// Text and CSV files of one folder as tables: a file named in a statement is read
// by our own reader into an in-memory SQLite table, which then runs the statement.
// The two statements a print run makes, all rows of a file and their count, are
// answered from the file itself, a line at a time.
#include "platform/ado/backend.h"
#include "platform/ado/refusal.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/sqlite_backend.h"
#include "platform/ado/text_schema.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

namespace kv::ado {

namespace {

std::string quote_sqlite(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out.push_back(c);
        if (c == '"')
            out.push_back('"');
    }
    return out + "\"";
}

std::vector<std::string> split_extensions(const std::string& list)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(list);
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(to_lower_ascii(item));
    return out;
}

// The rows of a file straight from it, as the in-memory table would give them:
// every column text, a short line's missing fields NULL.
class TextFileCursor : public RowCursor {
public:
    bool open(const std::string& path, const TextFormat& format, std::string& error)
    {
        // One open file for the pass that shapes the columns and for the rows:
        // a file replaced meanwhile is read as it was.
        format_ = format;
        TextFileShape shape;
        if (lines_.open(path, format, error) != TextError::none ||
            scan_text_lines(lines_, format, shape, error) != TextError::none)
            return false;
        for (const std::string& name : shape.names) {
            Column c;
            c.name = name;
            c.type = AD_VARWCHAR;
            columns_.push_back(std::move(c));
        }
        if (!start()) {
            error = lines_.message();
            return false;
        }
        return true;
    }
    // From the file it opened, a file saved anew under its name meanwhile or not.
    bool rewind() override
    {
        error_.clear();
        return start();
    }
    const std::vector<Column>& columns() const override { return columns_; }
    bool next(std::vector<Value>& row) override
    {
        if (!lines_.next(line_)) {
            if (lines_.error() != TextError::none)
                error_ = lines_.message();
            return false;
        }
        row.resize(columns_.size());
        if (format_.split == TextFormat::Split::none) {
            row[0] = Value::of_text(line_);
            return true;
        }
        fields_ = split_fields(line_, format_);
        for (size_t c = 0; c < row.size(); ++c)
            row[c] = c < fields_.size() ? Value::of_text(std::move(fields_[c])) : Value::null_value();
        return true;
    }

private:
    // Before the first row: past the header line, when the file has one.
    bool start()
    {
        return lines_.rewind() && !(format_.header && !lines_.next(line_) && lines_.error() != TextError::none);
    }

    TextFormat format_;
    std::vector<Column> columns_;
    TextLineReader lines_;
    std::string line_;
    std::vector<std::string> fields_;
};

// The table a statement reads when it is nothing but "select <what> from <table>",
// `what` given as its tokens without spaces; empty otherwise.
std::string only_table_of(const std::string& sql, std::initializer_list<std::string_view> what)
{
    std::vector<SqlToken> tokens;
    for (auto& t : tokenize_sql(sql, false))
        if (t.kind != SqlToken::space)
            tokens.push_back(std::move(t));
    if (tokens.size() != what.size() + 3 || tokens.front().kind != SqlToken::word ||
        to_lower_ascii(tokens.front().raw) != "select")
        return {};
    size_t i = 1;
    for (std::string_view w : what)
        if (to_lower_ascii(tokens[i++].raw) != w)
            return {};
    if (tokens[i].kind != SqlToken::word || to_lower_ascii(tokens[i].raw) != "from")
        return {};
    const SqlToken& table = tokens[i + 1];
    if (table.kind == SqlToken::identifier)
        return table.value;
    return table.kind == SqlToken::word ? table.raw : std::string();
}

class TextBackend : public Backend {
public:
    TextBackend(std::unique_ptr<SqliteBackend> db, std::string folder, std::vector<std::string> extensions,
                TextFormat defaults)
        : db_(std::move(db)), folder_(std::move(folder)), extensions_(std::move(extensions)),
          defaults_(std::move(defaults))
    {
    }
    // Statements arrive in the layer's Jet dialect and are rewritten for the
    // in-memory SQLite by DbConnection before they get here.
    Dialect dialect() const override { return Dialect::sqlite; }
    std::string provider() const override { return "Text"; }
    std::string version() const override { return "1"; }

    bool query(const std::string& sql, ResultTable& out, std::string& error) override
    {
        // Counting a file's rows reads it a line at a time.
        const std::string counted = only_table_of(sql, {"count", "(", "*", ")"});
        if (const std::string file = streamable_file(counted); !file.empty()) {
            TextFileShape shape;
            if (scan_text_file(folder_ + file, format_of(file), shape, error) != TextError::none)
                return false;
            out = ResultTable{};
            Column c;
            c.name = "count(*)";
            c.type = AD_BIGINT;
            out.columns.push_back(std::move(c));
            out.rows.push_back({Value::of_int(shape.rows)});
            return true;
        }
        if (!load_files_of(sql, error))
            return false;
        return db_->query(sql, out, error);
    }

    std::unique_ptr<RowCursor> open_cursor(const std::string& sql, std::string& error) override
    {
        // All rows of one file come from the file, never held whole.
        if (const std::string file = streamable_file(only_table_of(sql, {"*"})); !file.empty()) {
            auto rows = std::make_unique<TextFileCursor>();
            if (!rows->open(folder_ + file, format_of(file), error))
                return nullptr;
            return rows;
        }
        if (!load_files_of(sql, error))
            return nullptr;
        return db_->open_cursor(sql, error);
    }

    bool set_text_format(const std::string& file, const TextFormat& format) override
    {
        formats_[file] = format;
        return true;
    }

    bool tables(std::vector<TableEntry>& out, std::string& error) override
    {
        DIR* dir = ::opendir(folder_.c_str());
        if (!dir) {
            error = refusal({"文本文件夹无法读取：", folder_});
            return false;
        }
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir))
            if (is_text_file(e->d_name))
                names.emplace_back(e->d_name);
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (auto& n : names)
            out.push_back({n, "TABLE"});
        return true;
    }

private:
    bool allowed_extension(const std::string& file) const
    {
        const size_t dot = file.rfind('.');
        if (dot == std::string::npos)
            return false;
        const std::string ext = to_lower_ascii(file.substr(dot + 1));
        for (const auto& e : extensions_)
            if (e == ext)
                return true;
        return false;
    }

    bool is_text_file(const std::string& file) const
    {
        if (file.empty() || file.find('/') != std::string::npos || file.find('\\') != std::string::npos ||
            file == "." || file == ".." || !allowed_extension(file))
            return false;
        struct stat st {};
        return ::stat((folder_ + file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // The file's settings: those the connection holds for it, else its section of the
    // user's Schema.ini, else the connection's defaults.
    TextFormat format_of(const std::string& file) const
    {
        if (auto it = formats_.find(file); it != formats_.end())
            return it->second;
        if (auto f = read_schema_ini(folder_, file))
            return *f;
        return defaults_;
    }

    // Every quoted or bare name that is a text file of the folder becomes a table.
    bool load_files_of(const std::string& sql, std::string& error)
    {
        for (const auto& t : tokenize_sql(sql, false)) {
            std::string name;
            if (t.kind == SqlToken::identifier)
                name = t.value;
            else if (t.kind == SqlToken::word)
                name = t.raw;
            else
                continue;
            if (!load_if_file(name, error))
                return false;
        }
        return true;
    }

    // Jet writes data.csv also as data#csv.
    static std::string file_of_table(const std::string& name)
    {
        std::string file = name;
        if (file.find('.') == std::string::npos && file.find('#') != std::string::npos)
            file[file.rfind('#')] = '.';
        return file;
    }

    // The file a table name stands for when its rows can be read from the file
    // itself: a text file of the folder not yet copied into the in-memory
    // database (a copy answers as it was read); empty otherwise.
    std::string streamable_file(const std::string& name) const
    {
        if (name.empty() || loaded_.count(name))
            return {};
        const std::string file = file_of_table(name);
        return is_text_file(file) ? file : std::string();
    }

    bool load_if_file(const std::string& name, std::string& error)
    {
        if (loaded_.count(name))
            return true;
        const std::string file = file_of_table(name);
        if (!is_text_file(file))
            return true;
        TextTable table;
        const TextError e = load_text_file(folder_ + file, format_of(file), table, error);
        if (e != TextError::none)
            return false;
        if (!fill(name, table, error))
            return false;
        loaded_.insert(name);
        return true;
    }

    bool fill(const std::string& table_name, const TextTable& t, std::string& error)
    {
        sqlite3* db = db_->handle();
        std::string create = "CREATE TABLE " + quote_sqlite(table_name) + " (";
        std::string insert = "INSERT INTO " + quote_sqlite(table_name) + " VALUES (";
        for (size_t c = 0; c < t.names.size(); ++c) {
            create += (c ? ", " : "") + quote_sqlite(t.names[c]) + " TEXT";
            insert += c ? ", ?" : "?";
        }
        create += ")";
        insert += ")";
        char* msg = nullptr;
        if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            error = refusal({"文本文件无法装入表（", msg ? msg : "", "）"});
            sqlite3_free(msg);
            return false;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error = refusal({"文本文件无法装入表（", sqlite3_errmsg(db), "）"});
            return false;
        }
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        bool ok = true;
        for (const auto& row : t.rows) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            for (size_t c = 0; c < t.names.size(); ++c)
                if (c < row.size())
                    sqlite3_bind_text(st, int(c + 1), row[c].data(), int(row[c].size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE) {
                error = refusal({"文本文件无法装入表（", sqlite3_errmsg(db), "）"});
                ok = false;
                break;
            }
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

    std::unique_ptr<SqliteBackend> db_;
    std::string folder_;
    std::vector<std::string> extensions_;
    TextFormat defaults_;
    std::set<std::string> loaded_;
    std::map<std::string, TextFormat> formats_;
};

} // namespace

std::unique_ptr<Backend> open_text_backend(const std::string& folder_in, const std::string& extensions,
                                           bool default_header, const std::string& default_charset,
                                           std::string& error)
{
    const std::string folder = normal_folder(folder_in);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = refusal({"文本文件夹不存在：", folder});
        return nullptr;
    }
    auto db = open_sqlite_memory("Text", error);
    if (!db)
        return nullptr;
    TextFormat defaults;
    defaults.header = default_header;
    defaults.split = TextFormat::Split::delimited;
    defaults.delimiter = ",";
    defaults.charset = default_charset;
    auto ext = split_extensions(extensions.empty() ? "asc,csv,tab,txt" : extensions);
    return std::make_unique<TextBackend>(std::move(db), folder, std::move(ext), std::move(defaults));
}

} // namespace kv::ado
