#pragma once
// Batch exports into a workbook (.xlsx through libxlsxwriter) and into a SQLite
// database (the target offered for Access, since nothing on Linux writes Jet
// files), and the data-source records that register an exported file.
// Both writers build the new file beside the target and rename it into place
// only when it is complete: a failed export leaves an existing file as it was.

#include "document/records.h"
#include "vardata/batch_grid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv::vardata {

// The checked rows, each repeated by its quantity, as rows of value texts.
std::vector<std::vector<std::string>> batch_export_rows(const BatchGrid& grid);
std::vector<std::string> batch_value_headings(const BatchGrid& grid);

// Sheet "Sheet1": the headings in row 1, the records below, all in text format.
bool export_batch_xlsx(const std::string& path, const BatchGrid& grid, std::int64_t* records = nullptr,
                       std::string* error = nullptr);

// The user tables of a SQLite file; empty for a missing file. False when the file
// exists but is no database that can be read.
bool sqlite_user_tables(const std::string& path, std::vector<std::string>& tables, std::string* error = nullptr);
// Adds the table (one TEXT column per value heading) to the database at path, or
// makes a new database. Names are quoted as identifiers; the tables already in
// an existing file are kept.
enum class SqliteExportProblem { none, database_unreadable, table_not_created, not_written };
SqliteExportProblem export_batch_sqlite(const std::string& path, const std::string& table, const BatchGrid& grid,
                                        std::int64_t* records = nullptr, std::string* error = nullptr);

DataSourceProps text_export_source(const BatchGrid& grid, const std::string& path, const std::string& separator,
                                   int separator_kind, std::int64_t records);
DataSourceProps xlsx_export_source(const BatchGrid& grid, const std::string& path, std::int64_t records);
DataSourceProps sqlite_export_source(const BatchGrid& grid, const std::string& path, const std::string& table,
                                     std::int64_t records);

} // namespace kv::vardata
