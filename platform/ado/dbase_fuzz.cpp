// Any bytes are read as a dBase table (through shapelib) or refused with a
// message; never a crash, every row holds one value per column, and the table
// goes into the in-memory database or is refused with a message. shapelib opens
// tables by name only, so the bytes go to a file "table.dbf" in a private folder.
// Bytes past the table's own end (its header, its records and the end mark, as
// its header counts them) are its memo file beside it: "table.fpt" for a FoxPro
// table, else "table.dbt", so that the memo reader is reached too.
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

// Where the table's bytes end, as its header counts them: the rest is its memo file.
size_t table_end(const uint8_t* data, size_t size)
{
    if (size < 12)
        return size;
    const uint64_t records = uint64_t(data[4]) | uint64_t(data[5]) << 8 | uint64_t(data[6]) << 16 |
                             uint64_t(data[7]) << 24;
    const uint64_t header = uint64_t(data[8]) | uint64_t(data[9]) << 8;
    const uint64_t record = uint64_t(data[10]) | uint64_t(data[11]) << 8;
    uint64_t end = header + records * record;
    if (end < size && data[end] == 0x1A)
        ++end;
    return end < size ? size_t(end) : size;
}

// FoxPro and Visual FoxPro tables keep their memos in an .fpt file.
bool foxpro_table(uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
}

void write_file(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    const std::string path = (folder() / "table.dbf").string();
    const size_t end = table_end(data, size);
    write_file(path, data, end);
    // No memo file of an earlier input stays beside this table.
    std::error_code ec;
    fs::remove(folder() / "table.dbt", ec);
    fs::remove(folder() / "table.fpt", ec);
    if (end < size)
        write_file((folder() / (foxpro_table(data[0]) ? "table.fpt" : "table.dbt")).string(), data + end, size - end);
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
