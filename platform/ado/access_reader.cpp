// Access databases (Jet 3 and Jet 4 .mdb, ACE .accdb) through libmdb, read
// only, in the child process of access_child.h. Values come as libmdb formats
// them, dates in ISO form.
#include "platform/ado/access_child.h"
#include "platform/ado/refusal.h"

#include <mdbtools.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace kv::ado {

namespace {

// Long enough for a memo's text; what mdb-export binds as well.
constexpr size_t kBindSize = 200000;

// Turns one bound column into a Value by its libmdb type. A length of zero or less gives null, so
// an empty text comes back as null as well.
Value value_of(int type, const char* text, int len)
{
    if (len <= 0)
        return Value::null_value();
    // The copy goes by length and not to the first zero byte, so binary values keep the zero bytes
    // inside them.
    std::string t(text, size_t(len));
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
        // Digits that parse_int64 does not take are kept as text below, so the cell is not lost.
        int64_t v = 0;
        if (parse_int64(t, v))
            return Value::of_int(v);
        return Value::of_text(std::move(t));
    }
    case MDB_BOOL:
        // Any text other than "0" counts as true.
        return Value::of_bool(t != "0");
    case MDB_DATETIME:
        return Value::of_date(std::move(t));
    case MDB_OLE:
    case MDB_BINARY:
        return Value::of_bytes(std::move(t));
    default:
        // Money, numeric and floating values keep libmdb's text: every digit it gives.
        return Value::of_text(std::move(t));
    }
}

// Compares the first bytes of the file with the two known signatures. A file that cannot be
// opened, or that gives fewer than 32 bytes, is answered with false.
bool has_jet_signature(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char head[32] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // Page 0 starts 00 01 00 00 "Standard Jet DB" or "Standard ACE DB".
    return n == ssize_t(sizeof head) && head[0] == 0 && head[1] == 1 &&
           (std::string(reinterpret_cast<char*>(head + 4), 15) == "Standard Jet DB" ||
            std::string(reinterpret_cast<char*>(head + 4), 15) == "Standard ACE DB");
}

} // namespace

// Appends each user table to `tables` once its rows are complete. On a refusal `tables` may
// already hold the tables read before the damaged one, so a caller must go by the return value.
bool read_access_file_here(const std::string& path, std::vector<LoadedTable>& tables, std::string& error)
{
    // Checked before libmdb opens the path, so a file of another kind gets its own message.
    if (!has_jet_signature(path)) {
        error = refusal({"文件不是 Access 数据库：", path});
        return false;
    }
    MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!mdb) {
        error = refusal({"Access 数据库无法读取：", path});
        return false;
    }
    // Closes the handle on every return below. The guard of each table lives inside the loop and
    // so runs first, while the handle is still open.
    struct Closer {
        MdbHandle* m;
        ~Closer() { mdb_close(m); }
    } closer{mdb};
    // The bind size must equal the size of the buffers allocated below, since libmdb takes it as
    // the room it has in each.
    mdb_set_bind_size(mdb, kBindSize);
    mdb_set_date_fmt(mdb, "%Y-%m-%d %H:%M:%S");
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        error = refusal({"Access 数据库的目录已损坏：", path});
        return false;
    }
    // Counts over all tables and is not reset between them, so the bound holds for the file as a
    // whole.
    size_t bytes = 0;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry))
            continue;
        MdbTableDef* table = mdb_read_table(entry);
        if (!table) {
            error = refusal({"Access 数据库的表“", entry->object_name, "”已损坏：", path});
            return false;
        }
        // Owns the column buffers and the definition for one pass of the loop, refusals included.
        // The buffers stay bound to the table as long as rows are fetched.
        struct TableFree {
            MdbTableDef* t;
            std::vector<char*> bufs;
            ~TableFree()
            {
                for (char* b : bufs)
                    std::free(b);
                mdb_free_tabledef(t);
            }
        } tf{table, {}};
        if (!mdb_read_columns(table) || mdb_rewind_table(table) != 0) {
            error = refusal({"Access 数据库的表“", entry->object_name, "”已损坏：", path});
            return false;
        }
        LoadedTable t;
        t.name = entry->object_name;
        // Sized once here and never resized: libmdb keeps the address of each element of `lens`
        // and writes to it at every fetch.
        std::vector<int> lens(table->num_cols, 0), types(table->num_cols, 0);
        for (unsigned int c = 0; c < table->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
            t.columns.emplace_back(col->name);
            types[c] = col->col_type;
            // One full buffer for each column, so a table of 10 columns takes 2,000,000 bytes
            // while it is read. A failed allocation is in the list too, which free() accepts.
            tf.bufs.push_back(static_cast<char*>(std::calloc(1, kBindSize)));
            if (!tf.bufs.back()) {
                error = refusal({"读取 Access 数据库的表“", t.name, "”时内存不足：", path});
                return false;
            }
            // libmdb counts bound columns from 1, while `types`, `lens` and `bufs` count from 0.
            mdb_bind_column(table, int(c + 1), tf.bufs.back(), &lens[c]);
        }
        while (mdb_fetch_row(table)) {
            std::vector<Value> row;
            row.reserve(table->num_cols);
            for (unsigned int c = 0; c < table->num_cols; ++c) {
                // The length is capped at the buffer's size so that the copy cannot run past its
                // end.
                row.push_back(value_of(types[c], tf.bufs[c], std::min<int>(lens[c], int(kBindSize))));
                bytes += value_footprint(row.back());
            }
            // The row is not in `t.rows` yet, so its record number is the size plus one: with 4
            // rows kept, the refusal names record 5.
            if (record_bytes(row) > kMaxRecordBytes) {
                error = record_too_long("Access", int64_t(t.rows.size()) + 1, path, t.name);
                return false;
            }
            if (bytes > kMaxResultBytes) {
                error = refusal({"Access 数据库的表“", t.name, "”太大，无法读取（超过 ",
                                 std::to_string(kMaxResultBytes >> 20), " MB）：", path});
                return false;
            }
            t.rows.push_back(std::move(row));
        }
        // libmdb passes over a page that is overwritten with a warning only: a table
        // that gives other than the rows its definition counts is damaged, not shorter.
        if (t.rows.size() != table->num_rows) {
            error = refusal({"Access 数据库的表“", entry->object_name, "”已损坏：", path});
            return false;
        }
        tables.push_back(std::move(t));
    }
    return true;
}

} // namespace kv::ado
