// Excel workbooks, Access databases and dBase tables, each read by its own
// reader into an in-memory SQLite (memory_tables.h).
#include "platform/ado/access_child.h"
#include "platform/ado/refusal.h"
#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/memory_tables.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace kv::ado {

namespace {

// Keys are tried in the order given, and an empty value counts as absent: with "Data
// Source=;DBQ=/a.xls" the DBQ path is used. An empty result means that none of the keys holds
// text.
std::string first_of(const ConnectionString& cs, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (auto v = cs.get(k); v && !v->empty())
            return *v;
    return {};
}

std::string extension_of(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder name: in "/data.v2/book" the dot is at 5 and
    // the slash at 8, so the path has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return to_lower_ascii(path.substr(dot + 1));
}

std::unique_ptr<Backend> open_excel(const ConnectionString& cs, std::string& error)
{
    const std::string path = first_of(cs, {"data source", "dbq"});
    // HDR sits in the extended properties of the Jet and ACE forms; the ODBC
    // driver's FirstRowHasNames says the same.
    const ConnectionString props = ConnectionString::parse(cs.get_or("extended properties"));
    // Both spellings default to a header row, and either one alone can turn it off: HDR=No in any
    // letter case, or FirstRowHasNames of exactly "0".
    const bool header = !equals_ignore_case(props.get_or("hdr", "yes"), "no") &&
                        cs.get_or("firstrowhasnames", "1") != "0";
    const std::string ext = extension_of(path);
    if (ext == "xls" || ext == "xlsx" || ext == "xlsm") {
        // Each sheet goes into the database as it is read, no copy of it held beside.
        MemoryTablesWriter writer("Excel");
        // The reader fills the writer sheet by sheet and sets the error itself when it fails;
        // finish then turns what was written into the backend, so it must come after a successful
        // read.
        if (!(ext == "xls" ? read_xls_workbook(path, header, writer, error)
                           : read_xlsx_workbook(path, header, writer, error)))
            return nullptr;
        std::unique_ptr<Backend> backend = writer.finish(error);
        // The in-memory tables know the sheet, not the workbook.
        if (!backend && error.find(path) == std::string::npos)
            error += refusal({"：", path});
        return backend;
    }
    if (ext == "xlsb")
        error = refusal({"无法读取二进制 Excel 工作簿（.xlsb），请把工作簿另存为 .xlsx：", path});
    else
        error = refusal({"文件不是 Excel 工作簿：", path});
    return nullptr;
}

std::unique_ptr<Backend> open_access(const ConnectionString& cs, std::string& error)
{
    // All tables are read before the backend is made, then moved into it, so a database that fails
    // to read yields no backend at all.
    const std::string path = first_of(cs, {"data source", "dbq"});
    std::vector<LoadedTable> tables;
    if (!read_access_database(path, tables, error))
        return nullptr;
    return make_memory_tables_backend("Access", std::move(tables), error);
}

std::unique_ptr<Backend> open_dbase(const ConnectionString& cs, std::string& error)
{
    std::string where = first_of(cs, {"data source", "sourcedb", "dbq", "defaultdir"});
    struct stat st {};
    if (where.empty() || ::stat(where.c_str(), &st) != 0) {
        error = refusal({"dBase 文件夹或表不存在：", where});
        return nullptr;
    }
    std::string folder = where;
    std::vector<std::string> names;
    if (S_ISREG(st.st_mode)) {
        // The FoxPro form names the table file itself.
        const size_t slash = where.find_last_of('/');
        // "/data/stock.dbf" splits into "/data/" and "stock.dbf"; a bare "stock.dbf" gets "./", so
        // folder plus name is a usable path in both cases.
        folder = slash == std::string::npos ? std::string("./") : where.substr(0, slash + 1);
        names.push_back(where.substr(slash == std::string::npos ? 0 : slash + 1));
    } else {
        // The folder cannot be empty here, since an empty source was refused above, so back() is
        // defined. The closing slash lets file names be appended directly.
        if (folder.back() != '/')
            folder.push_back('/');
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            error = refusal({"dBase 文件夹无法读取：", folder});
            return nullptr;
        }
        while (dirent* e = ::readdir(dir)) {
            const std::string n = e->d_name;
            struct stat fs {};
            // stat follows symbolic links, so a link to a regular file is listed, while a folder
            // named "old.dbf" is left out.
            if (extension_of(n) == "dbf" && ::stat((folder + n).c_str(), &fs) == 0 && S_ISREG(fs.st_mode))
                names.push_back(n);
        }
        ::closedir(dir);
        // readdir gives names in no set order; sorting makes the table list the same on each open.
        std::sort(names.begin(), names.end());
    }
    // The folder is captured by value because the backend may call the loader after this function
    // has returned.
    auto loader = [folder](const std::string& name, LoadedTable& t, std::string& err) {
        return read_dbase_table(folder + name, t, err);
    };
    return make_lazy_tables_backend("dBase", std::move(names), loader, error);
}

} // namespace

std::unique_ptr<Backend> open_file_source_backend(FileSourceKind kind, const ConnectionString& connection,
                                                  std::string& error)
{
    switch (kind) {
    case FileSourceKind::excel:
        return open_excel(connection, error);
    case FileSourceKind::access:
        return open_access(connection, error);
    case FileSourceKind::dbase:
        return open_dbase(connection, error);
    }
    return nullptr;
}

} // namespace kv::ado
