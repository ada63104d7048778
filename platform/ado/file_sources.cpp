// Excel workbooks, Access databases and dBase tables. Their readers are not
// built yet: each route gives a clear failure until its reader lands here.
#include "platform/ado/backend.h"
#include "platform/ado/connection_string.h"

namespace kv::ado {

std::unique_ptr<Backend> open_file_source_backend(FileSourceKind kind, const ConnectionString& connection,
                                                  const OpenOptions& options, std::string& error)
{
    switch (kind) {
    case FileSourceKind::excel:
        error = "Excel workbooks cannot be read yet";
        break;
    case FileSourceKind::access:
        error = "Access databases cannot be read yet";
        break;
    case FileSourceKind::dbase:
        error = "dBase tables cannot be read yet";
        break;
    }
    return nullptr;
}

} // namespace kv::ado
