// Any bytes are read as an .xls workbook or refused with a message; never a
// crash, every row holds exactly its table's columns, and the tables go into the
// in-memory database or are refused with a message. Bytes that are no compound file
// are taken for the records of a workbook stream and put into one, so that the
// fuzzer works on the records themselves.
#include "platform/ado/testing/biff_writer.h"
#include "platform/ado/testing/fuzz_input_file.h"
#include "platform/ado/testing/workbook_fuzz_checks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kv::ado;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const char magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::string wrapped;
    if (size < 8 || std::memcmp(data, magic, 8) != 0) {
        wrapped = kv::ado::testing::compound_file(std::string(bytes));
        bytes = wrapped;
    }
    const std::string path = kv::ado::testing::fuzz_input_file(bytes);
    // The header row only names the columns: one read in two takes it.
    const bool header_row = size % 2 == 1;
    std::vector<LoadedTable> tables;
    std::string error;
    const bool read = read_xls_workbook(path, header_row, tables, error);
    kv::ado::testing::check_workbook_read(read, std::move(tables), std::move(error));
    return 0;
}
