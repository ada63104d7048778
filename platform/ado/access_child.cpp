#include "platform/ado/access_child.h"
#include "platform/ado/refusal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kv::ado {

namespace {

// The answer on the pipe: a head, then either the refusal's text or the tables,
// then a tail, so that a child ended half-way is no answer.
constexpr char kHead[] = "KVACCESS1";
constexpr char kTail[] = "END";
constexpr uint8_t kAnswerRead = 0, kAnswerRefused = 1;

// What the parent keeps of the child's standard error; the rest is read and dropped
// so that a child that chatters never blocks on a full pipe.
constexpr size_t kKeptErrors = 64 << 10;

class Writer {
public:
    void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    template <class T>
    void number(T v)
    {
        bytes(&v, sizeof v);
    }
    void text(const std::string& s)
    {
        number(uint64_t(s.size()));
        bytes(s.data(), s.size());
    }
    std::string& buffer() { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(const std::string& in) : in_(in) {}
    bool bytes(void* p, size_t n)
    {
        if (n > in_.size() - at_)
            return false;
        std::memcpy(p, in_.data() + at_, n);
        at_ += n;
        return true;
    }
    template <class T>
    bool number(T& v)
    {
        return bytes(&v, sizeof v);
    }
    bool text(std::string& s)
    {
        uint64_t n = 0;
        if (!number(n) || n > in_.size() - at_)
            return false;
        s.assign(in_.data() + at_, size_t(n));
        at_ += size_t(n);
        return true;
    }
    size_t left() const { return in_.size() - at_; }

private:
    const std::string& in_;
    size_t at_ = 0;
};

void put_value(Writer& w, const Value& v)
{
    w.number(uint8_t(v.kind));
    switch (v.kind) {
    case ValueKind::empty:
    case ValueKind::null:
        break;
    case ValueKind::integer:
    case ValueKind::boolean:
        w.number(v.integer);
        w.text(v.text);
        break;
    case ValueKind::real:
    case ValueKind::single:
        w.number(v.real);
        break;
    default:
        w.text(v.text);
        break;
    }
}

bool get_value(Reader& r, Value& v)
{
    uint8_t kind = 0;
    if (!r.number(kind) || kind > uint8_t(ValueKind::bytes))
        return false;
    v.kind = ValueKind(kind);
    switch (v.kind) {
    case ValueKind::empty:
    case ValueKind::null:
        return true;
    case ValueKind::integer:
    case ValueKind::boolean:
        return r.number(v.integer) && r.text(v.text);
    case ValueKind::real:
    case ValueKind::single:
        return r.number(v.real);
    default:
        return r.text(v.text);
    }
}

bool write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// The tables of an answer; false when it is not a whole answer. A refusal's text
// goes to `refusal`.
bool decode_answer(const std::string& in, std::vector<LoadedTable>& tables, std::string& refusal, bool& refused)
{
    Reader r(in);
    char head[sizeof kHead - 1];
    uint8_t answer = 0;
    if (!r.bytes(head, sizeof head) || std::memcmp(head, kHead, sizeof head) != 0 || !r.number(answer))
        return false;
    refused = answer == kAnswerRefused;
    if (refused) {
        if (!r.text(refusal) || refusal.empty())
            return false;
    } else if (answer == kAnswerRead) {
        uint64_t count = 0;
        size_t held = 0;
        if (!r.number(count))
            return false;
        for (uint64_t i = 0; i < count; ++i) {
            LoadedTable t;
            uint64_t columns = 0, rows = 0;
            if (!r.text(t.name) || !r.number(columns) || columns > r.left() / sizeof(uint64_t))
                return false;
            t.columns.resize(size_t(columns));
            for (auto& c : t.columns)
                if (!r.text(c))
                    return false;
            // Every value takes at least its kind's byte: a count beyond the answer is garbage.
            if (!r.number(rows) || (columns > 0 && rows > r.left() / columns) || (columns == 0 && rows > 0))
                return false;
            // The child holds no more than the bound; an answer that would is no answer.
            for (uint64_t k = 0; k < rows; ++k) {
                std::vector<Value> row(static_cast<size_t>(columns));
                for (auto& v : row) {
                    if (!get_value(r, v))
                        return false;
                    held += value_footprint(v);
                }
                if (held > kMaxResultBytes + kMaxResultBytes / 8)
                    return false;
                t.rows.push_back(std::move(row));
            }
            tables.push_back(std::move(t));
        }
    } else {
        return false;
    }
    char tail[sizeof kTail - 1];
    return r.bytes(tail, sizeof tail) && std::memcmp(tail, kTail, sizeof tail) == 0 && r.left() == 0;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string seconds_text(std::chrono::milliseconds ms)
{
    const long long tenths = (ms.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : std::string());
}

// The processor time a child (running, or ended and not yet waited for) has used,
// with that of its own children; -1 when /proc does not say.
std::chrono::milliseconds child_processor_time(pid_t pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/stat", int(pid));
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::chrono::milliseconds(-1);
    char buf[1024];
    ssize_t got;
    do
        got = ::read(fd, buf, sizeof buf - 1);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return std::chrono::milliseconds(-1);
    buf[got] = '\0';
    // The program's name, in parentheses, may hold anything: the fields follow its last ')'.
    const char* p = std::strrchr(buf, ')');
    if (p == nullptr)
        return std::chrono::milliseconds(-1);
    // After it: state, then fields 4 to 13, then utime, stime, cutime and cstime (14 to 17).
    unsigned long long ticks = 0;
    int field = 2;
    for (++p; *p != '\0' && field < 17;) {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        ++field;
        char* end = nullptr;
        const unsigned long long v = std::strtoull(p, &end, 10);
        if (field >= 14)
            ticks += v;
        while (*p != ' ' && *p != '\0')
            ++p;
    }
    const long per_second = ::sysconf(_SC_CLK_TCK);
    if (field < 17 || per_second <= 0)
        return std::chrono::milliseconds(-1);
    return std::chrono::milliseconds(static_cast<long long>(ticks * 1000 / static_cast<unsigned long long>(per_second)));
}

} // namespace

namespace {

int write_answer(bool ok, std::vector<LoadedTable>& tables, const std::string& error, int fd)
{
    Writer w;
    w.bytes(kHead, sizeof kHead - 1);
    if (!ok) {
        w.number(kAnswerRefused);
        w.text(error);
    } else {
        w.number(kAnswerRead);
        w.number(uint64_t(tables.size()));
        for (auto& t : tables) {
            w.text(t.name);
            w.number(uint64_t(t.columns.size()));
            for (const auto& c : t.columns)
                w.text(c);
            w.number(uint64_t(t.rows.size()));
            // A short row is sent as wide as the table, its missing values NULL.
            for (auto& row : t.rows) {
                for (size_t c = 0; c < t.columns.size(); ++c)
                    put_value(w, c < row.size() ? row[c] : Value::null_value());
                std::vector<Value>().swap(row);
            }
        }
    }
    w.bytes(kTail, sizeof kTail - 1);
    if (!write_all(fd, w.buffer().data(), w.buffer().size()))
        return 2;
    return ok ? 0 : 1;
}

} // namespace

int write_access_tables(const std::string& path, int fd)
{
    keep_refusals_in_pieces(true);
    std::vector<LoadedTable> tables;
    std::string error;
    const bool ok = read_access_file_here(path, tables, error);
    if (!ok && error.empty())
        error = refusal({"Access 数据库无法读取：", path});
    return write_answer(ok, tables, error, fd);
}

std::string access_reader_program_path()
{
    std::string folder;
    if (const char* env = std::getenv("KORVELL_PROGRAM_DIR"); env != nullptr && *env != '\0') {
        folder = env;
    } else {
        char self[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        folder = n > 0 ? folder_of(std::string(self, size_t(n))) : std::string(".");
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" + kAccessReaderProgram;
}

namespace {

// Starts the reader program with `args` after its name, the last of them the file;
// `kind` opens the messages ("Access", "Excel").
bool start_reader_program(const std::vector<std::string>& args, const char* kind, AccessChild& child,
                          std::string& error)
{
    const std::string program = access_reader_program_path();
    const std::string& file = args.back();
    if (::access(program.c_str(), X_OK) != 0) {
        error = refusal({"", kind, " 文件的读取程序不存在（", program, "）：", file});
        return false;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
        error = refusal({"", kind, " 文件的读取程序无法启动（", program, "）：", file});
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // The child starts with default signal handling and mask, whatever the program set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        error = refusal({"", kind, " 文件的读取程序无法启动（", program + ": " + std::strerror(rc), "）：", file});
        return false;
    }
    child = {pid, out[0], err[0]};
    return true;
}

} // namespace

bool start_access_reader_program(const std::string& path, AccessChild& child, std::string& error)
{
    return start_reader_program({path}, "Access", child, error);
}

std::chrono::milliseconds access_time_limit(std::uintmax_t file_bytes)
{
    // libmdb reads a sound file at tens of megabytes a second, under the sanitizers too.
    return std::chrono::milliseconds(5000 + file_bytes / (1 << 20) * 1000);
}

namespace {

// How the messages of one kind of file go (the fixed texts of refusal.h).
struct ChildWords {
    const char* kind;       // "Access"
    const char* timed_out;  // before the seconds
    const char* broken;     // what a reader that dies says of the file, before how it ended
};
constexpr ChildWords kAccessWords{"Access", "读取 Access 数据库超时（处理器时间超过 ", "Access 数据库无法读取（读取程序"};

// Time the child is let wait on something that never comes, using no processor time.
std::chrono::milliseconds waiting_limit(std::chrono::milliseconds limit) { return limit * 4 + std::chrono::seconds(30); }

bool read_in_child(const ChildWords& words, const std::string& path, const AccessChildStarter& start,
                   std::chrono::milliseconds limit, std::vector<LoadedTable>& tables, std::string& error,
                   AccessChildOutcome* outcome)
{
    AccessChildOutcome local;
    AccessChildOutcome& o = outcome != nullptr ? *outcome : local;
    o = {};
    AccessChild child;
    if (!start(path, child, error)) {
        if (error.empty())
            error = refusal({"", words.kind, " 文件的读取程序无法启动：", path});
        return false;
    }
    // The limit is on the processor time the child takes, so that a loaded machine,
    // which gives the child less of it, still lets a sound file finish; a child that
    // loops reaches it all the same. The wall clock only ends a child that waits.
    using clock = std::chrono::steady_clock;
    const clock::time_point started = clock::now();
    const clock::time_point deadline = started + waiting_limit(limit);
    const auto past_limit = [&] {
        std::chrono::milliseconds used = child_processor_time(child.pid);
        if (used.count() < 0)
            used = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - started);
        return used >= limit;
    };
    // How often the processor time is looked at.
    constexpr long long kLookEveryMs = 50;
    std::string answer;
    bool too_long = false, timed_out = false;
    // The answer is never larger than the tables it carries, which the child bounds.
    const size_t most = kMaxResultBytes + (16 << 20);
    int fds[2] = {child.out, child.err};
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0 || past_limit()) {
            timed_out = true;
            break;
        }
        pollfd p[2];
        nfds_t n = 0;
        for (int fd : fds)
            if (fd >= 0)
                p[n++] = {fd, POLLIN, 0};
        const int ready = ::poll(p, n, int(std::min<long long>(left, kLookEveryMs)));
        if (ready < 0 && errno != EINTR)
            break;
        for (nfds_t i = 0; ready > 0 && i < n; ++i) {
            if (p[i].revents == 0)
                continue;
            char buf[65536];
            const ssize_t got = ::read(p[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR)
                continue;
            const bool is_out = p[i].fd == fds[0];
            if (got <= 0) {
                ::close(p[i].fd);
                fds[is_out ? 0 : 1] = -1;
                continue;
            }
            if (!is_out) {
                o.errors.append(buf, std::min(size_t(got), kKeptErrors - std::min(kKeptErrors, o.errors.size())));
            } else if (answer.size() + size_t(got) > most) {
                too_long = true;
                ::close(fds[0]);
                fds[0] = -1;
            } else {
                answer.append(buf, size_t(got));
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
    // Both pipes closed: the child is ending; it gets the rest of its time to do so.
    int status = 0;
    pid_t done = 0;
    while (!timed_out && (done = ::waitpid(child.pid, &status, WNOHANG)) == 0) {
        if (clock::now() >= deadline || past_limit()) {
            timed_out = true;
            break;
        }
        ::usleep(2000);
    }
    if (timed_out || done < 0) {
        ::kill(child.pid, SIGKILL);
        while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    o.status = status;
    if (timed_out) {
        o.end = AccessChildEnd::timed_out;
        error = refusal({words.timed_out, seconds_text(limit), " 秒）：", path});
        return false;
    }
    std::string refusal;
    bool refused = false;
    std::vector<LoadedTable> got;
    const bool whole = !too_long && decode_answer(answer, got, refusal, refused);
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == (refused ? 1 : 0);
    if (whole && exited) {
        if (refused) {
            o.end = AccessChildEnd::refused;
            error = refusal_from_reader(refusal);
            return false;
        }
        o.end = AccessChildEnd::read;
        for (auto& t : got)
            tables.push_back(std::move(t));
        return true;
    }
    o.end = AccessChildEnd::failed;
    // What the child said on its way down (a sanitizer's report, a crash) is kept.
    if (!o.errors.empty()) {
        std::fwrite(o.errors.data(), 1, o.errors.size(), stderr);
        std::fflush(stderr);
    }
    if (WIFSIGNALED(status))
        error = kv::ado::refusal({words.broken, "", "被信号 ", std::to_string(WTERMSIG(status)), " 结束）：", path});
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && !(refused && WEXITSTATUS(status) == 1))
        error = kv::ado::refusal({words.broken, "", "以代码 ", std::to_string(WEXITSTATUS(status)), " 退出）：", path});
    else
        error = kv::ado::refusal({words.broken, "", "没有给出完整的回答）：", path});
    return false;
}

std::uintmax_t file_size(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? std::uintmax_t(st.st_size) : 0;
}

} // namespace

bool read_access_in_child(const std::string& path, const AccessChildStarter& start, std::chrono::milliseconds limit,
                          std::vector<LoadedTable>& tables, std::string& error, AccessChildOutcome* outcome)
{
    return read_in_child(kAccessWords, path, start, limit, tables, error, outcome);
}

bool read_access_database(const std::string& path, std::vector<LoadedTable>& tables, std::string& error)
{
    return read_access_in_child(path, start_access_reader_program, access_time_limit(file_size(path)), tables, error);
}

} // namespace kv::ado
