#pragma once
// Program-wide state of the user interface layer: the message-box title, the flag that
// control writers raise so change handlers stay quiet, and the busy flag of long loops.

#include <string>

namespace kv::ui {

// Title of every message box and of input windows without a title of their own.
extern std::string g_message_title;

// 1 while program code writes values into controls; change handlers return at once.
extern int g_updating_controls;

// 1 while a long loop pumps events; commands and dropped files are refused meanwhile.
extern int g_busy;

// Raises g_updating_controls and puts back the value it found, so nested writers
// do not clear the flag under an outer one.
class UpdatingControls {
public:
    UpdatingControls() : previous_(g_updating_controls) { g_updating_controls = 1; }
    ~UpdatingControls() { g_updating_controls = previous_; }
    UpdatingControls(const UpdatingControls&) = delete;
    UpdatingControls& operator=(const UpdatingControls&) = delete;

private:
    int previous_;
};

// Marks a long loop that calls process_pending_events; restores the previous value.
class BusyScope {
public:
    BusyScope() : previous_(g_busy) { g_busy = 1; }
    ~BusyScope() { g_busy = previous_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int previous_;
};

// True when a command or a drop must be refused: a long loop is running or a modal
// window is open.
bool commands_blocked();

} // namespace kv::ui
