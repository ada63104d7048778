#include "platform/ado/refusal.h"

#include <charconv>

namespace kv::ado {

namespace {

RefusalTranslator& translator()
{
    static RefusalTranslator t;
    return t;
}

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
            out += std::to_string(p.size());
            out += ':';
            out.append(p.data(), p.size());
        }
        return out;
    }
    bool fixed = true;
    for (const auto& p : pieces) {
        if (fixed && !p.empty() && translator())
            out += translator()(std::string(p));
        else
            out.append(p.data(), p.size());
        fixed = !fixed;
    }
    return out;
}

} // namespace

void set_refusal_translator(RefusalTranslator t) { translator() = std::move(t); }

std::string refusal(std::initializer_list<std::string_view> pieces) { return put_together(pieces); }

std::string refusal(const std::vector<std::string>& pieces) { return put_together(pieces); }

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
        if (ec != std::errc() || end == rest.data() + rest.size() || *end != ':')
            return text;
        rest.remove_prefix(std::size_t(end - rest.data()) + 1);
        if (n > rest.size())
            return text;
        pieces.emplace_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    const bool was = in_pieces();
    in_pieces() = false;
    std::string out = refusal(pieces);
    in_pieces() = was;
    return out;
}

} // namespace kv::ado
