#pragma once
// Batch imports through the data access layer: a text or CSV file as a table of
// lines, the first sheet of a workbook (.xls, .xlsx), a table of an Access
// database (read only) or of a SQLite file. Readers fill an ImportedTable; the
// grid is built from it only once the whole file was read, so a failed import
// leaves the grid as it was.

#include "vardata/batch_grid.h"

#include <string>
#include <vector>

namespace kv::vardata {

struct ImportedTable {
    std::vector<std::string> names;              // field names (empty for text files)
    std::vector<std::vector<std::string>> rows;  // one entry per record
};

// Lines of a text file; each line is split at every occurrence of the separator
// unless it is "\r\n" or empty. The first line fixes the column count: later
// pieces beyond it are dropped, missing ones stay empty.
bool import_text_table(const std::string& path, const std::string& separator, ImportedTable& out,
                       std::string* error = nullptr);

// The tables of a workbook (its sheets, "<sheet>$"), an Access database or a SQLite
// file, chosen by the lower-cased extension. The password is used only for Access
// files and only for this call.
bool list_import_tables(const std::string& path, const std::string& password, std::vector<std::string>& tables,
                        std::string* error = nullptr);
// Every row of one table, its values as text, with its field names.
bool import_database_table(const std::string& path, const std::string& password, const std::string& table,
                           ImportedTable& out, std::string* error = nullptr);

// The grid of an import: every row checked with quantity "1", cells centred;
// headings the field names when use_names is set, else heading_word + number.
BatchGrid imported_grid(const ImportedTable& table, bool use_names, const std::string& heading_word,
                        const std::string& enable_word = "启用", const std::string& quantity_word = "数量");

} // namespace kv::vardata
