#pragma once
// Signed integers of any size over GMP, with the few operations serial counters
// need. Division and remainder truncate toward zero.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gmpxx.h>

namespace kv::bignum {

class BigInt {
public:
    BigInt() = default;
    BigInt(std::int64_t v) : v_(static_cast<long>(v)) { static_assert(sizeof(long) == 8); }

    // Optional sign and decimal digits only; nullopt for anything else (also the empty text).
    static std::optional<BigInt> from_decimal(std::string_view text);
    std::string to_decimal() const;

    BigInt& operator+=(const BigInt& o) { v_ += o.v_; return *this; }
    BigInt& operator-=(const BigInt& o) { v_ -= o.v_; return *this; }
    BigInt& operator*=(const BigInt& o) { v_ *= o.v_; return *this; }
    friend BigInt operator+(BigInt a, const BigInt& b) { return a += b; }
    friend BigInt operator-(BigInt a, const BigInt& b) { return a -= b; }
    friend BigInt operator*(BigInt a, const BigInt& b) { return a *= b; }
    friend bool operator==(const BigInt& a, const BigInt& b) { return cmp(a.v_, b.v_) == 0; }
    friend auto operator<=>(const BigInt& a, const BigInt& b) { return cmp(a.v_, b.v_) <=> 0; }

    // Quotient and remainder by d (d != 0), both truncated toward zero.
    BigInt div_trunc(std::int64_t d) const;
    std::int64_t rem_trunc(std::int64_t d) const;
    // Quotient and remainder by a big divisor (not 0), truncated toward zero.
    BigInt div_trunc(const BigInt& d) const;
    BigInt rem_trunc(const BigInt& d) const;

    int sign() const { return sgn(v_); }
    bool is_zero() const { return sign() == 0; }
    // The value when it fits in 64 bits.
    std::optional<std::int64_t> to_int64() const;

private:
    explicit BigInt(mpz_class v) : v_(std::move(v)) {}
    mpz_class v_;
};

} // namespace kv::bignum
