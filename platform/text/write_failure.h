#pragma once
// Why a file could not be written, as a user can act on it: the one wording of every
// save and export message.

#include <string>

namespace kv::text {

// The reason for an errno of a failed write (open, write, sync or rename), in the UI
// language, as one sentence; "" for an errno no user can act on.
std::string write_failure_reason(int error);

} // namespace kv::text
