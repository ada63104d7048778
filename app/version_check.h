#pragma once
// The version check: the maker's server holds, per UI language, a small text
// file with the CRC32 of the newest program file; comparing it with the CRC32 of
// the running program gives one of three answers. The endpoint is the setting
// [Update] url, in which "{lang}" stands for the UI language number (0..3).

#include <cstdint>
#include "platform/text/ui_text.h"
#include <optional>
#include <string>
#include <string_view>

namespace kv {

enum class VersionAnswer { new_version, up_to_date, no_network };

// The fixed message of an answer (pass it through text::ui_text to show it).
const char* version_answer_text(VersionAnswer answer);

// The answer file is read only this far; anything longer counts as no answer.
inline constexpr std::size_t kVersionAnswerMax = 256;
inline constexpr long kVersionCheckTimeoutMs = 10000;

// zlib CRC32 of a file's bytes, read in bounded pieces; nullopt when unreadable.
std::optional<std::uint32_t> file_crc32(const std::string& path);

// The running program's file.
std::string program_file_path();

// The endpoint with "{lang}" replaced by the language number; "" when the
// endpoint is empty.
std::string version_file_url(std::string_view endpoint, int ui_language);

// Whether an answer file names this CRC32: decimal digits, or hexadecimal with
// "0x" or with letters; eight bare digits match in either reading. nullopt when
// the answer holds no number at all.
std::optional<bool> version_answer_matches(std::string_view answer, std::uint32_t crc);

VersionAnswer check_program_version(std::string_view endpoint, int ui_language, const std::string& program_file,
                                    long timeout_ms = kVersionCheckTimeoutMs);
// With the setting, text::ui_language() and the running program.
VersionAnswer check_program_version();

} // namespace kv
