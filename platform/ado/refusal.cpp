/*
 * Joins alternating pieces, fixed text at even places and data at odd ones, into one sentence
 * saying why a source cannot be read. The builders for over-long values, records and results lay
 * out such a list and pass it through refusal to put_together, which translates and quotes it, or
 * encodes it when a process-wide flag is on. refusal_from_reader decodes that form and runs the
 * same joining in its own process. Since a piece's place alone tells what it is, a builder must
 * keep the alternation.
 */
#include "platform/ado/refusal.h"

#include "platform/ado/result.h"
#include "platform/text/quoted.h"
#include "platform/text/ui_text.h"

#include <charconv>

namespace kv::ado {

namespace {

bool& in_pieces()
{
    static bool on = false;
    return on;
}

// A refusal in pieces: the mark, then each piece as its length, a colon and its bytes.
constexpr std::string_view kPiecesMark = "\x1EKVREFUSAL\x1E";

template <class Pieces>
std::string put_together(const Pieces& pieces)
{
    std::string out;
    if (in_pieces()) {
        out = kPiecesMark;
        for (const auto& p : pieces) {
            // The size counts bytes, so a piece may itself hold a colon or digits: "a:b" goes out
            // as "3:a:b" and comes back whole.
            out += std::to_string(p.size());
            out += ':';
            out.append(p.data(), p.size());
        }
        return out;
    }
    // What comes from the file is quoted cut: the file last, after a text ending
    // in "：", keeps its name; anything else its start.
    bool fixed = true;
    std::size_t i = 0;
    const std::size_t count = pieces.size();
    // The text before the last piece picks its quoting. "：" takes three bytes in UTF-8, hence the
    // length test: on a shorter text size() - 3 would wrap and substr would throw.
    std::string_view before;
    for (const auto& p : pieces) {
        const std::string_view piece(p.data(), p.size());
        if (fixed && !piece.empty())
            out += text::ui_text(piece);
        else if (fixed)
            out += piece;
        else if (i + 1 == count && before.size() >= 3 && before.substr(before.size() - 3) == "：")
            out += kv::text::quoted_path(piece);
        else
            out += kv::text::quoted_value(piece);
        before = piece;
        fixed = !fixed;
        ++i;
    }
    return out;
}

} // namespace

std::string refusal(std::initializer_list<std::string_view> pieces) { return put_together(pieces); }

std::string refusal(const std::vector<std::string>& pieces) { return put_together(pieces); }

std::string value_too_long(std::string_view source, std::string_view field, std::string_view file,
                           std::string_view table)
{
    const std::string mb = std::to_string(kMaxValueBytes >> 20);
    std::vector<std::string> pieces{"数据源 ", std::string(source)};
    if (!table.empty())
        pieces.insert(pieces.end(), {" 的数据表“", std::string(table)});
    // The closing quote of the table's name opens the next fixed text, so the wording depends on
    // whether a table was added. Field "A1" without a table gives " 的字段“", "A1", "”有一个值超过 ", "1".
    const char* of = table.empty() ? " 的字段“" : "”的字段“";
    if (field.empty())
        pieces.insert(pieces.end(), {table.empty() ? " 有一个值超过 " : "”有一个值超过 ", mb});
    else
        pieces.insert(pieces.end(), {of, std::string(field), "”有一个值超过 ", mb});
    // The "：" is added only when a file follows, because put_together looks for it to quote the
    // last piece as a path.
    pieces.emplace_back(file.empty() ? " MB，标签不能使用这么长的值" : " MB，标签不能使用这么长的值：");
    if (!file.empty())
        pieces.emplace_back(file);
    return refusal(pieces);
}

std::string record_value_too_long(std::string_view source, int64_t record, std::string_view file)
{
    const std::string mb = std::to_string(kMaxValueBytes >> 20);
    std::vector<std::string> pieces{"数据源 ", std::string(source)};
    if (record > 0)
        pieces.insert(pieces.end(), {" 的第 ", std::to_string(record), " 条记录有一个值超过 ", mb});
    else
        pieces.insert(pieces.end(), {" 有一个值超过 ", mb});
    pieces.emplace_back(file.empty() ? " MB，标签不能使用这么长的值" : " MB，标签不能使用这么长的值：");
    if (!file.empty())
        pieces.emplace_back(file);
    return refusal(pieces);
}

std::string record_too_long(std::string_view source, int64_t record, std::string_view file, std::string_view table)
{
    const std::string mb = std::to_string(kMaxRecordBytes >> 20);
    std::vector<std::string> pieces{"数据源 ", std::string(source)};
    if (!table.empty())
        pieces.insert(pieces.end(), {" 的数据表“", std::string(table)});
    if (record > 0)
        pieces.insert(pieces.end(), {table.empty() ? " 的第 " : "”的第 ", std::to_string(record),
                                     " 条记录的值合起来超过 ", mb});
    else
        pieces.insert(pieces.end(), {table.empty() ? " 有一条记录的值合起来超过 " : "”有一条记录的值合起来超过 ", mb});
    pieces.emplace_back(file.empty() ? " MB，标签不能使用这么长的记录" : " MB，标签不能使用这么长的记录：");
    if (!file.empty())
        pieces.emplace_back(file);
    return refusal(pieces);
}

std::string statement_result_too_large(std::string_view statement, std::string_view source)
{
    std::vector<std::string> pieces{"查询语句“", std::string(statement), "”的结果超过 ",
                                    std::to_string(kMaxResultBytes >> 20)};
    pieces.emplace_back(source.empty() ? " MB，无法读取" : " MB，无法读取：");
    if (!source.empty())
        pieces.emplace_back(source);
    return refusal(pieces);
}

void keep_refusals_in_pieces(bool on) { in_pieces() = on; }

std::string refusal_from_reader(const std::string& text)
{
    if (text.compare(0, kPiecesMark.size(), kPiecesMark) != 0)
        return text;
    std::vector<std::string> pieces;
    std::string_view rest = std::string_view(text).substr(kPiecesMark.size());
    while (!rest.empty()) {
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // A missing, negative or overflowing length, or one with no colon after it, returns the
        // whole text untouched; end is compared with the limit before it is read.
        if (ec != std::errc() || end == rest.data() + rest.size() || *end != ':')
            return text;
        rest.remove_prefix(std::size_t(end - rest.data()) + 1);
        // substr would quietly shorten a piece that was cut off, so the length is checked first.
        if (n > rest.size())
            return text;
        pieces.emplace_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    // With the flag still on, refusal would encode the pieces again instead of joining them; the
    // earlier setting is put back afterwards.
    const bool was = in_pieces();
    in_pieces() = false;
    std::string out = refusal(pieces);
    in_pieces() = was;
    return out;
}

} // namespace kv::ado
