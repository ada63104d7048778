#pragma once
// Values and paths as a message quotes them. A value read from a file, or a path
// typed into one, may be megabytes long; a message shows a few hundred characters
// of it and "…" where it is cut, so that a message box still fits the screen and
// stderr still reads. A path keeps its file name, the part a user looks for.

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::text {

// Characters a message quotes of one value or path.
inline constexpr std::size_t kQuotedChars = 200;

// The value as it stands when it fits, else its start and "…"; `most` counts
// characters, "…" included.
std::string quoted_value(std::string_view value, std::size_t most = kQuotedChars);

// The path as it stands when it fits, else the start of its folder, "…" and the
// whole file name; a file name that alone is too long keeps its start and its end
// (the extension).
std::string quoted_path(std::string_view path, std::size_t most = kQuotedChars);

} // namespace kv::text
