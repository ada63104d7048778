// Any bytes are read as a user's Schema.ini, whose section for "data.txt" then
// reads that text file as the text source does: never a crash, the file read
// whole and read line by line agree, and every row fits the names. The input
// holds the Schema.ini up to its first NUL byte and the text file after it.
#include "platform/ado/text_schema.h"
#include "platform/ado/text_table.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    static const fs::path dir = [] {
        std::string name = (fs::temp_directory_path() / "kvschema-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            std::abort();
        std::atexit([] { fs::remove_all(folder()); });
        return fs::path(name);
    }();
    return dir;
}

void write(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string_view ini = bytes.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? std::string_view("a,b\n1,2\n") : bytes.substr(nul + 1);
    write(folder() / "Schema.ini", ini);
    write(folder() / "data.txt", text);
    const std::optional<TextFormat> format = read_schema_ini(folder().string(), "data.txt");
    if (!format)
        return 0;
    TextTable whole;
    std::string message;
    const std::string path = (folder() / "data.txt").string();
    const TextError e = load_text_file(path, *format, whole, message);
    TextFileShape shape;
    if (scan_text_file(path, *format, shape, message) != e)
        std::abort();
    if (e != TextError::none)
        return 0;
    if (shape.names != whole.names || shape.rows != int64_t(whole.rows.size()))
        std::abort();
    for (const auto& row : whole.rows)
        if (row.size() > whole.names.size())
            std::abort();
    return 0;
}
