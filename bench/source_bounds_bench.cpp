// `korvell -Print` over inputs whose size is far beyond what their labels print:
// a range of ten records of a 10,000,000-row SQLite table, a text table whose
// header names one field 20,000 times, a CSV of 250 MB on one line, a file of NUL
// bytes, a PNG of 8000 x 8000 pixels, a label embedding a BMP of 8192 x 8192 pixels
// (201 MB, past what is drawn of a picture: refused naming it), and 300 rows of 900 KB (270 MB together) from
// a private MariaDB server and through the SQLite ODBC driver; CSVs of quoted fields that
// run across lines: 200,000 lines of 1.6 MB each closing the quote the line before opened
// and opening a new one, and a quoted field of 4 MB. Goals: each printed or refused within
// 30 s and 300 MB resident, the ten records of the large table within 5 s, the CSVs of
// quoted fields within 2 s (their cut into records alone within 100 ms).
// The server's tables of large rows (300 of 900 KB; 50 of 900 KB before 20,000 small
// ones; 600 growing from 10 bytes to 900 KB) by its client library and by the MariaDB
// ODBC driver: each within 15 s, the time following the table's bytes. A statement
// over the 300 rows is refused at the result bound within 300 MB.
// Each run goes through `/usr/bin/time -v` to the default queue of a private CUPS
// server; the counters are the seconds and the peak resident memory it reports,
// and the program's exit code (0 printed, 1 refused).
//
// KORVELL_BENCH_INPUTS names a folder to write the inputs into and keep (they
// take a while to make); by default they go to a temporary folder.

#include "document/globals.h"
#include "document/label_document.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/testing/private_mariadb.h"
#include "platform/ado/text_table.h"
#include "platform/gdi/testing/dib_bytes.h"
#include "platform/ado/testing/private_odbc.h"
#include "platform/printing/testing/private_cups.h"
#include "print_run.h"
#include "timed_print_bench.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kv;
using namespace kv::bench;

namespace {

printing::testing::PrivateCups* g_cups = nullptr;
ado::testing::PrivateMariaDb* g_server = nullptr;  // started by the first benchmark that needs it
std::unique_ptr<QTemporaryDir> g_temp;
std::string g_inputs;

std::string input(const std::string& name) { return g_inputs + "/" + name; }

bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

std::string save_label(const std::string& name)
{
    const std::string path = input(name);
    LabelDocument doc;
    doc.save_label_file(path);
    return path;
}

// items(code, name): 1, 2, ... and "Item 1", "Item 2", ...
bool write_large_table(const std::string& path, int64_t rows)
{
    if (exists(path))
        return true;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    const std::string sql = "pragma journal_mode=off; begin; create table items(code integer, name text);"
                            "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                            std::to_string(rows) + ") insert into items select i, 'Item ' || i from n; commit;";
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

std::string range_label(const std::string& range)
{
    const std::string db = input("large.db");
    if (!write_large_table(db, 10000000))
        return {};
    start_a4_label();
    DataSourceProps d;
    d.kind = SRC_SQLITE;
    d.sqlite.path = db;
    d.sqlite.table = "items";
    d.sqlite.field_indexes = {0, 1};
    d.sqlite.range = range;
    d.field_names = {"code", "name"};
    add_source(d);
    add_field_text(1);
    return save_label("range " + range + ".kvd");
}

std::string repeated_header_label()
{
    const std::string folder = input("header");
    QDir().mkpath(QString::fromStdString(folder));
    {
        std::ofstream(folder + "/Schema.ini", std::ios::binary) << "[data.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n";
        std::string header, row;
        for (int i = 0; i < 20000; ++i) {
            header += i ? ",A" : "A";
            row += i ? ",v" : "v";
        }
        std::ofstream(folder + "/data.csv", std::ios::binary) << header << "\r\n" << row << "\r\n";
    }
    start_a4_label();
    DataSourceProps d;
    d.kind = SRC_CUSTOM;
    d.custom.connection = "Driver={Microsoft Text Driver (*.txt; *.csv)};Dbq=" + folder + "/;Extensions=asc,csv,tab,txt;";
    d.custom.table = "data.csv";
    d.custom.field_indexes = {0};
    d.field_names = {"A"};
    add_source(d);
    add_field_text(0);
    return save_label("header.kvd");
}

// A comma-separated source over the file at `path`, its first field printed.
std::string csv_label(const std::string& name, const std::string& path)
{
    start_a4_label();
    DataSourceProps d;
    d.kind = SRC_TEXT;
    d.text.path = path;
    d.text.separator = ",";
    d.text.separator_kind = SEP_COMMA;
    d.field_names = {"字段1"};
    add_source(d);
    add_field_text(1);
    return save_label(name + ".kvd");
}

// A text source over a file of `bytes` bytes: one comma-separated line, or NUL bytes.
std::string text_label(const std::string& name, std::size_t bytes, bool nul)
{
    const std::string path = input(name);
    if (!exists(path)) {
        std::ofstream out(path, std::ios::binary);
        const std::string chunk = nul ? std::string(1 << 20, '\0') : [] {
            std::string s;
            while (s.size() < (1u << 20))
                s += "1234567,";
            s.resize(1u << 20);
            return s;
        }();
        for (std::size_t n = 0; n < bytes; n += chunk.size())
            out.write(chunk.data(), std::streamsize(std::min(chunk.size(), bytes - n)));
    }
    return csv_label(name, path);
}

// A CSV source over `text`, written once as `name`, its first field printed.
std::string written_csv_label(const std::string& name, const std::function<std::string()>& text)
{
    const std::string path = input(name);
    if (!exists(path))
        std::ofstream(path, std::ios::binary) << text();
    return csv_label(name, path);
}

std::string chained_quotes()
{
    std::string s;
    for (int i = 0; i < 200000; ++i)
        s += "a\",b,\"c\n";
    return s;
}

// Three records, the second a field of 4 MB with a line break every 1,000 characters.
std::string quoted_field_of_4mb()
{
    std::string s = "R-1,a\nR-2,\"";
    for (std::size_t n = 0; n < (std::size_t(4) << 20); ++n)
        s += n % 1000 == 999 ? '\n' : 'x';
    return s + "\"\nR-3,c\n";
}

std::string picture_label()
{
    const std::string png = input("large.png");
    if (!exists(png)) {
        QImage img(8000, 8000, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 1000; y < 7000; ++y)
            for (int x = 1000; x < 1400; ++x)
                img.setPixel(x, y, qRgb(0, 0, 0));
        if (!img.save(QString::fromStdString(png), "PNG"))
            return {};
    }
    start_a4_label();
    LabelObject p;
    p.name = "picture";
    p.shape.kind = OBJ_PICTURE;
    p.shape.corners = {PointF{200, 200}, PointF{4800, 2800}};
    p.shape.picture.source = PIC_LINKED;
    p.shape.picture.path = png;
    g_objects.push_back(p);
    return save_label("picture.kvd");
}

// A black BMP of 8192 x 8192 pixels in 24 bits, 201 MB, embedded in the label.
std::string embedded_bmp_label()
{
    const std::string bmp = gdi::testing::black_bmp(8192, 8192);
    start_a4_label();
    LabelObject p;
    p.name = "picture";
    p.shape.kind = OBJ_PICTURE;
    p.shape.corners = {PointF{200, 200}, PointF{4800, 2800}};
    p.shape.picture.source = PIC_EMBEDDED;
    p.shape.picture.image.assign(bmp.begin(), bmp.end());
    g_objects.push_back(std::move(p));
    return save_label("embedded bmp.kvd");
}

// 300 rows (code, memo) of 900 KB memos: "R-1".. and a letter repeated. The server
// keeps them as a table of plain memos does, so a page's OFFSET reads the rows it skips.
constexpr int kWideRows = 300;
constexpr int kWideValueBytes = 900 << 10;

std::string wide_label(const DataSourceProps& d, const std::string& name)
{
    start_a4_label();
    add_source(d);
    add_field_text(0);
    return save_label(name);
}

bool start_server()
{
    static bool started = false;
    if (!g_server) {
        g_server = new ado::testing::PrivateMariaDb;
        started = g_server->start();
        if (!started)
            std::fprintf(stderr, "private MariaDB server: %s\n", g_server->error().c_str());
    }
    return started;
}

// Rows (code, memo) into table `table` of the private server, plain LONGTEXT memos:
// row r (from 1) of `rows` gets "R-r" and a letter repeated size(r) times.
template <class Size>
bool write_server_table(const std::string& table, int rows, Size size)
{
    if (!start_server())
        return false;
    if (!g_server->admin_sql("DROP TABLE IF EXISTS kvtest." + table) ||
        !g_server->admin_sql("CREATE TABLE kvtest." + table + " (code VARCHAR(10), memo LONGTEXT)"))
        return false;
    std::string sql;
    std::size_t bytes = 0;
    for (int r = 1; r <= rows; ++r) {
        const std::size_t n = size(r);
        sql += std::string(sql.empty() ? "INSERT INTO kvtest." + table + " VALUES " : ",") + "('R-" +
               std::to_string(r) + "', REPEAT('" + char('a' + r % 26) + "', " + std::to_string(n) + "))";
        bytes += n;
        if (bytes > (std::size_t(16) << 20) || r % 1000 == 0 || r == rows) {
            if (!g_server->admin_sql(sql))
                return false;
            sql.clear();
            bytes = 0;
        }
    }
    return true;
}

enum class Route { client_library, odbc };

// A label of one text bound to the code of each row of `table` (or of the rows of
// the statement `range`), by the client library or the MariaDB ODBC driver.
std::string server_label(const std::string& table, Route route, const std::string& range = {})
{
    DataSourceProps d;
    if (route == Route::client_library) {
        d.kind = SRC_MYSQL;
        d.mysql.server = g_server->host();
        d.mysql.port = g_server->port();
        d.mysql.user = g_server->user();
        d.mysql.password = g_server->password();
        d.mysql.database = g_server->database();
        d.mysql.table = table;
        d.mysql.field_indexes = {0, 1};
        d.mysql.range = range;
    } else {
        d.kind = SRC_CUSTOM;
        d.custom.connection = "Driver={MySQL ODBC 8.0 Unicode Driver};Server=127.0.0.1;Port=" +
                              std::to_string(g_server->port()) + ";Database=" + g_server->database() +
                              ";UID=" + g_server->user() + ";PWD=" + ado::escape_connection_value(g_server->password()) + ";";
        d.custom.table = table;
        d.custom.field_indexes = {0, 1};
        d.custom.range = range;
    }
    d.field_names = {"code", "memo"};
    return wide_label(d, table + (route == Route::odbc ? " odbc" : " client") + (range.empty() ? "" : " statement") +
                             ".kvd");
}

std::string wide_server_label(Route route = Route::client_library, const std::string& range = {})
{
    if (!write_server_table("wide", kWideRows, [](int) { return std::size_t(kWideValueBytes); }))
        return {};
    return server_label("wide", route, range);
}

// 50 rows of 900 KB, then 20,000 rows of a few bytes: every page after the large
// rows was once sized by them.
std::string mixed_server_label(Route route)
{
    if (!write_server_table("mixed", 20050, [](int r) { return std::size_t(r <= 50 ? kWideValueBytes : 8); }))
        return {};
    return server_label("mixed", route);
}

// 600 rows growing evenly from 10 bytes to 900 KB (270 MB together).
std::string growing_server_label(Route route)
{
    if (!write_server_table("growing", 600, [](int r) {
            return std::size_t(10 + (int64_t(kWideValueBytes) - 10) * (r - 1) / 599);
        }))
        return {};
    return server_label("growing", route);
}

std::string wide_odbc_label()
{
    const std::string db = input("wide.db");
    if (!exists(db)) {
        sqlite3* h = nullptr;
        if (sqlite3_open(db.c_str(), &h) != SQLITE_OK)
            return {};
        const std::string sql = "pragma journal_mode=off; create table wide(code text, memo text);"
                                "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                                std::to_string(kWideRows) + ") insert into wide select 'R-' || i, "
                                "replace(hex(zeroblob(" + std::to_string(kWideValueBytes / 2) + ")), '0', char(97 + i % 26)) from n;";
        const bool ok = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
        if (!ok)
            return {};
    }
    DataSourceProps d;
    d.kind = SRC_CUSTOM;
    d.custom.connection = "Driver={SQLite3 ODBC Driver};Database=" + db + ";";
    d.custom.table = "wide";
    d.custom.field_indexes = {0, 1};
    d.field_names = {"code", "memo"};
    return wide_label(d, "wide odbc.kvd");
}

// A run that hangs is ended after two minutes.
void run_print(benchmark::State& state, const std::string& label)
{
    run_timed_print(state, label, *g_cups, g_temp->path(), 120);
}

void BM_FirstTenOfLargeTable(benchmark::State& state) { run_print(state, range_label("1-10")); }
void BM_LastTenOfLargeTable(benchmark::State& state) { run_print(state, range_label("9999991-10000000")); }
void BM_HeaderRepeatingOneName(benchmark::State& state) { run_print(state, repeated_header_label()); }
void BM_OneLineOf250MB(benchmark::State& state) { run_print(state, text_label("line.csv", std::size_t(250) << 20, false)); }
void BM_FileOfNulBytes(benchmark::State& state) { run_print(state, text_label("nul.txt", std::size_t(100) << 20, true)); }
void BM_PictureOf64Megapixels(benchmark::State& state) { run_print(state, picture_label()); }
void BM_EmbeddedBmpOf201MB(benchmark::State& state) { run_print(state, embedded_bmp_label()); }
void BM_ServerRowsOf900KB(benchmark::State& state) { run_print(state, wide_server_label()); }
void BM_ServerRowsOf900KBByOdbc(benchmark::State& state) { run_print(state, wide_server_label(Route::odbc)); }
void BM_ServerLargeRowsThenSmall(benchmark::State& state) { run_print(state, mixed_server_label(Route::client_library)); }
void BM_ServerLargeRowsThenSmallByOdbc(benchmark::State& state) { run_print(state, mixed_server_label(Route::odbc)); }
void BM_ServerGrowingRows(benchmark::State& state) { run_print(state, growing_server_label(Route::client_library)); }
void BM_ServerGrowingRowsByOdbc(benchmark::State& state) { run_print(state, growing_server_label(Route::odbc)); }
// A statement of the user's over the 270 MB table: refused (exit 1) past the result bound.
void BM_ServerStatementPastTheBound(benchmark::State& state)
{
    run_print(state, wide_server_label(Route::client_library, "sql|select * from wide"));
}
void BM_ServerStatementPastTheBoundByOdbc(benchmark::State& state)
{
    run_print(state, wide_server_label(Route::odbc, "sql|select * from wide"));
}
void BM_OdbcRowsOf900KB(benchmark::State& state) { run_print(state, wide_odbc_label()); }

void BM_CsvOfLinesEachClosingAndOpeningAQuote(benchmark::State& state)
{
    run_print(state, written_csv_label("chained.csv", chained_quotes));
}
void BM_CsvOfAQuotedFieldOf4MB(benchmark::State& state) { run_print(state, written_csv_label("field.csv", quoted_field_of_4mb)); }
// The count of a print run alone: the file cut into records in this process.
void BM_CutOfLinesEachClosingAndOpeningAQuote(benchmark::State& state)
{
    const std::string path = input("chained.csv");
    if (!exists(path))
        std::ofstream(path, std::ios::binary) << chained_quotes();
    ado::TextFormat f;
    f.quoted_for = ",";
    ado::TextFileShape shape;
    std::string message;
    for (auto _ : state)
        if (ado::scan_text_file(path, f, shape, message) != ado::TextError::none) {
            state.SkipWithError(message.c_str());
            return;
        }
    state.counters["records"] = double(shape.rows);
}
BENCHMARK(BM_FirstTenOfLargeTable)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LastTenOfLargeTable)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_HeaderRepeatingOneName)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OneLineOf250MB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FileOfNulBytes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PictureOf64Megapixels)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_EmbeddedBmpOf201MB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerRowsOf900KB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OdbcRowsOf900KB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerRowsOf900KBByOdbc)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerLargeRowsThenSmall)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerLargeRowsThenSmallByOdbc)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerGrowingRows)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerGrowingRowsByOdbc)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerStatementPastTheBound)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ServerStatementPastTheBoundByOdbc)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CsvOfLinesEachClosingAndOpeningAQuote)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CsvOfAQuotedFieldOf4MB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CutOfLinesEachClosingAndOpeningAQuote)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Before the first ODBC call: the drivers are registered in a folder of its own.
    ado::testing::PrivateOdbc odbc;
    const int code = run_print_benchmarks(argc, argv, g_cups, &g_temp, &g_inputs);
    delete g_server;
    return code;
}
