/*
 * Runs a throwaway MariaDB server as a child process inside a fresh temporary folder. start() runs
 * the installer to its end, launches the server on a free port, polls it with real logins over its
 * socket, then creates the database and accounts through admin_sql(). The child's pid and the
 * folder are the shared state: running() and stop() clear the pid once the child is reaped, and
 * stop() deletes the folder. Both programs append to one log there, which log_tail() quotes in
 * failure messages, so the log must be read before stop().
 */
#include "platform/ado/testing/private_mariadb.h"

#include <mysql.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Handed to each child, which so inherits this process's environment.
extern char** environ;

namespace kv::ado::testing {

namespace {

// The folder order wins over the name order: with mysqld in /usr/sbin and mariadbd in /usr/bin,
// mysqld is returned. Empty when no folder holds an executable of these names.
std::string find_program(const std::vector<std::string>& names)
{
    for (const char* dir : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin", "/sbin", "/bin"})
        for (const auto& n : names) {
            const std::string p = std::string(dir) + "/" + n;
            if (::access(p.c_str(), X_OK) == 0)
                return p;
        }
    return {};
}

// Starts a program with an argument list (no shell), its output into a log file.
pid_t spawn(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Append mode, because the installer and every start attempt of the server write to the same
    // log.
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Errors go to the log through the same descriptor, in order with the normal output.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    // The pointers borrow from args, which must stay unchanged until the spawn call returns.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // No PATH search is made, so the first argument must be a full path, as find_program gives.
    // The call returns its error number, and pid is set back to -1 on failure so callers need only
    // test the sign.
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits for a child to end; false when it is still running after timeout_ms.
bool wait_child(pid_t pid, int timeout_ms, int* status)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        const pid_t r = ::waitpid(pid, status, WNOHANG);
        // A negative result, such as for a child already reaped, also counts as ended; status then
        // keeps the caller's value.
        if (r == pid || r < 0)
            return true;
        // Tested after the wait, so even a timeout of 0 checks the child once.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A MariaDB string literal using backslash escapes: a'b becomes 'a\'b'. This needs a server whose
// SQL mode leaves backslash escapes on.
std::string sql_quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "'";
}

} // namespace

// Gives 0 when no port could be had. The socket is closed before returning, so another program may
// take the port before the caller binds it; start() retries for that reason.
int free_local_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose; getsockname then tells which one it took.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

struct PrivateMariaDb::Impl {
    std::string folder;
    std::string socket;
    std::string host = "127.0.0.1";
    std::string database = "kvtest";
    std::string user = "korvell";
    std::string password = "p;a}ss w{ord";
    std::string error;
    int port = 0;
    // Mutable because running() is const yet reaps a server that has ended.
    mutable pid_t pid = -1;  // -1 once the server has ended and been reaped

    std::string path(const char* name) const { return folder + "/" + name; }
};

PrivateMariaDb::PrivateMariaDb() : d_(std::make_unique<Impl>()) {}
PrivateMariaDb::~PrivateMariaDb() { stop(); }

bool PrivateMariaDb::start(int timeout_ms)
{
    Impl& d = *d_;
    if (running())
        return true;
    const std::string install = find_program({"mariadb-install-db", "mysql_install_db"});
    const std::string server = find_program({"mariadbd", "mysqld"});
    if (install.empty() || server.empty()) {
        d.error = "the MariaDB server is not installed (Debian package mariadb-server)";
        return false;
    }
    // A writable array, since mkdtemp replaces the X's in place. The short path also keeps the
    // socket's name within the small limit of a Unix socket address.
    char tmpl[] = "/tmp/kvmaria-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        d.error = "cannot make a temporary folder";
        return false;
    }
    d.folder = tmpl;
    std::filesystem::create_directories(d.path("data"));
    std::filesystem::create_directories(d.path("tmp"));
    d.socket = d.path("mysqld.sock");
    // The server refuses to run as root unless told so with --user=root.
    const bool root = ::geteuid() == 0;
    const std::string log = d.path("server.log");

    // Its own temporary folder too: the bootstrap's temporary tables stay out of the
    // shared /tmp, where other servers and cleaners come and go.
    std::vector<std::string> init = {install, "--no-defaults", "--datadir=" + d.path("data"),
                                     "--tmpdir=" + d.path("tmp"), "--auth-root-authentication-method=normal",
                                     "--skip-test-db", "--skip-name-resolve"};
    if (root)
        init.push_back("--user=root");
    const pid_t ipid = spawn(init, log);
    int status = 0;
    if (ipid < 0 || !wait_child(ipid, timeout_ms, &status)) {
        // A positive pid here means the installer ran out of time; it is killed and then reaped so
        // no zombie stays.
        if (ipid > 0) {
            ::kill(ipid, SIGKILL);
            wait_child(ipid, 2000, &status);
        }
        d.error = "mariadb-install-db did not finish:\n" + log_tail();
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        d.error = "mariadb-install-db failed:\n" + log_tail();
        return false;
    }

    // One deadline for all the start attempts together. The installer had its own full timeout
    // before, so start() can take about twice timeout_ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new port on each attempt, as the last one may have been lost to another program.
        d.port = free_local_port();
        std::vector<std::string> args = {server,
                                         "--no-defaults",
                                         "--datadir=" + d.path("data"),
                                         "--socket=" + d.socket,
                                         "--port=" + std::to_string(d.port),
                                         "--bind-address=127.0.0.1",
                                         "--pid-file=" + d.path("mysqld.pid"),
                                         "--tmpdir=" + d.path("tmp"),
                                         "--skip-name-resolve",
                                         "--skip-log-bin",
                                         "--innodb-buffer-pool-size=16M",
                                         "--innodb-log-file-size=8M",
                                         "--max-connections=20",
                                         "--character-set-server=utf8mb4",
                                         "--collation-server=utf8mb4_unicode_ci"};
        if (root)
            args.push_back("--user=root");
        d.pid = spawn(args, log);
        if (d.pid < 0) {
            d.error = "mariadbd did not start";
            return false;
        }
        // Answering means a login over the socket works.
        while (std::chrono::steady_clock::now() < deadline) {
            int st = 0;
            // The server ended by itself; the wait has reaped it, so the pid is cleared and the
            // next attempt begins.
            if (::waitpid(d.pid, &st, WNOHANG) == d.pid) {
                d.pid = -1;
                break;
            }
            MYSQL* db = mysql_init(nullptr);
            unsigned t = 2;
            mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &t);
            // Root has no password in the fresh data folder, so a login over the socket succeeds
            // as soon as the server accepts connections.
            const bool ok = mysql_real_connect(db, nullptr, "root", nullptr, nullptr, 0, d.socket.c_str(), 0);
            // Frees the handle after a failed connect too; each poll makes a new one.
            mysql_close(db);
            if (ok)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (d.pid > 0)
            break;  // running; a dead server may have lost the port to another program: try another
    }
    // Reached with no pid only when the last attempt also ended in an exit.
    if (d.pid < 0) {
        d.error = "mariadbd exited at start:\n" + log_tail();
        return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        // The log is quoted before stop() deletes it with the folder.
        d.error = "mariadbd did not answer on " + d.socket + ":\n" + log_tail();
        stop();
        return false;
    }
    const std::string pw = sql_quote(d.password);
    for (const std::string& sql :
         {"CREATE DATABASE " + d.database + " CHARACTER SET utf8mb4",
          "CREATE USER 'korvell'@'127.0.0.1' IDENTIFIED BY " + pw,
          "CREATE USER 'korvell'@'localhost' IDENTIFIED BY " + pw,
          "GRANT ALL ON " + d.database + ".* TO 'korvell'@'127.0.0.1'",
          "GRANT ALL ON " + d.database + ".* TO 'korvell'@'localhost'"}) {
        if (!admin_sql(sql)) {
            const std::string why = d.error;
            stop();
            d.error = why;
            return false;
        }
    }
    d.error.clear();
    return true;
}

// Opens and closes its own root connection for each call, so session settings do not carry over to
// the next statement. On failure error() holds the server's message and the statement.
bool PrivateMariaDb::admin_sql(const std::string& sql)
{
    Impl& d = *d_;
    MYSQL* db = mysql_init(nullptr);
    unsigned t = 10;
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    bool ok = mysql_real_connect(db, nullptr, "root", nullptr, d.database.empty() ? nullptr : nullptr, 0,
                                 d.socket.c_str(), 0) != nullptr;
    if (ok)
        ok = mysql_real_query(db, sql.data(), static_cast<unsigned long>(sql.size())) == 0;
    if (ok) {
        // Null for statements without rows, such as CREATE; rows of a query are fetched and
        // dropped.
        MYSQL_RES* res = mysql_store_result(db);
        if (res)
            mysql_free_result(res);
    } else {
        // The message belongs to the handle, so it is copied before mysql_close.
        d.error = std::string("admin statement failed: ") + mysql_error(db) + "\n" + sql;
    }
    mysql_close(db);
    return ok;
}

// Can be called again or without a start: the pid and folder are cleared once dealt with. The
// server gets 15 seconds to shut down on SIGTERM before it is killed.
void PrivateMariaDb::stop()
{
    Impl& d = *d_;
    if (d.pid > 0) {
        ::kill(d.pid, SIGTERM);
        int status = 0;
        if (!wait_child(d.pid, 15000, &status)) {
            ::kill(d.pid, SIGKILL);
            wait_child(d.pid, 5000, &status);
        }
        d.pid = -1;
    }
    if (!d.folder.empty()) {
        std::error_code ec;
        // The error code form does not throw on a file system error, which matters because the
        // destructor comes through here.
        std::filesystem::remove_all(d.folder, ec);
        d.folder.clear();
    }
}

bool PrivateMariaDb::running() const
{
    if (d_->pid <= 0)
        return false;
    int st = 0;
    // Zero means the child still runs. Otherwise it has ended, and the pid is dropped so that
    // stop() cannot signal a later process given the same number.
    if (::waitpid(d_->pid, &st, WNOHANG) == 0)
        return true;
    d_->pid = -1;
    return false;
}

const std::string& PrivateMariaDb::host() const { return d_->host; }
int PrivateMariaDb::port() const { return d_->port; }
const std::string& PrivateMariaDb::socket_path() const { return d_->socket; }
const std::string& PrivateMariaDb::database() const { return d_->database; }
const std::string& PrivateMariaDb::user() const { return d_->user; }
const std::string& PrivateMariaDb::password() const { return d_->password; }
const std::string& PrivateMariaDb::folder() const { return d_->folder; }
const std::string& PrivateMariaDb::error() const { return d_->error; }

// At most the last 4000 bytes, cut without regard to line starts; empty when the log cannot be
// read.
std::string PrivateMariaDb::log_tail() const
{
    std::ifstream in(d_->path("server.log"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    return s.size() > 4000 ? s.substr(s.size() - 4000) : s;
}

} // namespace kv::ado::testing
