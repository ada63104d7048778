// Any bytes are read as a workbook sheet or refused with a message; never a
// crash, and every row holds exactly the table's columns.
#include "platform/ado/memory_tables.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    if (size == 0)
        return 0;
    // The first byte picks the header row and which styles count as dates.
    const uint8_t pick = data[0];
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> shared = {"first", "", "第二"};
    const std::vector<bool> dates = {false, (pick & 2) != 0, true};
    LoadedTable t;
    t.name = "S$";
    std::string error;
    if (!read_xlsx_sheet_xml(xml, shared, dates, pick & 1, t, error))
        return error.empty() ? (std::abort(), 0) : 0;
    for (const auto& row : t.rows)
        if (row.size() != t.columns.size())
            std::abort();
    return 0;
}
