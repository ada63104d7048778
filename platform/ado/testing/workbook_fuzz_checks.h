#pragma once
// For the fuzz harnesses of the workbook readers: what every read must hold.

#include "platform/ado/memory_tables.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kv::ado::testing {

// A refusal says why; every row holds exactly its table's columns; the tables go into
// the in-memory database, as the Excel source puts them, or are refused with a message.
inline void check_workbook_read(bool read, std::vector<LoadedTable> tables, std::string error)
{
    if (!read) {
        if (error.empty())
            std::abort();
        return;
    }
    for (const auto& t : tables)
        for (const auto& row : t.rows)
            if (row.size() != t.columns.size())
                std::abort();
    if (!make_memory_tables_backend("Excel", std::move(tables), error) && error.empty())
        std::abort();
}

} // namespace kv::ado::testing
