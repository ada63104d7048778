#pragma once
// MaxiCode encoder (ISO/IEC 16023): modes 2 and 3 with the structured
// carrier message, modes 4, 5 and 6. The result is 33 rows of 30 cell values.

#include "barcode/matrix/options.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::matrix {

// Encode entry: returns the rows held until freeMe3, or null when a field is
// missing or invalid or the message does not fit.
const char* enMaxiCode(const MaxiCodeOptions* options);
void freeMe3();

namespace maxicode {

using Codewords = std::array<uint8_t, 144>;

// Country code of a table name (exact match), or -1.
int country_code(std::string_view name);
// The secondary message with its backslash escapes resolved, as text
// encodation codewords; nullopt when a character is not carried.
std::optional<std::vector<uint8_t>> encode_text(std::string_view text);
// Reed-Solomon over GF(64): ec_count codewords for the data.
std::vector<uint8_t> error_correction(const std::vector<uint8_t>& data, int ec_count);
// All 144 codewords of a symbol, error correction included.
std::optional<Codewords> build_codewords(const MaxiCodeOptions& options);
std::string grid_rows(const Codewords& codewords);

} // namespace maxicode
} // namespace kv::matrix
