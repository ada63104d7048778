#pragma once

namespace kv::ui {

// Lets waiting window events run so a long loop keeps the window responsive. Callers hold
// a BusyScope around such loops so that commands arriving meanwhile are refused.
void process_pending_events();

} // namespace kv::ui
