#pragma once
// For the fuzz harnesses of readers that take a path: the input bytes as a file.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kv::ado::testing {

// The bytes as a file: an anonymous one in memory, written over for each input
// and opened again by its path, so nothing is left on disk.
inline std::string fuzz_input_file(std::string_view bytes)
{
    static const int fd = ::memfd_create("kv-fuzz-input", 0);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace kv::ado::testing
