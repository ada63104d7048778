// korvell_access_reader FILE: reads an Access database with libmdb and writes its
// tables to standard output for the program that started it (access_child.h).
#include "platform/ado/access_child.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace kv::ado;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : kAccessReaderProgram);
        return 2;
    }
    // A reader whose program is gone (ended while libmdb loops) must not loop on alone.
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        return 2;
    // The answer keeps standard output to itself: whatever libmdb prints goes to
    // standard error.
    const int answer = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (answer < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    return write_access_tables(argv[1], answer);
}
