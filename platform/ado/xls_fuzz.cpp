// Any bytes are read as an .xls workbook (through freexl) or refused with a
// message; never a crash, every row holds exactly its table's columns, and the
// tables go into the in-memory database or are refused with a message.
//
// freexl 1.0.6 itself leaks on some damaged files; testdata/lsan.supp holds the
// suppression that the fuzz command and the replay test use.
#include "platform/ado/memory_tables.h"
#include "platform/ado/testing/fuzz_input_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    const std::string path =
        kv::ado::testing::fuzz_input_file(std::string_view(reinterpret_cast<const char*>(data), size));
    // The header row only names the columns: one read in two takes it.
    const bool header_row = size % 2 == 1;
    std::vector<LoadedTable> tables;
    std::string error;
    if (!read_xls_workbook(path, header_row, tables, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const auto& t : tables)
        for (const auto& row : t.rows)
            if (row.size() != t.columns.size())
                std::abort();
    if (!make_memory_tables_backend("Excel", std::move(tables), error) && error.empty())
        std::abort();
    return 0;
}
