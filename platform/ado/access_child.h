#pragma once
// libmdb can loop for good on a damaged file, so Access databases are read by a
// child process that sends the tables back over a pipe; a child that dies, or runs
// past its time limit and is ended, has the file refused. Its refusals come back in pieces (refusal.h) and are put
// together here, in the UI's language.

#include "platform/ado/memory_tables.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::ado {

// The reader program, beside korvell in the program folder.
inline constexpr const char* kAccessReaderProgram = "korvell_access_reader";

// The reading itself, in this process: what the child runs.
bool read_access_file_here(const std::string& path, std::vector<LoadedTable>& tables, std::string& error);

// The child's side: reads `path` and writes the tables, or the refusal, to `fd`.
// Returns the child's exit code: 0 read, 1 refused, 2 the answer could not be written.
int write_access_tables(const std::string& path, int fd);

// A started child: its process and the reading ends of its standard output and error.
struct AccessChild {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};
using AccessChildStarter = std::function<bool(const std::string& path, AccessChild& child, std::string& error)>;
// Starts the reader program of the program folder (KORVELL_PROGRAM_DIR, or this
// program's own folder).
bool start_access_reader_program(const std::string& path, AccessChild& child, std::string& error);
std::string access_reader_program_path();

enum class AccessChildEnd {
    read,       // the tables came back
    refused,    // the child said why the file cannot be read
    timed_out,  // ended at the time limit
    failed,     // the child could not start, died or gave no whole answer
};
struct AccessChildOutcome {
    AccessChildEnd end = AccessChildEnd::failed;
    int status = 0;      // waitpid's status
    std::string errors;  // the start of the child's standard error
};

// Processor time the reading of a file of that size may take: a few seconds, and more
// for a larger file.
std::chrono::milliseconds access_time_limit(std::uintmax_t file_bytes);

// Reads `path` in a child started by `start`, which may use `limit` of processor time
// (however long a loaded machine takes to give it that); a child that waits without
// using any is ended after four times the limit and half a minute more. A child that
// dies or answers garbage has its standard error copied to this process's, for the
// sanitizers' reports; libmdb's complaints about a damaged file are not shown.
bool read_access_in_child(const std::string& path, const AccessChildStarter& start, std::chrono::milliseconds limit,
                          std::vector<LoadedTable>& tables, std::string& error, AccessChildOutcome* outcome = nullptr);

} // namespace kv::ado
