// dBase and FoxPro tables through shapelib. Texts are UTF-8 when the table says
// so (or already is), else this system's GBK; deleted records are not read.
#include "platform/ado/memory_tables.h"
#include "platform/ado/refusal.h"

#include "platform/ado/connection_string.h"
#include "platform/text/encoding.h"

#include <shapefil.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace kv::ado {

namespace {

std::string trim_spaces(std::string s)
{
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string file_name_of(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The record count the header claims, as its four bytes say; ~0 when unreadable.
uint64_t header_record_count(const std::string& path)
{
    unsigned char head[8] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ~uint64_t(0);
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != ssize_t(sizeof head))
        return ~uint64_t(0);
    return uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 | uint64_t(head[7]) << 24;
}

// Why shapelib would not open the table, from its header: the cause in the UI's
// language.
std::string header_fault(const std::string& path, long long file_size)
{
    unsigned char head[32] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refusal({"文件无法打开"});
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != ssize_t(sizeof head))
        return refusal({"文件头不完整"});
    const long long header_length = head[8] | head[9] << 8;
    const long long record_length = head[10] | head[11] << 8;
    if (header_length < 32 + 32 + 1)
        return refusal({"文件头长度不对"});
    if (header_length > file_size)
        return refusal({"文件头比文件还长"});
    if (record_length == 0)
        return refusal({"记录长度为 0"});
    return refusal({"字段说明不对"});
}

// The memo file beside a table with memo fields: .dbt (dBase) or .fpt (FoxPro), in
// either case; empty when there is none.
std::string memo_file_of(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of('/');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? path
                                 : path.substr(0, dot);
    for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT", ".Dbt", ".Fpt"}) {
        struct stat st {};
        if (::stat((stem + ext).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return stem + ext;
    }
    return {};
}

std::string memo_path_for_message(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of('/');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const bool upper = has_ext && dot + 1 < path.size() && path[dot + 1] >= 'A' && path[dot + 1] <= 'Z';
    return (has_ext ? path.substr(0, dot) : path) + (upper ? ".DBT" : ".dbt");
}

} // namespace

bool read_dbase_table(const std::string& path, LoadedTable& table, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = refusal({"dBase 表不存在：", path});
        return false;
    }
    if (size_t(st.st_size) > kMaxFileSourceBytes) {
        error = refusal({"dBase 表太大，无法读取：", path});
        return false;
    }
    DBFHandle dbf = DBFOpen(path.c_str(), "rb");
    if (!dbf) {
        error = refusal({"dBase 表的文件头已损坏（", header_fault(path, st.st_size), "）：", path});
        return false;
    }
    struct Closer {
        DBFHandle h;
        ~Closer() { DBFClose(h); }
    } closer{dbf};
    const int fields = DBFGetFieldCount(dbf);
    const int records = DBFGetRecordCount(dbf);
    // shapelib drops the count's top bit: a header claiming 2^31 records or more would
    // read as a smaller table, even as an empty one, where it is damaged.
    if (fields <= 0 || records < 0 || header_record_count(path) != uint64_t(records)) {
        error = refusal({"dBase 表已损坏：", path});
        return false;
    }
    const char* cp = DBFGetCodePage(dbf);
    const std::string code_page = to_upper_ascii(cp ? cp : "");
    const bool utf8 = code_page.find("UTF-8") != std::string::npos || code_page.find("UTF8") != std::string::npos ||
                      code_page == "65001";
    const bool gbk = code_page == "LDID/122" || code_page.find("936") != std::string::npos ||
                     code_page.find("GBK") != std::string::npos || code_page.find("GB2312") != std::string::npos;
    auto decode = [&](const char* raw) {
        std::string s = raw ? raw : "";
        if (utf8 || (!gbk && kv::text::is_valid_utf8(s)))
            return s;
        return kv::text::gbk_to_utf8(s);
    };

    std::vector<char> types(size_t(fields), 'C');
    long long record_length = 1;
    std::vector<int> decimals(size_t(fields), 0);
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, dec = 0;
        DBFGetFieldInfo(dbf, f, name, &width, &dec);
        table.columns.push_back(decode(name));
        types[size_t(f)] = DBFGetNativeFieldType(dbf, f);
        decimals[size_t(f)] = dec;
        record_length += width;
    }
    // A memo field holds only where its text stands in the memo file: without that
    // file every memo would read as empty.
    for (const char type : types)
        if ((type == 'M' || type == 'G') && memo_file_of(path).empty()) {
            error = refusal({"dBase 表的备注文件不存在（", memo_path_for_message(path), "）：", path});
            return false;
        }
    // The header's record count must fit the file: a truncated table is damaged.
    const long long header_length = 32LL + 32LL * fields + 1;
    if (header_length + record_length * records > st.st_size + 1) {
        error = refusal({"dBase 表已损坏（文件被截断）：", path});
        return false;
    }
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(dbf, r))
            continue;
        std::vector<Value> row;
        row.reserve(size_t(fields));
        for (int f = 0; f < fields; ++f) {
            const char* raw = DBFReadStringAttribute(dbf, r, f);
            if (!raw) {
                error = refusal({"dBase 表已损坏：", path});
                return false;
            }
            if (DBFIsAttributeNULL(dbf, r, f)) {
                row.push_back(Value::null_value());
                continue;
            }
            std::string text = trim_spaces(decode(raw));
            switch (types[size_t(f)]) {
            case 'N':
            case 'F': {
                int64_t v = 0;
                if (decimals[size_t(f)] == 0 && parse_int64(text, v))
                    row.push_back(Value::of_int(v));
                else
                    row.push_back(Value::of_decimal(std::move(text)));
                break;
            }
            case 'L':
                row.push_back(Value::of_bool(text == "T" || text == "t" || text == "Y" || text == "y"));
                break;
            case 'D':
                row.push_back(text.size() == 8 ? Value::of_date(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" +
                                                                text.substr(6, 2))
                                               : Value::of_text(std::move(text)));
                break;
            default:
                row.push_back(Value::of_text(std::move(text)));
                break;
            }
        }
        table.rows.push_back(std::move(row));
    }
    table.name = file_name_of(path);
    return true;
}

} // namespace kv::ado
