/*
 * Turns a batch grid into one flat byte string and back, and wraps both directions in file saving
 * and loading. Writing goes through put and reading through a Reader cursor, so the two must visit
 * the same fields in the same order and widths. Cell text is UTF-8 in memory and GBK in the file.
 * Reading checks counts and lengths against the bytes left before relying on them, and gives back
 * a grid only when the last cell ends exactly where the input does.
 */
#include "vardata/batch_file.h"

#include "platform/profile/profile.h"
#include "platform/text/encoding.h"

#include <cstring>

namespace kv::vardata {
namespace {

constexpr char magic[8] = {'K', 'V', 'X', 'D', 'B', '\r', '\n', '\x1a'};

// Shifting takes the low byte first whatever the host's byte order: put(out, 300, 2) appends 0x2C
// and then 0x01.
void put(std::string& out, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bounds-checked cursor. pos must not pass in.size(), or the unsigned subtractions in get and left
// would wrap to huge values. ok stays false after a failed read, so one test can cover several
// gets in a row.
struct Reader {
    std::string_view in;
    std::size_t pos = 0;
    bool ok = true;
    std::uint64_t get(int bytes)
    {
        if (in.size() - pos < static_cast<std::size_t>(bytes)) {
            ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
        pos += bytes;
        return v;
    }
    std::size_t left() const { return in.size() - pos; }
};

} // namespace

std::string batch_grid_to_bytes(const BatchGrid& g)
{
    std::string out(magic, sizeof magic);
    put(out, xdb_version, 2);
    put(out, 0, 2);
    put(out, static_cast<std::uint32_t>(g.rows), 4);
    put(out, static_cast<std::uint32_t>(g.cols), 4);
    for (int c = 0; c < g.cols; ++c) {
        put(out, static_cast<std::uint32_t>(g.widths[c]), 4);
        put(out, g.check_kind[c] ? 1 : 0, 1);
    }
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) {
            const BatchCell& cell = g.at(r, c);
            // Converted before the length is written, because the length counts GBK bytes and not
            // UTF-8 ones.
            const std::string text = text::utf8_to_gbk(cell.text);
            put(out, static_cast<std::uint8_t>(cell.align), 1);
            put(out, cell.checked ? 1 : 0, 1);
            put(out, static_cast<std::uint32_t>(text.size()), 4);
            out += text;
        }
    return out;
}

std::optional<BatchGrid> batch_grid_from_bytes(std::string_view bytes, XdbProblem* problem)
{
    XdbProblem dummy;
    XdbProblem& p = problem ? *problem : dummy;
    // Preset, so that each plain nullopt return below reports damage; only the successful end sets
    // none.
    p = XdbProblem::damaged;
    if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
        p = XdbProblem::not_batch_file;
        return std::nullopt;
    }
    Reader in{bytes, sizeof magic};
    const auto version = in.get(2);
    in.get(2);
    if (!in.ok)
        return std::nullopt;
    if (version > xdb_version) {
        p = XdbProblem::newer_version;
        return std::nullopt;
    }
    if (version < 1)
        return std::nullopt;
    const auto rows = in.get(4);
    const auto cols = in.get(4);
    // These limits also keep the size estimate below within 64 bits: at most 10,000,000 × 16,384 ×
    // 6 = 983,040,000,000 bytes of cells.
    if (!in.ok || rows < 1 || rows > xdb_max_rows || cols < 2 || cols > xdb_max_cols)
        return std::nullopt;
    // Every column takes 5 bytes and every cell at least 6: a count the rest of the
    // file cannot hold is refused before anything is allocated.
    if (cols * 5 + rows * cols * 6 > in.left())
        return std::nullopt;
    BatchGrid g;
    g.rows = static_cast<int>(rows);
    g.cols = static_cast<int>(cols);
    g.widths.assign(cols, 0);
    g.check_kind.assign(cols, 0);
    for (std::uint32_t c = 0; c < cols; ++c) {
        // Narrowing to 32 unsigned bits and then to signed brings back a negative width as it was
        // written.
        g.widths[c] = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.get(4)));
        const auto kind = in.get(1);
        if (kind > 1)
            return std::nullopt;
        g.check_kind[c] = static_cast<std::uint8_t>(kind);
    }
    g.cells.assign(static_cast<std::size_t>(rows) * cols, {});
    for (auto& cell : g.cells) {
        const auto align = in.get(1);
        const auto checked = in.get(1);
        const auto length = in.get(4);
        // The length has to fit before substr and the advance of pos use it, which keeps pos
        // within the input.
        if (!in.ok || align > 2 || checked > 1 || length > in.left())
            return std::nullopt;
        cell.align = static_cast<CellAlign>(align);
        cell.checked = checked == 1;
        cell.text = text::gbk_to_utf8(in.in.substr(in.pos, length));
        in.pos += length;
    }
    if (!in.ok || in.left() != 0)
        return std::nullopt;
    p = XdbProblem::none;
    return g;
}

bool save_batch_file(const std::string& path, const BatchGrid& grid)
{
    return profile::write_file_atomic(path, batch_grid_to_bytes(grid));
}

std::optional<BatchGrid> load_batch_file(const std::string& path, XdbProblem* problem)
{
    auto bytes = profile::read_file_bounded(path, xdb_max_file);
    if (!bytes) {
        if (problem)
            *problem = XdbProblem::unreadable;
        return std::nullopt;
    }
    return batch_grid_from_bytes(*bytes, problem);
}

std::string xdb_problem_message(XdbProblem p)
{
    switch (p) {
    case XdbProblem::none: return "";
    case XdbProblem::unreadable: return "编制数据文件无法读取！";
    case XdbProblem::not_batch_file: return "该文件不是编制数据文件！";
    case XdbProblem::newer_version: return "该编制数据文件由较新版本的程序保存，无法打开！";
    case XdbProblem::damaged: break;
    }
    return "编制数据文件已损坏！";
}

} // namespace kv::vardata
