// Builds the translation database LANGUAGE/All.lngu from its text source.
//
//   make_lngu <source.tsv> <output.lngu>
//
// Source: one text a line, "Chinese<TAB>English"; an optional third field is the
// Traditional Chinese form when the automatic conversion gets it wrong. '#'
// starts a comment line; "\n", "\t" and "\\" are escapes. The same Chinese text
// twice with different translations is an error, so a clash is never silently
// lost. The database is written to a temporary file and renamed into place.

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string unescape(const std::string& s, bool& ok)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) {
            ok = false;
            break;
        }
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: ok = false; out += s[i]; break;
        }
    }
    return out;
}

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

struct Row {
    std::string english, traditional;
    int line = 0;
};

bool exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::cerr << "make_lngu: " << (err ? err : "sqlite error") << "\n";
        sqlite3_free(err);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_lngu <source.tsv> <output.lngu>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "make_lngu: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<std::string, Row> rows;
    std::string line;
    int number = 0, errors = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f = split_tabs(line);
        bool ok = f.size() == 2 || f.size() == 3;
        Row row;
        std::string chinese;
        if (ok) {
            chinese = unescape(f[0], ok);
            row.english = unescape(f[1], ok);
            if (f.size() == 3)
                row.traditional = unescape(f[2], ok);
            ok = ok && !chinese.empty() && !row.english.empty();
        }
        if (!ok) {
            std::cerr << argv[1] << ":" << number << ": expected Chinese<TAB>English[<TAB>Traditional]\n";
            ++errors;
            continue;
        }
        row.line = number;
        auto [it, inserted] = rows.emplace(chinese, row);
        if (!inserted && (it->second.english != row.english || it->second.traditional != row.traditional)) {
            std::cerr << argv[1] << ":" << number << ": \"" << chinese << "\" already translated on line "
                      << it->second.line << " differently\n";
            ++errors;
        }
    }
    if (errors)
        return 1;

    const std::string out = argv[2];
    const std::string temp = out + ".tmp";
    std::remove(temp.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::cerr << "make_lngu: cannot create " << temp << "\n";
        sqlite3_close(db);
        return 1;
    }
    bool ok = exec(db, "PRAGMA journal_mode=OFF")
        && exec(db, "CREATE TABLE Language (chinese TEXT PRIMARY KEY NOT NULL, big5 TEXT, english TEXT, japanese TEXT)")
        && exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    if (ok)
        ok = sqlite3_prepare_v2(db, "INSERT INTO Language (chinese, big5, english, japanese) VALUES (?, ?, ?, NULL)",
                                -1, &insert, nullptr) == SQLITE_OK;
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        sqlite3_bind_text(insert, 1, it->first.c_str(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
        if (it->second.traditional.empty())
            sqlite3_bind_null(insert, 2);
        else
            sqlite3_bind_text(insert, 2, it->second.traditional.c_str(),
                              static_cast<int>(it->second.traditional.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, it->second.english.c_str(), static_cast<int>(it->second.english.size()),
                          SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && exec(db, "COMMIT");
    sqlite3_close(db);
    if (!ok || std::rename(temp.c_str(), out.c_str()) != 0) {
        std::remove(temp.c_str());
        std::cerr << "make_lngu: writing " << out << " failed\n";
        return 1;
    }
    return 0;
}
