/*
 * Builds one fixed table of 25 rows and six columns and writes it out as separated text, SQLite,
 * xlsx, xls and dBase, so that readers of different formats can be checked against the same
 * values. The writers call fixture_rows afresh and rely on it giving identical rows, with the
 * columns in the order of kNames. They report failure by returning false and leave whatever was
 * written so far. The xls copy is made by a Python script, so it needs python3 with xlwt
 * installed.
 */
#include "data/testing/fixture_files.h"

#include "platform/ado/utf16.h"
#include "platform/text/encoding.h"

#include <shapefil.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <xlsxwriter.h>

#include <fstream>

namespace kv::data::fixture {

namespace fs = std::filesystem;
using kv::ado::utf8_to_utf16;

// The order must match the columns pushed by fixture_rows. The SQLite and dBase writers spell
// these names out themselves, so a renamed column has to be changed there too.
const Row kNames = {"qty", "gtin", "price", "name", "long", "note"};

// Every value of a column has the same length, so that the fixed-width copy
// needs no padding; the note, last, is empty on every fifth row.
std::vector<Row> fixture_rows()
{
    static const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::vector<Row> rows;
    for (int i = 0; i < 25; ++i) {
        Row r;
        r.push_back(std::to_string(100 + 3 * i));                          // quantity
        r.push_back(std::to_string(12345678901231LL + 1000003LL * i));     // 14-digit GTIN
        // Four digits throughout, from 1001 to 1889. A last digit of 0 is raised to 1, because a
        // reader that turns the price into a number could drop it: row 7 gives 1260, then 1261,
        // and the price 17.1261.
        int frac = 1001 + 37 * i;
        if (frac % 10 == 0)
            ++frac;
        r.push_back(std::to_string(10 + i) + "." + std::to_string(frac));  // DECIMAL(20,4)
        // The two numerals are the tens and units of the row number, so row 12 ends in 一二 and row
        // 3 in 零三, which keeps the length equal.
        r.push_back(std::string("商品") + digits[i / 10] + digits[i % 10]);  // Chinese
        std::string long_field;
        // The alphabet starts one letter later in each row, so the long values differ. They are
        // plain ASCII, so cutting them at a byte limit cannot split a character.
        for (int k = 0; long_field.size() < 300; ++k)
            long_field.push_back(char('a' + (i + k) % 26));
        r.push_back(long_field);                                            // 300 bytes
        r.push_back(i % 5 == 0 ? "" : std::string("备注") + std::to_string(i));  // empty on some rows
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string encode(const std::string& utf8, Encoding e)
{
    switch (e) {
    case Encoding::utf8_bom:
        return "\xEF\xBB\xBF" + utf8;
    case Encoding::utf8:
        return utf8;
    case Encoding::gbk:
        return kv::text::utf8_to_gbk(utf8);
    case Encoding::utf16le:
    case Encoding::utf16be: {
        const bool be = e == Encoding::utf16be;
        std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
        // The loop runs over UTF-16 code units, so a surrogate pair comes out as two units in
        // order. U+5546 is written as 55 46 in big-endian and 46 55 in little-endian, matching the
        // byte order mark before it.
        for (char16_t u : utf8_to_utf16(utf8)) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out += be ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    }
    }
    return utf8;
}

// Writes the fixture cut by a separator (the empty note on the last column
// leaves the line without its field, as the separator rule reads it back).
std::string delimited_text(const std::string& sep)
{
    std::string text;
    auto line = [&](const Row& r) {
        std::string l;
        // Values are joined without quoting, so the separator must not occur in them. A row with
        // an empty note ends in a bare separator.
        for (size_t c = 0; c < r.size(); ++c)
            l += (c ? sep : "") + r[c];
        text += l + "\r\n";
    };
    line(kNames);
    for (const auto& r : fixture_rows())
        line(r);
    return text;
}

bool write_sqlite(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // A plain CREATE TABLE fails if the table exists, so path must not be a database that already
    // holds one named fixture.
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE fixture (qty INTEGER, gtin INTEGER, price DECIMAL(20,4), name TEXT, "
                           "long TEXT, note TEXT)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO fixture VALUES (?,?,?,?,?,?)", -1, &st, nullptr) == SQLITE_OK;
    // Counts empty notes, not rows, because the increment runs just when the note is empty. Rows
    // 0, 10 and 20 therefore get NULL, rows 5 and 15 an empty text.
    int i = 0;
    for (const auto& r : fixture_rows()) {
        if (!ok)
            break;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, std::stoll(r[0]));
        sqlite3_bind_int64(st, 2, std::stoll(r[1]));
        sqlite3_bind_double(st, 3, std::stod(r[2]));
        sqlite3_bind_text(st, 4, r[3].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, r[4].c_str(), -1, SQLITE_TRANSIENT);
        // The empty note is stored as NULL on some rows and as '' on others.
        if (r[5].empty() && (i++ % 2 == 0))
            sqlite3_bind_null(st, 6);
        else
            sqlite3_bind_text(st, 6, r[5].c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    // The statement must be finalized before the close, which would otherwise be refused as busy.
    // If preparing failed, st is null and finalizing it does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// The sheet "fixture" with the names in its first row; the empty notes are blank cells.
bool write_xlsx(const std::string& path)
{
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb)
        return false;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "fixture");
    for (size_t c = 0; c < kNames.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), kNames[c].c_str(), nullptr);
    lxw_row_t r = 1;
    for (const auto& row : fixture_rows()) {
        // The first three columns are stored as numbers. A 14-digit gtin is below 2^53, so a
        // double holds it exactly.
        for (lxw_col_t c = 0; c < 3; ++c)
            worksheet_write_number(ws, r, c, std::stod(row[c]), nullptr);
        for (lxw_col_t c = 3; c < 6; ++c)
            if (!row[c].empty())
                worksheet_write_string(ws, r, c, row[c].c_str(), nullptr);
        ++r;
    }
    // The file is assembled and the workbook freed in this call, so its result shows whether the
    // file was written.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Runs a program by its argument list; true when it exits with 0.
bool run_program(const std::vector<std::string>& args)
{
    // The pointers borrow from args, which must hold at least the program, and the list has to end
    // in a null pointer. The program is not looked up in PATH, so its full path is needed.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    // Waiting also reaps the child. One that was ended by a signal fails WIFEXITED and counts as a
    // failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// xlwt reads the rows from a tab-separated UTF-8 file beside the workbook.
bool write_xls(const fs::path& dir, const std::string& path)
{
    std::string rows;
    for (const auto& r : fixture_rows()) {
        for (size_t c = 0; c < r.size(); ++c)
            rows += (c ? "\t" : "") + r[c];
        rows += "\n";
    }
    // The unnamed streams are destroyed at the end of their statements, so both files are flushed
    // and closed before Python opens them.
    std::ofstream(dir / "rows.tsv", std::ios::binary) << rows;
    std::ofstream(dir / "write_xls.py") << R"(import sys, xlwt
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("fixture")
for c, n in enumerate(sys.argv[3].split(",")):
    ws.write(0, c, n)
with open(sys.argv[1], encoding="utf-8") as f:
    for r, line in enumerate(f.read().splitlines(), start=1):
        for c, v in enumerate(line.split("\t")):
            if c < 3:
                ws.write(r, c, float(v))
            elif v:
                ws.write(r, c, v)
wb.save(sys.argv[2])
)";
    std::string names;
    for (const auto& n : kNames)
        names += (names.empty() ? "" : ",") + n;
    // The order is what the script reads from sys.argv: rows file, workbook, then the names joined
    // by commas, which works because no name holds one.
    return run_program({"/usr/bin/python3", (dir / "write_xls.py").string(), (dir / "rows.tsv").string(), path, names});
}


bool write_dbase(const std::string& path)
{
    DBFHandle h = DBFCreateEx(path.c_str(), "LDID/122");  // GBK
    if (!h)
        return false;
    // Fields are numbered in the order they are added, and the writes below use those numbers 0 to
    // 5. The gtin is too large for a 32-bit int, so it is a double field without decimals.
    bool ok = DBFAddField(h, "qty", FTInteger, 5, 0) >= 0 && DBFAddField(h, "gtin", FTDouble, 14, 0) >= 0 &&
              DBFAddField(h, "price", FTDouble, 20, 4) >= 0 && DBFAddField(h, "name", FTString, 20, 0) >= 0 &&
              DBFAddField(h, "long", FTString, int(kDbaseTextMax), 0) >= 0 &&
              DBFAddField(h, "note", FTString, 40, 0) >= 0;
    int i = 0;
    for (const auto& r : fixture_rows()) {
        if (!ok)
            break;
        // Writing to the index just past the last record appends one, so i must rise by one per
        // row. Text is converted to GBK to match the code page set at creation, and the long value
        // is cut to the field's width.
        ok = DBFWriteIntegerAttribute(h, i, 0, std::stoi(r[0])) && DBFWriteDoubleAttribute(h, i, 1, std::stod(r[1])) &&
             DBFWriteDoubleAttribute(h, i, 2, std::stod(r[2])) &&
             DBFWriteStringAttribute(h, i, 3, kv::text::utf8_to_gbk(r[3]).c_str()) &&
             DBFWriteStringAttribute(h, i, 4, r[4].substr(0, kDbaseTextMax).c_str()) &&
             (r[5].empty() ? DBFWriteNULLAttribute(h, i, 5) != 0
                           : DBFWriteStringAttribute(h, i, 5, kv::text::utf8_to_gbk(r[5]).c_str()) != 0);
        ++i;
    }
    DBFClose(h);
    return ok;
}

} // namespace kv::data::fixture
