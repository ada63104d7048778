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

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// The header's first bytes as they stand: the record count as its four bytes say
// (~0 when unreadable), the version byte and the record length.
struct HeaderStart {
    uint64_t records = ~uint64_t(0);
    unsigned char version = 0;
    int record_length = 0;
};

HeaderStart header_start(const std::string& path)
{
    HeaderStart h;
    unsigned char head[12] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return h;
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != ssize_t(sizeof head))
        return h;
    h.records = uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 | uint64_t(head[7]) << 24;
    h.version = head[0];
    h.record_length = head[10] | head[11] << 8;
    return h;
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

// A field whose record holds only where its value stands in the memo file. dBase's
// binary memo is 'B' of 10 digits; Visual FoxPro's 'B' of 8 bytes is a double.
bool is_memo_field(char type, int width) { return type == 'M' || type == 'G' || (type == 'B' && width == 10); }

// The memo file of one table, open for the whole read. Each memo is read from its
// own block, no more of it than the memo holds: a memo file may be far larger than
// the memory a table may take.
class MemoFile {
public:
    enum class Read { ok, damaged, too_long };

    ~MemoFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // `dbase3` for a table whose version byte says dBase III: its memo header holds
    // no block size, only bytes left as they were.
    bool open(const std::string& path, bool dbase3)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0)
            return false;
        size_ = uint64_t(st.st_size);
        foxpro_ = path.size() >= 4 && to_upper_ascii(path.substr(path.size() - 4)) == ".FPT";
        unsigned char head[22] = {};
        const ssize_t got = ::pread(fd_, head, sizeof head, 0);
        if (foxpro_ && got >= 8)
            block_size_ = uint32_t(head[6]) << 8 | head[7];
        else if (!foxpro_ && !dbase3 && got >= 22)
            block_size_ = uint32_t(head[20]) | uint32_t(head[21]) << 8;
        if (block_size_ == 0)
            block_size_ = 512;
        return true;
    }

    // The memo at that block, its bytes as they stand; block 0 is none.
    Read read(uint64_t block, std::string& out)
    {
        out.clear();
        if (block == 0)
            return Read::ok;
        if (block > size_ / block_size_ || block * block_size_ >= size_)
            return Read::damaged;
        const uint64_t at = block * block_size_;
        unsigned char head[8] = {};
        const bool whole_head = ::pread(fd_, head, sizeof head, off_t(at)) == ssize_t(sizeof head);
        if (foxpro_) {
            if (!whole_head)
                return Read::damaged;
            const uint64_t length = uint64_t(head[4]) << 24 | uint64_t(head[5]) << 16 | uint64_t(head[6]) << 8 |
                                    uint64_t(head[7]);
            return read_exactly(at + 8, length, out);
        }
        if (whole_head && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            // dBase IV: the length counts the block's own 8 bytes.
            const uint64_t length = uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 |
                                    uint64_t(head[7]) << 24;
            if (length < 8)
                return Read::damaged;
            const Read r = read_exactly(at + 8, length - 8, out);
            while (!out.empty() && out.back() == '\x1A')
                out.pop_back();
            return r;
        }
        return read_to_end_mark(at, out);
    }

private:
    // A length past the file is damage, one past the value bound a value refused:
    // both known before anything is held.
    Read read_exactly(uint64_t at, uint64_t length, std::string& out)
    {
        if (length > size_ - std::min(at, size_))
            return Read::damaged;
        if (length > kMaxValueBytes)
            return Read::too_long;
        out.resize(size_t(length));
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, off_t(at + done));
            if (got <= 0)
                return Read::damaged;
            done += size_t(got);
        }
        return Read::ok;
    }

    // dBase III: the text runs to the first 0x1A, or to the end of the file.
    Read read_to_end_mark(uint64_t at, std::string& out)
    {
        char chunk[4096];
        while (at < size_) {
            const ssize_t got = ::pread(fd_, chunk, std::min<uint64_t>(sizeof chunk, size_ - at), off_t(at));
            if (got <= 0)
                return Read::damaged;
            const void* mark = std::memchr(chunk, 0x1A, size_t(got));
            const size_t n = mark ? size_t(static_cast<const char*>(mark) - chunk) : size_t(got);
            if (out.size() + n > kMaxValueBytes)
                return Read::too_long;
            out.append(chunk, n);
            if (mark)
                break;
            at += uint64_t(got);
        }
        return Read::ok;
    }

    int fd_ = -1;
    uint64_t size_ = 0;
    uint32_t block_size_ = 0;
    bool foxpro_ = false;
};

// The block number a memo field's record bytes hold: 10 digits, blank for none, or
// in a Visual FoxPro table 4 bytes little-endian. False when it is no number.
bool memo_block_of(const char* raw, int width, uint64_t& block)
{
    block = 0;
    if (width == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw);
        block = uint64_t(b[0]) | uint64_t(b[1]) << 8 | uint64_t(b[2]) << 16 | uint64_t(b[3]) << 24;
        return true;
    }
    int b = 0, e = width;
    while (b < e && (raw[b] == ' ' || raw[b] == '\0'))
        ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\0'))
        --e;
    if (e - b > 18)
        return false;
    for (int i = b; i < e; ++i) {
        if (raw[i] < '0' || raw[i] > '9')
            return false;
        block = block * 10 + uint64_t(raw[i] - '0');
    }
    return true;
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
    const HeaderStart head = header_start(path);
    // shapelib drops the count's top bit: a header claiming 2^31 records or more would
    // read as a smaller table, even as an empty one, where it is damaged.
    if (fields <= 0 || records < 0 || head.records != uint64_t(records)) {
        error = refusal({"dBase 表已损坏：", path});
        return false;
    }
    const char* cp = DBFGetCodePage(dbf);
    const std::string code_page = to_upper_ascii(cp ? cp : "");
    const bool utf8 = code_page.find("UTF-8") != std::string::npos || code_page.find("UTF8") != std::string::npos ||
                      code_page == "65001";
    const bool gbk = code_page == "LDID/122" || code_page.find("936") != std::string::npos ||
                     code_page.find("GBK") != std::string::npos || code_page.find("GB2312") != std::string::npos;
    auto decode = [&](std::string s) {
        if (utf8 || (!gbk && kv::text::is_valid_utf8(s)))
            return s;
        return kv::text::gbk_to_utf8(s);
    };

    std::vector<char> types(size_t(fields), 'C');
    long long record_length = 1;
    std::vector<int> decimals(size_t(fields), 0);
    std::vector<int> widths(size_t(fields), 0), offsets(size_t(fields), 0);
    bool has_memo = false;
    for (int f = 0; f < fields; ++f) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, dec = 0;
        DBFGetFieldInfo(dbf, f, name, &width, &dec);
        table.columns.push_back(decode(name));
        types[size_t(f)] = DBFGetNativeFieldType(dbf, f);
        decimals[size_t(f)] = dec;
        widths[size_t(f)] = width;
        offsets[size_t(f)] = int(record_length);  // after the deletion flag, as shapelib lays them
        has_memo = has_memo || is_memo_field(types[size_t(f)], width);
        record_length += width;
    }
    // A memo field holds only where its text stands in the memo file: without that
    // file every memo would read as empty.
    const std::string memo_path = has_memo ? memo_file_of(path) : std::string();
    if (has_memo && memo_path.empty()) {
        error = refusal({"dBase 表的备注文件不存在（", memo_path_for_message(path), "）：", path});
        return false;
    }
    MemoFile memo;
    if (has_memo && !memo.open(memo_path, head.version == 0x83)) {
        error = refusal({"dBase 表无法读取：", memo_path});
        return false;
    }
    auto memo_damaged = [&] {
        error = refusal({"dBase 表的备注文件已损坏（", memo_path, "）：", path});
        return false;
    };
    // Many records may name one long memo: what they hold together is bounded as a table is.
    size_t memo_bytes_held = 0;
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
            const char type = types[size_t(f)];
            if (is_memo_field(type, widths[size_t(f)])) {
                // The field's own bytes: shapelib's text of them stops at a zero byte
                // and trims, where a 4-byte block number holds zeros.
                const char* tuple = DBFReadTuple(dbf, r);
                uint64_t block = 0;
                if (!tuple) {
                    error = refusal({"dBase 表已损坏：", path});
                    return false;
                }
                // The record buffer holds the header's record length, whatever the fields claim.
                if (offsets[size_t(f)] + widths[size_t(f)] > head.record_length ||
                    !memo_block_of(tuple + offsets[size_t(f)], widths[size_t(f)], block))
                    return memo_damaged();
                std::string bytes;
                switch (memo.read(block, bytes)) {
                case MemoFile::Read::ok:
                    break;
                case MemoFile::Read::damaged:
                    return memo_damaged();
                case MemoFile::Read::too_long:
                    error = value_too_long("dBase", table.columns[size_t(f)], path);
                    return false;
                }
                // Texts read as character fields do, a blank one as null; binary memos as they stand.
                Value v = type == 'M' ? Value::of_text(trim_spaces(decode(std::move(bytes))))
                                      : Value::of_bytes(std::move(bytes));
                if (v.text.size() > kMaxValueBytes) {
                    error = value_too_long("dBase", table.columns[size_t(f)], path);
                    return false;
                }
                // Memos are where a record grows: it is refused before it is held.
                if (record_bytes(row) + v.text.size() > kMaxRecordBytes) {
                    error = record_too_long("dBase", int64_t(r) + 1, path);
                    return false;
                }
                memo_bytes_held += v.text.size();
                if (memo_bytes_held > kMaxResultBytes) {
                    error = refusal({"dBase 表太大，无法读取：", path});
                    return false;
                }
                row.push_back(v.text.empty() ? Value::null_value() : std::move(v));
                continue;
            }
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
            switch (type) {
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
        if (record_bytes(row) > kMaxRecordBytes) {
            error = record_too_long("dBase", int64_t(r) + 1, path);
            return false;
        }
        table.rows.push_back(std::move(row));
    }
    table.name = file_name_of(path);
    return true;
}

} // namespace kv::ado
