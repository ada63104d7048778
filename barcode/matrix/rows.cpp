#include "barcode/matrix/rows.h"

#include <charconv>
#include <cstdlib>

namespace kv::matrix {

RowsArray split_rows(std::string_view text)
{
    RowsArray rows;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('#', start);
        if (end == std::string_view::npos) {
            rows.emplace_back(text.substr(start));
            break;
        }
        rows.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

namespace {

template <typename F>
void for_each_run(std::string_view row, F&& f)
{
    size_t start = 0;
    while (start <= row.size()) {
        size_t end = row.find(',', start);
        if (end == std::string_view::npos) {
            end = row.size();
        }
        std::string_view item = row.substr(start, end - start);
        long value = 0;
        auto r = std::from_chars(item.data(), item.data() + item.size(), value);
        if (r.ec != std::errc() || value < -100000 || value > 100000) {
            value = 0;
        }
        f(value);
        start = end + 1;
    }
}

} // namespace

int row_module_count(std::string_view row)
{
    long sum = 0;
    for_each_run(row, [&](long v) { sum += std::labs(v); });
    return sum > 1000000 ? 1000000 : static_cast<int>(sum);
}

std::vector<uint8_t> rows_to_matrix(const RowsArray& rows, int size)
{
    if (size <= 0 || size > 4096) {
        return {};
    }
    const size_t total = static_cast<size_t>(size) * static_cast<size_t>(size);
    std::vector<uint8_t> matrix(total, 0);
    size_t pos = 0;
    for (const auto& row : rows) {
        for_each_run(row, [&](long v) {
            long n = std::labs(v);
            uint8_t dark = v > 0 ? 1 : 0;
            for (long k = 0; k < n && pos < total; ++k) {
                matrix[pos++] = dark;
            }
        });
        if (pos >= total) {
            break;
        }
    }
    return matrix;
}

} // namespace kv::matrix
