#include "platform/xlsx/workbook_writer.h"

#include "platform/profile/profile.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kv::xlsx {

bool write_text_sheet(const std::string& path, const std::string& sheet_name,
                      const std::vector<std::vector<std::string>>& rows, std::string* error)
{
    std::string temp;
    const int fd = profile::create_file_beside(path, temp);
    if (fd < 0) {
        if (error)
            *error = "cannot create a file in the target folder";
        return false;
    }
    ::close(fd);
    lxw_workbook* book = workbook_new(temp.c_str());
    if (book == nullptr) {
        std::remove(temp.c_str());
        if (error)
            *error = "cannot create the workbook";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, sheet_name.c_str());
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    bool ok = sheet != nullptr;
    for (std::size_t r = 0; ok && r < rows.size(); ++r)
        for (std::size_t c = 0; ok && c < rows[r].size(); ++c)
            ok = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                        rows[r][c].c_str(), text) == LXW_NO_ERROR;
    const lxw_error closed = workbook_close(book);
    if (!ok || closed != LXW_NO_ERROR) {
        if (error)
            *error = closed != LXW_NO_ERROR ? lxw_strerror(closed) : "a cell cannot be written";
        std::remove(temp.c_str());
        return false;
    }
    // On disk before it replaces the old file.
    const int synced = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool durable = synced >= 0 && ::fsync(synced) == 0;
    if (synced >= 0)
        ::close(synced);
    if (!durable) {
        std::remove(temp.c_str());
        if (error)
            *error = "the file cannot be written";
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        if (error)
            *error = "cannot replace the file";
        return false;
    }
    return true;
}

} // namespace kv::xlsx
