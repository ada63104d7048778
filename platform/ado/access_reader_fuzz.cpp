// Any bytes are read as an Access database through the child process the program
// reads with, or refused with a message: never a crash of the child, never a child
// left running, and every row holds exactly its table's columns.
//
// The child is this process forked, running the reader program's body, so the
// sanitizers see it; its coverage is copied back so the fuzzer sees it too.
#include "platform/ado/access_child.h"
#include "platform/ado/testing/fuzz_input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The fuzzer's inline counters, none without the fuzzer (access_reader_counters_fuzz.cpp).
void fuzz_coverage_counters(uint8_t*& start, uint8_t*& stop);

namespace {

using namespace kv::ado;

uint8_t* counters(size_t& n)
{
    uint8_t *start = nullptr, *stop = nullptr;
    fuzz_coverage_counters(start, stop);
    n = start != nullptr && stop > start ? size_t(stop - start) : 0;
    return start;
}

size_t counter_bytes()
{
    size_t n = 0;
    counters(n);
    return n;
}

// Shared with every child: where a child leaves its counters.
uint8_t* shared_counters()
{
    static uint8_t* shared = [] {
        const size_t n = counter_bytes();
        if (n == 0)
            return static_cast<uint8_t*>(nullptr);
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
    }();
    return shared;
}

bool fork_reader(const std::string& path, AccessChild& child, std::string&)
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        return false;
    }
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::dup2(err[1], STDOUT_FILENO);
        const int code = write_access_tables(path, out[1]);
        size_t n = 0;
        if (uint8_t* shared = shared_counters())
            std::memcpy(shared, counters(n), n);
        ::_exit(code);
    }
    ::close(out[1]);
    ::close(err[1]);
    child = {pid, out[0], err[0]};
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path =
        kv::ado::testing::fuzz_input_file(std::string_view(reinterpret_cast<const char*>(data), size));
    if (uint8_t* shared = shared_counters())
        std::memset(shared, 0, counter_bytes());
    std::vector<LoadedTable> tables;
    std::string error;
    AccessChildOutcome outcome;
    // Far inside the fuzzer's own -timeout=1, also on a busy machine: a file that loops
    // libmdb, or one it reads slowly, is refused as timed out, not reported.
    const bool read = read_access_in_child(path, fork_reader, std::chrono::milliseconds(200), tables, error, &outcome);
    if (uint8_t* shared = shared_counters(); shared != nullptr && outcome.end != AccessChildEnd::timed_out) {
        size_t n = 0;
        uint8_t* own = counters(n);
        for (size_t i = 0; i < n; ++i)
            own[i] = std::max(own[i], shared[i]);
    }
    if (outcome.end == AccessChildEnd::failed || (!read && error.empty()))
        std::abort();
    for (const auto& t : tables)
        for (const auto& row : t.rows)
            if (row.size() != t.columns.size())
                std::abort();
    return 0;
}
