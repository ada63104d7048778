#pragma once
// The GS1 mod-10 check digit, worked out for the printer tests independently of
// the program's own.

#include <cstddef>
#include <string>

namespace kv::printing::testing {

inline std::string gs1_check(const std::string& digits)
{
    int sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int d = digits[digits.size() - 1 - i] - '0';
        sum += i % 2 == 0 ? 3 * d : d;
    }
    return std::to_string((10 - sum % 10) % 10);
}

} // namespace kv::printing::testing
