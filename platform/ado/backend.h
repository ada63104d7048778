#pragma once
// The engines under DbConnection. Each runs a checked, rewritten statement and
// hands back the whole result; none keeps a cursor open between calls.

#include "platform/ado/result.h"
#include "platform/ado/sql_text.h"
#include "platform/ado/text_table.h"

#include <memory>
#include <string>
#include <vector>

namespace kv::ado {

struct TableEntry {
    std::string name;
    std::string type;  // "TABLE", "VIEW" or "SYSTEM TABLE"
};

struct OpenOptions {
    int connect_timeout_s = 15;  // ADO's ConnectionTimeout default
    int command_timeout_s = 30;  // ADO's CommandTimeout default
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual Dialect dialect() const = 0;
    virtual char identifier_quote() const { return '"'; }
    // Runs one statement in the dialect of dialect(); false with a message.
    virtual bool query(const std::string& sql, ResultTable& out, std::string& error) = 0;
    virtual bool tables(std::vector<TableEntry>& out, std::string& error) = 0;
    virtual std::string provider() const = 0;
    virtual std::string version() const { return {}; }
    virtual void set_command_timeout(int seconds) {}
    // Text sources only: the settings a file of the folder is read with, held in
    // memory in place of a Schema.ini section.
    virtual bool set_text_format(const std::string& file, const TextFormat& format) { return false; }
};

// Each returns nullptr with a message when the source does not open. Passwords
// never reach `error`.
std::unique_ptr<Backend> open_sqlite_backend(const std::string& path, std::string& error);
std::unique_ptr<Backend> open_mariadb_backend(const std::string& host, const std::string& user,
                                              const std::string& password, const std::string& database,
                                              unsigned port, const std::string& socket, const OpenOptions& options,
                                              std::string& error);
std::unique_ptr<Backend> open_odbc_backend(const std::string& odbc_string, const OpenOptions& options,
                                           std::string& error);
std::unique_ptr<Backend> open_text_backend(const std::string& folder, const std::string& extensions,
                                           bool default_header, const std::string& default_charset,
                                           std::string& error);

// Workbooks, Access databases and dBase tables, named by Jet, ACE or ODBC
// driver strings: the readers over freexl, libzip with pugixml, mdbtools and
// shapelib open them here (file_sources.cpp).
enum class FileSourceKind { excel, access, dbase };
class ConnectionString;
std::unique_ptr<Backend> open_file_source_backend(FileSourceKind kind, const ConnectionString& connection,
                                                  const OpenOptions& options, std::string& error);

} // namespace kv::ado
