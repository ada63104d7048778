#include "document/password.h"

#include <array>
#include <cstring>

#include <sodium.h>
#include <zlib.h>

namespace kv {
namespace {

constexpr std::uint32_t COMPRESSED_TAG = 0x033E0F0D;

// Our own order of the 64 characters; "=" is not among them.
constexpr char ALPHABET[] = "Kq7Wm2ZbXe9RtVf4NcYh6JpLs0GdUk3QaHw8BnMx1SgToE5DzCiAuFr_yIvPlOj-";
static_assert(sizeof ALPHABET == 65, "the alphabet has 64 characters");

const std::array<int, 256>& alphabet_values()
{
    static const std::array<int, 256> values = [] {
        std::array<int, 256> v{};
        v.fill(-1);
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(ALPHABET[i])] = i;
        return v;
    }();
    return values;
}

void put_u32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_u32(const Bytes& in, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(in[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}

Bytes compress_password(const Bytes& password)
{
    Bytes out;
    put_u32(out, COMPRESSED_TAG);
    put_u32(out, static_cast<std::uint32_t>(password.size()));
    if (password.empty())
        return out;
    uLongf length = compressBound(static_cast<uLong>(password.size()));
    Bytes stream(length);
    if (compress2(stream.data(), &length, password.data(), static_cast<uLong>(password.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.insert(out.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
    return out;
}

// Inflates exactly n bytes from the stream; trailing bytes (padding) are ignored.
Bytes inflate_exactly(const std::uint8_t* data, size_t size, size_t n)
{
    Bytes out(n);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(n);
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.total_out == n;
    inflateEnd(&z);
    if (!ok)
        return {};
    return out;
}

struct HashCost {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
};

HashCost& hash_cost()
{
    static HashCost cost;
    return cost;
}

bool sodium_ready()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr std::string_view HASH_PREFIX = "$argon2id$";
constexpr unsigned long long MAX_HASH_MEMORY_KIB = 256 * 1024;
constexpr unsigned long long MAX_HASH_OPS = 16;

} // namespace

std::string_view label_password_alphabet()
{
    return std::string_view(ALPHABET, 64);
}

std::string encode_label_password(const Bytes& password)
{
    Bytes data = compress_password(password);
    if (data.empty())
        return {};
    size_t d = data.size() % 3;
    if (d != 0)
        data.insert(data.end(), 3 - d, 0);
    std::string text;
    text.reserve(data.size() / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        std::uint8_t b1 = data[i], b2 = data[i + 1], b3 = data[i + 2];
        text.push_back(ALPHABET[b1 >> 2]);
        text.push_back(ALPHABET[((b1 & 3) << 4) | (b2 >> 4)]);
        text.push_back(ALPHABET[((b2 & 15) << 2) | (b3 >> 6)]);
        text.push_back(ALPHABET[b3 & 63]);
    }
    if (d == 1)
        text.replace(text.size() - 2, 2, "==");
    else if (d == 2)
        text.back() = '=';
    return text;
}

Bytes decode_label_password(std::string_view encoded)
{
    if (encoded.empty() || encoded.size() % 4 != 0)
        return {};
    const auto& values = alphabet_values();
    // Padding may stand only in the last two places of the last group.
    size_t pad = 0;
    if (encoded.back() == '=')
        pad = encoded.size() >= 2 && encoded[encoded.size() - 2] == '=' ? 2 : 1;
    Bytes data;
    data.reserve(encoded.size() / 4 * 3);
    for (size_t i = 0; i < encoded.size(); i += 4) {
        int x[4];
        for (size_t k = 0; k < 4; ++k) {
            size_t at = i + k;
            if (at >= encoded.size() - pad) {
                x[k] = 0;
                continue;
            }
            x[k] = values[static_cast<unsigned char>(encoded[at])];
            if (x[k] < 0)
                return {};
        }
        data.push_back(static_cast<std::uint8_t>((x[0] << 2) | (x[1] >> 4)));
        data.push_back(static_cast<std::uint8_t>(((x[1] & 15) << 4) | (x[2] >> 2)));
        data.push_back(static_cast<std::uint8_t>(((x[2] & 3) << 6) | (x[3] & 63)));
    }
    if (data.size() < 8 || get_u32(data, 0) != COMPRESSED_TAG)
        return {};
    std::uint32_t n = get_u32(data, 4);
    if (n == 0 || n > MAX_DECODED_PASSWORD)
        return {};
    return inflate_exactly(data.data() + 8, data.size() - 8, n);
}

std::optional<std::string> make_password_hash(std::string_view password)
{
    if (!sodium_ready())
        return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), hash_cost().ops, hash_cost().mem) != 0)
        return std::nullopt;
    return std::string(out);
}

// Reads "<key>=<digits>" at pos, followed by the given end character.
static bool parse_param(std::string_view text, size_t& pos, std::string_view key, char end, unsigned long long& value)
{
    if (text.substr(pos, key.size()) != key)
        return false;
    pos += key.size();
    size_t digits = 0;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 12) {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || pos >= text.size() || text[pos] != end)
        return false;
    ++pos;
    return true;
}

bool is_password_hash(std::string_view stored)
{
    if (stored.size() <= HASH_PREFIX.size() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    if (stored.substr(0, HASH_PREFIX.size()) != HASH_PREFIX)
        return false;
    if (stored.find('\0') != std::string_view::npos)
        return false;
    // The cost stands in the text; a label file must not make us spend gigabytes
    // or minutes on checking it.
    size_t pos = HASH_PREFIX.size();
    unsigned long long version, mem_kib, ops, lanes;
    if (!parse_param(stored, pos, "v=", '$', version) || !parse_param(stored, pos, "m=", ',', mem_kib)
        || !parse_param(stored, pos, "t=", ',', ops) || !parse_param(stored, pos, "p=", '$', lanes))
        return false;
    return version == 19 && mem_kib <= MAX_HASH_MEMORY_KIB && ops >= 1 && ops <= MAX_HASH_OPS && lanes == 1;
}

bool check_password(std::string_view stored, std::string_view typed)
{
    if (stored.empty())
        return false;
    if (!is_password_hash(stored))
        return stored == typed;
    if (!sodium_ready())
        return false;
    std::string hash(stored);
    return crypto_pwhash_str_verify(hash.c_str(), typed.data(), typed.size()) == 0;
}

void set_password_hash_cost(unsigned long long ops_limit, size_t mem_limit)
{
    hash_cost().ops = ops_limit;
    hash_cost().mem = mem_limit;
}

void reset_password_hash_cost()
{
    hash_cost() = HashCost{};
}

} // namespace kv
