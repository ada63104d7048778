/*
 * Turns the checked rows of a batch grid into GBK text and writes it to a file. Row 0 and the
 * first two columns are never written; column 0 only supplies the check mark. The conflict search
 * walks the rows as the text builder does, but the export does not call it, so a caller has to run
 * it first.
 */
#include "vardata/batch_export.h"

#include "platform/profile/profile.h"
#include "platform/text/encoding.h"

namespace kv::vardata {
BatchTextConflict find_batch_text_conflict(const BatchGrid& grid, const std::string& separator)
{
    const std::string sep = separator == "\r\n" ? std::string() : separator;
    std::int64_t written = 0;
    for (int r = 1; r < grid.rows; ++r) {
        if (!grid.at(r, 0).checked)
            continue;
        const std::int64_t q = batch_row_quantity(grid, r);
        if (q < 1)
            continue;
        for (int c = 2; c < grid.cols; ++c) {
            const std::string& v = grid.at(r, c).text;
            const bool breaks = v.find_first_of("\r\n") != std::string::npos;
            // A separator that holds a quote is read without quotes: nothing can hide it.
            if (breaks || (!sep.empty() && sep.find('"') != std::string::npos && v.find(sep) != std::string::npos))
                return {r, c, written + 1, breaks};
        }
        // Counts copies, not rows: after a row of quantity 2, a conflict in the next checked row
        // reports record 3.
        written += q;
    }
    return {};
}

std::string batch_text_bytes(const BatchGrid& grid, const std::string& separator, std::int64_t* records)
{
    const std::string sep = separator == "\r\n" ? std::string() : separator;
    std::string out;
    std::int64_t written = 0;
    for (int r = 1; r < grid.rows; ++r) {
        if (!grid.at(r, 0).checked)
            continue;
        std::string line;
        for (int c = 2; c < grid.cols; ++c) {
            if (c > 2)
                line += sep;
            const std::string& v = grid.at(r, c).text;
            // With separator "," the value a,b becomes "a,b" in quotes, and a value starting with
            // a quote has each quote doubled. An empty separator skips quoting.
            if (!sep.empty() && sep.find('"') == std::string::npos &&
                ((!v.empty() && v.front() == '"') || v.find(sep) != std::string::npos)) {
                // The text source reads a field that begins with a quote as quoted, and
                // a separator inside quotes as text.
                line += '"';
                for (char ch : v) {
                    line += ch;
                    if (ch == '"')
                        line += '"';
                }
                line += '"';
            } else {
                line += v;
            }
        }
        // Converted only after the separator search, since the second byte of a GBK character can
        // equal an ASCII one such as "|".
        line = text::utf8_to_gbk(line);
        const std::int64_t q = batch_row_quantity(grid, r);
        for (std::int64_t k = 0; k < q; ++k) {
            out += line;
            ++written;
            // If the grid's last row is unchecked, the text therefore ends with CR LF.
            if (!(r == grid.rows - 1 && k == q - 1))
                out += "\r\n";
        }
    }
    if (records)
        *records = written;
    return out;
}

bool export_batch_text(const std::string& path, const BatchGrid& grid, const std::string& separator,
                       std::int64_t* records)
{
    return profile::write_file_atomic(path, batch_text_bytes(grid, separator, records));
}

} // namespace kv::vardata
