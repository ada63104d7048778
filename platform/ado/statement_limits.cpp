/*
 * Decides when a running statement has to stop, by time or by a watcher's answer. A StatementClock
 * arms a record local to its thread, the engine polls statement_must_end() on that same thread,
 * and the verdict is kept there until the clock's destructor moves it to t_last_end. The default
 * limit and the watcher are shared by all threads.
 */
#include "platform/ado/statement_limits.h"

#include "platform/ado/refusal.h"

#include <atomic>
#include <chrono>

namespace kv::ado {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_default_seconds{kDefaultStatementSeconds};

StatementWatcher& watcher()
{
    static StatementWatcher w;
    return w;
}

struct Armed {
    bool on = false;
    int seconds = 0;
    Clock::time_point start;
    Clock::time_point last_asked;
    StatementEnd end = StatementEnd::ran;
};

thread_local Armed t_armed;
thread_local StatementEnd t_last_end = StatementEnd::ran;

} // namespace

int default_statement_seconds() { return g_default_seconds.load(); }
// Negative limits become 0, which means no limit.
void set_default_statement_seconds(int seconds) { g_default_seconds.store(seconds < 0 ? 0 : seconds); }

void set_statement_watcher(StatementWatcher w) { watcher() = std::move(w); }

StatementClock::StatementClock(int seconds)
{
    outer_on_ = t_armed.on;
    outer_seconds_ = t_armed.seconds;
    // Kept as a plain tick count; the destructor rebuilds the time point from it with the same
    // Clock.
    outer_start_ = t_armed.start.time_since_epoch().count();
    t_armed.on = true;
    t_armed.seconds = seconds < 0 ? 0 : seconds;
    // Starting both together delays the first question to the watcher by 50 ms, so short
    // statements never ask it.
    t_armed.start = t_armed.last_asked = Clock::now();
    t_armed.end = StatementEnd::ran;
}

StatementClock::~StatementClock()
{
    // Must come before the reset below, or the verdict would be lost.
    t_last_end = t_armed.end;
    // A statement run inside another's watcher gives the outer one back its clock.
    t_armed.on = outer_on_;
    t_armed.seconds = outer_seconds_;
    t_armed.start = Clock::time_point(Clock::duration(outer_start_));
    t_armed.end = StatementEnd::ran;
}

bool statement_must_end()
{
    Armed& a = t_armed;
    if (!a.on)
        return false;
    // A verdict stands until the clock ends: later checks repeat it without asking the watcher
    // again.
    if (a.end != StatementEnd::ran)
        return true;
    const Clock::time_point now = Clock::now();
    const double ran = std::chrono::duration<double>(now - a.start).count();
    // With a limit of 30, a check at 29.9 s goes on and one at 30.0 s ends the statement. With 0
    // only the watcher can end it.
    if (a.seconds > 0 && ran >= a.seconds) {
        a.end = StatementEnd::out_of_time;
        return true;
    }
    if (watcher() && now - a.last_asked >= std::chrono::milliseconds(50)) {
        a.last_asked = now;
        // The watcher may run window events; what they start must not see this statement armed.
        const Armed kept = a;
        a.on = false;
        const bool stop = watcher()(ran);
        // Puts back the start too, so time spent in the watcher counts towards the limit.
        a = kept;
        if (stop) {
            a.end = StatementEnd::stopped;
            return true;
        }
    }
    return false;
}

// Works both while the clock lives and after it is gone.
StatementEnd last_statement_end() { return t_armed.on ? t_armed.end : t_last_end; }

std::string statement_end_refusal(StatementEnd end, int seconds, const std::string& source)
{
    switch (end) {
    case StatementEnd::out_of_time:
        if (source.empty())
            return refusal({"查询超过时间限制（", std::to_string(seconds), " 秒），已停止"});
        return refusal({"查询超过时间限制（", std::to_string(seconds), " 秒），已停止：", source});
    case StatementEnd::stopped:
        if (source.empty())
            return refusal({"查询已被停止"});
        return refusal({"查询已被停止：", source});
    case StatementEnd::ran:
        break;
    }
    return {};
}

} // namespace kv::ado
