// Rows per second of a print run's fetch: every field of 100,000 rows from a
// SQLite file and from the private MariaDB, through the run's cache.
#include "data/counting.h"
#include "data/fetch.h"
#include "document/globals.h"
#include "platform/ado/testing/private_mariadb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

namespace {

using namespace kv;
using namespace kv::data;
namespace fs = std::filesystem;

// Both tables must hold exactly this many rows, or the fetch is skipped. The number is written
// again as 100000 in the SQLite insert and in seq_1_to_100000, so the three change together.
constexpr int kRows = 100000;
constexpr int kFields = 6;

// Builds object 1, the source, and object 2, a text bound to it by the name src, then times whole
// runs over them. g_objects counts from 1, which is why the text is g_objects[2]. Counting the
// records comes before the timed loop and stays out of the figure.
void fetch_every_field(benchmark::State& state, const DataSourceProps& props)
{
    g_objects.clear();
    LabelObject src;
    src.name = "src";
    src.shape.kind = OBJ_DATA_SOURCE;
    src.shape.data_source = props;
    src.shape.data_source.record_count = count_source_records(props);
    g_objects.push_back(src);
    LabelObject text;
    text.name = "t";
    text.shape.kind = OBJ_TEXT;
    text.shape.text.content_mode = CONTENT_FIELD;
    text.shape.text.binding.source_name = "src";
    g_objects.push_back(text);
    if (src.shape.data_source.record_count != kRows) {
        state.SkipWithError("the source does not hold its rows");
        return;
    }
    for (auto _ : state) {
        // The cache is rebuilt and closed inside the timed loop, so an iteration pays for opening
        // the source and reading its rows; a cache kept across iterations could answer from rows
        // it already held.
        prepare_print_run();
        for (int32_t r = 1; r <= kRows; ++r)
            for (int f = 0; f < kFields; ++f) {
                // One text object stands in for six: its position moves from 0 to 5 within a
                // record, which makes 600,000 fetches an iteration.
                g_objects[2].shape.text.binding.field_position = f;
                benchmark::DoNotOptimize(fetch_field_value(2, r, false));
            }
        close_source_connections();
    }
    // Counts rows, not fields: three iterations are 300,000 rows over the measured time, though
    // 1,800,000 values were fetched.
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    g_objects.clear();
}

// Row 5 becomes 5, 1000005, 6.25, name5, its longer text and an empty note. One note in five is
// empty, so the empty status is timed as well as ok.
const char* kInsert = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                      "INSERT INTO items SELECT i, 1000000 + i, i * 1.25, 'name' || i, 'a longer text field ' || i, "
                      "CASE WHEN i % 5 = 0 THEN '' ELSE 'note' END FROM n";

void BM_FetchSqlite(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("kvbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "items.db").string();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE items (qty INTEGER, gtin INTEGER, price REAL, name TEXT, long TEXT, note TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, kInsert, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    DataSourceProps p;
    p.kind = SRC_SQLITE;
    p.sqlite.path = path;
    p.sqlite.table = "items";
    fetch_every_field(state, p);
    fs::remove_all(dir);
}
BENCHMARK(BM_FetchSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchMariaDb(benchmark::State& state)
{
    kv::ado::testing::PrivateMariaDb server;
    if (!server.start()) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    // The Sequence engine's seq_1_to_100000 gives the row numbers.
    if (!server.admin_sql("CREATE TABLE kvtest.items (qty INT, gtin BIGINT, price DOUBLE, name VARCHAR(40), "
                          "`long` TEXT, note VARCHAR(40)) CHARACTER SET utf8mb4") ||
        !server.admin_sql("INSERT INTO kvtest.items SELECT seq, 1000000 + seq, seq * 1.25, CONCAT('name', seq), "
                          "CONCAT('a longer text field ', seq), CASE WHEN seq % 5 = 0 THEN '' ELSE 'note' END "
                          "FROM kvtest.seq_1_to_100000")) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    DataSourceProps p;
    p.kind = SRC_MYSQL;
    p.mysql.server = server.host();
    p.mysql.port = server.port();
    p.mysql.user = server.user();
    p.mysql.password = server.password();
    p.mysql.database = server.database();
    p.mysql.table = "items";
    fetch_every_field(state, p);
}
BENCHMARK(BM_FetchMariaDb)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
