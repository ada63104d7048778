/*
 * Checks decimal text before GMP parses it, and divides with GMP's mpz_tdiv functions, which
 * truncate toward zero; the 64-bit overloads widen their divisor and go through the big ones.
 */
#include "platform/bignum/bignum.h"

namespace kv::bignum {

std::optional<BigInt> BigInt::from_decimal(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    // set_str takes a leading minus but no plus, so the plus is dropped: "+007" is parsed as
    // "007".
    std::string digits(text.substr(text[0] == '+' ? 1 : 0));
    BigInt r;
    if (r.v_.set_str(digits, 10) != 0)
        return std::nullopt;
    return r;
}

std::string BigInt::to_decimal() const { return v_.get_str(10); }

BigInt BigInt::div_trunc(std::int64_t d) const { return div_trunc(BigInt(d)); }

// A remainder is smaller in magnitude than its divisor, so it fits 64 bits and the optional is
// never empty.
std::int64_t BigInt::rem_trunc(std::int64_t d) const { return *rem_trunc(BigInt(d)).to_int64(); }

BigInt BigInt::div_trunc(const BigInt& d) const
{
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), v_.get_mpz_t(), d.v_.get_mpz_t());
    return BigInt(std::move(q));
}

BigInt BigInt::rem_trunc(const BigInt& d) const
{
    mpz_class r;
    mpz_tdiv_r(r.get_mpz_t(), v_.get_mpz_t(), d.v_.get_mpz_t());
    return BigInt(std::move(r));
}

std::optional<std::int64_t> BigInt::to_int64() const
{
    if (!v_.fits_slong_p())
        return std::nullopt;
    return static_cast<std::int64_t>(v_.get_si());
}

} // namespace kv::bignum
