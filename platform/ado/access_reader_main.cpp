// korvell_access_reader FILE: reads an Access database with libmdb and writes its
// tables to standard output for the program that started it (access_child.h);
// korvell_access_reader --xls --header-row|--no-header-row FILE does the same for
// an .xls workbook with freexl.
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
    const bool xls = argc == 4 && std::strcmp(argv[1], kXlsOption) == 0 &&
                     (std::strcmp(argv[2], kHeaderRowOption) == 0 || std::strcmp(argv[2], kNoHeaderRowOption) == 0);
    if (argc != 2 && !xls) {
        std::fprintf(stderr, "usage: %s FILE | %s %s|%s FILE\n", argc > 0 ? argv[0] : kAccessReaderProgram,
                     kXlsOption, kHeaderRowOption, kNoHeaderRowOption);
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
    if (xls)
        return write_xls_tables(argv[3], std::strcmp(argv[2], kHeaderRowOption) == 0, answer);
    return write_access_tables(argv[1], answer);
}
