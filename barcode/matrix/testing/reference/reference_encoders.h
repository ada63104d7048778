#pragma once
// Kept copies of the 2-D encoders as they were before their fast paths: the
// randomised equality tests compare the encoders' rows with these.

#include <optional>
#include <string>
#include <string_view>

namespace kv::matrix::reference {

std::optional<std::string> qr_rows(int level, int version, bool grow, int mask, std::string_view text);
std::optional<std::string> micropdf417_rows(std::string_view text, int columns, int rows);
std::optional<std::string> datamatrix_rows(std::string_view data, int size, int scheme);

} // namespace kv::matrix::reference
