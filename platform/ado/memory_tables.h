#pragma once
// Files that no SQL engine reads (workbooks, Access databases, dBase tables) are
// read by our own readers into tables of an in-memory SQLite, which then runs the
// layer's statements over them.

#include "platform/ado/backend.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kv::ado {

struct LoadedTable {
    std::string name;  // as the schema lists it and statements write it
    std::vector<std::string> columns;
    std::vector<std::vector<Value>> rows;  // a short row reads as NULLs
};

// Upper bound of the bytes one reader takes from a file or an archive entry.
inline constexpr std::size_t kMaxFileSourceBytes = std::size_t(256) << 20;

// Makes a backend over the tables, listed in their order as TABLE rows.
std::unique_ptr<Backend> make_memory_tables_backend(std::string provider, std::vector<LoadedTable> tables,
                                                    std::string& error);

// Where a reader that streams puts its tables, one row at a time, so that no copy
// of a table is held beside the one it ends up in.
class TableSink {
public:
    virtual ~TableSink() = default;
    // Starts the next table; every row of it then holds exactly as many values as
    // it has columns.
    virtual bool begin_table(const std::string& name, std::vector<std::string> columns, std::string& error) = 0;
    // The values may be moved from.
    virtual bool add_row(std::vector<Value>& row, std::string& error) = 0;
};

// The tables written straight into the in-memory SQLite of the backend.
class MemoryTablesWriter : public TableSink {
public:
    explicit MemoryTablesWriter(std::string provider);
    ~MemoryTablesWriter() override;
    bool begin_table(const std::string& name, std::vector<std::string> columns, std::string& error) override;
    bool add_row(std::vector<Value>& row, std::string& error) override;
    // The backend over every table begun, listed in that order; nullptr with a message.
    std::unique_ptr<Backend> finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The tables collected whole, as LoadedTable.
class LoadedTablesSink : public TableSink {
public:
    explicit LoadedTablesSink(std::vector<LoadedTable>& tables) : tables_(tables) {}
    bool begin_table(const std::string& name, std::vector<std::string> columns, std::string& error) override;
    bool add_row(std::vector<Value>& row, std::string& error) override;

private:
    std::vector<LoadedTable>& tables_;
};

// Reads the table of that listed name when a statement first names it.
using TableLoader = std::function<bool(const std::string& name, LoadedTable& table, std::string& error)>;
// A backend whose tables are listed up front and read when first used.
std::unique_ptr<Backend> make_lazy_tables_backend(std::string provider, std::vector<std::string> names,
                                                  TableLoader loader, std::string& error);

// Names as Jet gives them: an empty or repeated column name becomes F<n>.
void settle_column_names(std::vector<std::string>& names);

// The readers. Each fills `tables` and returns true, or returns false with a
// message that names the file; nothing is written.
bool read_xls_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables,
                       std::string& error);
bool read_xlsx_workbook(const std::string& path, bool header_row, std::vector<LoadedTable>& tables,
                        std::string& error);
// The same, each sheet put into `sink` as it is read: the .xls reader holds its shared
// strings and one row, never the file; one bound holds for the whole workbook.
bool read_xls_workbook(const std::string& path, bool header_row, TableSink& sink, std::string& error);
// The same, each sheet put into `sink` as it is read; one bound holds for the whole
// workbook: what is inflated of all its parts, and what is held of its strings,
// styles and sheets.
bool read_xlsx_workbook(const std::string& path, bool header_row, TableSink& sink, std::string& error);
// The sheet XML alone, with the workbook's shared strings and date styles.
bool read_xlsx_sheet_xml(const std::string& xml, const std::vector<std::string>& shared,
                         const std::vector<bool>& date_styles, bool header_row, LoadedTable& table,
                         std::string& error, bool date1904 = false);
bool read_access_database(const std::string& path, std::vector<LoadedTable>& tables, std::string& error);
// One .dbf file as the table named by its file name with extension.
bool read_dbase_table(const std::string& path, LoadedTable& table, std::string& error);

} // namespace kv::ado
