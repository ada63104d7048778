#pragma once
// How long one statement of a source (a record count, one step of a fetch) may run,
// and who may stop it sooner. The engines check here while they work: SQLite from its
// progress handler, MariaDB and ODBC through their own query time-outs set from the
// same limit. A statement past the limit, or stopped, fails with a message that says
// so and names the source.

#include <functional>
#include <string>

namespace kv::ado {

// ADO's CommandTimeout default, in seconds.
inline constexpr int kDefaultStatementSeconds = 30;

// The limit a new connection starts with (DbConnection's command time-out); 0: none.
int default_statement_seconds();
void set_default_statement_seconds(int seconds);

// Asked now and then (every 50 ms at most) while a statement runs, with the seconds it
// has run; true stops it. The designer shows its stop button from here.
using StatementWatcher = std::function<bool(double seconds)>;
void set_statement_watcher(StatementWatcher watcher);

enum class StatementEnd { ran, out_of_time, stopped };

// One statement, or one step of it, on this thread: armed while it lives.
class StatementClock {
public:
    explicit StatementClock(int seconds);
    ~StatementClock();
    StatementClock(const StatementClock&) = delete;
    StatementClock& operator=(const StatementClock&) = delete;

private:
    bool outer_on_;
    int outer_seconds_;
    long long outer_start_;
};

// For the engine's check: whether the armed statement must end now. Cheap when
// nothing is armed.
bool statement_must_end();
// Why the last statement of this thread ended early, until the next one is armed.
StatementEnd last_statement_end();

// The message of a statement that ended early, naming the source (a file, a server);
// empty when it ran to its end.
std::string statement_end_refusal(StatementEnd end, int seconds, const std::string& source);

} // namespace kv::ado
