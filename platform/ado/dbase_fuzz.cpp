// Any bytes are read as a dBase table (through shapelib) or refused with a
// message; never a crash, every row holds one value per column, and the table
// goes into the in-memory database or is refused with a message. shapelib opens
// tables by name only, so the bytes go to a file "table.dbf" in a private folder.
#include "platform/ado/memory_tables.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "kvdbf-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        std::atexit([] { fs::remove_all(folder()); });
        return fs::path(name);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    const std::string path = (folder() / "table.dbf").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out)
            std::abort();
    }
    LoadedTable t;
    std::string error;
    if (!read_dbase_table(path, t, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const auto& row : t.rows)
        if (row.size() != t.columns.size())
            std::abort();
    std::vector<LoadedTable> tables;
    tables.push_back(std::move(t));
    if (!make_memory_tables_backend("dBase", std::move(tables), error) && error.empty())
        std::abort();
    return 0;
}
